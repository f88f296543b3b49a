#include "cook/sound/loudness.hpp"

#include <algorithm>
#include <cmath>
#include <deque>
#include <numbers>

namespace cook {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kOversample = 4;
constexpr int kHalfTaps = 12;  // interpolation taps either side of a point between samples

double dbOf(double linear) {
  return 20 * std::log10(std::max(linear, 1e-6));
}

// Direct form I biquad in doubles: the K-weighting is measured, not heard, so keep it exact.
struct Stage {
  double b0, b1, b2, a1, a2;
  double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
  double run(double x) {
    const double y = b0 * x + b1 * x1 + b2 * x2 - a1 * y1 - a2 * y2;
    x2 = x1, x1 = x, y2 = y1, y1 = y;
    return y;
  }
};

// The two K-weighting stages (a high shelf for the head, a high-pass for the low end), worked
// out for any sample rate from their analogue prototypes.
std::pair<Stage, Stage> kWeighting(double rate) {
  double k = std::tan(kPi * 1681.974450955533 / rate);
  const double vh = std::pow(10.0, 3.999843853973347 / 20), vb = std::pow(vh, 0.4996667741545416);
  double q = 0.7071752369554196;
  double a0 = 1 + k / q + k * k;
  Stage shelf{(vh + vb * k / q + k * k) / a0, 2 * (k * k - vh) / a0, (vh - vb * k / q + k * k) / a0,
              2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
  k = std::tan(kPi * 38.13547087602444 / rate);
  q = 0.5003270373238773;
  a0 = 1 + k / q + k * k;
  Stage highpass{1, -2, 1, 2 * (k * k - 1) / a0, (1 - k / q + k * k) / a0};
  return {shelf, highpass};
}

double integratedLufs(const Audio& a) {
  const std::size_t frames = a.frames();
  std::vector<double> power(frames, 0.0);  // K-weighted, summed over channels (weight 1 each)
  for (int c = 0; c < a.channels; ++c) {
    auto [shelf, highpass] = kWeighting(kSampleRate);
    for (std::size_t i = 0; i < frames; ++i) {
      const double z = highpass.run(shelf.run(a.samples[i * a.channels + c]));
      power[i] += z * z;
    }
  }
  std::vector<double> sum(frames + 1, 0.0);
  for (std::size_t i = 0; i < frames; ++i) sum[i + 1] = sum[i] + power[i];
  // 400 ms blocks every 100 ms. A sound shorter than a block (a click) is one block as long as
  // itself: the ear sums a short sound over about its own length, and padding it with silence
  // would push a click into hard limiting.
  const std::size_t block = kSampleRate * 4 / 10, step = kSampleRate / 10;
  std::vector<double> blocks;
  if (frames < block)
    blocks.push_back(sum[frames] / static_cast<double>(std::max<std::size_t>(frames, 1)));
  else
    for (std::size_t at = 0; at + block <= frames; at += step)
      blocks.push_back((sum[at + block] - sum[at]) / block);
  auto lufs = [](double meanPower) { return -0.691 + 10 * std::log10(std::max(meanPower, 1e-30)); };
  auto gatedMean = [&](double threshold) {
    double total = 0;
    int n = 0;
    for (double b : blocks)
      if (lufs(b) > threshold) total += b, ++n;
    return n ? total / n : 0.0;
  };
  const double ungated = gatedMean(-70);
  if (ungated <= 0) return -70;
  const double gated = gatedMean(lufs(ungated) - 10);
  return gated > 0 ? std::max(-70.0, lufs(gated)) : -70;
}

// Interpolation coefficients for the points 1/4, 2/4 and 3/4 of the way to the next sample:
// a Kaiser-windowed sinc, cut at the original rate's Nyquist frequency.
struct Interpolator {
  double coef[kOversample][2 * kHalfTaps];
  Interpolator() {
    auto bessel0 = [](double x) {
      double sum = 1, term = 1;
      for (int k = 1; k < 30; ++k) {
        term *= (x / (2 * k)) * (x / (2 * k));
        sum += term;
      }
      return sum;
    };
    constexpr double kBeta = 8;
    for (int p = 1; p < kOversample; ++p)
      for (int j = 0; j < 2 * kHalfTaps; ++j) {
        const double d = static_cast<double>(p) / kOversample + kHalfTaps - 1 - j;  // t - m
        const double r = d / kHalfTaps;
        const double window = std::abs(r) < 1 ? bessel0(kBeta * std::sqrt(1 - r * r)) : 0;
        coef[p][j] = (d == 0 ? 1 : std::sin(kPi * d) / (kPi * d)) * window / bessel0(kBeta);
      }
  }
};

// The largest magnitude, over every channel, of the signal between sample n and sample n + 1
// (the sample itself and three points interpolated after it).
std::vector<double> peakEnvelope(const Audio& a, bool loop) {
  static const Interpolator interp;
  const auto frames = static_cast<long>(a.frames());
  auto at = [&](long i, int c) -> double {
    if (loop)
      i = ((i % frames) + frames) % frames;
    else if (i < 0 || i >= frames)
      return 0;
    return a.samples[static_cast<std::size_t>(i) * a.channels + c];
  };
  std::vector<double> peak(static_cast<std::size_t>(frames), 0.0);
  double taps[2 * kHalfTaps];
  for (long n = 0; n < frames; ++n) {
    double m = 0;
    const bool inside = n >= kHalfTaps && n + kHalfTaps < frames;
    for (int c = 0; c < a.channels; ++c) {
      for (int j = 0; j < 2 * kHalfTaps; ++j) {
        const long i = n - kHalfTaps + 1 + j;
        taps[j] = inside ? a.samples[static_cast<std::size_t>(i) * a.channels + c] : at(i, c);
      }
      m = std::max(m, std::abs(taps[kHalfTaps - 1]));
      for (int p = 1; p < kOversample; ++p) {
        double y = 0;
        for (int j = 0; j < 2 * kHalfTaps; ++j) y += interp.coef[p][j] * taps[j];
        m = std::max(m, std::abs(y));
      }
    }
    peak[static_cast<std::size_t>(n)] = m;
  }
  return peak;
}

// Lowers the peaks above `ceiling` (linear) with a smooth gain: it starts to fall about 5 ms
// before a peak and comes back over about 60 ms, so the limiting is not heard as distortion.
// In a loop the gain wraps round the join.
void limitPeaks(Audio& a, bool loop, double ceiling) {
  const std::vector<double> peak = peakEnvelope(a, loop);
  if (*std::max_element(peak.begin(), peak.end()) <= ceiling) return;
  const auto n = static_cast<long>(peak.size());
  auto wrap = [&](long i) { return loop ? ((i % n) + n) % n : i; };
  auto need = [&](long i) {
    i = wrap(i);
    if (i < 0 || i >= n) return 1.0;
    return std::min(1.0, ceiling / std::max(peak[static_cast<std::size_t>(i)], 1e-9));
  };
  const long hold = kSampleRate * 15 / 10000;  // 1.5 ms either side of every peak
  // Sliding minimum of what each sample needs over +-hold (a monotonic queue).
  std::vector<double> low(static_cast<std::size_t>(n));
  std::deque<std::pair<long, double>> window;
  for (long i = -hold; i < n + hold; ++i) {
    const double v = need(i + hold);
    while (!window.empty() && window.back().second >= v) window.pop_back();
    window.emplace_back(i + hold, v);
    while (window.front().first < i - hold) window.pop_front();
    if (i >= 0 && i < n) low[static_cast<std::size_t>(i)] = window.front().second;
  }
  // Averaging over the same width keeps every sample's gain at or under what it needs.
  std::vector<double> gain(static_cast<std::size_t>(n));
  double run = 0;
  auto lowAt = [&](long i) {
    i = wrap(i);
    return (i < 0 || i >= n) ? 1.0 : low[static_cast<std::size_t>(i)];
  };
  for (long i = -hold; i <= hold; ++i) run += lowAt(i);
  for (long i = 0; i < n; ++i) {
    gain[static_cast<std::size_t>(i)] = run / (2 * hold + 1);
    run += lowAt(i + hold + 1) - lowAt(i - hold);
  }
  const double fall = 1 - std::exp(-1.0 / (0.005 * kSampleRate));
  const double rise = 1 - std::exp(-1.0 / (0.060 * kSampleRate));
  for (int lap = 0; lap < (loop ? 2 : 1); ++lap) {
    for (long i = n - 2; i >= (loop ? -1 : 0); --i) {
      double& g = gain[static_cast<std::size_t>(wrap(i))];
      const double next = gain[static_cast<std::size_t>(wrap(i + 1))];
      g = std::min(g, next + (1 - next) * fall);
    }
    for (long i = 1; i <= (loop ? n : n - 1); ++i) {
      double& g = gain[static_cast<std::size_t>(wrap(i))];
      const double before = gain[static_cast<std::size_t>(wrap(i - 1))];
      g = std::min(g, before + (1 - before) * rise);
    }
  }
  for (long i = 0; i < n; ++i)
    for (int c = 0; c < a.channels; ++c)
      a.samples[static_cast<std::size_t>(i) * a.channels + c] *=
          static_cast<float>(gain[static_cast<std::size_t>(i)]);
}

}  // namespace

SoundKind kindOf(const Recipe& recipe) {
  if (recipe.loop) return recipe.halfOfPair ? SoundKind::MusicHalf : SoundKind::Music;
  for (const auto& folder : recipe.file.parent_path())
    if (folder == "voices") return SoundKind::Voice;
  return SoundKind::Effect;
}

double targetLufs(SoundKind kind) {
  switch (kind) {
    case SoundKind::Voice:
      return kVoiceLufs;
    case SoundKind::Effect:
      return kEffectLufs;
    case SoundKind::Music:
      return kMusicLufs;
    case SoundKind::MusicHalf:
      return kMusicLufs + kHalfOfPairLu;
  }
  return kEffectLufs;
}

const char* kindName(SoundKind kind) {
  switch (kind) {
    case SoundKind::Voice:
      return "voice";
    case SoundKind::Effect:
      return "effect";
    case SoundKind::Music:
      return "music";
    case SoundKind::MusicHalf:
      return "music, half of a pair";
  }
  return "effect";
}

Loudness measureLoudness(const Audio& audio, bool loop) {
  Loudness l;
  if (audio.samples.empty()) return l;
  l.integrated = integratedLufs(audio);
  const std::vector<double> peak = peakEnvelope(audio, loop);
  l.truePeak = dbOf(*std::max_element(peak.begin(), peak.end()));
  return l;
}

void matchLoudness(Audio& audio, bool loop, double lufs, double ceilingDbtp) {
  const double ceiling = std::pow(10.0, (ceilingDbtp - 0.05) / 20);
  if (audio.samples.empty()) return;
  const double before = integratedLufs(audio);
  if (before <= -70) return;  // silence: nothing to scale
  // Limiting takes back some of the gain, the more the louder the sound is pushed: look for the
  // gain that lands on the target after limiting (secant steps in dB, from the original each
  // time, so the limiter works once on the sound and never on its own output).
  const std::vector<float> original = audio.samples;
  double gainDb = lufs - before, lastGain = 0, lastLufs = before;
  for (int round = 0; round < 16; ++round) {
    const auto g = static_cast<float>(std::pow(10.0, gainDb / 20));
    for (std::size_t i = 0; i < original.size(); ++i) audio.samples[i] = original[i] * g;
    limitPeaks(audio, loop, ceiling);
    const double now = integratedLufs(audio);
    if (std::abs(now - lufs) < 0.05) return;
    const double step = gainDb - lastGain;
    const double slope =
        std::abs(step) < 1e-6 ? 1.0 : std::clamp((now - lastLufs) / step, 0.05, 1.0);
    lastGain = gainDb, lastLufs = now;
    gainDb = std::min(gainDb + (lufs - now) / slope, lufs - before + 30);
  }
}

}  // namespace cook
