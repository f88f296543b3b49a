// The synthesiser: lengths and levels as asked, silent edges, the same samples every time,
// filters that shape, and songs whose end runs into their start.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "cook/sound/loudness.hpp"
#include "cook/sound/recipe.hpp"
#include "cook/sound/synth.hpp"

namespace cook {
namespace {

Audio renderText(const std::string& text) {
  return render(parseRecipe(text, "test.sound"));
}

double rmsDb(const std::vector<float>& s, std::size_t from = 0, std::size_t to = SIZE_MAX) {
  to = std::min(to, s.size());
  double sum = 0;
  for (std::size_t i = from; i < to; ++i) sum += static_cast<double>(s[i]) * s[i];
  return 10 * std::log10(sum / static_cast<double>(to - from) + 1e-30);
}

// Fraction of neighbouring samples with opposite signs: a rough measure of brightness.
double crossings(const Audio& a) {
  int n = 0;
  for (std::size_t i = 1; i < a.samples.size(); ++i)
    n += (a.samples[i - 1] < 0) != (a.samples[i] < 0);
  return static_cast<double>(n) / a.samples.size();
}

const char* kEffect = R"(sound mono 0.5
layer
  wave saw
  pitch 0:C4 0.3:G4
  vibrato 6 0.3
  lowpass 0:300 0.4:3000
  vowel 0:a 0.3:u
  env 0 0.1 0.7 0
end
layer
  noise pink
  env 0 0 1 0
  time 0.2
  gain 0.5
end
echo 0.05 0.5 0.4
reverb 0.5 0.3
)";

TEST(SoundSynth, EffectHasItsLengthLevelAndSilentEdges) {
  const Audio a = renderText(kEffect);
  EXPECT_EQ(a.channels, 1);
  EXPECT_EQ(a.frames(), static_cast<std::size_t>(0.5 * kSampleRate));
  const Loudness l = measureLoudness(a, false);
  EXPECT_NEAR(l.integrated, kEffectLufs, 0.1);
  EXPECT_LE(l.truePeak, kRenderCeiling + 0.01);
  // Zero attack and release, echo and reverb still running at the end: the edges stay silent.
  EXPECT_EQ(a.samples.front(), 0.0f);
  EXPECT_NEAR(a.samples.back(), 0.0f, 1e-6);
  for (std::size_t i = 0; i < 20; ++i) EXPECT_LT(std::abs(a.samples[i]), 0.02) << i;
}

TEST(SoundSynth, EnvelopesRiseAndFallSmoothly) {
  // A loud low sine with fast edges: any step in the envelope would show as a jump far larger
  // than the sine's own slope.
  const Audio a = renderText(R"(sound mono 0.3
layer
  wave sine
  pitch 100
  env 0.003 0 1 0.005
  time 0.05 0.1
end
)");
  const double maxSlope = 2 * 3.14159265 * 100 / kSampleRate * 0.7079;  // at -3 dBFS
  double worst = 0;
  for (std::size_t i = 1; i < a.samples.size(); ++i)
    worst = std::max(worst, static_cast<double>(std::abs(a.samples[i] - a.samples[i - 1])));
  EXPECT_LT(worst, maxSlope * 3);
  EXPECT_EQ(a.samples[static_cast<std::size_t>(0.05 * kSampleRate) - 1], 0.0f);  // before start
  EXPECT_EQ(a.samples[static_cast<std::size_t>(0.16 * kSampleRate)], 0.0f);      // after release
}

TEST(SoundSynth, SameRecipeSameSamplesAndSeedsMatter) {
  const std::string noisy = R"(sound mono 0.3
layer
  noise white
  bandpass 1000
  repeat 20 over 0.2
  jitter 5 0.5
  env 0.001 0.02 0 0.01
  time 0 0.01
SEED
end
)";
  auto with = [&](const std::string& seed) {
    std::string text = noisy;
    text.replace(text.find("SEED"), 4, seed);
    return renderText(text).samples;
  };
  EXPECT_EQ(with(""), with(""));
  EXPECT_EQ(with("  seed 5"), with("  seed 5"));
  EXPECT_NE(with("  seed 5"), with("  seed 6"));
}

