// Hostile commands, as an attacker would send them to the game binary: every one gets a clear
// refusal (an error answer on the automation protocol, a message and exit status 2 on the
// command line) and the game goes on where it can.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/limits.hpp"

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

// One finished run. status stays -1 unless the shell exited normally, so it can never be mistaken
// for the 0 or 2 that the cases expect.
struct GameRun {
  int status = -1;
  std::vector<std::string> lines;  // standard output
  std::string errors;              // standard error
};

// Binary mode keeps the bytes as the game wrote them. A file that cannot be opened reads as empty
// text.
std::string slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The game binary with `args`, reading `input`, run in `cwd`. The outer `timeout` only turns a
// hang into a failure (status 124); no case comes near it.
GameRun runGame(const std::string& args, const std::string& input, const fs::path& cwd) {
  // For a parameterised test gtest's name holds a slash, as in
  // "AnErrorAnswerAndTheGameGoesOn/NotUtf8Command", so this is two folders deep and needs
  // create_directories below. The runs of one test share it and overwrite each other's files,
  // which is why the output is read back before returning.
  const fs::path dir =
      fs::path(::testing::TempDir()) /
      ("bad_commands_" +
       std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
  fs::create_directories(dir);
  // The temporary stream closes at the end of this statement, so the whole input is on disk before
  // the shell opens it.
  std::ofstream(dir / "in.txt", std::ios::binary) << input;
  // The cd comes first, so relative paths in args, such as "shots" or "a_file", are taken from
  // cwd. The redirections are opened after it too, so their paths have to be absolute. args stands
  // unquoted so that the shell splits it into separate flags.
  const std::string command = "cd '" + cwd.string() + "' && timeout 300 " + WOMBALOO_BINARY + " " +
                              args + " < '" + (dir / "in.txt").string() + "' > '" +
                              (dir / "out.txt").string() + "' 2> '" + (dir / "err.txt").string() +
                              "'";
  GameRun run;
  const int raw = std::system(command.c_str());
  // std::system returns a wait status, not the exit code itself, so the code has to be unpacked
  // before it is compared.
  run.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  std::istringstream out(slurp(dir / "out.txt"));
  for (std::string line; std::getline(out, line);) run.lines.push_back(line);
  run.errors = slurp(dir / "err.txt");
  return run;
}

// For runs whose launch must succeed. The refused launches build their own flags, since some of
// them give a different --resources.
const std::string kPlay =
    std::string("--headless --automation --seed 3 --resources ") + WOMBALOO_RESOURCES;

// name becomes part of the gtest name and of the folder name, so it must be unique and made of
// letters, digits and underscores. line carries no newline, because the test adds it, and refusal
// is only a fragment that the error has to contain.
struct BadCommand {
  const char* name;
  std::string line;  // one command
  const char* refusal;
  std::string flags = "";  // besides kPlay
};

// The folder each case runs in, with a folder inside it for --screenshots.
fs::path caseFolder(const std::string& name) {
  // Clearing the folder first keeps files of an earlier run from deciding the checks for what was
  // or was not written. The game runs in "work", one level down, so "../x.png" from there lands in
  // this folder, where a test can look for it.
  const fs::path dir = fs::path(::testing::TempDir()) / ("bad_commands_cwd_" + name);
  fs::remove_all(dir);
  fs::create_directories(dir / "work" / "shots");
  return dir;
}

// gtest finds this by its argument type and uses it to show the parameter; without it the struct
// would be printed as raw bytes.
void PrintTo(const BadCommand& c, std::ostream* os) {
  *os << c.name;
}

class BadCommands : public ::testing::TestWithParam<BadCommand> {};

// Sends the bad command, a 50 ms advance and a quit to one process. At 60 frames a second 50 ms is
// three frames, so the second answer shows that the clock still runs normally after the refusal.
TEST_P(BadCommands, AnErrorAnswerAndTheGameGoesOn) {
  const BadCommand& c = GetParam();
  const fs::path dir = caseFolder(c.name);
  // This target lies outside the case's folder, so caseFolder does not clear it, and a leftover
  // would fail the last check.
  fs::remove("/tmp/wombaloo_bad_commands_x.png");
  const GameRun run =
      runGame(kPlay + " " + c.flags,
              c.line + "\n{\"cmd\":\"advance\",\"ms\":50}\n{\"cmd\":\"quit\"}\n", dir / "work");
  EXPECT_EQ(run.status, 0) << run.errors.substr(0, 2000);
  // One answer each for the bad command, the advance and the quit. It is an ASSERT because the
  // lines are indexed below.
  ASSERT_EQ(run.lines.size(), 3u) << run.errors.substr(0, 2000);
  // With false as the third argument a malformed answer becomes a discarded value instead of an
  // exception, and the next check then shows its text.
  const json answer = json::parse(run.lines[0], nullptr, false);
  ASSERT_FALSE(answer.is_discarded()) << run.lines[0].substr(0, 300);
  EXPECT_EQ(answer["ok"], false) << run.lines[0].substr(0, 300);
  const std::string error = answer.value("error", "");
  EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
  // The answer never echoes a long line back.
  EXPECT_LT(run.lines[0].size(), 1000u);
  // The game went on: the next command ran its three frames.
  EXPECT_EQ(json::parse(run.lines[1], nullptr, false)["frames"], 3) << run.lines[1];
  // Nothing was written outside the working directory's screenshot folder.
  EXPECT_FALSE(fs::exists(dir / "x.png"));
  EXPECT_FALSE(fs::exists("/tmp/wombaloo_bad_commands_x.png"));
}

// Well-formed JSON of 10,485,760 letters plus ten other characters, so its length is the only
// ground for the refusal.
const std::string kHugeLine =
    "{\"cmd\":\"" + std::string(10u << 20, 'a') + "\"}";  // 10 MB: longer than a command may be
// Short enough to be parsed and refused by name, yet five times the 1000 characters that the
// answer must stay below.
const std::string kLongName = "{\"cmd\":\"" + std::string(5000, 'z') + "\"}";

// The byte ff never occurs in UTF-8, and c3 needs a continuation byte, which 28 is not. The id
// 4294967297 is 2^32 + 1, which would become 1 if cut to 32 bits; 18446744073709551615 is 2^64 -
// 1, the largest unsigned 64-bit number. On Linux /dev/full opens but fails each write for lack of
// space, and /proc/version cannot be written. "shots" is the folder that caseFolder made in the
// working directory, so that path is allowed but cannot become a file.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadCommands,
    ::testing::Values(
        BadCommand{"NotUtf8Command", "{\"cmd\":\"\xff\"}", "not valid JSON"},
        BadCommand{"NotUtf8Phase", "{\"cmd\":\"touch\",\"phase\":\"\xc3\x28\",\"x\":1,\"y\":1}",
                   "not valid JSON"},
        BadCommand{"AdvanceATrillionMs", R"({"cmd":"advance","ms":1e12})", "'ms' is at most"},
        BadCommand{"AdvanceTheLargestDouble", R"({"cmd":"advance","ms":1e308})", "'ms' is at most"},
        BadCommand{"AdvanceTwoToTheSixtyFour", R"({"cmd":"advance","ms":18446744073709551615})",
                   "'ms' is at most"},
        BadCommand{"AdvanceJustOverAMinute", R"({"cmd":"advance","ms":60001})", "'ms' is at most"},
        BadCommand{"TouchIdThatWouldWrapToOne",
                   R"({"cmd":"touch","phase":"began","x":480,"y":360,"id":4294967297})",
                   "'id' must be from 0 to"},
        BadCommand{"TouchIdTwoToTheSixtyFour",
                   R"({"cmd":"touch","phase":"began","x":480,"y":360,"id":18446744073709551615})",
                   "'id' must be from 0 to"},
        BadCommand{"TouchIdNegative", R"({"cmd":"touch","phase":"began","x":1,"y":1,"id":-1})",
                   "'id' must be from 0 to"},
        BadCommand{"ScreenshotUpAndOut", R"({"cmd":"screenshot","path":"../x.png"})",
                   "written only below"},
        BadCommand{"ScreenshotAbsolute",
                   R"({"cmd":"screenshot","path":"/tmp/wombaloo_bad_commands_x.png"})",
                   "written only below"},
        BadCommand{"ScreenshotOutOfItsFolder", R"({"cmd":"screenshot","path":"../x.png"})",
                   "written only below", "--screenshots shots"},
        BadCommand{"ScreenshotToAFullDevice", R"({"cmd":"screenshot","path":"full"})",
                   "could not write", "--screenshots /dev"},
        BadCommand{"ScreenshotToAKernelFile", R"({"cmd":"screenshot","path":"version"})",
                   "could not write", "--screenshots /proc"},
        BadCommand{"ScreenshotIntoAFolder", R"({"cmd":"screenshot","path":"shots"})",
                   "could not write"},
        BadCommand{"TenMegabyteLine", kHugeLine, "a command is at most"},
        BadCommand{"LongUnknownCommand", kLongName, "unknown command 'zzzz"},
        BadCommand{
            "LongKeyName",
            "{\"cmd\":\"key\",\"name\":\"" + std::string(1000, 'k') + "\",\"phase\":\"down\"}",
            "a key name is at most"}),
    [](const auto& info) { return std::string(info.param.name); });

