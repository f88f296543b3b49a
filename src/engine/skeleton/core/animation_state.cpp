/*
 * Plays named animations on numbered tracks and writes the blended pose into a skeleton. Each
 * track holds a current entry, the chain of older entries it still mixes from, and a queue of
 * entries to come. update() moves the clocks, cuts spent links and promotes queued entries;
 * apply() resets the properties keyed by playing tracks to setup, then lays those tracks over it
 * in index order. The two depend on each other: apply() sets the flags by which update() and
 * setAnimation() decide what can be dropped.
 */
#include "engine/skeleton/core/animation_state.hpp"

#include <algorithm>
#include <cmath>

namespace engine::skeleton {
namespace {

// The upper end is open: 190 gives -170, and 180 itself gives -180.
float wrap180(float degrees) {
  return degrees - 360.0f * std::floor(degrees / 360.0f + 0.5f);
}
float sign(float v) {
  return v > 0 ? 1.0f : v < 0 ? -1.0f : 0.0f;
}
// NaN, infinite and negative times become 0, which means a change without mixing.
float sanitize(float seconds) {
  return std::isfinite(seconds) && seconds > 0 ? seconds : 0;
}

// Property ids: per bone rotate, translate, scale, shear; per slot colour, attachment; then
// the draw order.
enum class Kind { Rotate, Translate, Scale, Shear, Color, Attachment, DrawOrder };

// index is -1 for the draw order, which belongs to no single bone or slot.
struct Property {
  Kind kind;
  int index;  // bone or slot
};

// Packs a timeline's target and type into one dense number, so tables can be plain vectors. With
// 10 bones and 5 slots, shear of bone 2 is 11, colour of slot 3 is 46 and the draw order is 50.
// decode() must stay the exact inverse.
int propertyId(const SkeletonData& data, const Timeline& t) {
  const int bones = static_cast<int>(data.bones.size());
  switch (t.type) {
    case TimelineType::Rotate:
      return t.target * 4;
    case TimelineType::Translate:
      return t.target * 4 + 1;
    case TimelineType::Scale:
      return t.target * 4 + 2;
    case TimelineType::Shear:
      return t.target * 4 + 3;
    case TimelineType::Color:
      return bones * 4 + t.target * 2;
    case TimelineType::Attachment:
      return bones * 4 + t.target * 2 + 1;
    case TimelineType::DrawOrder:
      return bones * 4 + static_cast<int>(data.slots.size()) * 2;
  }
  return -1;
}

Property decode(const SkeletonData& data, int id) {
  const int boneIds = static_cast<int>(data.bones.size()) * 4;
  // The cast relies on the first four Kinds standing in the same order as the offsets 0 to 3 in
  // propertyId().
  if (id < boneIds) return {static_cast<Kind>(id % 4), id / 4};
  id -= boneIds;
  if (id < static_cast<int>(data.slots.size()) * 2)
    return {id % 2 == 0 ? Kind::Color : Kind::Attachment, id / 2};
  return {Kind::DrawOrder, -1};
}

}  // namespace

// ---- AnimationStateData ----

AnimationStateData::AnimationStateData(std::shared_ptr<const SkeletonData> data)
    : data_(std::move(data)) {
  // The last 1 is the draw order's id.
  propertyCount_ = static_cast<int>(data_->bones.size() * 4 + data_->slots.size() * 2 + 1);
  lookup_.resize(data_->animations.size());
  for (std::size_t a = 0; a < lookup_.size(); ++a) {
    lookup_[a].assign(propertyCount_, -1);
    const Animation& anim = data_->animations[a];
    for (std::size_t i = 0; i < anim.timelines.size(); ++i) {
      int id = propertyId(*data_, anim.timelines[i]);
      // If an animation has two timelines for one property, the later one wins. -1 stays where a
      // property is not keyed.
      if (id >= 0 && id < propertyCount_) lookup_[a][id] = static_cast<int>(i);
    }
  }
}

void AnimationStateData::setDefaultMix(float seconds) {
  defaultMix_ = sanitize(seconds);
}

// The pair is ordered: a mix from walk to run says nothing about run to walk. Returns false,
// storing nothing, if either name is unknown.
bool AnimationStateData::setMix(std::string_view from, std::string_view to, float seconds) {
  const Animation* a = data_->findAnimation(from);
  const Animation* b = data_->findAnimation(to);
  if (!a || !b) return false;
  mixes_[{a, b}] = sanitize(seconds);
  return true;
}

float AnimationStateData::getMix(std::string_view from, std::string_view to) const {
  return getMix(data_->findAnimation(from), data_->findAnimation(to));
}

// A pair that was never set gets the default mix. So does a null animation, since setMix() stores
// none.
float AnimationStateData::getMix(const Animation* from, const Animation* to) const {
  auto it = mixes_.find({from, to});
  return it == mixes_.end() ? defaultMix_ : it->second;
}

// The index comes from the pointer's position, so the animation must be an element of this data's
// own animations vector, not a copy.
const std::vector<int>& AnimationStateData::timelinesByProperty(const Animation* animation) const {
  return lookup_[static_cast<std::size_t>(animation - data_->animations.data())];
}

// ---- AnimationState ----

struct AnimationState::Entry {
  const Animation* animation = nullptr;
  bool loop = false;
  // delay has two meanings: on a current entry it is the time left before it starts; on a queued
  // one it is the track time its predecessor must reach. trackTime keeps growing over loops.
  float delay = 0, trackTime = 0, mixTime = 0, mixDuration = 0;
  bool applied = false;     // apply() has posed with this entry
  bool fullyMixed = false;  // ... at mix 1, so older entries no longer show
  std::unique_ptr<Entry> mixingFrom;
  struct Turn {
    float total = 0, lastDiff = 0;
    bool started = false;
  };
  std::vector<Turn> turns;  // per bone, the rotation mix direction memory

