/*
 * Turns recipe text into a Recipe and evaluates the curves inside it. The Parser first splits the
 * text into words per line, then parse() walks the lines and hands each block to layer() or
 * pattern(), which read on to the block's 'end'. They all move one shared line counter, which
 * fail() quotes in its message. Names are looked up as they are met, so an instrument must come
 * before the patterns that use it, and a pattern before its 'play' line. The first error throws,
 * so no half-read recipe gets out.
 */
#include "cook/sound/recipe.hpp"

#include <cctype>
#include <charconv>
#include <cmath>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace cook {
namespace {

struct Formants {
  char vowel;
  double f1, f2, f3;
};
// Small, bright voices: formants a little above an adult's, so animals sound young and friendly.
constexpr Formants kVowels[] = {
    {'a', 850, 1300, 2900}, {'e', 450, 2100, 2900}, {'i', 300, 2400, 3100},
    {'o', 500, 900, 2700},  {'u', 350, 750, 2500},
};

// A chord as semitones above its root: with C4 = 60, "maj" gives 60, 64 and 67. Steps may pass the
// octave, as the 14 in "add9" does.
struct ChordShape {
  const char* name;
  std::vector<int> steps;
};
const ChordShape kChords[] = {
    {"maj", {0, 4, 7}},      {"min", {0, 3, 7}},  {"7", {0, 4, 7, 10}}, {"maj7", {0, 4, 7, 11}},
    {"min7", {0, 3, 7, 10}}, {"sus2", {0, 2, 7}}, {"sus4", {0, 5, 7}},  {"6", {0, 4, 7, 9}},
    {"add9", {0, 4, 7, 14}}, {"5", {0, 7}},       {"oct", {0, 12}},
};

// Holds the split lines and the current position for one recipe. The const helpers only read them;
// parse(), layer() and pattern() move lineNo_.
class Parser {
 public:
  Parser(const std::string& text, const std::filesystem::path& file) : file_(file) {
    std::istringstream in(text);
    std::string line;
    while (std::getline(in, line)) {
      if (!line.empty() && line.back() == '\r') line.pop_back();  // recipes saved on Windows
      // A comment starts with '#' at the start of a word, so sharps (F#3) stay notes.
      for (size_t i = 0; i < line.size(); ++i)
        if (line[i] == '#' && (i == 0 || std::isspace(static_cast<unsigned char>(line[i - 1])))) {
          line.erase(i);
          break;
        }
      std::istringstream words(line);
      std::vector<std::string> tokens;
      for (std::string w; words >> w;) tokens.push_back(w);
      // Blank and comment lines are kept as empty lists, so that lines_[n - 1] is line n of the
      // file and error messages name the right line.
      lines_.push_back(std::move(tokens));
    }
  }

