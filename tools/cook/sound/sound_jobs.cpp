// The cook's sound producer: one job per recipe in assets/sound/ (any depth), writing
// mp3/<recipe name>.mp3. Two recipes with the same name are an error, reported by both jobs.
// Each job measures the MP3 it wrote (decoded again, as players hear it) and fails when its
// loudness misses its kind's target or its true peak passes the ceiling; with a loudness table
// asked for, a later job gathers every sound's measures into one Markdown table.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>

#include "cook/job.hpp"
#include "cook/sound/loudness.hpp"
#include "cook/sound/mp3.hpp"
#include "cook/sound/recipe.hpp"
#include "cook/sound/synth.hpp"

namespace cook {
namespace fs = std::filesystem;

namespace {

// Part of every sound job's stamp: bump it when the synthesiser or the encoder changes what it
// writes, so every mp3 is made again.
constexpr const char* kSoundVersion = "sound 7";

std::string fixed(double v) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", v);
  return text;
}

// Writes the MP3, then measures it and leaves "kind<TAB>LUFS<TAB>dBTP" in `measureFile`.
void writeFile(const fs::path& file, const std::vector<unsigned char>& bytes) {
  std::ofstream out(file, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error(file.string() + ": cannot write");
}

Loudness measureMp3(const fs::path& file, bool loop) {
  const DecodedMp3 decoded = decodeMp3(file);
  return measureLoudness(Audio{decoded.channels, decoded.samples}, loop);
}

// Writes the MP3, then measures it and leaves "kind<TAB>LUFS<TAB>dBTP" in `measureFile`.
void cookSound(const fs::path& recipeFile, const fs::path& outFile, const fs::path& measureFile) {
  const Recipe recipe = loadRecipe(recipeFile);
  const SoundKind kind = kindOf(recipe);
  const double target = targetLufs(kind);
  Audio audio = render(recipe);
  fs::create_directories(outFile.parent_path());
  const fs::path temp = outFile.string() + ".part";
  writeFile(temp, encodeMp3(audio));
  Loudness l = measureMp3(temp, recipe.loop);
  // The encoder drops the highest frequencies, which the loudness weighting counts: aim again
  // by what the first MP3 missed.
  if (std::abs(l.integrated - target) > 0.1) {
    matchLoudness(audio, recipe.loop, 2 * target - l.integrated, kRenderCeiling);
    writeFile(temp, encodeMp3(audio));
    l = measureMp3(temp, recipe.loop);
  }
  if (std::abs(l.integrated - target) > kLoudnessTolerance || l.truePeak > kTruePeakCeiling) {
    fs::remove(temp);
    throw std::runtime_error(
        recipeFile.string() + ": measures " + fixed(l.integrated) + " LUFS, true peak " +
        fixed(l.truePeak) + " dBTP; a " + kindName(kind) + " must be " + fixed(target) + " +- " +
        fixed(kLoudnessTolerance) + " LUFS, peaks at most " + fixed(kTruePeakCeiling) + " dBTP");
  }
  fs::rename(temp, outFile);
  fs::create_directories(measureFile.parent_path());
  std::ofstream(measureFile) << kindName(kind) << '\t' << fixed(l.integrated) << '\t'
                             << fixed(l.truePeak) << '\n';
}

struct Measured {
  std::string name, kind;
  double lufs = 0, peak = 0;
};

// One section per kind: every sound's loudness and true peak, then the kind's spread.
std::string loudnessTable(const std::vector<Measured>& sounds) {
  std::map<std::string, std::vector<Measured>> byKind;
  for (const auto& m : sounds) byKind[m.kind].push_back(m);
  std::ostringstream md;
  md << "| kind | sound | integrated (LUFS) | true peak (dBTP) |\n|---|---|---:|---:|\n";
  std::ostringstream summary;
  summary << "\n| kind | sounds | target (LUFS) | quietest | loudest | spread (LU) | highest peak "
             "(dBTP) |\n|---|---:|---:|---:|---:|---:|---:|\n";
  for (SoundKind kind :
       {SoundKind::Voice, SoundKind::Effect, SoundKind::Music, SoundKind::MusicHalf}) {
    const auto it = byKind.find(kindName(kind));
    if (it == byKind.end()) continue;
    double low = 1e9, high = -1e9, peak = -1e9;
    for (const auto& m : it->second) {
      md << "| " << m.kind << " | " << m.name << " | " << fixed(m.lufs) << " | " << fixed(m.peak)
         << " |\n";
      low = std::min(low, m.lufs), high = std::max(high, m.lufs), peak = std::max(peak, m.peak);
    }
    summary << "| " << it->first << " | " << it->second.size() << " | " << fixed(targetLufs(kind))
            << " | " << fixed(low) << " | " << fixed(high) << " | " << fixed(high - low) << " | "
            << fixed(peak) << " |\n";
  }
  return md.str() + summary.str();
}

}  // namespace

std::vector<Job> soundJobs(const Paths& paths) {
  std::vector<fs::path> recipes;
  const fs::path root = paths.assets / "sound";
  if (fs::is_directory(root))
    for (const auto& entry : fs::recursive_directory_iterator(root))
      if (entry.is_regular_file() && entry.path().extension() == ".sound")
        recipes.push_back(entry.path());
  std::sort(recipes.begin(), recipes.end());
  std::map<std::string, std::vector<fs::path>> byName;
  for (const auto& r : recipes) byName[r.stem().string()].push_back(r);

  std::vector<Job> jobs;
  std::vector<std::pair<std::string, fs::path>> measures;  // sound name, its measures file
  for (const auto& recipe : recipes) {
    const std::string name = recipe.stem().string();
    const fs::path output = fs::path("mp3") / (name + ".mp3");
    Job job;
    job.name = output.generic_string();
    job.inputs = {recipe};
    job.outputs = {output};
    job.version = kSoundVersion;
    const auto& same = byName[name];
    if (same.size() > 1) {
      const std::string message = recipe.string() + ": another recipe makes the same " + job.name +
                                  ": " + (same[0] == recipe ? same[1] : same[0]).string();
      job.run = [message] { throw std::runtime_error(message); };
    } else {
      const fs::path outFile = paths.out / output;
      const fs::path measureFile = paths.work / "loudness" / (name + ".tsv");
      job.outputs.push_back(measureFile);
      job.run = [recipe, outFile, measureFile] { cookSound(recipe, outFile, measureFile); };
      measures.emplace_back(name, measureFile);
    }
    jobs.push_back(std::move(job));
  }
  if (!paths.loudnessTable.empty()) {
    Job table;
    table.name = "loudness table";
    table.stage = 1;
    table.version = kSoundVersion;
    for (const auto& [name, file] : measures) table.inputs.push_back(file);
    table.outputs = {paths.loudnessTable};
    const fs::path tableFile = paths.loudnessTable;
    table.run = [measures, tableFile] {
      std::vector<Measured> sounds;
      for (const auto& [name, file] : measures) {
        std::ifstream in(file);
        Measured m{name};
        if (!(std::getline(in, m.kind, '\t') >> m.lufs >> m.peak))
          throw std::runtime_error(file.string() + ": no loudness measured for " + name);
        sounds.push_back(m);
      }
      const std::string text = loudnessTable(sounds);
      fs::create_directories(tableFile.parent_path());
      std::ofstream(tableFile) << text;
      std::cout << "loudness of every sound (" << tableFile.string() << "):\n" << text;
    };
    jobs.push_back(std::move(table));
  }
  return jobs;
}

}  // namespace cook
