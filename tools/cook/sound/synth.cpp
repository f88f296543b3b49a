/*
 * Builds a sound by summing voices into one buffer, then adding echo, reverb and a loudness match.
 * A layer or note goes through playLayer, which may split it into detuned copies; renderVoice
 * makes each copy in mono, and mixIn pans and adds it. Effects are cut at the buffer's end and
 * faded at the edges, while songs wrap their tails round to the start. Random values come from
 * seeded generators, so the number and order of draws are part of the sound.
 */
#include "cook/sound/synth.hpp"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numbers>

#include "cook/sound/loudness.hpp"

namespace cook {
namespace {

constexpr double kPi = std::numbers::pi;
constexpr double kRate = kSampleRate;
constexpr int kControl = 16;  // samples between filter coefficient updates: sweeps stay smooth

// PCG32: small, fast and identical on every platform (std distributions are not).
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed * 0x9E3779B97F4A7C15ull + 0x2545F4914F6CDD1Dull) {
    next();
  }
  std::uint32_t next() {
    const std::uint64_t old = state_;
    state_ = old * 6364136223846793005ull + 1442695040888963407ull;
    const auto xorshifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rot = static_cast<std::uint32_t>(old >> 59u);
    // The mask covers rot = 0, where a shift by 32 would be undefined: the left shift becomes 0
    // and the value passes unrotated.
    return (xorshifted >> rot) | (xorshifted << ((32 - rot) & 31));
  }
  double uniform() { return next() * (1.0 / 4294967296.0); }
  double bipolar() { return 2 * uniform() - 1; }

 private:
  std::uint64_t state_;
};

// Second-order filter. set() replaces the coefficients but leaves the memory in s1_ and s2_ alone,
// so a cutoff can sweep in mid-sound without restarting the filter.
class Biquad {
 public:
  void set(FilterKind kind, double hz, double q) {
    hz = std::clamp(hz, 10.0, kRate * 0.45);
    const double w = 2 * kPi * hz / kRate;
    const double cs = std::cos(w), alpha = std::sin(w) / (2 * q);
    double b0, b1, b2;
    switch (kind) {
      case FilterKind::Lowpass:
        b0 = (1 - cs) / 2, b1 = 1 - cs, b2 = b0;
        break;
      case FilterKind::Highpass:
        b0 = (1 + cs) / 2, b1 = -(1 + cs), b2 = b0;
        break;
      default:
        b0 = alpha, b1 = 0, b2 = -alpha;
        break;  // band-pass, 0 dB at the centre
    }
    const double a0 = 1 + alpha;
    b0_ = b0 / a0, b1_ = b1 / a0, b2_ = b2 / a0, a1_ = -2 * cs / a0, a2_ = (1 - alpha) / a0;
  }
  double run(double x) {
    const double y = b0_ * x + s1_;
    s1_ = b1_ * x - a1_ * y + s2_;
    s2_ = b2_ * x - a2_ * y;
    return y;
  }

 private:
  double b0_ = 1, b1_ = 0, b2_ = 0, a1_ = 0, a2_ = 0, s1_ = 0, s2_ = 0;
};

// Removes the step that a naive saw or square has at its wrap, which would alias into hiss.
double polyBlep(double t, double dt) {
  // Both arguments are in cycles, dt being the phase step per sample. The result climbs from -1 to
  // 0 just after the wrap and from 0 to 1 just before it, so a saw's raw -1 and 1 are both pulled
  // to 0 and the two sides meet.
  if (t < dt) {
    t /= dt;
    return t + t - t * t - 1;
  }
  if (t > 1 - dt) {
    t = (t - 1) / dt;
    return t * t + t + t + 1;
  }
  return 0;
}

double oscillator(Wave wave, double phase, double dt) {
  switch (wave) {
    case Wave::Sine:
      return std::sin(2 * kPi * phase);
    case Wave::Triangle:
      return 1 - 4 * std::abs(phase - 0.5);
    case Wave::Saw:
      return 2 * phase - 1 - polyBlep(phase, dt);
    case Wave::Square: {
      double v = phase < 0.5 ? 1 : -1;
      v += polyBlep(phase, dt);
      v -= polyBlep(std::fmod(phase + 0.5, 1.0), dt);
      return v;
    }
    default:
      return 0;
  }
}