  Recipe parse() {
    Recipe r;
    r.file = file_;
    r.name = file_.stem().string();
    bool haveHeader = false;
    for (lineNo_ = 1; lineNo_ <= static_cast<int>(lines_.size()); ++lineNo_) {
      // This reference stays on the opening line even after layer() or pattern() has moved
      // lineNo_, since lines_ does not change after the constructor.
      const auto& t = lines_[lineNo_ - 1];
      if (t.empty()) continue;
      const std::string& word = t[0];
      if (!haveHeader && word != "sound")
        fail("a recipe starts with 'sound mono <seconds>' or 'sound stereo loop'");
      if (word == "sound") {
        if (haveHeader) fail("'sound' given twice");
        haveHeader = true;
        need(t, 3, 3, "sound <mono|stereo> <seconds|loop>");
        if (t[1] == "mono")
          r.channels = 1;
        else if (t[1] == "stereo")
          r.channels = 2;
        else
          fail("channels must be 'mono' or 'stereo', not '" + t[1] + "'");
        if (t[2] == "loop") {
          // A song's length stays 0 here and is worked out after the last line, when tempo,
          // patterns and play order are all known.
          r.loop = true;
        } else {
          r.length = number(t[2], 0.05, 120, "length");
        }
      } else if (word == "tempo") {
        need(t, 2, 3, "tempo <beats per minute> [steps per beat]");
        r.tempo = number(t[1], 20, 300, "tempo");
        // The cast drops any fraction, so 2.9 steps per beat become 2.
        if (t.size() == 3) r.stepsPerBeat = static_cast<int>(number(t[2], 1, 8, "steps per beat"));
      } else if (word == "pair") {
        need(t, 1, 1, "pair");
        if (!r.loop) fail("only a song ('sound stereo loop') can be half of a pair");
        r.halfOfPair = true;
      } else if (word == "level") {
        fail("the cook sets every sound's loudness by its kind; 'level' is gone");
      } else if (word == "echo") {
        need(t, 4, 4, "echo <delay s> <feedback> <wet>");
        // The feedback limit of 0.9 stays below 1, the point from which a feedback echo no longer
        // dies away.
        r.echo = {number(t[1], 0.01, 2, "echo delay"), number(t[2], 0, 0.9, "echo feedback"),
                  number(t[3], 0, 1, "echo wet")};
      } else if (word == "reverb") {
        need(t, 3, 3, "reverb <size 0..1> <wet>");
        r.reverb = {number(t[1], 0, 1, "reverb size"), number(t[2], 0, 1, "reverb wet")};
      } else if (word == "layer") {
        need(t, 1, 1, "layer");
        // layer() returns with lineNo_ on the block's 'end', and the loop's own increment then
        // steps past it.
        r.layers.push_back(layer(false));
      } else if (word == "instrument") {
        need(t, 2, 2, "instrument <name>");
        if (r.instruments.count(t[1])) fail("instrument '" + t[1] + "' defined twice");
        const std::string name = t[1];
        // In a song the patterns' notes can supply the pitch, so an instrument with a wave may
        // leave out 'pitch'; outside a song it may not.
        r.instruments[name] = layer(r.loop);
      } else if (word == "pattern") {
        need(t, 2, 2, "pattern <name>");
        for (const auto& p : r.patterns)
          if (p.name == t[1]) fail("pattern '" + t[1] + "' defined twice");
        r.patterns.push_back(pattern(r, t[1]));
      } else if (word == "play") {
        need(t, 2, 1000, "play <pattern> [pattern^semitones] ...");
        // Further 'play' lines add to the order instead of replacing it.
        for (size_t i = 1; i < t.size(); ++i) r.play.push_back(playItem(r, t[i]));
      } else {
        fail("unknown word '" + word + "'");
      }
    }
    // The loop leaves lineNo_ one past the end; this brings it back, so errors about the whole
    // recipe name its last line.
    lineNo_ = static_cast<int>(lines_.size());
    if (!haveHeader) fail("empty recipe: it needs at least a 'sound' line and a layer");
    if (r.loop) {
      if (r.play.empty()) fail("a looping song needs a 'play' line");
      int steps = 0;
      for (const auto& item : r.play) steps += r.patterns[item.pattern].steps;
      // At tempo 120 with 4 steps per beat a step lasts 60 / 120 / 4 = 0.125 s, so four plays of a
      // 32-step pattern make 128 steps, or 16 s. A pattern counts once for each time it is played.
      r.length = steps * r.stepSeconds();
      if (r.length < 1 || r.length > 120)
        fail("the song lasts " + std::to_string(r.length) + " s; keep it between 1 and 120 s");
    } else {
      if (r.layers.empty()) fail("the sound has no layer");
      if (!r.play.empty() || !r.patterns.empty()) fail("patterns belong in a looping song");
    }
    return r;
  }

 private:
  // Being [[noreturn]], it can stand as the last statement of a function that returns a value, as
  // in layer(), pattern() and playItem().
  [[noreturn]] void fail(const std::string& what) const {
    throw std::runtime_error(file_.string() + ":" + std::to_string(lineNo_) + ": " + what);
  }

  // The limits count the leading word too: 2 to 3 means one or two arguments.
  void need(const std::vector<std::string>& t, size_t lo, size_t hi, const char* usage) const {
    if (t.size() < lo || t.size() > hi) fail(std::string("expected '") + usage + "'");
  }

