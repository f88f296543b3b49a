// Tweens: move properties of one display object to (or from) given values over time, with a
// delay, an easing, repeats and start/completion callbacks. A tween holds its object weakly: if
// the object dies, the tween does nothing and goes away. Tweens advance on frame boundaries.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "engine/display/node.hpp"
#include "engine/tween/easing.hpp"

namespace engine {

enum class TweenProp {
  X,
  Y,
  XScale,
  YScale,
  Rotation,
  Alpha,
  Intensity,  // Intensity: an image's bulge effect
  X1,
  Y1,
  X2,
  Y2,
  X3,
  Y3,
  X4,
  Y4  // an image's corner offsets
};

struct TweenValue {
  TweenProp prop;
  float value;
};

struct TweenSpec {
  std::vector<TweenValue> values;
  double timeMs = 500;
  double delayMs = 0;
  Easing easing = easing::linear;
  int iterations = 1;                // 0 or less: repeat forever
  std::function<void()> onStart;     // when the delay has passed, before the first step
  std::function<void()> onComplete;  // after the last iteration, with final values set
};

using TweenId = std::uint64_t;

class Tweens {
 public:
  // Moves the object from its values at the tween's start to the given values.
  TweenId to(const NodePtr& target, TweenSpec how, double now);
  // Puts the object at the given values at once, then moves it back to its present values.
  TweenId from(const NodePtr& target, TweenSpec how, double now);
  void cancel(TweenId id);
  void cancelTarget(const Node* target);
  // Every tween whose object lies inside `root` (the object itself included).
  void cancelWithin(const Node* root);
  void update(double now);
  std::size_t size() const { return tweens_.size(); }
  void clear() { tweens_.clear(); }

  static float get(const Node& node, TweenProp prop);
  static void set(Node& node, TweenProp prop, float value);

 private:
  struct Tween {
    TweenId id;
    NodeRef target;
    const Node* raw;  // for cancelling by object without locking
    TweenSpec how;
    double created;
    bool started = false;
    std::vector<float> startValues;
    bool cancelled = false;
  };
  std::vector<Tween> tweens_;
  TweenId nextId_ = 1;
  bool updating_ = false;
};

}  // namespace engine