// Raised-cosine attack and release: the level and its slope both start and end at zero.
double envelopeAt(const Envelope& e, double t, double hold) {
  const double attack = std::max(e.attack, 0.002);
  const double release = std::max(e.release, 0.005);
  auto gated = [&](double u) {
    if (u < attack) return 0.5 - 0.5 * std::cos(kPi * u / attack);
    if (e.decay <= 0) return e.sustain;
    // After `decay` seconds exp(-5) leaves about 0.7% of the way to go: with sustain 0.5 the level
    // is then about 0.503.
    return e.sustain + (1 - e.sustain) * std::exp(-5 * (u - attack) / e.decay);
  };
  if (t < hold) return gated(t);
  const double r = t - hold;
  if (r >= release) return 0;
  // The release starts from the level reached at `hold`, so a note let go halfway through its
  // attack fades from 0.5 instead of jumping to full level.
  return gated(hold) * (0.5 + 0.5 * std::cos(kPi * r / release));
}

// Settings of one voice on top of its shared Layer; playLayer alters a copy of them for each
// unison voice.
struct VoiceParams {
  double midi = -1;  // < 0: the layer's own pitch curve
  double hold = 0;
  double gain = 1;
  double detune = 0;  // semitones, also moves the filters
  std::uint64_t seed = 1;
};

std::vector<float> renderVoice(const Layer& l, const VoiceParams& p) {
  const double release = std::max(l.env.release, 0.005);
  // The release floor above must match the one in envelopeAt, or the buffer would end before the
  // fade does. A hold and a release of 0.5 s each make 44101 samples.
  const auto n = static_cast<std::size_t>((p.hold + release) * kRate) + 1;
  std::vector<float> out(n);
  Rng rng(p.seed);
  const double shift = std::exp2(p.detune / 12);
  double phase = rng.uniform(), modPhase = 0;
  double pink[3] = {0, 0, 0}, brown = 0;
  std::vector<Biquad> filters(l.filters.size());
  // A 20 Hz high-pass before the envelope: frequency modulation, asymmetric waves and brown
  // noise carry a slow offset that would waste headroom and thump; after the envelope the layer
  // still starts and ends at exactly zero.
  Biquad dcBlock;
  dcBlock.set(FilterKind::Highpass, 20, 0.7071);
  Biquad formants[3];
  const bool speaks = !l.formant[0].empty();
  static constexpr double kFormantGain[3] = {1.0, 0.7, 0.35};
  static constexpr double kFormantWidth[3] = {90, 110, 160};
  // Pitch, level and modulation change slowly next to the waveform: worked out once per block
  // of kControl samples and joined by straight lines, which keeps long songs quick to make.
  struct Controls {
    double dt, amp, fm;
  };
  auto controls = [&](double t) {
    Controls c{0, 0, 0};
    if (l.wave != Wave::None) {
      double midi = (p.midi >= 0 ? p.midi : l.pitch.at(t)) + l.bend.at(t) + p.detune;
      if (l.vibratoDepth > 0)
        midi += l.vibratoDepth * std::min(1.0, t / 0.15) * std::sin(2 * kPi * l.vibratoRate * t);
      // Cycles per sample: midi 69 gives 440 / 44100, about 0.00998. The cap of 0.5 is the highest
      // frequency the sample rate can hold.
      c.dt = std::min(440 * std::exp2((midi - 69) / 12) / kRate, 0.5);
    }
    c.amp = envelopeAt(l.env, t, p.hold) * l.gain.at(t) * p.gain;
    if (l.tremoloDepth > 0)
      c.amp *= 1 - l.tremoloDepth * (0.5 - 0.5 * std::cos(2 * kPi * l.tremoloRate * t));
    if (l.fmRatio > 0) c.fm = l.fmIndex.at(t) / (2 * kPi);
    return c;
  };
  Controls now = controls(0);
  for (std::size_t block = 0; block < n; block += kControl) {
    const double t = block / kRate;
    // Only the block's far end is worked out; its near end is the previous far end, so the lines
    // join without steps. The last block may look past the voice's end, where the envelope gives
    // 0.
    const Controls next = controls((block + kControl) / kRate);
    for (std::size_t f = 0; f < filters.size(); ++f)
      filters[f].set(l.filters[f].kind, l.filters[f].cutoff.at(t) * shift, l.filters[f].q);
    if (speaks)
      for (int k = 0; k < 3; ++k) {
        // Q is centre over width, so a band keeps its width in hertz as it moves: 900 Hz with a
        // width of 90 gives Q 10.
        const double hz = l.formant[k].at(t) * shift;
        formants[k].set(FilterKind::Bandpass, hz, hz / kFormantWidth[k]);
      }
    const std::size_t blockEnd = std::min(n, block + kControl);
    for (std::size_t i = block; i < blockEnd; ++i) {
      const double u = static_cast<double>(i - block) / kControl;
      const double dt = now.dt + (next.dt - now.dt) * u;
      double s = 0;
      if (l.wave != Wave::None) {
        double ph = phase;
        if (l.fmRatio > 0) {
          // The modulator shifts a copy of the phase, so the carrier itself advances at the plain
          // pitch. The floor brings the copy back into 0..1 even when it is negative: -0.2 becomes
          // 0.8.
          ph += (now.fm + (next.fm - now.fm) * u) * std::sin(2 * kPi * modPhase);
          ph -= std::floor(ph);
          modPhase += dt * l.fmRatio;
          modPhase -= std::floor(modPhase);
        }
        s += l.waveLevel * oscillator(l.wave, ph, dt);
        phase += dt;
        phase -= std::floor(phase);
      }
      if (l.noise != Noise::None) {
        const double w = rng.bipolar();
        double v = w;
        if (l.noise == Noise::Pink) {
          pink[0] = 0.99765 * pink[0] + w * 0.0990460;
          pink[1] = 0.96300 * pink[1] + w * 0.2965164;
          pink[2] = 0.57000 * pink[2] + w * 1.0526913;
          v = (pink[0] + pink[1] + pink[2] + w * 0.1848) * 0.25;
        } else if (l.noise == Noise::Brown) {
          // A leaky sum: dividing by 1.02 pulls it back towards zero, so with w within -1..1 it
          // stays in that range too, and v within 3.5 of zero.
          brown = (brown + 0.02 * w) / 1.02;
          v = brown * 3.5;
        }
        s += l.noiseLevel * v;
      }
      for (auto& f : filters) s = f.run(s);
      if (speaks) {
        double v = 0;
        for (int k = 0; k < 3; ++k) v += kFormantGain[k] * formants[k].run(s);
        s = v * 2;
      }
      s = dcBlock.run(s);
      out[i] = static_cast<float>(s * (now.amp + (next.amp - now.amp) * u));
    }
    now = next;
  }
  return out;
}