  // Reads the whole word as a number, whatever the locale. Trailing text as in "12x" fails the end
  // check, and a leading '+' is refused by from_chars, so a transpose up is written ^3, not ^+3.
  // The isfinite test matters because NaN would slip through both range comparisons.
  double number(const std::string& s, double lo, double hi, const std::string& what) const {
    double v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(v))
      fail(what + ": '" + s + "' is not a number");
    if (v < lo || v > hi) {
      std::ostringstream m;
      m << what << " " << s << " is out of range (" << lo << " to " << hi << ")";
      fail(m.str());
    }
    return v;
  }

  // A pitch is a note name or a frequency in Hz; kept as a MIDI number so glides are musical.
  double pitch(const std::string& s) const {
    double n = noteNumber(s);
    if (n >= 0) return n;
    // Catches misspelt notes such as "H4" here, so the message speaks of notes and not of a bad
    // number.
    if (s.empty() || !(std::isdigit(static_cast<unsigned char>(s[0])) || s[0] == '.'))
      fail("'" + s + "' is neither a note name (C4, F#3, Bb2) nor a frequency");
    double hz = number(s, 10, 20000, "frequency");
    // 440 Hz gives 69 and 880 Hz gives 81: each doubling adds 12 semitones. The lower limit of 10
    // Hz keeps the logarithm finite.
    return 69 + 12 * std::log2(hz / 440.0);
  }

  template <class Value>
  Curve curve(const std::vector<std::string>& t, size_t from, size_t to, Value value) const {
    Curve c;
    if (from >= to) fail("'" + t[0] + "' needs a value");
    for (size_t i = from; i < to; ++i) {
      const auto colon = t[i].find(':');
      if (colon == std::string::npos) {
        if (to - from != 1) fail("'" + t[i] + "': give several values as time:value");
        c.keys.emplace_back(0.0, value(t[i]));
        continue;
      }
      const double time = number(t[i].substr(0, colon), 0, 120, "time");
      if (!c.keys.empty() && time < c.keys.back().first)
        fail("'" + t[i] + "': times must not go backwards");
      c.keys.emplace_back(time, value(t[i].substr(colon + 1)));
    }
    return c;
  }

