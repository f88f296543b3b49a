// Every sound the game plays: it has a recipe, the recipe renders, and its MP3 decodes back to
// 44.1 kHz with the right channels, length, level and edges; songs loop; the producer's jobs
// write the files and report bad recipes by file and line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <numbers>
#include <set>
#include <string>

#include "cook/job.hpp"
#include "cook/sound/loudness.hpp"
#include "cook/sound/mp3.hpp"
#include "cook/sound/recipe.hpp"
#include "cook/sound/synth.hpp"

namespace cook {
namespace {
namespace fs = std::filesystem;

// Recipes are read from the source tree through a path set at build time, so the tests do not
// depend on the directory they are run from.
const fs::path kSounds = fs::path(WOMBALOO_SOURCE_DIR) / "assets" / "sound";

// The sounds the game reads from mp3/, by what they are for.
const std::set<std::string> kClicks = {"button", "click2"};
// "button" and "click2" are also in kClicks, which adds no kind of its own, only a tighter limit
// on their length. A new sound must go in this list, in kVoices or in kMusic, because those three
// together make the expected set.
const std::set<std::string> kEffects = {
    "button",        "click2",          "pop2",       "switch",   "coloca3", "new",
    "soundgo",       "confirm1",        "confirm2",   "confirm3", "wrong3",  "wrong5",
    "wrong6",        "positive1",       "win",        "win1",     "yeah",    "aplausos1",
    "balloon_infla", "balloon_explota", "logokivarn", "wombaloo"};
const std::set<std::string> kVoices = {
    "abeja",       "astronauta", "buitre",       "cangrejo",       "caracol",
    "cebra",       "cerdo",      "cofre",        "conejo",         "delfin",
    "diplodocus",  "elefante",   "escarabajo",   "espantapajaros", "estegosaurio",
    "gacela",      "gallina",    "gato",         "hormiga",        "jaguar",
    "leon",        "mono",       "nave",         "oso_hormiguero", "oveja",
    "ovni",        "pez",        "pterodactilo", "pulpo",          "saltamontes",
    "saturno",     "serpiente",  "sirena",       "tierra",         "trex",
    "triceratops", "tucan",      "vaca"};
const std::set<std::string> kMusic = {"intro", "ambiente1", "granja", "espacio", "submarino",
                                      "selva", "jungla",    "bosque", "safari"};
// Layers the game starts together: they must stay in step as they loop.
const std::pair<const char*, const char*> kTogether[] = {{"selva", "jungla"}, {"bosque", "safari"}};

// The process id keeps test runs going on at the same time apart. Within one process the tests get
// the same directory, so those that need their own tree add a subfolder and remove only that.
fs::path scratch() {
  const fs::path dir =
      fs::temp_directory_path() / ("wombaloo_sound_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  return dir;
}

// The key is the file name without folder or extension, matching the flat mp3/ folder that the
// jobs write to. The map's order also makes the printed table alphabetical.
std::map<std::string, fs::path> recipes() {
  std::map<std::string, fs::path> found;
  for (const auto& e : fs::recursive_directory_iterator(kSounds))
    if (e.path().extension() == ".sound") found[e.path().stem().string()] = e.path();
  return found;
}

// peakDb and rmsDb are relative to a full scale of 1.0 and centroid is in Hz, while edge, join and
// typicalStep are plain sample amplitudes, so that the last two can be compared directly.
struct Measure {
  double seconds = 0, peakDb = 0, rmsDb = 0, centroid = 0, edge = 0, join = 0, typicalStep = 0;
};

// Spectrum centroid of the channels' sum over Hann windows of 2048 samples.
double centroidOf(const DecodedMp3& d) {
  // Must be a power of two, because the transform below halves it down to pairs.
  constexpr int kN = 2048;
  const std::size_t frames = d.samples.size() / d.channels;
  double num = 0, den = 0;
  // Windows lie end to end without overlap, and a remainder shorter than 2048 frames is left out.
  for (std::size_t at = 0; at + kN <= frames; at += kN) {
    std::vector<std::complex<double>> x(kN);
    for (int k = 0; k < kN; ++k) {
      double v = 0;
      for (int c = 0; c < d.channels; ++c) v += d.samples[(at + k) * d.channels + c];
      // The Hann window is 0 at k = 0 and 1 at k = 1024. Without this fade the cut ends of each
      // window would smear energy over the spectrum and raise the centroid.
      x[k] = v * (0.5 - 0.5 * std::cos(2 * std::numbers::pi * k / kN));
    }
    // Puts the input in bit-reversed order for the in-place FFT: j counts up with its 11 bits
    // mirrored, so i = 1, 2, 3 pairs with j = 1024, 512, 1536. Testing i < j swaps each pair once;
    // swapping twice would undo it.
    for (int i = 1, j = 0; i < kN; ++i) {
      int bit = kN >> 1;
      for (; j & bit; bit >>= 1) j ^= bit;
      j ^= bit;
      if (i < j) std::swap(x[i], x[j]);
    }
    // Each pass joins two transforms of len / 2 into one of len, from 2 up to 2048, so the smaller
    // results must be finished before the larger ones use them.
    for (int len = 2; len <= kN; len <<= 1) {
      const auto w = std::polar(1.0, -2 * std::numbers::pi / len);
      for (int i = 0; i < kN; i += len) {
        std::complex<double> wn = 1;
        for (int k = 0; k < len / 2; ++k, wn *= w) {
          const auto u = x[i + k], v = x[i + k + len / 2] * wn;
          x[i + k] = u + v;
          x[i + k + len / 2] = u - v;
        }
      }
    }
    // Bin k stands for k * rate / 2048 Hz, about 21.5 Hz a bin at 44.1 kHz. Bin 0 is only the
    // offset from zero, and the upper half mirrors the lower because the input is real. Sums run
    // over all windows, so loud ones weigh more.
    for (int k = 1; k < kN / 2; ++k) {
      num += std::abs(x[k]) * k * d.rate / kN;
      den += std::abs(x[k]);
    }
  }
  // Silence, or a sound shorter than one window, gives 0 instead of dividing zero by zero.
  return den > 0 ? num / den : 0;
}

// Needs at least eight frames, since the edge check counts eight in from both ends with unsigned
// indices.
Measure measure(const DecodedMp3& d) {
  Measure m;
  const std::size_t frames = d.samples.size() / d.channels;
  m.seconds = static_cast<double>(frames) / d.rate;
  double peak = 0, sum = 0;
  for (float s : d.samples) {
    peak = std::max(peak, static_cast<double>(std::abs(s)));
    sum += static_cast<double>(s) * s;
  }
  // The small terms here and in the next line keep the logarithm finite: silence reads -240 dB in
  // both.
  m.peakDb = 20 * std::log10(peak + 1e-12);
  m.rmsDb = 10 * std::log10(sum / d.samples.size() + 1e-24);
  m.centroid = centroidOf(d);
  const std::size_t edge = 8;  // a sound from silence must begin (and end) near zero
  std::vector<double> steps;
  for (int c = 0; c < d.channels; ++c) {
    // Looks at the first and last eight frames of every channel, about 0.18 ms at 44.1 kHz, and
    // keeps the largest value.
    for (std::size_t i = 0; i < edge; ++i) {
      m.edge = std::max(m.edge, static_cast<double>(std::abs(d.samples[i * d.channels + c])));
      m.edge = std::max(
          m.edge, static_cast<double>(std::abs(d.samples[(frames - 1 - i) * d.channels + c])));
    }
    // The step a player makes when it wraps from the last frame to the first, taken within one
    // channel and kept for the worst one.
    m.join = std::max(
        m.join,
        static_cast<double>(std::abs(d.samples[c] - d.samples[(frames - 1) * d.channels + c])));
  }
  // Every seventh pair of neighbours in the first channel is enough for a statistic and keeps the
  // list short.
  for (std::size_t i = 1; i < frames; i += 7)
    steps.push_back(std::abs(d.samples[i * d.channels] - d.samples[(i - 1) * d.channels]));
  // Takes the 99th percentile, not the maximum, so that a few sharp attacks do not loosen the
  // limit on the join. With 700 steps it is index 693; nth_element puts the right value there
  // without sorting the rest.
  std::nth_element(steps.begin(), steps.begin() + steps.size() * 99 / 100, steps.end());
  m.typicalStep = steps[steps.size() * 99 / 100];
  return m;
}

// Comparing whole sets catches a sound without a recipe as well as a recipe that no list mentions.
TEST(SoundCook, EveryGameSoundHasOneRecipe) {
  std::set<std::string> wanted;
  for (const auto* group : {&kEffects, &kVoices, &kMusic})
    wanted.insert(group->begin(), group->end());
  // 22 effects, 38 voices and 9 songs. A name put in two of the lists would make the set smaller
  // and fail here.
  EXPECT_EQ(wanted.size(), 69u);
  std::set<std::string> have;
  for (const auto& [name, path] : recipes()) have.insert(name);
  EXPECT_EQ(have, wanted);
}

// Renders, encodes, decodes and measures every recipe, and prints the table of measures.
TEST(SoundCook, EverySoundDecodesAndKeepsItsBudget) {
  const fs::path dir = scratch();
  std::map<SoundKind, std::pair<double, double>> spread;  // quietest and loudest of each kind
  std::map<std::string, double> lengths;
  std::printf("%-16s %2s %7s %7s %7s %8s\n", "sound", "ch", "seconds", "peak", "rms", "centroid");
  for (const auto& [name, path] : recipes()) {
    SCOPED_TRACE(name);
    const Recipe recipe = loadRecipe(path);
    const Audio audio = render(recipe);
    const std::vector<unsigned char> bytes = encodeMp3(audio);
    const fs::path file = dir / (name + ".mp3");
    // The stream is a temporary, so it is closed and flushed at the end of this statement, before
    // decodeMp3 opens the file.
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    const DecodedMp3 d = decodeMp3(file);
    const bool music = kMusic.count(name) > 0;
    // These two are fatal because the measures divide by rate and channels. A failure ends the
    // whole test, so later sounds are not checked.
    ASSERT_EQ(d.rate, 44100);
    ASSERT_EQ(d.channels, music ? 2 : 1);
    const Measure m = measure(d);
    std::printf("%-16s %2d %7.2f %7.1f %7.1f %8.0f\n", name.c_str(), d.channels, m.seconds,
                m.peakDb, m.rmsDb, m.centroid);
    // MP3 is coded in whole frames, so some difference in length is allowed: a 0.5 s sound may
    // come back as 0.475 to 0.525 s.
    EXPECT_NEAR(m.seconds, recipe.length, recipe.length * 0.05);
    // Checked on the decoded samples because lossy coding can push peaks above those of the
    // render.
    EXPECT_LT(m.peakDb, -0.5) << "clipping";
    EXPECT_GT(m.rmsDb, -40) << "too quiet";
    if (kClicks.count(name)) {
      EXPECT_LT(m.seconds, 0.15);
    }
    if (kVoices.count(name)) {
      EXPECT_GE(m.seconds, 0.5);
      EXPECT_LE(m.seconds, 2.0);
    }
    if (music) {
      EXPECT_GE(m.seconds, 30);
      EXPECT_LE(m.seconds, 60);
      // The jump from the last sample to the first is no bigger than ordinary neighbours.
      EXPECT_LE(m.join, std::max(m.typicalStep, 0.01));
      // Looser than the 0.03 for the other sounds, because a song can begin with the tail of its
      // own end and need not start from silence.
      EXPECT_LT(m.edge, 0.1) << "a first play starts with a click";
      lengths[name] = m.seconds;
    } else {
      EXPECT_LT(m.edge, 0.03) << "a click at the start or the end";
    }
    // As loud as the others of its kind, as heard from the MP3, with no offset from zero.
    const SoundKind kind = kindOf(recipe);
    // The kind worked out from the recipe must agree with the lists above, since it picks the
    // loudness target used next.
    EXPECT_EQ(kind, music ? (recipe.halfOfPair ? SoundKind::MusicHalf : SoundKind::Music)
                          : (kVoices.count(name) ? SoundKind::Voice : SoundKind::Effect));
    const Loudness l = measureLoudness(Audio{d.channels, d.samples}, recipe.loop);
    EXPECT_NEAR(l.integrated, targetLufs(kind), kLoudnessTolerance);
    EXPECT_LE(l.truePeak, kTruePeakCeiling);
    // The first sound of a kind sets both ends of the range and later ones only widen it: -16.1
    // and then -15.9 leaves a spread of 0.2.
    auto& [low, high] = spread.try_emplace(kind, l.integrated, l.integrated).first->second;
    low = std::min(low, l.integrated), high = std::max(high, l.integrated);
    // Half a second counted in interleaved samples: 22050 for mono, 44100 for stereo. A shorter
    // sound is taken whole, and then `whole` gets its entire sum from `start`.
    const std::size_t half = std::min<std::size_t>(d.samples.size(), d.rate / 2 * d.channels);
    double whole = 0, start = 0;
    for (std::size_t i = 0; i < d.samples.size(); ++i) (i < half ? start : whole) += d.samples[i];
    whole += start;
    EXPECT_LT(std::abs(whole / d.samples.size()), 0.01) << "DC offset";
    // The start is checked by itself because an offset that fades away could vanish in the average
    // of a long sound.
    EXPECT_LT(std::abs(start / half), 0.02) << "DC offset at the start";
  }
  for (const auto& [kind, range] : spread)
    EXPECT_LE(range.second - range.first, 2.0) << kindName(kind);
  // Lengths come from decoded frames, so 0.001 s lets the two layers differ by about 44 frames.
  for (const auto& [a, b] : kTogether) EXPECT_NEAR(lengths[a], lengths[b], 0.001) << a << " " << b;
  fs::remove_all(dir);
}

// Renders twice as well as encoding twice, so a change from run to run in either step shows. The
// size check rules out two empty results counting as equal.
TEST(SoundCook, EncodingIsDeterministic) {
  const Recipe recipe = loadRecipe(kSounds / "effects" / "yeah.sound");
  const std::vector<unsigned char> a = encodeMp3(render(recipe)), b = encodeMp3(render(recipe));
  EXPECT_GT(a.size(), 1000u);
  EXPECT_EQ(a, b);
}

void write(const fs::path& file, const std::string& text) {
  fs::create_directories(file.parent_path());
  std::ofstream(file) << text;
}

TEST(SoundCook, JobsWriteMp3sAndReportBadRecipes) {
  const fs::path dir = scratch() / "jobs";
  // The fifth field, the loudness table's path, is left out here, so no table job is added and the
  // count below is only the recipes.
  Paths paths{dir / "assets", dir / "out", dir / "work", {}};
  write(paths.assets / "sound" / "a" / "beep.sound",
        "sound mono 0.3\nlayer\n  wave sine\n  pitch A5\nend\n");
  write(paths.assets / "sound" / "b" / "oops.sound",
        "sound mono 0.3\nlayer\n  wave sine\n  pich A5\nend\n");
  write(paths.assets / "sound" / "b" / "twice.sound", "sound mono 0.3\nlayer\n  noise pink\nend\n");
  write(paths.assets / "sound" / "c" / "twice.sound", "sound mono 0.3\nlayer\n  noise pink\nend\n");
  write(paths.assets / "sound" / "notes.txt", "not a recipe");

  const std::vector<Job> jobs = soundJobs(paths);
  std::map<std::string, const Job*> byName;
  // The pointers stay valid because `jobs` is const and outlives the map. Both "twice" jobs share
  // one name and one entry, which is why the clash check below walks the vector instead.
  for (const Job& j : jobs) byName[j.name] = &j;
  ASSERT_EQ(jobs.size(), 4u);  // beep, oops and both twice; not the notes
  const Job& beep = *byName.at("mp3/beep.mp3");
  EXPECT_EQ(beep.inputs, std::vector<fs::path>{paths.assets / "sound" / "a" / "beep.sound"});
  // The MP3 is named relative to the output folder, while the loudness file is a full path in the
  // work folder.
  EXPECT_EQ(beep.outputs,
            (std::vector<fs::path>{"mp3/beep.mp3", paths.work / "loudness" / "beep.tsv"}));
  EXPECT_FALSE(beep.version.empty());
  beep.run();
  const DecodedMp3 d = decodeMp3(paths.out / "mp3" / "beep.mp3");
  EXPECT_EQ(d.channels, 1);
  EXPECT_NEAR(static_cast<double>(d.samples.size()) / d.rate, 0.3, 0.015);

  // Listing the jobs above did not fail on the misspelt recipe; the error comes when its own job
  // runs, so one bad recipe does not stop the others from being listed.
  try {
    byName.at("mp3/oops.mp3")->run();
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("oops.sound:4: unknown word 'pich'"), std::string::npos)
        << e.what();
  }
  // Both jobs must refuse, whichever runs first, and neither may leave a file. Otherwise the
  // result would depend on the order of the jobs.
  int clashes = 0;
  for (const Job& job : jobs) {
    if (job.name != "mp3/twice.mp3") continue;
    try {
      job.run();
    } catch (const std::runtime_error& e) {
      EXPECT_NE(std::string(e.what()).find("same mp3/twice.mp3"), std::string::npos) << e.what();
      ++clashes;
    }
  }
  EXPECT_EQ(clashes, 2);
  EXPECT_FALSE(fs::exists(paths.out / "mp3" / "twice.mp3"));

  EXPECT_THROW(decodeMp3(paths.assets / "sound" / "notes.txt"), std::runtime_error);
  fs::remove_all(dir);
}

// Jobs of stage 0 each leave a measurement in the work folder, and the stage 1 job, last in the
// list, reads them into one table. Two recipes therefore give three jobs.
TEST(SoundCook, TableGathersEverySoundsLoudnessByKind) {
  const fs::path dir = scratch() / "table";
  Paths paths{dir / "assets", dir / "out", dir / "work", {}, dir / "loudness.md"};
  write(paths.assets / "sound" / "voices" / "moo.sound",
        "sound mono 0.8\nlayer\n  wave saw\n  pitch 110\n  vowel 0:o 0.6:u\nend\n");
  write(paths.assets / "sound" / "effects" / "tick.sound",
        "sound mono 0.1\nlayer\n  noise white\n  env 0 0.03 0 0\nend\n");
  const std::vector<Job> jobs = soundJobs(paths);
  ASSERT_EQ(jobs.size(), 3u);
  const Job& table = jobs.back();
  EXPECT_EQ(table.stage, 1);
  // Run too early, the table job must fail instead of writing a table with gaps.
  EXPECT_THROW(table.run(), std::runtime_error) << "nothing measured yet";
  for (const Job& job : jobs)
    if (job.stage == 0) job.run();
  table.run();
  std::ifstream in(paths.loudnessTable);
  const std::string text{std::istreambuf_iterator<char>(in), {}};
  // Each sound's row, then each kind's: count, target, quietest, loudest, spread, highest peak.
  for (const char* row : {"| voice | moo | ", "| effect | tick | "}) {
    const std::size_t at = text.find(row);
    ASSERT_NE(at, std::string::npos) << row << text;
    // stod stops at the first character that is not part of a number, so it reads just the cell
    // after the name.
    EXPECT_NEAR(std::stod(text.substr(at + std::strlen(row))), -16, 0.2) << row;
  }
  EXPECT_NE(text.find("| voice | 1 | -16.0 | "), std::string::npos) << text;
  EXPECT_NE(text.find("| effect | 1 | -16.0 | "), std::string::npos) << text;
  fs::remove_all(dir);
}

}  // namespace
}  // namespace cook