// A screenshot below the folder is written, and one that writes is still ok.
TEST(BadCommandsBeside, ScreenshotsBelowTheirFolderAreWritten) {
  // One path is relative to the screenshot folder and the other absolute but inside it, so an
  // absolute path is not refused merely for being absolute. There is no quit; the end of the input
  // ends the game.
  const fs::path dir = caseFolder("good");
  const GameRun run = runGame(kPlay + " --screenshots shots",
                              "{\"cmd\":\"screenshot\",\"path\":\"a.png\"}\n"
                              "{\"cmd\":\"screenshot\",\"path\":\"" +
                                  (dir / "work" / "shots" / "b.png").string() + "\"}\n",
                              dir / "work");
  ASSERT_EQ(run.lines.size(), 2u) << run.errors;
  for (const auto& line : run.lines) EXPECT_EQ(json::parse(line)["ok"], true) << line;
  // A size above 1000 bytes tells a real picture from a file that was only created.
  EXPECT_GT(fs::file_size(dir / "work" / "shots" / "a.png"), 1000u);
  EXPECT_GT(fs::file_size(dir / "work" / "shots" / "b.png"), 1000u);
}

// A symlink inside the folder that leads out of it is not followed.
TEST(BadCommandsBeside, ScreenshotsDoNotFollowALinkOut) {
  const fs::path dir = caseFolder("link");
  // "out/x.png" has no ".." and looks as if it lay below shots, but through this link it would
  // land in dir.
  fs::create_directory_symlink(dir, dir / "work" / "shots" / "out");
  std::ofstream(dir / "work" / "shots" / "file") << "x";
  // The target does not exist, so a plain open for writing would follow the link and create
  // victim.png outside the folder.
  fs::create_symlink(dir / "victim.png", dir / "work" / "shots" / "dangling.png");
  const GameRun run = runGame(kPlay + " --screenshots shots",
                              "{\"cmd\":\"screenshot\",\"path\":\"out/x.png\"}\n"
                              "{\"cmd\":\"screenshot\",\"path\":\"dangling.png\"}\n",
                              dir / "work");
  ASSERT_EQ(run.lines.size(), 2u) << run.errors;
  for (const auto& line : run.lines) EXPECT_EQ(json::parse(line)["ok"], false) << line;
  EXPECT_FALSE(fs::exists(dir / "x.png"));
  EXPECT_FALSE(fs::exists(dir / "victim.png"));
}