  // Reads the lines after the opening one and returns at 'end', leaving lineNo_ there. Words may
  // come in any order; a repeated word replaces the earlier setting, except that filters add up in
  // the order written.
  Layer layer(bool instrument) {
    Layer l;
    l.line = lineNo_;
    l.seed = static_cast<std::uint32_t>(lineNo_ * 7919 + 17);
    const int opened = lineNo_;
    for (++lineNo_; lineNo_ <= static_cast<int>(lines_.size()); ++lineNo_) {
      const auto& t = lines_[lineNo_ - 1];
      if (t.empty()) continue;
      const std::string& w = t[0];
      auto num = [&](double lo, double hi, const std::string& what) {
        // The returned function copies the limits and the label, because it runs inside curve(),
        // after the parameters of `num` are gone.
        return [=, this](const std::string& s) { return number(s, lo, hi, what); };
      };
      if (w == "end") {
        // These checks wait for 'end' because the source and the pitch may be given in either
        // order.
        if (l.wave == Wave::None && l.noise == Noise::None)
          fail("the layer has no source: give it a 'wave' or a 'noise'");
        if (l.wave != Wave::None && l.pitch.empty() && !instrument)
          fail("a layer with a wave needs a 'pitch'");
        return l;
      } else if (w == "wave") {
        need(t, 2, 3, "wave <sine|triangle|saw|square> [level]");
        if (t[1] == "sine")
          l.wave = Wave::Sine;
        else if (t[1] == "triangle")
          l.wave = Wave::Triangle;
        else if (t[1] == "saw")
          l.wave = Wave::Saw;
        else if (t[1] == "square")
          l.wave = Wave::Square;
        else
          fail("unknown wave '" + t[1] + "'");
        if (t.size() == 3) l.waveLevel = number(t[2], 0, 4, "wave level");
      } else if (w == "noise") {
        need(t, 2, 3, "noise <white|pink|brown> [level]");
        if (t[1] == "white")
          l.noise = Noise::White;
        else if (t[1] == "pink")
          l.noise = Noise::Pink;
        else if (t[1] == "brown")
          l.noise = Noise::Brown;
        else
          fail("unknown noise '" + t[1] + "'");
        if (t.size() == 3) l.noiseLevel = number(t[2], 0, 4, "noise level");
      } else if (w == "pitch") {
        l.pitch = curve(t, 1, t.size(), [this](const std::string& s) { return pitch(s); });
      } else if (w == "bend") {
        l.bend = curve(t, 1, t.size(), num(-48, 48, "bend"));
      } else if (w == "vibrato") {
        need(t, 3, 3, "vibrato <rate Hz> <depth semitones>");
        l.vibratoRate = number(t[1], 0, 40, "vibrato rate");
        l.vibratoDepth = number(t[2], 0, 12, "vibrato depth");
      } else if (w == "tremolo") {
        need(t, 3, 3, "tremolo <rate Hz> <depth 0..1>");
        l.tremoloRate = number(t[1], 0, 200, "tremolo rate");
        l.tremoloDepth = number(t[2], 0, 1, "tremolo depth");
      } else if (w == "fm") {
        need(t, 3, 100, "fm <ratio> <index curve>");
        l.fmRatio = number(t[1], 0.01, 32, "fm ratio");
        l.fmIndex = curve(t, 2, t.size(), num(0, 50, "fm index"));
      } else if (w == "lowpass" || w == "highpass" || w == "bandpass") {
        Filter f;
        f.kind = w == "lowpass"    ? FilterKind::Lowpass
                 : w == "highpass" ? FilterKind::Highpass
                                   : FilterKind::Bandpass;
        size_t to = t.size();
        // An optional "q <value>" at the end is cut off before the curve is read. "lowpass 0:800
        // 1:200 q 2" has 5 words, so `to` drops to 3 and the curve sees just the two keys.
        if (to >= 3 && t[to - 2] == "q") {
          f.q = number(t[to - 1], 0.1, 40, "q");
          to -= 2;
        }
        f.cutoff = curve(t, 1, to, num(10, 20000, "cutoff"));
        l.filters.push_back(f);
      } else if (w == "vowel") {
        // Reads the same words three times, once per formant. "vowel 0:a 0.3:o" thus moves F1 from
        // 850 to 500, F2 from 1300 to 900 and F3 from 2900 to 2700 Hz, so the vowels glide into
        // each other.
        for (int k = 0; k < 3; ++k)
          l.formant[k] = curve(t, 1, t.size(), [this, k](const std::string& s) {
            for (const auto& v : kVowels)
              if (s.size() == 1 && s[0] == v.vowel) return k == 0 ? v.f1 : k == 1 ? v.f2 : v.f3;
            fail("unknown vowel '" + s + "' (a, e, i, o or u)");
          });
      } else if (w == "env") {
        need(t, 5, 5, "env <attack> <decay> <sustain> <release>");
        l.env = {number(t[1], 0, 30, "attack"), number(t[2], 0, 30, "decay"),
                 number(t[3], 0, 1, "sustain"), number(t[4], 0, 30, "release")};
      } else if (w == "time") {
        need(t, 2, 3, "time <start> [hold]");
        l.start = number(t[1], 0, 120, "start");
        if (t.size() == 3) l.hold = number(t[2], 0, 120, "hold");
      } else if (w == "gain") {
        l.gain = curve(t, 1, t.size(), num(0, 16, "gain"));
      } else if (w == "pan") {
        need(t, 2, 2, "pan <-1..1>");
        l.pan = number(t[1], -1, 1, "pan");
      } else if (w == "unison") {
        need(t, 3, 3, "unison <voices> <spread cents>");
        l.unison = static_cast<int>(number(t[1], 1, 8, "unison voices"));
        l.unisonCents = number(t[2], 0, 100, "unison spread");
      } else if (w == "repeat") {
        need(t, 4, 4, "repeat <count> every|over <seconds>");
        l.repeat = static_cast<int>(number(t[1], 1, 500, "repeat count"));
        const double s = number(t[3], 0, 120, "repeat time");
        // One line sets either the fixed gap or the random window; the other keeps its earlier
        // value.
        if (t[2] == "every")
          l.every = s;
        else if (t[2] == "over")
          l.scatter = s;
        else
          fail("repeat takes 'every' or 'over', not '" + t[2] + "'");
      } else if (w == "jitter") {
        need(t, 3, 3, "jitter <semitones> <gain fraction>");
        l.jitterPitch = number(t[1], 0, 24, "pitch jitter");
        l.jitterGain = number(t[2], 0, 1, "gain jitter");
      } else if (w == "seed") {
        need(t, 2, 2, "seed <number>");
        l.seed = static_cast<std::uint32_t>(number(t[1], 0, 1e9, "seed"));
      } else {
        fail("unknown word '" + w + "' in a layer");
      }
    }
    // Points the error at the line that opened the block, not at the end of the file where the
    // search stopped.
    lineNo_ = opened;
    fail("this block has no 'end'");
  }

