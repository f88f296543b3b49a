// Animations as parsed from the skeleton JSON: keyed timelines for bone
// rotate/translate/scale/shear, slot colour and attachment, and draw order, with linear,
// stepped and Bézier curves. Sampling is pure: it reads keys and returns values.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace engine::skeleton {

// The curve from a key to the next one. Bézier handles are normalized: (0,0)→(cx1,cy1),
// (cx2,cy2)→(1,1), x = time fraction, y = value fraction; cx1 and cx2 are clamped to 0..1 so the
// curve is a function of time. Solved exactly (the reference runtime uses 10 segments).
struct Curve {
  enum class Type { Linear, Stepped, Bezier };
  Type type = Type::Linear;
  float cx1 = 0, cy1 = 0, cx2 = 1, cy2 = 1;

  // Value fraction (0..1 for monotone handles) at time fraction s in 0..1.
  float evaluate(float s) const;
};

enum class TimelineType { Rotate, Translate, Scale, Shear, Color, Attachment, DrawOrder };

// One timeline. Keys are time-ordered; `curves[k]` runs from key k to key k+1.
struct Timeline {
  TimelineType type = TimelineType::Rotate;
  int target = -1;  // bone index, slot index, or -1 for draw order
  std::vector<float> times;
  std::vector<Curve> curves;
  std::vector<float> values;  // rotate: angle; translate/scale/shear: x, y; color: r, g, b, a
  std::vector<std::optional<std::string>> attachmentNames;  // attachment: nullopt hides
  std::vector<std::vector<int>>
      drawOrders;  // draw order: slot indices back to front; empty = setup

  int keyCount() const { return static_cast<int>(times.size()); }
  int stride() const;  // values per key: 1, 2 or 4 (0 for attachment and draw order)

  // Index of the last key with time <= t, or -1 before the first key.
  int keyAt(float t) const;
  // Keyed value(s) at time t (relative to setup, as stored), written to out[0..stride).
  // Returns false before the first key. Rotation differences between keys wrap into ±180.
  bool sample(float t, float* out) const;
};

struct Animation {
  std::string name;
  float duration = 0;  // latest key time
  std::vector<Timeline> timelines;
};

}  // namespace engine::skeleton
