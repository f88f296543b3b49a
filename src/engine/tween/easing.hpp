// The easing curves: each maps the fraction of a tween's time (0 to 1) to the fraction of its
// change. `continuousLoop` goes there and back within one run (0 at both ends, 1 halfway).
#pragma once

namespace engine {

using Easing = double (*)(double t);

namespace easing {

inline double linear(double t) {
  return t;
}
double inQuad(double t);
double outQuad(double t);
double inOutQuad(double t);
double outExpo(double t);
double outElastic(double t);
double inOutElastic(double t);
double continuousLoop(double t);

}  // namespace easing
}  // namespace engine