  // Turns one pattern word into MIDI numbers: a chord such as "C4:maj", or notes joined by '+'.
  // "C4+E4+G4" gives the same 60, 64, 67 as that chord.
  std::vector<double> notes(const std::string& s) const {
    std::vector<double> out;
    if (auto colon = s.find(':'); colon != std::string::npos) {
      const double root = noteNumber(s.substr(0, colon));
      if (root < 0) fail("'" + s + "': a chord is <note>:<kind>, e.g. C4:maj");
      const std::string kind = s.substr(colon + 1);
      for (const auto& c : kChords)
        if (kind == c.name) {
          for (int st : c.steps) out.push_back(root + st);
          return out;
        }
      fail("unknown chord kind '" + kind +
           "' (maj, min, 7, maj7, min7, sus2, sus4, 6, add9, 5, oct)");
    }
    size_t pos = 0;
    // After a trailing '+' pos equals s.size(); the empty piece that follows is then refused as a
    // note, not silently dropped.
    while (pos <= s.size()) {
      const size_t plus = s.find('+', pos);
      const std::string one =
          s.substr(pos, plus == std::string::npos ? std::string::npos : plus - pos);
      const double n = noteNumber(one);
      if (n < 0)
        fail("'" + s + "' is not a note (C4, F#3, Bb2), a chord (C4:maj), '.', '-', 'x' or 'o'");
      out.push_back(n);
      if (plus == std::string::npos) break;
      pos = plus + 1;
    }
    return out;
  }

  // Reads rows of steps up to 'end', one word per step. All rows must end up equally long, since
  // the pattern has a single step count from which the song's length is computed.
  Pattern pattern(const Recipe& r, const std::string& name) {
    Pattern p;
    p.name = name;
    p.line = lineNo_;
    const int opened = lineNo_;
    // Steps read so far for each instrument. Rests count here too, although they leave no entry in
    // p.rows.
    std::map<std::string, int> lengths;
    for (++lineNo_; lineNo_ <= static_cast<int>(lines_.size()); ++lineNo_) {
      const auto& t = lines_[lineNo_ - 1];
      if (t.empty()) continue;
      if (t[0] == "end") {
        if (lengths.empty()) fail("pattern '" + name + "' is empty");
        std::string longest;
        // Finds a row of full length to name in the message, so the author sees which two rows
        // disagree.
        for (const auto& [inst, len] : lengths)
          if (len == p.steps) longest = inst;
        for (const auto& [inst, len] : lengths)
          if (len != p.steps) {
            std::ostringstream m;
            m << "pattern '" << name << "': row '" << inst << "' has " << len << " steps but '"
              << longest << "' has " << p.steps;
            fail(m.str());
          }
        return p;
      }
      if (!r.instruments.count(t[0]))
        fail("unknown instrument '" + t[0] + "' (define it before the pattern)");
      // A new instrument starts at step 0. A second line for the same instrument carries on where
      // its first one stopped, so long rows can be split.
      int& step = lengths[t[0]];
      auto& row = p.rows[t[0]];
      for (size_t i = 1; i < t.size(); ++i) {
        const std::string& tok = t[i];
        // Bar lines are for the eye only and take no step.
        if (tok == "|") continue;
        if (tok == "-") {
          // The last note must end exactly at this step. In "C4 - . -" the first '-' stretches C4
          // to 2 steps, but the second stands at step 3 while the note ended at 2, so it is
          // refused.
          if (row.empty() || row.back().step + row.back().steps != step)
            fail("'-' holds a note, but there is none before it");
          ++row.back().steps;
        } else if (tok == "x" || tok == "o") {
          const Layer& inst = r.instruments.at(t[0]);
          // A wave needs a pitch from somewhere, and these hits carry none. An instrument made of
          // noise alone passes without one.
          if (inst.wave != Wave::None && inst.pitch.empty())
            fail("'" + tok + "' plays " + t[0] + " at its own pitch, but it has no 'pitch'");
          // The empty pitch list means the instrument's own pitch; 'o' is a softer hit at half the
          // velocity of 'x'.
          row.push_back({step, 1, {}, tok == "x" ? 1.0 : 0.5});
        } else if (tok != ".") {
          row.push_back({step, 1, notes(tok), 1.0});
        }
        ++step;
      }
      p.steps = std::max(p.steps, step);
    }
    lineNo_ = opened;
    fail("this pattern has no 'end'");
  }

