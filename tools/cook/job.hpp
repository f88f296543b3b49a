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
  std::filesystem::path assets;         // the art and sound sources (the repository's assets/)
  std::filesystem::path out;            // the resource folder the game reads (build/resources)
  std::filesystem::path work;           // scratch space and stamps (build/cook)
  std::filesystem::path review;         // the contact sheet (build/contact-sheet.png); empty = none
  std::filesystem::path loudnessTable;  // every sound's measured loudness (Markdown); empty = none
};

struct Job {
  std::string name;                            // shown in the progress line, e.g. "mp3/trex.mp3"
  std::vector<std::filesystem::path> inputs;   // sources whose bytes decide whether to rerun
  std::vector<std::filesystem::path> outputs;  // files the job writes, relative to Paths::out
                                               // (an absolute path stands for itself)
  std::function<void()> run;                   // throws std::runtime_error with a clear message
  std::string version;  // the producer's own version: changing it reruns the job
  int stage = 0;        // jobs of a later stage start after every job of earlier stages ended
};

// Each producer lists its jobs; the driver (cook main) gathers them all.
std::vector<Job> soundJobs(const Paths& paths);  // tools/cook/sound/
std::vector<Job> artJobs(const Paths& paths);    // pictures, sheets, figures, silhouettes, font

}  // namespace cook
