// MP3 in and out: encodes the synthesiser's samples with libmp3lame (44.1 kHz, constant bitrate,
// with the encoder's delay and padding recorded so players cut them) and decodes with libmpg123.
// Encoding is deterministic: the same samples give the same bytes.
#pragma once

#include <filesystem>
#include <vector>

#include "cook/sound/synth.hpp"

namespace cook {

// 96 kbps for mono, 128 kbps joint stereo for music. Throws std::runtime_error on failure.
std::vector<unsigned char> encodeMp3(const Audio& audio);

struct DecodedMp3 {
  long rate = 0;
  int channels = 0;
  std::vector<float> samples;  // interleaved, -1..1
};

// Throws std::runtime_error naming the file when it cannot be read or decoded.
DecodedMp3 decodeMp3(const std::filesystem::path& file);

}  // namespace cook