// args follows "--headless --automation", and message is a fragment expected on standard error.
struct BadLaunch {
  const char* name;
  std::string args;
  const char* message;
};

void PrintTo(const BadLaunch& c, std::ostream* os) {
  *os << c.name;
}

class BadLaunches : public ::testing::TestWithParam<BadLaunch> {};

TEST_P(BadLaunches, AMessageAndExitStatusTwo) {
  const BadLaunch& c = GetParam();
  const fs::path dir = caseFolder(c.name);
  // Lies in the working directory, so the cases can name it simply as a_file.
  std::ofstream(dir / "work" / "a_file") << "not a folder";
  // With the protocol on and no commands, a launch that is accepted ends at once with 0.
  const GameRun run = runGame("--headless --automation " + c.args, "", dir / "work");
  EXPECT_EQ(run.status, 2) << run.errors;
  EXPECT_NE(run.errors.find(c.message), std::string::npos) << run.errors;
  // The refusal comes before the protocol starts, so standard output has to stay empty.
  EXPECT_TRUE(run.lines.empty());
}

// The leading space lets it be appended straight after another flag.
const std::string kResources = std::string(" --resources ") + WOMBALOO_RESOURCES;

// SizeOnePastTheBound follows kMaxScreenSide and exceeds it on one side only, which is enough for
// a refusal. The 9000x9000 row has a fixed number and so expects the bound to stay below 9000.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadLaunches,
    ::testing::Values(
        BadLaunch{"SizeTheRendererCannotDraw", "--size 9000x9000" + kResources,
                  "larger than the game can draw"},
        BadLaunch{
            "SizeOnePastTheBound",
            "--size " + std::to_string(engine::limits::kMaxScreenSide + 1) + "x720" + kResources,
            "larger than the game can draw"},
        BadLaunch{"SizeOfTheOldLimit", "--size 16384x16384" + kResources,
                  "larger than the game can draw"},
        BadLaunch{"SizeWithTrailingJunk", "--size 1280x720junk" + kResources, "--size wants WxH"},
        BadLaunch{"UnknownScene", "--scene nosuch" + kResources, "no scene named \"nosuch\""},
        BadLaunch{"MissingResources", "--resources /nonexistent", "/nonexistent does not exist"},
        BadLaunch{"ResourcesThatAreAFile", "--resources a_file", "a_file is not a folder"},
        BadLaunch{"ScreenshotsThatAreAFile", "--screenshots a_file" + kResources,
                  "a_file is not a folder"}),
    [](const auto& info) { return std::string(info.param.name); });

// The largest screen and every scene by its name are taken.
TEST(BadLaunchesBeside, TheBoundsThemselvesAreTaken) {
  const fs::path dir = caseFolder("bounds");
  const std::string side = std::to_string(engine::limits::kMaxScreenSide);
  for (const std::string& args : {"--size " + side + "x" + side, std::string("--scene puzzle7"),
                                  std::string("--scene celebration")}) {
    // The input holds one advance and no quit, so an accepted launch gives exactly one answer and
    // then ends with 0.
    const GameRun run =
        runGame(kPlay + " " + args, "{\"cmd\":\"advance\",\"ms\":20}\n", dir / "work");
    EXPECT_EQ(run.status, 0) << args << ": " << run.errors;
    ASSERT_EQ(run.lines.size(), 1u) << args;
  }
}

}  // namespace
