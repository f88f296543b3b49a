// Replays the automation fuzzer's seeds (fuzz/corpus/automation.jsonl, a play-through's own
// commands) and its finds (fuzz/regressions/automation/, one command per line) into a game in
// this process, as the fuzzer does: every line gets one answer, a JSON object whose "ok" is
// true or false, and an error answer says why in a short message.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "engine/automation/automation.hpp"
#include "engine/core/limits.hpp"
#include "support/game_harness.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

std::vector<std::string> linesOf(const fs::path& file) {
  std::vector<std::string> lines;
  std::ifstream in(file, std::ios::binary);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Plays `lines` into one game; the number of answers that were not one well-formed object.
int play(const std::vector<std::string>& lines, const std::string& what) {
  testing_support::GameHarness h;
  const fs::path shots = fs::path(::testing::TempDir()) / "automation_regressions";
  fs::create_directories(shots);
  auto automation =
      std::make_unique<engine::Automation>(h.engine(), [&h] { return h.app().globals(); });
  automation->setScreenshotFolder(shots);
  int bad = 0;
  for (const auto& line : lines) {
    if (h.engine().quitRequested()) break;  // the options overlay's exit ends the game
    if (automation->quitRequested())
      automation =
          std::make_unique<engine::Automation>(h.engine(), [&h] { return h.app().globals(); });
    const json answer = json::parse(automation->handle(line), nullptr, false);
    const bool wellFormed =
        answer.is_object() && answer.contains("ok") && answer["ok"].is_boolean() &&
        (answer["ok"].get<bool>() ||
         (answer.contains("error") && answer["error"].is_string() &&
          !answer["error"].get<std::string>().empty() &&
          answer["error"].get<std::string>().size() <= engine::limits::kMaxErrorBytes + 64));
    if (!wellFormed) {
      ++bad;
      ADD_FAILURE() << what << ": " << line.substr(0, 200);
    }
  }
  return bad;
}

TEST(AutomationFuzzRegressions, ThePlayThroughSeedsAreAnswered) {
  const auto seeds = linesOf(fs::path(WOMBALOO_SOURCE_DIR) / "fuzz/corpus/automation.jsonl");
  ASSERT_GT(seeds.size(), 50u);
  EXPECT_EQ(play(seeds, "seed"), 0);
}

TEST(AutomationFuzzRegressions, EveryFindIsAnswered) {
  const fs::path dir = fs::path(WOMBALOO_SOURCE_DIR) / "fuzz/regressions/automation";
  std::vector<fs::path> finds;
  if (fs::exists(dir))
    for (const auto& e : fs::directory_iterator(dir))
      if (e.is_regular_file() && e.path().filename() != "README.md") finds.push_back(e.path());
  std::sort(finds.begin(), finds.end());
  for (const auto& f : finds) EXPECT_EQ(play(linesOf(f), f.filename().string()), 0);
  std::cout << finds.size() << " automation fuzzing finds replayed\n";
}

}  // namespace
