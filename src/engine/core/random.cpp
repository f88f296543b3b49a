/*
 * Draws advance the generator's state, so modules sharing one generator also share one sequence.
 */
#include "engine/core/random.hpp"

#include <cmath>

namespace engine {

int Random::between(double lo, double hi) {
  const auto low = static_cast<long long>(std::trunc(lo));
  const auto high = static_cast<long long>(std::trunc(hi));
  // The distribution requires low <= high; returning here also leaves the generator's state
  // unchanged.
  if (high <= low) return static_cast<int>(low);
  std::uniform_int_distribution<long long> pick(low, high);
  return static_cast<int>(pick(generator_));
}

double Random::unit() {
  return std::uniform_real_distribution<double>(0.0, 1.0)(generator_);
}

Random& random() {
  static Random shared;
  return shared;
}

}  // namespace engine