TEST(SoundSynth, FiltersShapeTheSound) {
  auto noise = [](const std::string& filter) {
    return renderText("sound mono 0.5\nlayer\n  noise white\n  " + filter + "\nend\n");
  };
  const double low = crossings(noise("lowpass 400")), high = crossings(noise("highpass 6000")),
               band = crossings(noise("bandpass 2000 q 8"));
  EXPECT_LT(low, 0.05);
  EXPECT_GT(high, 0.4);
  // A narrow band rings near its centre: 2000 Hz crosses zero 4000 times a second.
  EXPECT_NEAR(band, 4000.0 / kSampleRate, 0.02);
  // A sweep moves: the end of a rising low-pass is brighter than its start.
  const Audio sweep = noise("lowpass 0:200 0.5:8000");
  Audio first{1, {sweep.samples.begin(), sweep.samples.begin() + 5000}};
  Audio last{1, {sweep.samples.end() - 5000, sweep.samples.end()}};
  EXPECT_LT(crossings(first) * 3, crossings(last));
}

TEST(SoundSynth, WavesPlayTheirPitchAndGlide) {
  // Every wave crosses zero twice a period: A4 gives 880 crossings a second, A5 twice that.
  for (const char* wave : {"sine", "triangle", "saw", "square"}) {
    SCOPED_TRACE(wave);
    const Audio a = renderText(std::string("sound mono 1\nlayer\n  wave ") + wave +
                               "\n  pitch 0:A4 0.5:A4 0.6:A5\nend\n");
    Audio steady{1, {a.samples.begin() + 4410, a.samples.begin() + 22050}};
    Audio high{1, {a.samples.begin() + 30870, a.samples.end() - 4410}};
    EXPECT_NEAR(crossings(steady) * kSampleRate, 880, 15);
    EXPECT_NEAR(crossings(high) * kSampleRate, 1760, 25);
  }
}

TEST(SoundSynth, VowelsOpenAndClose) {
  // "a" has its first formant far above "u": the same buzz sounds brighter through it.
  auto vowel = [](const char* v) {
    return crossings(renderText(std::string("sound mono 0.5\nlayer\n  wave saw\n  pitch 150\n"
                                            "  vowel ") +
                                v + "\nend\n"));
  };
  EXPECT_GT(vowel("a"), vowel("u") * 1.5);
}

const char* kSong = R"(sound stereo loop
tempo 120 2
echo 0.25 0.5 0.3
reverb 0.6 0.3
instrument pad
  wave saw
  unison 3 10
  env 0.5 1 0.7 1.5
  pan -0.5
end
instrument drum
  wave sine
  pitch 0:120 0.1:50
  env 0.002 0.2 0 0.05
  pan 0.5
end
pattern A
  pad  C3:maj - - - . . . C4:min
  drum x . . . x . . .
end
play A A A A^-5
)";

TEST(SoundSynth, SongLoopsSeamlesslyAtItsLevel) {
  const Audio a = renderText(kSong);
  EXPECT_EQ(a.channels, 2);
  EXPECT_EQ(a.frames(), static_cast<std::size_t>(32 * 0.25 * kSampleRate));
  EXPECT_NEAR(measureLoudness(a, true).integrated, kMusicLufs, 0.1);
  // The last chord rings on past the end: its tail is at the start, so the join is as smooth
  // as any neighbouring samples in the song.
  double typical = 0;
  for (std::size_t i = 2; i < a.samples.size(); ++i)
    typical = std::max(typical, static_cast<double>(std::abs(a.samples[i] - a.samples[i - 2])));
  for (int c = 0; c < 2; ++c) {
    const float last = a.samples[a.samples.size() - 2 + c], first = a.samples[c];
    EXPECT_GT(std::abs(first), 1e-3) << "the tail did not wrap round";
    EXPECT_LT(std::abs(first - last), typical * 0.5);
  }
  // The pad sits left and the drum right.
  std::vector<float> left, right;
  for (std::size_t i = 0; i < a.frames(); ++i) {
    left.push_back(a.samples[2 * i]);
    right.push_back(a.samples[2 * i + 1]);
  }
  EXPECT_NE(rmsDb(left), rmsDb(right));
}

}  // namespace
}  // namespace cook
