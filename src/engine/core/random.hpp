// The game's one shared random generator: whole numbers drawn uniformly from inclusive ranges.
// Bounds that are not whole are truncated toward zero first, as the game's rules ask.
#pragma once

#include <cstdint>
#include <random>

namespace engine {

class Random {
 public:
  explicit Random(std::uint32_t seed = 1) : generator_(seed) {}
  void seed(std::uint32_t seed) { generator_.seed(seed); }
  // A whole number from lo to hi inclusive (hi < lo gives lo).
  int between(double lo, double hi);
  // A real number in [0, 1).
  double unit();

 private:
  std::mt19937 generator_;
};

// The process-wide generator every module draws from.
Random& random();

}  // namespace engine
