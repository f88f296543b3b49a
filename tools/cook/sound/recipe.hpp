// A sound recipe: the text in assets/sound/ that says how one mp3 of the game is synthesised.
// parseRecipe reads it completely or throws std::runtime_error("<file>:<line>: <what is wrong>");
// a parsed recipe is always renderable (every name it uses is defined, every number in range).
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace cook {

// A value that changes over time: keys (time in seconds, value), joined by straight lines and held
// flat before the first and after the last key.
struct Curve {
  std::vector<std::pair<double, double>> keys;
  bool empty() const { return keys.empty(); }
  double at(double t) const;
  static Curve constant(double v) { return Curve{{{0.0, v}}}; }
};

enum class Wave { None, Sine, Triangle, Saw, Square };
enum class Noise { None, White, Pink, Brown };
enum class FilterKind { Lowpass, Highpass, Bandpass };

struct Filter {
  FilterKind kind = FilterKind::Lowpass;
  Curve cutoff;  // Hz
  double q = 0.707;
};

struct Envelope {
  double attack = 0.005, decay = 0.1, sustain = 1.0, release = 0.05;  // seconds, level 0..1
};

// One voice: sources, pitch, shaping. An effect plays its layers once; a song's instruments are
// layers that its patterns play at the notes' pitches.
struct Layer {
  int line = 0;
  Wave wave = Wave::None;
  double waveLevel = 1.0;
  Noise noise = Noise::None;
  double noiseLevel = 1.0;
  Curve pitch;  // MIDI note numbers (fractional), the note played unless a pattern gives one
  Curve bend;   // semitones added to the pitch
  double vibratoRate = 0, vibratoDepth = 0;  // Hz, semitones
  double tremoloRate = 0, tremoloDepth = 0;  // Hz, 0..1
  double fmRatio = 0;                        // a sine modulator at this multiple of the pitch
  Curve fmIndex;
  std::vector<Filter> filters;
  Curve formant[3];  // F1..F3 in Hz when the layer speaks vowels; empty otherwise
  Envelope env;
  double start = 0;  // effects: seconds from the start of the sound
  double hold = -1;  // effects: seconds until the release; < 0 = until the sound's end
  Curve gain = Curve::constant(1.0);
  double pan = 0;  // -1 left .. 1 right (stereo only)
  int unison = 1;
  double unisonCents = 0;
  int repeat = 1;          // copies of the layer
  double every = 0;        // seconds between copies; 0 with scatter = at random times
  double scatter = 0;      // copies start at random within this many seconds
  double jitterPitch = 0;  // semitones, random per copy
  double jitterGain = 0;   // fraction, random per copy
  std::uint32_t seed = 1;
};

struct Note {
  int step = 0;
  int steps = 1;                // length in steps
  std::vector<double> pitches;  // MIDI numbers; empty = the instrument's own pitch (a drum hit)
  double velocity = 1.0;
};

struct Pattern {
  std::string name;
  int line = 0;
  int steps = 0;
  std::map<std::string, std::vector<Note>> rows;  // instrument -> notes
};

struct PlayItem {
  int pattern = 0;    // index into Recipe::patterns
  int transpose = 0;  // semitones
};

struct Echo {
  double delay = 0, feedback = 0, wet = 0;
};
struct Reverb {
  double size = 0, wet = 0;
};

struct Recipe {
  std::filesystem::path file;
  std::string name;  // the file's stem: the output is mp3/<name>.mp3
  int channels = 1;
  double length = 0;        // seconds (a song: the sum of its patterns)
  bool loop = false;        // a song that loops seamlessly
  bool halfOfPair = false;  // a song the game plays together with another (`pair`)
  double tempo = 120;       // beats per minute
  int stepsPerBeat = 4;
  std::vector<Layer> layers;
  std::map<std::string, Layer> instruments;
  std::vector<Pattern> patterns;
  std::vector<PlayItem> play;
  Echo echo;
  Reverb reverb;

  double stepSeconds() const { return 60.0 / tempo / stepsPerBeat; }
};

Recipe parseRecipe(const std::string& text, const std::filesystem::path& file);
Recipe loadRecipe(const std::filesystem::path& file);

// A note name (C4, F#3, Bb2) as a MIDI number, or a negative number if it is not one.
double noteNumber(const std::string& name);

}  // namespace cook