// Adds a voice at `frame`; with `wrap` the part past the end comes back at the start.
void mixIn(Audio& a, const std::vector<float>& v, long frame, double pan, bool wrap) {
  const long frames = static_cast<long>(a.frames());
  double gains[2] = {1, 1};
  if (a.channels == 2) {
    // Equal-power pan: the centre gives both sides a gain of 1, as in mono, and pan 1 gives 0 on
    // the left and 1.414 on the right.
    const double angle = (pan + 1) * kPi / 4;
    gains[0] = std::cos(angle) * std::numbers::sqrt2;
    gains[1] = std::sin(angle) * std::numbers::sqrt2;
  }
  for (std::size_t i = 0; i < v.size(); ++i) {
    // `frame` must not be negative. With 1000 frames, frame 900 and i = 150, wrapping lands on 50.
    long f = frame + static_cast<long>(i);
    if (wrap)
      f %= frames;
    else if (f >= frames)
      break;
    for (int c = 0; c < a.channels; ++c)
      a.samples[f * a.channels + c] += static_cast<float>(v[i] * gains[c]);
  }
}

void playLayer(Audio& a, const Layer& l, VoiceParams p, long frame, double gain, bool wrap) {
  for (int u = 0; u < l.unison; ++u) {
    VoiceParams q = p;
    double pan = l.pan;
    if (l.unison > 1) {
      // Three copies get -1, 0 and 1, so the outer ones lie unisonCents from the middle. A single
      // copy skips this, as it would divide by zero.
      const double spread = 2.0 * u / (l.unison - 1) - 1;  // -1..1
      q.detune += spread * l.unisonCents / 100;
      pan = std::clamp(pan + 0.6 * spread, -1.0, 1.0);
      q.seed = p.seed * 31 + u;
    }
    q.gain = p.gain * gain / std::sqrt(static_cast<double>(l.unison));
    mixIn(a, renderVoice(l, q), frame, pan, wrap);
  }
}

