// The game's sources (what the browser build compiles) write their lines through C's stdio
// (engine/core/say.hpp), never through iostreams: one std::cerr brings the streams and their
// locale machinery back into the WebAssembly, 25 kB in Brotli that the browser fetches before
// the first frame. Only the native automation over standard input and output keeps its streams
// (main.cpp leaves it out of the browser build).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

namespace fs = std::filesystem;

TEST(StdioOnly, NoSourceOfTheGameWritesThroughIostreams) {
  const std::set<std::string> allowed = {"app/main.cpp", "engine/automation/automation.cpp",
                                         "engine/automation/automation.hpp"};
  const std::regex streams(
      R"(#include\s*<(iostream|sstream|fstream|istream|ostream)>)"
      R"(|std::(cerr|cout|clog|cin)\b|std::[io]?f?stringstream|std::[io]fstream)");
  const fs::path src = fs::path(WOMBALOO_SOURCE_DIR) / "src";
  int checked = 0;
  for (const char* part : {"engine", "app", "scenes", "fx"}) {
    for (const auto& entry : fs::recursive_directory_iterator(src / part)) {
      const std::string ext = entry.path().extension().string();
      if (ext != ".cpp" && ext != ".hpp") continue;
      const std::string rel = fs::relative(entry.path(), src).generic_string();
      std::ifstream in(entry.path());
      std::stringstream text;
      text << in.rdbuf();
      ++checked;
      if (allowed.count(rel)) continue;
      std::smatch found;
      const std::string body = text.str();
      EXPECT_FALSE(std::regex_search(body, found, streams))
          << rel << " uses " << found.str() << ": write through engine/core/say.hpp instead";
    }
  }
  EXPECT_GT(checked, 50) << "the game's sources were not found under " << src;
}

}  // namespace