  // With a duration of 2 and a track time of 5, a looping entry is at 1, while one that does not
  // loop holds at 2.
  float animationTime() const {
    const float duration = animation->duration;
    if (loop) return duration > 0 ? std::fmod(trackTime, duration) : 0;
    return std::min(trackTime, duration);
  }
  // The weight of this entry over the older ones: 0.1 s into a 0.4 s mix gives 0.25. With nothing
  // older, or no mix time, it is 1 at once.
  float mix() const {
    if (!mixingFrom || mixDuration <= 0) return 1;
    return std::min(1.0f, mixTime / mixDuration);
  }
};

AnimationState::AnimationState(const AnimationStateData& data) : data_(data) {
  stamps_.assign(data_.propertyCount(), 0);
}

AnimationState::~AnimationState() = default;

const AnimationState::Track* AnimationState::findTrack(int track) const {
  if (track < 0 || track >= static_cast<int>(tracks_.size())) return nullptr;
  return &tracks_[track];
}

std::unique_ptr<AnimationState::Entry> AnimationState::makeEntry(const Animation* animation,
                                                                 bool loop,
                                                                 const Entry* previous) const {
  auto entry = std::make_unique<Entry>();
  entry->animation = animation;
  entry->loop = loop;
  // The mix time is fixed here, so a later setMix() does not alter entries already made.
  entry->mixDuration = previous ? data_.getMix(previous->animation, animation) : 0;
  return entry;
}

void AnimationState::setCurrent(Track& track, std::unique_ptr<Entry> entry) {
  // The entry that was current lives on as the head of the older chain, owned by the new one.
  entry->mixingFrom = std::move(track.current);
  // A chain only grows if apply() is never called; keep it short regardless.
  Entry* e = entry.get();
  // Leaves the new entry and at most eight older ones; resetting the link frees everything behind
  // it.
  for (int depth = 0; e->mixingFrom; ++depth, e = e->mixingFrom.get())
    if (depth >= 8) {
      e->mixingFrom.reset();
      break;
    }
  track.current = std::move(entry);
}

// Replaces what the track plays and drops its queue. An unknown name or a track outside 0 to
// kMaxTracks - 1 returns false before anything is changed.
bool AnimationState::setAnimation(int trackIndex, std::string_view name, bool loop) {
  const Animation* animation = data_.skeletonData().findAnimation(name);
  if (!animation || trackIndex < 0 || trackIndex >= kMaxTracks) return false;
  if (trackIndex >= static_cast<int>(tracks_.size())) tracks_.resize(trackIndex + 1);
  Track& track = tracks_[trackIndex];
  track.queue.clear();
  // The new mix should start from what was on screen. If walk was shown and run was set but never
  // applied, setting jump removes run and mixes walk to jump, with the mix time of that pair.
  if (track.current && !track.current->applied)  // never shown: replace it without mixing
    track.current = std::move(track.current->mixingFrom);
  auto entry = makeEntry(animation, loop, track.current.get());
  setCurrent(track, std::move(entry));
  return true;
}

// Queues an animation behind the last one on the track. A positive delay counts on the
// predecessor's track time; zero or less is measured from the predecessor's end, less the mix
// time, so that the mix finishes as the predecessor does.
bool AnimationState::addAnimation(int trackIndex, std::string_view name, bool loop, float delay) {
  const Animation* animation = data_.skeletonData().findAnimation(name);
  if (!animation || trackIndex < 0 || trackIndex >= kMaxTracks) return false;
  if (!std::isfinite(delay)) delay = 0;
  if (trackIndex >= static_cast<int>(tracks_.size())) tracks_.resize(trackIndex + 1);
  Track& track = tracks_[trackIndex];
  Entry* last = track.queue.empty() ? track.current.get() : track.queue.back().get();
  auto entry = makeEntry(animation, loop, last);
  // On an empty track there is nothing to wait for, so the entry becomes current at once and its
  // delay counts down in updateTrack(); until then apply() skips the track.
  if (!last) {
    entry->delay = std::max(0.0f, delay);
    setCurrent(track, std::move(entry));
    return true;
  }
  if (delay <= 0) {
    const float duration = last->animation->duration;
    // The end of a loop is the end of the pass now running: duration 2, track time 5, delay 0 and
    // mix 0.2 give 2 * (1 + 2) - 0.2 = 5.8. A predecessor still in the queue has track time 0, so
    // its first pass counts.
    if (duration > 0) {
      if (last->loop)
        delay += duration * (1 + std::floor(last->trackTime / duration));
      else
        delay += std::max(duration, last->trackTime);
      delay -= data_.getMix(last->animation, animation);
    } else {
      // A predecessor without length has no end to count from, so the new entry is due at the next
      // update.
      delay = last->trackTime;
    }
  }
  entry->delay = delay;
  track.queue.push_back(std::move(entry));
  return true;
}

void AnimationState::clearTrack(int track) {
  // The track's time scale survives. The skeleton is not touched, and apply() no longer resets
  // properties that only this track keyed, so they keep their last pose.
  if (track >= 0 && track < static_cast<int>(tracks_.size()))
    tracks_[track] = Track{{}, {}, tracks_[track].timeScale};
}

void AnimationState::clearTracks() {
  for (int i = 0; i < static_cast<int>(tracks_.size()); ++i) clearTrack(i);
}

void AnimationState::update(float dt) {
  // Time that is not finite or runs backwards counts as no time.
  if (!std::isfinite(dt) || dt < 0) dt = 0;
  dt *= timeScale_;
  for (Track& track : tracks_) updateTrack(track, dt);
}

void AnimationState::updateTrack(Track& track, float dt) {
  Entry* current = track.current.get();
  if (!current) return;
  const float scale = track.timeScale;
  float delta = dt * scale;  // track time
  float mixDelta = dt;       // mix time is not scaled by the track
  if (current->delay > 0) {  // a pending start counts down first
    current->delay -= delta;
    if (current->delay > 0) return;
    // Only the time left after the countdown is played. With delay 0.1, dt 0.3 and scale 2, delta
    // is 0.6, of which 0.5 remains as track time and 0.25 as mix time.
    delta = -current->delay;
    mixDelta = scale != 0 ? delta / scale : 0;
    current->delay = 0;
  }
  // Outgoing entries keep advancing; once an entry has been shown fully mixed in, everything
  // older is invisible and dropped.
  for (Entry* e = current; e->mixingFrom; e = e->mixingFrom.get()) {
    // The cut waits until apply() has posed this entry at full mix. That pose is what brings
    // properties keyed only by older entries back to the value below; cut earlier, they would no
    // longer be reset and would stay half mixed.
    if (e->fullyMixed && e->mixTime >= e->mixDuration) {
      e->mixingFrom.reset();
      break;
    }
    e->mixingFrom->trackTime += delta;
    e->mixTime += mixDelta;
  }
  current->trackTime += delta;
  // Queued entries whose delay is reached become current, keeping the leftover time.
  while (!track.queue.empty()) {
    const float leftover = track.current->trackTime - track.queue.front()->delay;
    if (leftover < 0) break;
    std::unique_ptr<Entry> next = std::move(track.queue.front());
    track.queue.pop_front();
    next->delay = 0;
    next->trackTime = leftover;
    next->mixTime = scale != 0 ? leftover / scale : 0;
    setCurrent(track, std::move(next));
  }
}

// The skeleton must be built on the very same data object, since property ids index its bones and
// slots; otherwise nothing is written and the result is false.
bool AnimationState::apply(Skeleton& skeleton) {
  if (&skeleton.data() != &data_.skeletonData()) return false;
  // Every property keyed on any track starts from the setup pose; tracks then layer upwards.
  if (++stamp_ == 0) {
    std::fill(stamps_.begin(), stamps_.end(), 0);
    stamp_ = 1;
  }
  properties_.clear();
  for (Track& track : tracks_) {
    if (!track.current || track.current->delay > 0) continue;
    // Older entries count too: what only they key must also start from setup in order to blend
    // back to it.
    for (Entry* e = track.current.get(); e; e = e->mixingFrom.get()) {
      const std::vector<int>& lookup = data_.timelinesByProperty(e->animation);
      for (int id = 0; id < static_cast<int>(lookup.size()); ++id)
        if (lookup[id] >= 0 && stamps_[id] != stamp_) {
          stamps_[id] = stamp_;
          properties_.push_back(id);
        }
    }
  }
  const SkeletonData& data = skeleton.data();
  for (int id : properties_) {
    Property p = decode(data, id);
    switch (p.kind) {
      case Kind::Rotate: {
        Bone& b = skeleton.bones()[p.index];
        b.rotation = b.data->rotation;
        break;
      }
      case Kind::Translate: {
        Bone& b = skeleton.bones()[p.index];
        b.x = b.data->x, b.y = b.data->y;
        break;
      }
      case Kind::Scale: {
        Bone& b = skeleton.bones()[p.index];
        b.scaleX = b.data->scaleX, b.scaleY = b.data->scaleY;
        break;
      }
      case Kind::Shear: {
        Bone& b = skeleton.bones()[p.index];
        b.shearX = b.data->shearX, b.shearY = b.data->shearY;
        break;
      }
      case Kind::Color:
        skeleton.slots()[p.index].color = data.slots[p.index].color;
        break;
      case Kind::Attachment: {
        const std::string& key = data.slots[p.index].attachmentName;
        // -1 means that the slot shows nothing.
        skeleton.slots()[p.index].attachment =
            key.empty() ? -1 : skeleton.findAttachment(p.index, key);
        break;
      }
      case Kind::DrawOrder: {
        std::vector<int>& order = skeleton.drawOrder();
        order.resize(data.slots.size());
        // The setup order is simply the order of the slots.
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
        break;
      }
    }
  }
  // This must follow all the resets, or resetting for one track would wipe what a lower track had
  // written.
  for (Track& track : tracks_) applyTrack(skeleton, track);
  return true;
}

void AnimationState::applyTrack(Skeleton& skeleton, Track& track) {
  if (!track.current || track.current->delay > 0) return;
  // The chain oldest first, each with its own mix weight against what is below it.
  chain_.clear();
  for (Entry* e = track.current.get(); e; e = e->mixingFrom.get()) chain_.push_back(e);
  std::reverse(chain_.begin(), chain_.end());
  weights_.resize(chain_.size());
  times_.resize(chain_.size());
  for (std::size_t k = 0; k < chain_.size(); ++k) {
    // The oldest entry has nothing older to mix with, so it applies in full. Walk mixing into run
    // at a quarter gives the weights 1 and 0.25.
    weights_[k] = k == 0 ? 1.0f : chain_[k]->mix();
    times_[k] = chain_[k]->animationTime();
  }
  // A new number for each track, so that each property is blended once per track even if several
  // entries key it, and again on the next track that keys it.
  if (++stamp_ == 0) {
    std::fill(stamps_.begin(), stamps_.end(), 0);
    stamp_ = 1;
  }
  for (Entry* e : chain_) {
    const std::vector<int>& lookup = data_.timelinesByProperty(e->animation);
    for (int id = 0; id < static_cast<int>(lookup.size()); ++id)
      if (lookup[id] >= 0 && stamps_[id] != stamp_) {
        stamps_[id] = stamp_;
        applyProperty(skeleton, id);
      }
  }
  for (std::size_t k = 0; k < chain_.size(); ++k) {
    // Read later by setAnimation(), which replaces an entry never applied, and by updateTrack(),
    // which cuts the chain behind a fully mixed one.
    chain_[k]->applied = true;
    if (weights_[k] >= 1) chain_[k]->fullyMixed = true;
  }
}

// Blends one property over the track's chain: start from the value below (setup or lower
// tracks), then for each entry oldest first move towards its keyed value (or back towards the
// value below if it does not key the property) by its weight.
void AnimationState::applyProperty(Skeleton& skeleton, int id) {
  const SkeletonData& data = skeleton.data();
  const Property p = decode(data, id);
  auto timelineOf = [&](std::size_t k) -> const Timeline* {
    int i = data_.timelinesByProperty(chain_[k]->animation)[id];
    return i < 0 ? nullptr : &chain_[k]->animation->timelines[i];
  };

  if (p.kind == Kind::Attachment || p.kind == Kind::DrawOrder) {  // discrete: the newest entry
    const std::size_t k = chain_.size() - 1;
    const Timeline* t = timelineOf(k);
    const int key = t ? t->keyAt(times_[k]) : -1;
    // With no key yet, the value from setup or a lower track stands. Otherwise the newest entry's
    // key takes effect at once, however small its mix weight.
    if (key < 0) return;
    if (p.kind == Kind::Attachment) {
      const auto& name = t->attachmentNames[key];
      skeleton.slots()[p.index].attachment = name ? skeleton.findAttachment(p.index, *name) : -1;
    } else {
      std::vector<int>& order = skeleton.drawOrder();
      const std::vector<int>& keyed = t->drawOrders[key];
      if (keyed.empty()) {
        order.resize(data.slots.size());
        for (std::size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
      } else {
        order = keyed;
      }
    }
    return;
  }

  // Continuous properties: up to four channels.
  float* fields[4] = {};
  int channels = 2;
  Bone* bone = nullptr;
  Slot* slot = nullptr;
  if (p.kind == Kind::Color) {
    slot = &skeleton.slots()[p.index];
    fields[0] = &slot->color.r, fields[1] = &slot->color.g, fields[2] = &slot->color.b,
    fields[3] = &slot->color.a;
    channels = 4;
  } else {
    bone = &skeleton.bones()[p.index];
    switch (p.kind) {
      case Kind::Rotate:
        fields[0] = &bone->rotation, channels = 1;
        break;
      case Kind::Translate:
        fields[0] = &bone->x, fields[1] = &bone->y;
        break;
      case Kind::Scale:
        fields[0] = &bone->scaleX, fields[1] = &bone->scaleY;
        break;
      default:
        fields[0] = &bone->shearX, fields[1] = &bone->shearY;
        break;
    }
  }
  float base[4], value[4];
  // base stays at the value from below, while value gathers the blend. From base 10, an old entry
  // aiming at 30 gives 30, and a newer one aiming at 50 with weight 0.25 gives 35.
  for (int c = 0; c < channels; ++c) base[c] = value[c] = *fields[c];

  for (std::size_t k = 0; k < chain_.size(); ++k) {
    float target[4], keyed[4];
    const Timeline* t = timelineOf(k);
    if (t && t->sample(times_[k], keyed)) {
      const BoneData* d = bone ? bone->data : nullptr;
      // Keys are stored relative to setup: angles, positions and shear are added, scale is
      // multiplied. Colour keys are whole values and replace the setup colour.
      switch (p.kind) {
        case Kind::Rotate:
          target[0] = d->rotation + keyed[0];
          break;
        case Kind::Translate:
          target[0] = d->x + keyed[0], target[1] = d->y + keyed[1];
          break;
        case Kind::Scale:
          target[0] = d->scaleX * keyed[0], target[1] = d->scaleY * keyed[1];
          break;
        case Kind::Shear:
          target[0] = d->shearX + keyed[0], target[1] = d->shearY + keyed[1];
          break;
        default:
          std::copy(keyed, keyed + 4, target);
          break;
      }
    } else {
      // This also covers a time before the timeline's first key, so the property fades towards the
      // value below instead of jumping.
      std::copy(base, base + channels, target);
    }
    const float w = weights_[k];
    if (w >= 1) {
      std::copy(target, target + channels, value);
    } else if (p.kind == Kind::Rotate) {
      // The reference runtime's rotation mix: short way, but a direction once chosen is kept
      // until the difference crosses zero, so a mix never flips round mid-way.
      Entry& e = *chain_[k];
      // The memory is made only when an entry first mixes a rotation at partial weight.
      if (e.turns.size() != data.bones.size()) e.turns.assign(data.bones.size(), {});
      Entry::Turn& turn = e.turns[p.index];
      const float diff = wrap180(target[0] - value[0]);
      float total;
      if (diff == 0) {
        total = turn.started ? turn.total : 0;
      } else {
        float lastTotal = turn.started ? turn.total : 0;
        const float lastDiff = turn.started ? turn.lastDiff : diff;
        const bool current = diff > 0;
        bool dir = lastTotal >= 0;
        // A change of sign from a small difference is a true crossing of zero, so the direction
        // may change. From a large one it is only the wrap at 180: if the difference goes from 170
        // to -170, the direction is kept and the total becomes -170 + 360 = 190.
        if (sign(lastDiff) != sign(diff) && std::abs(lastDiff) <= 90) {
          // Carries a long turn past a full circle: with a last total of 355 and the difference
          // going from -5 to 5, this gives 715, and the total below becomes 5 + 715 - 355 = 365.
          // Without it the total would fall back to 5.
          if (std::abs(lastTotal) > 180) lastTotal += 360 * sign(lastTotal);
          dir = current;
        }
        // Keeps the whole turns already made and replaces the rest by the new difference: last
        // total 370 and difference 20 give 380.
        total = diff + lastTotal - std::fmod(lastTotal, 360.0f);
        if (dir != current) total += 360 * sign(lastTotal);
      }
      turn.total = total;
      turn.lastDiff = diff;
      turn.started = true;
      value[0] += total * w;
    } else {
      for (int c = 0; c < channels; ++c) value[c] += (target[c] - value[c]) * w;
    }
  }
  // Written back to the skeleton, where the next higher track takes it as its base.
  for (int c = 0; c < channels; ++c) *fields[c] = value[c];
}

// The view points into the animation's own name, so it must not outlive the skeleton data. An
// entry still counting down its delay is already named here.
std::string_view AnimationState::currentAnimationName(int track) const {
  const Track* t = findTrack(track);
  return t && t->current ? std::string_view(t->current->animation->name) : std::string_view();
}

// Not wrapped for loops: a 2 s loop in its third pass reports between 4 and 6.
float AnimationState::trackTime(int track) const {
  const Track* t = findTrack(track);
  return t && t->current ? t->current->trackTime : 0;
}

// A looping animation is complete too once its first pass is over, and stays so while it plays
// forwards.
bool AnimationState::isComplete(int track) const {
  const Track* t = findTrack(track);
  if (!t || !t->current || t->current->delay > 0) return false;
  return t->current->trackTime >= t->current->animation->duration;
}

// Can be set before the track has played anything, since the track is made if needed. It scales
// the delay and track time, but not the length of a mix.
void AnimationState::setTrackTimeScale(int track, float scale) {
  if (track < 0 || track >= kMaxTracks || !std::isfinite(scale)) return;
  if (track >= static_cast<int>(tracks_.size())) tracks_.resize(track + 1);
  tracks_[track].timeScale = scale;
}

float AnimationState::trackTimeScale(int track) const {
  const Track* t = findTrack(track);
  return t ? t->timeScale : 1;
}

}  // namespace engine::skeleton