// A feedback delay. Circular: run twice over the loop, keeping the second pass, so the echoes of
// the end sound again at the start as they would when the loop plays on.
void echo(Audio& a, const Echo& e, bool circular) {
  if (e.wet <= 0) return;
  const std::size_t frames = a.frames();
  for (int c = 0; c < a.channels; ++c) {
    const auto d = static_cast<std::size_t>(e.delay * kRate * (c == 1 ? 1.12 : 1.0));
    std::vector<float> line(d, 0.0f);
    std::size_t pos = 0;
    for (int pass = circular ? 0 : 1; pass < 2; ++pass)
      for (std::size_t i = 0; i < frames; ++i) {
        float& x = a.samples[i * a.channels + c];
        const float delayed = line[pos];
        // Must come before x changes below, so the line takes the dry sample plus feedback and not
        // the wet output. Pass 0 writes nothing to x, so pass 1 still reads dry samples.
        const float back = x + static_cast<float>(e.feedback) * delayed;
        line[pos] = back;
        if (++pos == d) pos = 0;
        if (pass == 1) x += static_cast<float>(e.wet) * delayed;
      }
  }
}

class Comb {
 public:
  explicit Comb(std::size_t n) : buf_(n, 0.0f) {}
  float run(float x, float feedback, float damp) {
    const float y = buf_[pos_];
    // A low-pass inside the loop: high tones die faster than low ones with each trip.
    low_ = y * (1 - damp) + low_ * damp;
    buf_[pos_] = x + low_ * feedback;
    if (++pos_ == buf_.size()) pos_ = 0;
    return y;
  }

 private:
  std::vector<float> buf_;
  std::size_t pos_ = 0;
  float low_ = 0;
};

class Allpass {
 public:
  explicit Allpass(std::size_t n) : buf_(n, 0.0f) {}
  // A single click of 1 comes out as -1, then as 1, 0.5, 0.25 at multiples of the buffer length,
  // which thickens the echoes.
  float run(float x) {
    const float b = buf_[pos_];
    buf_[pos_] = x + b * 0.5f;
    if (++pos_ == buf_.size()) pos_ = 0;
    return b - x;
  }

 private:
  std::vector<float> buf_;
  std::size_t pos_ = 0;
};

// A small room: eight damped combs into four all-passes, a few samples longer on the right. Fewer
// combs ring like a metal box; these lengths share no common factors, so their echoes smear.
void reverb(Audio& a, const Reverb& r, bool circular) {
  if (r.wet <= 0) return;
  static constexpr std::size_t kCombs[] = {1116, 1188, 1277, 1356, 1422, 1491, 1557, 1617};
  static constexpr std::size_t kAllpasses[] = {556, 441, 341, 225};
  // Sizes from 0 to 1 scale the combs by 0.5 to 1.2 and give a feedback of 0.70 to 0.95, which
  // must stay below 1 for the tail to die away.
  const double scale = 0.5 + 0.7 * r.size;
  const auto feedback = static_cast<float>(0.70 + 0.25 * r.size);
  const std::size_t frames = a.frames();
  std::vector<float> dry = a.samples;
  for (int c = 0; c < a.channels; ++c) {
    std::vector<Comb> combs;
    std::vector<Allpass> passes;
    for (auto n : kCombs) combs.emplace_back(static_cast<std::size_t>(n * scale) + 23 * c);
    for (auto n : kAllpasses) passes.emplace_back(n + 13 * c);
    for (int pass = circular ? 0 : 1; pass < 2; ++pass)
      for (std::size_t i = 0; i < frames; ++i) {
        const float x = dry[i * a.channels + c] * 0.125f;
        float y = 0;
        for (auto& comb : combs) y += comb.run(x, feedback, 0.3f);
        for (auto& ap : passes) y = ap.run(y);
        if (pass == 1) a.samples[i * a.channels + c] += static_cast<float>(r.wet) * y;
      }
  }
}

