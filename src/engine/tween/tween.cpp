/*
 * Runs timed changes of node properties, held together in one vector. Starting a tween only
 * appends an entry; update does the moving, and reads the start values once the delay has passed.
 * Cancelling only sets a flag, so entries keep their places while update walks them by index, and
 * the sweep at its end erases them; until then size() still counts them. Times are in
 * milliseconds, and the `now` given at the start and to update must come from the same clock.
 */
#include "engine/tween/tween.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

namespace {

// The effect a tween property drives, beyond the transform and opacity every object has.
EffectValue effectOf(TweenProp prop) {
  switch (prop) {
    case TweenProp::X1:
      return EffectValue::X1;
    case TweenProp::Y1:
      return EffectValue::Y1;
    case TweenProp::X2:
      return EffectValue::X2;
    case TweenProp::Y2:
      return EffectValue::Y2;
    case TweenProp::X3:
      return EffectValue::X3;
    case TweenProp::Y3:
      return EffectValue::Y3;
    case TweenProp::X4:
      return EffectValue::X4;
    case TweenProp::Y4:
      return EffectValue::Y4;
    // The transform and opacity cases return before get and set call this, so only Intensity lands
    // here.
    default:
      return EffectValue::Intensity;
  }
}

}  // namespace

float Tweens::get(const Node& node, TweenProp prop) {
  switch (prop) {
    case TweenProp::X:
      return node.x;
    case TweenProp::Y:
      return node.y;
    case TweenProp::XScale:
      return node.xScale;
    case TweenProp::YScale:
      return node.yScale;
    case TweenProp::Rotation:
      return node.rotation;
    case TweenProp::Alpha:
      return node.alpha;
    default:
      break;
  }
  // Reading an effect never changes it; the hook hands out a writable value.
  const float* value = const_cast<Node&>(node).effect(effectOf(prop));
  if (value) return *value;
  return prop == TweenProp::Intensity ? 1.0f : 0.0f;  // the flat picture, undistorted
}

void Tweens::set(Node& node, TweenProp prop, float value) {
  switch (prop) {
    case TweenProp::X:
      node.x = value;
      return;
    case TweenProp::Y:
      node.y = value;
      return;
    case TweenProp::XScale:
      node.xScale = value;
      return;
    case TweenProp::YScale:
      node.yScale = value;
      return;
    case TweenProp::Rotation:
      node.rotation = value;
      return;
    case TweenProp::Alpha:
      // An easing may overshoot: outElastic from 0 to 1 reaches about 1.35, which is cut to 1
      // here.
      node.alpha = std::clamp(value, 0.0f, 1.0f);
      return;
    default:
      break;
  }
  // A node without this effect ignores the value.
  if (float* effect = node.effect(effectOf(prop))) *effect = value;
}

TweenId Tweens::to(const NodePtr& target, TweenSpec how, double now) {
  if (!target) return 0;
  // Ids start at 1, so the 0 returned for a null target matches no tween when passed to cancel.
  const TweenId id = nextId_++;
  tweens_.push_back({id, target, target.get(), std::move(how), now});
  return id;
}

TweenId Tweens::from(const NodePtr& target, TweenSpec how, double now) {
  if (!target) return 0;
  // The object jumps to the given values now; the tween brings it back to where it was.
  for (auto& v : how.values) {
    // The two values trade places: with x at 100 and 20 given, x becomes 20 now and 100 becomes
    // the end value. During a delay the object waits at 20.
    const float present = get(*target, v.prop);
    set(*target, v.prop, v.value);
    v.value = present;
  }
  return to(target, std::move(how), now);
}

void Tweens::cancel(TweenId id) {
  // The object stays where the last step left it, and onComplete is not called.
  for (auto& t : tweens_)
    if (t.id == id) t.cancelled = true;
}

void Tweens::cancelTarget(const Node* target) {
  for (auto& t : tweens_)
    if (t.raw == target) t.cancelled = true;
}

void Tweens::cancelWithin(const Node* root) {
  for (auto& t : tweens_) {
    if (t.cancelled) continue;
    auto node = t.target.lock();
    if (!node || isWithin(node.get(), root)) t.cancelled = true;
  }
}

void Tweens::update(double now) {
  // Callbacks may add or cancel tweens: new ones wait for the next frame, cancelled ones are
  // skipped and swept at the end.
  const std::size_t count = tweens_.size();
  // Indexed, because a push_back from a callback may move the vector's storage and break
  // iterators.
  for (std::size_t i = 0; i < count; ++i) {
    if (tweens_[i].cancelled) continue;
    auto node = tweens_[i].target.lock();
    if (!node) {
      tweens_[i].cancelled = true;
      continue;
    }
    const double elapsed = now - tweens_[i].created - tweens_[i].how.delayMs;
    if (elapsed < 0) continue;
    if (!tweens_[i].started) {
      tweens_[i].started = true;
      if (tweens_[i].how.onStart) {
        // Called through a copy, since the stored function may be moved while it runs if the
        // callback adds a tween.
        auto onStart = tweens_[i].how.onStart;
        onStart();
        if (tweens_[i].cancelled) continue;
      }
      // Read after onStart, so whatever the callback sets on the object counts as the start.
      tweens_[i].startValues.clear();
      for (const auto& v : tweens_[i].how.values)
        tweens_[i].startValues.push_back(get(*node, v.prop));
    }
    // Taken only now, as onStart could have left an earlier reference dangling.
    Tween& t = tweens_[i];
    const double duration = t.how.timeMs > 0 ? t.how.timeMs : 0;
    const int iterations = t.how.iterations;
    double fraction = 1;
    bool done = false;
    if (duration <= 0) {
      done = true;
    } else {
      // With 500 ms and 3 iterations, 1250 ms gives 2.5 runs and a fraction of 0.5; at 1500 ms the
      // tween is done. A count of 0 or less never gets there.
      const double runs = elapsed / duration;
      if (iterations > 0 && runs >= iterations) {
        done = true;
      } else {
        fraction = runs - std::floor(runs);
      }
    }
    // The end goes through the easing too: continuousLoop gives 0 at 1, so such a tween finishes
    // on its start values.
    const double eased = done ? t.how.easing(1.0) : t.how.easing(fraction);
    for (std::size_t k = 0; k < t.how.values.size(); ++k) {
      const float start = t.startValues[k];
      const float end = t.how.values[k].value;
      set(*node, t.how.values[k].prop, static_cast<float>(start + (end - start) * eased));
    }
    if (done) {
      t.cancelled = true;
      if (t.how.onComplete) {
        auto onComplete = std::move(t.how.onComplete);
        onComplete();  // may push_back: `t` is not used after this
      }
    }
  }
  std::erase_if(tweens_, [](const Tween& t) { return t.cancelled; });
}

}  // namespace engine
