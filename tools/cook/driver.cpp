/*
 * Runs jobs in ascending stage order, leaving out those whose stamp and outputs show that nothing
 * changed. Before any job runs, outputs claimed by two jobs are found and the later claimant is
 * failed. In each stage the calling thread alone first decides which jobs are pending, then
 * workers take them from a shared counter and report under one mutex. A stage's workers are joined
 * before the next stage is examined, so its stamps see the files that earlier stages wrote.
 */
#include "cook/driver.hpp"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <map>
#include <mutex>
#include <ostream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace cook {
namespace fs = std::filesystem;

std::uint64_t hashBytes(const void* data, std::size_t size, std::uint64_t seed) {
  const auto* p = static_cast<const unsigned char*>(data);
  std::uint64_t h = seed;
  for (std::size_t i = 0; i < size; ++i) {
    h ^= p[i];
    h *= 0x100000001b3ull;
  }
  return h;
}

namespace {

// The closing zero byte keeps chained strings apart: "ab" then "c" feeds different bytes from "a"
// then "bc".
std::uint64_t hashString(const std::string& s, std::uint64_t h) {
  h = hashBytes(s.data(), s.size(), h);
  const char sep = 0;
  return hashBytes(&sep, 1, h);
}

// A missing input still gives a stamp (so the job runs and reports the missing file itself).
std::string stampOf(const Job& job) {
  std::uint64_t h = hashString(kCookVersion, kHashSeed);
  h = hashString(job.name, h);
  h = hashString(job.version, h);
  for (const auto& input : job.inputs) {
    h = hashString(input.generic_string(), h);
    std::ifstream in(input, std::ios::binary);
    if (!in) {
      h = hashString("<missing>", h);
      continue;
    }
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string content = bytes.str();
    h = hashBytes(content.data(), content.size(), h);
    h = hashString("", h);
  }
  // Sixteen hex digits, padded with zeros, and the terminator.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// Turns a job name into a single file name: "a/b c" becomes "a+b+c.stamp".
fs::path stampPath(const Paths& paths, const std::string& jobName) {
  std::string file;
  for (char c : jobName)
    file +=
        (std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' || c == '_') ? c : '+';
  return paths.work / "stamps" / (file + ".stamp");
}

// A file that cannot be opened reads as empty, which never equals a 16-digit stamp, so a job
// without a stamp runs.
std::string readText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  if (in) text << in.rdbuf();
  return text.str();
}

// True for a job that lists no outputs; its stamp alone then decides.
bool outputsExist(const Job& job, const Paths& paths) {
  return std::all_of(job.outputs.begin(), job.outputs.end(),
                     [&](const fs::path& o) { return fs::exists(paths.out / o); });
}

}  // namespace

RunReport runJobs(const std::vector<Job>& jobs, const Paths& paths, int threads, std::ostream& log,
                  std::ostream& errors) {
  RunReport report;
  std::error_code ec;
  fs::create_directories(paths.work / "stamps", ec);
  fs::create_directories(paths.out, ec);

  struct Pending {
    const Job* job;
    std::string stamp;
  };
  std::vector<int> stages;
  for (const auto& job : jobs) stages.push_back(job.stage);
  std::sort(stages.begin(), stages.end());
  stages.erase(std::unique(stages.begin(), stages.end()), stages.end());

  const int total = static_cast<int>(jobs.size());
  int done = 0;
  std::mutex mutex;

  // Two sources making the same file would overwrite each other in turn: the later one fails.
  std::map<std::string, const Job*> maker;
  std::set<const Job*> clashing;
  for (const auto& job : jobs)
    for (const auto& o : job.outputs) {
      // Normalised, so "a/./b" and "a/b" count as the same file.
      const std::string key = (paths.out / o).lexically_normal().string();
      auto [it, fresh] = maker.emplace(key, &job);
      // A job that lists one file twice does not clash with itself.
      if (fresh || it->second == &job) continue;
      clashing.insert(&job);
      const std::string why =
          job.name + ": " + o.generic_string() + " is also made by " + it->second->name;
      report.failures.push_back(why);
      errors << "cook: " << why << '\n';
    }

  for (int stage : stages) {
    std::vector<Pending> pending;
    for (const auto& job : jobs) {
      if (job.stage != stage) continue;
      if (clashing.count(&job)) {
        ++done;
        log << '[' << done << '/' << total << "] " << job.name << "  FAILED\n";
        continue;
      }
      // Taken before the run and stored after it: an input edited meanwhile no longer matches next
      // time.
      std::string stamp = stampOf(job);
      if (outputsExist(job, paths) && readText(stampPath(paths, job.name)) == stamp) {
        ++report.skipped;
        ++done;
        continue;
      }
      pending.push_back({&job, std::move(stamp)});
    }
    std::atomic<std::size_t> next{0};
    auto worker = [&] {
      for (;;) {
        // Each index is handed out once. The counter runs on past the end, which is how every
        // worker learns to stop.
        const std::size_t i = next++;
        if (i >= pending.size()) return;
        const Job& job = *pending[i].job;
        const fs::path stamp = stampPath(paths, job.name);
        fs::remove(stamp, ec);
        std::string failure;
        // Nothing may escape here, since an exception leaving a pool thread would end the program.
        // The stamp is written only once run has returned, so a failed job is not taken for a
        // finished one.
        try {
          for (const auto& o : job.outputs) fs::create_directories((paths.out / o).parent_path());
          job.run();
          std::ofstream(stamp, std::ios::binary) << pending[i].stamp;
        } catch (const std::exception& e) {
          failure = e.what();
        } catch (...) {
          failure = "unknown error";
        }
        std::lock_guard lock(mutex);
        ++done;
        ++report.ran;
        log << '[' << done << '/' << total << "] " << job.name
            << (failure.empty() ? "" : "  FAILED") << '\n';
        log.flush();
        if (!failure.empty()) {
          report.failures.push_back(job.name + ": " + failure);
          errors << "cook: " << job.name << ": " << failure << '\n';
          errors.flush();
        }
      }
    };
    std::vector<std::jthread> pool;
    // The calling thread is one of the n workers, hence the loop from 1. The pool is destroyed
    // first at the end of this block, and its jthreads join there while pending and next still
    // exist.
    const int n = std::max(1, std::min<int>(threads, static_cast<int>(pending.size())));
    for (int t = 1; t < n; ++t) pool.emplace_back(worker);
    worker();
  }
  return report;
}

}  // namespace cook
