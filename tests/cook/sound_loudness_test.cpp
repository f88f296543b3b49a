// Loudness and true peak as EBU R128 measures them, on signals whose answers are known, and the
// cook's matching: a sound ends at its target with its peaks under the ceiling.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <random>

#include "cook/sound/loudness.hpp"

namespace cook {
namespace {

constexpr double kPi = std::numbers::pi;

// `parts` of {seconds, dBFS amplitude} of a sine at `hz`, in every channel.
Audio sine(int channels, double hz, std::initializer_list<std::pair<double, double>> parts,
           double phase = 0) {
  Audio a;
  a.channels = channels;
  std::size_t n = 0;
  for (auto [seconds, db] : parts) {
    const double amp = std::pow(10.0, db / 20);
    for (long i = 0; i < std::lround(seconds * kSampleRate); ++i, ++n)
      for (int c = 0; c < channels; ++c)
        a.samples.push_back(
            static_cast<float>(amp * std::sin(2 * kPi * hz * n / kSampleRate + phase)));
  }
  return a;
}

TEST(SoundLoudness, MeasuresKnownSignals) {
  struct Case {
    const char* what;
    Audio audio;
    double lufs;
  } cases[] = {
      // A 1 kHz tone at -23 dBFS in both channels reads -23 LUFS.
      {"stereo tone", sine(2, 997, {{20, -23}}), -23.0},
      {"mono tone", sine(1, 997, {{5, -20}}), -23.0},
      // Quiet stretches 13 LU down fall under the relative gate and do not count.
      {"gated", sine(2, 997, {{10, -36}, {60, -23}, {10, -36}}), -23.0},
      // Shorter than one 400 ms block: one block of its own length.
      {"short click", sine(1, 997, {{0.1, -20}}), -23.0},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(measureLoudness(c.audio, false).integrated, c.lufs, 0.1) << c.what;
  EXPECT_LE(measureLoudness(Audio{1, std::vector<float>(44100, 0.0f)}, false).integrated, -70);
}

TEST(SoundLoudness, FindsThePeakBetweenSamples) {
  // A quarter of the sample rate, 45 degrees off: every sample is at 0.707 of the wave's top.
  const Audio a = sine(1, kSampleRate / 4.0, {{1, 0}}, kPi / 4);
  double samplePeak = 0;
  for (float s : a.samples) samplePeak = std::max(samplePeak, static_cast<double>(std::abs(s)));
  EXPECT_NEAR(20 * std::log10(samplePeak), -3.01, 0.05);
  EXPECT_NEAR(measureLoudness(a, true).truePeak, 0.0, 0.2);
}

TEST(SoundLoudness, MatchingReachesTheTargetUnderTheCeiling) {
  // A soft hum with loud clicks in it: reaching -16 LUFS needs its clicks limited.
  Audio a = sine(1, 220, {{1.5, -40}});
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> noise(-1, 1);
  for (std::size_t at : {10000u, 30000u, 50000u})
    for (std::size_t i = 0; i < 200; ++i) a.samples[at + i] += 0.9f * noise(rng);
  for (bool loop : {false, true}) {
    Audio b = a;
    matchLoudness(b, loop, -16, -1.5);
    const Loudness l = measureLoudness(b, loop);
    EXPECT_NEAR(l.integrated, -16, 0.1) << loop;
    EXPECT_LE(l.truePeak, -1.5 + 0.05) << loop;
  }
  Audio quiet{1, std::vector<float>(1000, 0.0f)};
  matchLoudness(quiet, false, -16, -1);
  for (float s : quiet.samples) EXPECT_EQ(s, 0.0f);
}

TEST(SoundLoudness, EachKindHasItsTarget) {
  Recipe voice, effect, song, half;
  voice.file = "assets/sound/voices/trex.sound";
  effect.file = "assets/sound/effects/pop2.sound";
  song.file = half.file = "assets/sound/music/selva.sound";
  song.loop = half.loop = half.halfOfPair = true;
  EXPECT_EQ(kindOf(voice), SoundKind::Voice);
  EXPECT_EQ(kindOf(effect), SoundKind::Effect);
  EXPECT_EQ(kindOf(song), SoundKind::Music);
  EXPECT_EQ(kindOf(half), SoundKind::MusicHalf);
  EXPECT_LT(targetLufs(SoundKind::Music), targetLufs(SoundKind::Voice) - 5);
  EXPECT_DOUBLE_EQ(targetLufs(SoundKind::MusicHalf), targetLufs(SoundKind::Music) - 3);
}

}  // namespace
}  // namespace cook