  // Reads "name" or "name^semitones", up to two octaves either way. The pattern is kept as an
  // index, which stays valid when the recipe is copied or its pattern list grows.
  PlayItem playItem(const Recipe& r, const std::string& s) const {
    PlayItem item;
    std::string name = s;
    if (auto caret = s.find('^'); caret != std::string::npos) {
      name = s.substr(0, caret);
      item.transpose = static_cast<int>(number(s.substr(caret + 1), -24, 24, "transpose"));
    }
    for (size_t i = 0; i < r.patterns.size(); ++i)
      if (r.patterns[i].name == name) {
        item.pattern = static_cast<int>(i);
        return item;
      }
    fail("unknown pattern '" + name + "'");
  }

  std::filesystem::path file_;
  std::vector<std::vector<std::string>> lines_;
  // Counts from 1 while parsing, to match the line numbers an editor shows.
  int lineNo_ = 0;
};

}  // namespace

// Needs keys in time order, which the parser's curve() enforces. With keys 0:200 and 1:400, time
// 0.25 gives 200 + 200 * 0.25 = 250. An empty curve gives 0.
double Curve::at(double t) const {
  if (keys.empty()) return 0;
  if (t <= keys.front().first) return keys.front().second;
  for (size_t i = 1; i < keys.size(); ++i)
    if (t < keys[i].first) {
      const auto& [t0, v0] = keys[i - 1];
      const auto& [t1, v1] = keys[i];
      // Here t0 <= t < t1, so the divisor is above zero even when other keys share a time.
      return v0 + (v1 - v0) * (t - t0) / (t1 - t0);
    }
  return keys.back().second;
}

// The octave changes at C, with C4 = 12 * (4 + 1) + 0 = 60; F#3 is 48 + 5 + 1 = 54 and Bb2 is 36 +
// 11 - 1 = 46. Letters must be capitals, and the octave is one digit from 0 to 8.
double noteNumber(const std::string& s) {
  static const int kPitchClass[] = {9, 11, 0, 2, 4, 5, 7};  // A..G
  if (s.size() < 2 || s[0] < 'A' || s[0] > 'G') return -1;
  int pc = kPitchClass[s[0] - 'A'];
  size_t i = 1;
  if (s[i] == '#')
    pc += 1, ++i;
  else if (s[i] == 'b')
    pc -= 1, ++i;
  // The length test comes first, so a name without an octave, such as "C#", is refused before s[i]
  // is read.
  if (i + 1 != s.size() || s[i] < '0' || s[i] > '8') return -1;
  return 12 * (s[i] - '0' + 1) + pc;
}

Recipe parseRecipe(const std::string& text, const std::filesystem::path& file) {
  return Parser(text, file).parse();
}

// Reads the whole file before parsing. An empty file gives empty text, which the parser reports as
// an empty recipe.
Recipe loadRecipe(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) throw std::runtime_error(file.string() + ": cannot read the recipe");
  std::ostringstream text;
  text << in.rdbuf();
  return parseRecipe(text.str(), file);
}

}  // namespace cook
