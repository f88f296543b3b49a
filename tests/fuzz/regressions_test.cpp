// Replays the figure parsers' fuzzing finds (fuzz/regressions/) and seeds (fuzz/corpus/) in
// the normal build: every input is read or refused with a reason, and never read out of
// bounds (the sanitizer build says so loudly). The seeds, real cooked figures, must be read.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "../../fuzz/fuzz_input.hpp"
#include "engine/skeleton/core/atlas.hpp"

namespace {

namespace fs = std::filesystem;

std::vector<fs::path> filesIn(const std::string& folder) {
  std::vector<fs::path> files;
  const fs::path dir = fs::path(WOMBALOO_SOURCE_DIR) / folder;
  if (!fs::exists(dir)) return files;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.is_regular_file() && e.path().filename() != "README.md") files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(FuzzRegressions, EveryFindIsReadOrRefusedWithAReason) {
  const auto files = filesIn("fuzz/regressions");
  for (const auto& f : files) {
    const std::string input = contents(f);
    std::string error;
    // As atlas text on its own...
    const auto atlas = engine::skeleton::parseAtlas(input, error);
    if (!atlas) {
      EXPECT_FALSE(error.empty()) << f.filename() << ": atlas refused without a reason";
    }
    // ...and as the skeleton fuzzer's atlas-and-skeleton input.
    fuzzing::parseBoth(input, error);
    EXPECT_NE(error.rfind("<", 0), 0u) << f.filename() << ": " << error;
  }
  std::cout << files.size() << " fuzzing finds replayed\n";
}

TEST(FuzzRegressions, TheSeedsAreRealFiguresAndAreRead) {
  const auto atlases = filesIn("fuzz/corpus/atlas");
  auto skeletons = filesIn("fuzz/corpus/skeleton");
  for (const auto& f : filesIn("fuzz/corpus/tree")) skeletons.push_back(f);  // small figures
  ASSERT_FALSE(atlases.empty());
  ASSERT_FALSE(skeletons.empty());
  for (const auto& f : atlases) {
    std::string error;
    const auto atlas = engine::skeleton::parseAtlas(contents(f), error);
    ASSERT_TRUE(atlas) << f.filename() << ": " << error;
    EXPECT_FALSE(atlas->regions.empty()) << f.filename();
  }
  for (const auto& f : skeletons) {
    std::string error;
    EXPECT_TRUE(fuzzing::parseBoth(contents(f), error)) << f.filename() << ": " << error;
  }
}

}  // namespace
