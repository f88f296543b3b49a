// Runs the game binary under the automation protocol with a script of commands piped in,
// as the end-to-end tests do, and checks every answer line.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

std::vector<json> runScript(const std::string& script, const std::string& flags) {
  // One file per test: CTest runs the cases of this file side by side.
  const std::string scriptFile = ::testing::TempDir() + "/automation_" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name() +
                                 ".jsonl";
  std::ofstream(scriptFile) << script;
  const std::string command = std::string(WOMBALOO_BINARY) + " --headless --automation --seed 3 " +
                              flags + " --resources " + WOMBALOO_RESOURCES + " < " + scriptFile +
                              " 2>/dev/null";
  std::vector<json> answers;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) return answers;
  char buffer[1 << 16];
  std::string all;
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) all.append(buffer, n);
  EXPECT_EQ(pclose(pipe), 0);
  std::istringstream lines(all);
  std::string line;
  while (std::getline(lines, line)) answers.push_back(json::parse(line, nullptr, false));
  return answers;
}

TEST(Automation, EveryCommandGetsOneAnswerInOrder) {
  std::ifstream in(std::string(WOMBALOO_FIXTURES) + "/automation/script.jsonl");
  std::stringstream text;
  text << in.rdbuf();
  std::string script = text.str();
  const std::string shot = ::testing::TempDir() + "/automation_shot.png";
  script.replace(script.find("@SHOT@"), 6, shot);

  const auto a = runScript(script, "--size 1280x720 --screenshots " + ::testing::TempDir());
  // One answer per command up to and including quit; nothing after it.
  ASSERT_EQ(a.size(), 26u);
  for (const auto& answer : a) ASSERT_FALSE(answer.is_discarded());
  const std::vector<bool> ok = {true, true,  true,  true,  false, true,  true,  false, true,
                                true, false, true,  true,  false, true,  false, true,  true,
                                true, false, false, false, false, false, true,  true};
  for (std::size_t i = 0; i < ok.size(); ++i) {
    EXPECT_EQ(a[i]["ok"].get<bool>(), ok[i]) << "answer " << i << ": " << a[i].dump();
    if (!ok[i]) {
      EXPECT_TRUE(a[i]["error"].is_string()) << i;
    }
  }
  // state at launch.
  EXPECT_EQ(a[0]["time"], 0);
  EXPECT_EQ(a[0]["fps"], 60);
  EXPECT_EQ(a[0]["globals"]["ANCHOt"], 1280);
  EXPECT_EQ(a[0]["globals"]["LEFT"], -160);
  EXPECT_EQ(a[0]["globals"]["nEscena"], 4);
  // advance 0 runs no frame; 100 ms takes six frames.
  EXPECT_EQ(a[1]["frames"], 0);
  EXPECT_EQ(a[2]["frames"], 6);
  EXPECT_NEAR(a[2]["time"].get<double>(), 100, 1e-6);
  // key answers say whether the app-wide listener handled them.
  EXPECT_EQ(a[11]["handled"], true);
  // tree: the stage with the backdrop first.
  EXPECT_EQ(a[14]["root"]["type"], "group");
  EXPECT_EQ(a[14]["root"]["children"][0]["type"], "rect");
  EXPECT_TRUE(a[16]["events"].is_array());
  EXPECT_TRUE(a[16]["playing"].is_array());
  EXPECT_TRUE(a[17]["lines"].is_array());
  EXPECT_EQ(a[18]["width"], 1280);
  EXPECT_EQ(a[18]["height"], 720);
  EXPECT_TRUE(std::filesystem::exists(shot));
  // Errors changed nothing: time is where the last advance left it.
  EXPECT_NEAR(a[24]["time"].get<double>(), 100, 1e-6);
}

TEST(Automation, EndOfInputEndsTheGameLikeQuit) {
  const auto a = runScript("{\"cmd\":\"advance\",\"ms\":50}\n", "");
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0]["frames"], 3);
}

}  // namespace