void fadeEdges(Audio& a) {
  const std::size_t frames = a.frames();
  // At most 88 samples in and 661 out. The quarter limit keeps the two fades apart in a very short
  // effect; where it gives 0, the matching branch below is not entered, so nothing divides by
  // zero.
  const std::size_t in = std::min<std::size_t>(frames / 4, kSampleRate * 2 / 1000);
  const std::size_t out = std::min<std::size_t>(frames / 4, kSampleRate * 15 / 1000);
  for (std::size_t i = 0; i < frames; ++i) {
    double g = 1;
    if (i < in) g *= 0.5 - 0.5 * std::cos(kPi * i / in);
    if (i + out >= frames) g *= 0.5 - 0.5 * std::cos(kPi * (frames - 1 - i) / out);
    if (g < 1)
      for (int c = 0; c < a.channels; ++c) a.samples[i * a.channels + c] *= static_cast<float>(g);
  }
}

void renderEffect(Audio& a, const Recipe& r) {
  for (const Layer& l : r.layers) {
    // Each layer has its own generator, so editing one layer does not shift the random draws of
    // the others.
    Rng rng(l.seed);
    for (int k = 0; k < l.repeat; ++k) {
      double start = l.start + k * l.every;
      if (l.scatter > 0) start = l.start + rng.uniform() * l.scatter;
      VoiceParams p;
      p.detune = l.jitterPitch * rng.bipolar();
      p.gain = 1 - l.jitterGain * rng.uniform();
      // A negative hold means as long as fits: length 1, start 0.2 and release 0.3 give 0.5, so
      // the release ends with the effect.
      p.hold = l.hold >= 0 ? l.hold : std::max(0.0, r.length - start - l.env.release);
      p.seed = l.seed * 1000003ull + k;
      playLayer(a, l, p, std::lround(start * kRate), 1.0, false);
    }
  }
  echo(a, r.echo, false);
  reverb(a, r.reverb, false);
  fadeEdges(a);
}

void renderSong(Audio& a, const Recipe& r) {
  const double step = r.stepSeconds();
  Rng humanise(97);
  int offset = 0;
  std::uint64_t voice = 0;
  for (const PlayItem& item : r.play) {
    const Pattern& pat = r.patterns[item.pattern];
    for (const auto& [name, notes] : pat.rows) {
      const Layer& inst = r.instruments.at(name);
      for (const Note& note : notes) {
        // Worked out from the total step count, not summed note by note, so rounding errors do not
        // build up.
        const long frame = std::lround((offset + note.step) * step * kRate);
        VoiceParams p;
        p.hold = std::max(0.01, note.steps * step - 0.02);
        p.gain = note.velocity * (1 - 0.1 * humanise.uniform());
        // Without pitches, midi stays at -1: the instrument's own pitch curve plays and the
        // transpose has no effect.
        if (note.pitches.empty()) {
          p.seed = inst.seed * 7777ull + ++voice;
          playLayer(a, inst, p, frame, 1.0, true);
        }
        for (double midi : note.pitches) {
          p.midi = midi + item.transpose;
          // The running count gives repeated notes different noise and a different start phase.
          p.seed = inst.seed * 7777ull + ++voice;
          playLayer(a, inst, p, frame, 1.0 / std::sqrt(static_cast<double>(note.pitches.size())),
                    true);
        }
      }
    }
    offset += pat.steps;
  }
  for (const Layer& l : r.layers) {
    VoiceParams p;
    // The start is not subtracted as in renderEffect, because a layer that runs past the end wraps
    // round to the beginning.
    p.hold = l.hold >= 0 ? l.hold : std::max(0.0, r.length - l.env.release);
    p.seed = l.seed;
    playLayer(a, l, p, std::lround(l.start * kRate), 1.0, true);
  }
  // fadeEdges is left out for songs: it would make a dip where the loop joins.
  echo(a, r.echo, true);
  reverb(a, r.reverb, true);
}

}  // namespace

Audio render(const Recipe& r) {
  Audio a;
  a.channels = r.channels;
  a.samples.assign(static_cast<std::size_t>(std::lround(r.length * kRate)) * a.channels, 0.0f);
  if (r.loop)
    renderSong(a, r);
  else
    renderEffect(a, r);
  matchLoudness(a, r.loop, targetLufs(kindOf(r)), kRenderCeiling);
  return a;
}

}  // namespace cook
