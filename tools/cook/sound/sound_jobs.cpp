// The cook's sound producer: one job per recipe in assets/sound/ (any depth), writing
// mp3/<recipe name>.mp3. Two recipes with the same name are an error, reported by both jobs.
#include <algorithm>
#include <fstream>
#include <map>
#include <stdexcept>

#include "cook/job.hpp"
#include "cook/sound/mp3.hpp"
#include "cook/sound/recipe.hpp"
#include "cook/sound/synth.hpp"

namespace cook {
namespace fs = std::filesystem;

namespace {

// Part of every sound job's stamp: bump it when the synthesiser or the encoder changes what it
// writes, so every mp3 is made again.
constexpr const char* kSoundVersion = "sound 3";

void cookSound(const fs::path& recipeFile, const fs::path& outFile) {
  const Recipe recipe = loadRecipe(recipeFile);
  const std::vector<unsigned char> bytes = encodeMp3(render(recipe));
  fs::create_directories(outFile.parent_path());
  const fs::path temp = outFile.string() + ".part";
  {
    std::ofstream out(temp, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error(outFile.string() + ": cannot write");
  }
  fs::rename(temp, outFile);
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
      job.run = [recipe, outFile] { cookSound(recipe, outFile); };
    }
    jobs.push_back(std::move(job));
  }
  return jobs;
}

}  // namespace cook
