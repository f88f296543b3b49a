// The cook's unit of work: one output (or a few) made from a list of source files.
// The driver runs a job only when the content of its inputs (or the cook itself) changed,
// prints one progress line per job, and may run independent jobs on several threads.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace cook {

struct Paths {
  std::filesystem::path assets;  // the art and sound sources (the repository's assets/)
  std::filesystem::path out;     // the resource folder the game reads (build/resources)
  std::filesystem::path work;    // scratch space and stamps (build/cook)
};

struct Job {
  std::string name;                           // shown in the progress line, e.g. "mp3/trex.mp3"
  std::vector<std::filesystem::path> inputs;  // sources whose bytes decide whether to rerun
  std::vector<std::filesystem::path> outputs; // files the job writes, relative to Paths::out
  std::function<void()> run;                  // throws std::runtime_error with a clear message
};

// Each producer lists its jobs; the driver (cook main) gathers them all.
std::vector<Job> soundJobs(const Paths& paths);  // tools/cook/sound/
std::vector<Job> artJobs(const Paths& paths);    // pictures, sheets, figures, silhouettes, font

}  // namespace cook
