// Turns a parsed recipe into samples: 44.1 kHz floats, interleaved when stereo. Deterministic:
// the same recipe gives the same samples (noise and random placement come from seeded generators).
// Effects start and end at zero; songs are rendered circularly so the last sample leads into the
// first.
#pragma once

#include <cstddef>
#include <vector>

#include "cook/sound/recipe.hpp"

namespace cook {

inline constexpr int kSampleRate = 44100;

struct Audio {
  int channels = 1;
  std::vector<float> samples;  // interleaved
  std::size_t frames() const { return samples.size() / static_cast<std::size_t>(channels); }
};

Audio render(const Recipe& recipe);

}  // namespace cook
