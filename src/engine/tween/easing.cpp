/*
 * Stateless curve formulas; the exponential and elastic ones return their end value outright,
 * because their decay only comes close to it.
 */
#include "engine/tween/easing.hpp"

#include <cmath>

namespace engine::easing {

namespace {
constexpr double kPi = 3.14159265358979323846;
}

double inQuad(double t) {
  return t * t;
}
double outQuad(double t) {
  return t * (2 - t);
}
double inOutQuad(double t) {
  return t < 0.5 ? 2 * t * t : -1 + (4 - 2 * t) * t;
}
double outExpo(double t) {
  // The formula alone would end at 1 - 1/1024.
  return t >= 1 ? 1 : 1 - std::pow(2, -10 * t);
}

double outElastic(double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  const double period = 0.3;
  // Overshoots on the way: at t = 0.15 the sine is 1 and the result about 1.35.
  return std::pow(2, -10 * t) * std::sin((t - period / 4) * (2 * kPi) / period) + 1;
}

double inOutElastic(double t) {
  if (t <= 0) return 0;
  if (t >= 1) return 1;
  const double period = 0.45;
  const double s = period / 4;
  // Both halves give 0.5 where they meet, at u = 0.
  const double u = 2 * t - 1;
  if (u < 0) return -0.5 * std::pow(2, 10 * u) * std::sin((u - s) * (2 * kPi) / period);
  return 0.5 * std::pow(2, -10 * u) * std::sin((u - s) * (2 * kPi) / period) + 1;
}

double continuousLoop(double t) {
  return t < 0.5 ? 2 * t : 2 - 2 * t;
}

}  // namespace engine::easing
