#include "engine/skeleton/core/animation.hpp"

#include <algorithm>
#include <cmath>

namespace engine::skeleton {

namespace {

// Into [-180, 180), as the reference runtimes wrap.
float wrap180(float degrees) {
  return degrees - 360.0f * std::floor(degrees / 360.0f + 0.5f);
}

}  // namespace

float Curve::evaluate(float s) const {
  s = std::clamp(s, 0.0f, 1.0f);
  switch (type) {
    case Type::Linear:
      return s;
    case Type::Stepped:
      return s >= 1.0f ? 1.0f : 0.0f;
    case Type::Bezier:
      break;
  }
  if (s <= 0 || s >= 1) return s;  // exact end points
  // B(p) = 3(1-p)^2 p c1 + 3(1-p) p^2 c2 + p^3, for x and for y. x(p) is monotone because the
  // x handles are within 0..1, so there is one p with x(p) = s: Newton steps, falling back to
  // bisection of the bracket whenever a step would leave it.
  auto bezier = [](float p, float c1, float c2) {
    float q = 1 - p;
    return 3 * q * q * p * c1 + 3 * q * p * p * c2 + p * p * p;
  };
  const float x1 = std::clamp(cx1, 0.0f, 1.0f), x2 = std::clamp(cx2, 0.0f, 1.0f);
  float lo = 0, hi = 1, p = s;
  for (int i = 0; i < 24; ++i) {
    const float x = bezier(p, x1, x2) - s;
    if (std::abs(x) < 1e-7f) break;
    if (x < 0)
      lo = p;
    else
      hi = p;
    const float q = 1 - p;
    const float slope = 3 * q * q * x1 + 6 * q * p * (x2 - x1) + 3 * p * p * (1 - x2);
    float next = slope > 1e-6f ? p - x / slope : -1;
    if (!(next > lo && next < hi)) next = 0.5f * (lo + hi);
    p = next;
  }
  return bezier(p, cy1, cy2);
}

int Timeline::stride() const {
  switch (type) {
    case TimelineType::Rotate:
      return 1;
    case TimelineType::Translate:
    case TimelineType::Scale:
    case TimelineType::Shear:
      return 2;
    case TimelineType::Color:
      return 4;
    default:
      return 0;
  }
}

int Timeline::keyAt(float t) const {
  // upper_bound: first key with time > t; the one before it is the active key.
  auto it = std::upper_bound(times.begin(), times.end(), t);
  return static_cast<int>(it - times.begin()) - 1;
}

bool Timeline::sample(float t, float* out) const {
  const int n = stride();
  const int k = keyAt(t);
  if (k < 0 || n == 0) return false;
  const float* v0 = &values[static_cast<std::size_t>(k) * n];
  if (k + 1 >= keyCount()) {
    std::copy(v0, v0 + n, out);
    return true;
  }
  const float* v1 = v0 + n;
  const float t0 = times[k], t1 = times[k + 1];
  const float s = t1 > t0 ? (t - t0) / (t1 - t0) : 1.0f;
  const float f = curves[k].evaluate(s);
  for (int i = 0; i < n; ++i) {
    float delta = v1[i] - v0[i];
    if (type == TimelineType::Rotate) delta = wrap180(delta);
    out[i] = v0[i] + delta * f;
  }
  return true;
}

}  // namespace engine::skeleton
