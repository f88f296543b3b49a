// wombaloo_cook: makes the resource folder the game reads from the sources in assets/.
//   wombaloo_cook --assets DIR --out DIR --work DIR [--contact-sheet FILE]
//                 [--loudness-table FILE] [--threads N]
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "cook/driver.hpp"
#include "cook/job.hpp"

// In sanitizer builds: fontconfig (reached through librsvg's text drawing) keeps its caches
// until exit on purpose; without this the leak checker would fail every sanitized build's cook.
extern "C" const char* __lsan_default_suppressions() {
  return "leak:libfontconfig.so\n";
}

int main(int argc, char** argv) {
  cook::Paths paths;
  int threads = 2;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (i + 1 >= argc) {
      std::cerr << "wombaloo_cook: " << arg << " needs a value\n";
      return 2;
    }
    const char* value = argv[++i];
    if (arg == "--assets")
      paths.assets = value;
    else if (arg == "--out")
      paths.out = value;
    else if (arg == "--work")
      paths.work = value;
    else if (arg == "--contact-sheet")
      paths.review = value;
    else if (arg == "--loudness-table")
      paths.loudnessTable = value;
    else if (arg == "--threads")
      threads = std::max(1, std::atoi(value));
    else {
      std::cerr << "wombaloo_cook: unknown option " << arg << '\n';
      return 2;
    }
  }
  if (paths.assets.empty() || paths.out.empty() || paths.work.empty()) {
    std::cerr << "usage: wombaloo_cook --assets DIR --out DIR --work DIR [--contact-sheet FILE] "
                 "[--loudness-table FILE] [--threads N]\n";
    return 2;
  }
  std::vector<cook::Job> jobs;
  try {
    jobs = cook::artJobs(paths);
#ifndef WOMBALOO_COOK_NO_SOUND
    auto sound = cook::soundJobs(paths);
    jobs.insert(jobs.end(), std::make_move_iterator(sound.begin()),
                std::make_move_iterator(sound.end()));
#endif
  } catch (const std::exception& e) {
    std::cerr << "wombaloo_cook: " << e.what() << '\n';
    return 1;
  }
  const cook::RunReport report = cook::runJobs(jobs, paths, threads, std::cout, std::cerr);
  if (report.ran == 0) std::cout << "cook: " << report.skipped << " outputs up to date\n";
  if (!report.failures.empty()) {
    std::cerr << "cook: " << report.failures.size() << " job(s) failed:\n";
    for (const auto& f : report.failures) std::cerr << "  " << f << '\n';
    return 1;
  }
  return 0;
}
