// Runs the cook's jobs: skips a job whose stamp (a hash of its inputs' bytes, its name, its
// version and the cook's version) matches the one left by its last successful run and whose
// outputs all exist; runs the rest on a few threads, stage by stage.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <string>
#include <vector>

#include "cook/job.hpp"

namespace cook {

// Bump when the cook changes what it writes, so every output is made again.
inline constexpr const char* kCookVersion = "wombaloo-cook 4";

struct RunReport {
  int ran = 0;
  int skipped = 0;
  std::vector<std::string> failures;  // "job name: reason", one per failed job
};

// Stamps live in paths.work/stamps. Progress lines go to `log`, failures also to `errors`.
RunReport runJobs(const std::vector<Job>& jobs, const Paths& paths, int threads, std::ostream& log,
                  std::ostream& errors);

// FNV-1a over bytes, chained from `seed`; a chain starts from kHashSeed.
inline constexpr std::uint64_t kHashSeed = 0xcbf29ce484222325ull;
std::uint64_t hashBytes(const void* data, std::size_t size, std::uint64_t seed);

}  // namespace cook
