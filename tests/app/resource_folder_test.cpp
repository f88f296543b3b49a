// Where the game finds its resource folder: the places it tries for each way of installing it,
// and the binary itself started through a link, from an install tree, and with nothing to find.
#include "app/resource_folder.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// A fresh folder per test and process (CTest runs the cases of this file side by side, and
// other builds may run them at the same moment).
fs::path freshFolder() {
  const fs::path dir = fs::path(::testing::TempDir()) /
                       (std::string("resource_folder_") + std::to_string(getpid()) + "_" +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
  // Process ids are reused, so an old folder may bear this name. Left in place, its files would
  // make create_symlink and copy_file throw.
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

// One way of installing, with paths relative to a folder of its own. An expected of nullopt means
// that the search has to come back empty.
struct Layout {
  const char* name;
  const char* binaryFolder;             // relative to the test's folder
  std::vector<const char*> folders;     // made as folders
  std::vector<const char*> files;       // made as files
  std::optional<const char*> expected;  // the folder found
};

TEST(ResourceFolder, FoundFromTheBinarysFolderForEachWayOfInstalling) {
  // For a binary in usr/bin the places are usr/bin/resources, usr/share/games/wombaloo/resources
  // and usr/share/wombaloo/resources, in that order, and the first that is a folder wins. In the
  // row "a file is not a folder" the first is a plain file and the second is absent, so the third
  // is found.
  const std::vector<Layout> layouts = {
      {"build tree", "build", {"build/resources"}, {}, "build/resources"},
      {"Debian package",
       "usr/games",
       {"usr/share/games/wombaloo/resources"},
       {},
       "usr/share/games/wombaloo/resources"},
      {"install into a prefix",
       "opt/w/bin",
       {"opt/w/share/wombaloo/resources"},
       {},
       "opt/w/share/wombaloo/resources"},
      {"beside the binary comes first",
       "usr/bin",
       {"usr/bin/resources", "usr/share/wombaloo/resources"},
       {},
       "usr/bin/resources"},
      {"the games place before the plain one",
       "usr/games",
       {"usr/share/games/wombaloo/resources", "usr/share/wombaloo/resources"},
       {},
       "usr/share/games/wombaloo/resources"},
      {"a file is not a folder",
       "usr/bin",
       {"usr/share/wombaloo/resources"},
       {"usr/bin/resources"},
       "usr/share/wombaloo/resources"},
      {"nothing installed", "usr/games", {"usr/share/games/other"}, {}, std::nullopt},
  };
  const fs::path root = freshFolder();
  for (const auto& l : layouts) {
    // A base for each layout keeps the folders of one row from being found by the next.
    const fs::path base = root / l.name;
    fs::create_directories(base / l.binaryFolder);
    for (const char* f : l.folders) fs::create_directories(base / f);
    for (const char* f : l.files) std::ofstream(base / f) << "not a folder";
    const auto candidates = game::resourceFolderCandidates(base / l.binaryFolder);
    const auto found = game::findResourceFolder(candidates);
    if (l.expected) {
      ASSERT_TRUE(found) << l.name;
      // Paths compare element by element as text, so the folder found must already be free of ".."
      // to equal the normal form.
      EXPECT_EQ(*found, (base / *l.expected).lexically_normal()) << l.name;
    } else {
      // The message is evaluated only when the check fails, which is when found holds a value, so
      // the dereference never meets an empty optional.
      EXPECT_FALSE(found) << l.name << ": found " << found->string();
    }
  }
}

// Pins the number of places, their order and the wording. The share folders hang from the parent
// of the binary's folder, so /opt/games leads to /opt/share.
TEST(ResourceFolder, TheMessageNamesEveryPlaceTried) {
  const auto candidates = game::resourceFolderCandidates("/opt/games");
  ASSERT_EQ(candidates.size(), 3u);
  EXPECT_EQ(game::describeMissingResourceFolder(candidates),
            "no resource folder found; tried /opt/games/resources, "
            "/opt/share/games/wombaloo/resources and /opt/share/wombaloo/resources "
            "(--resources DIR names one)");
}

struct Outcome {
  int status = -1;
  std::string out, err;
};

// Runs `binary` from the folder `/` with `args`, the automation script `script` on its input.
Outcome runFromRoot(const fs::path& binary, const std::string& args, const std::string& script) {
  const fs::path dir = fs::path(::testing::TempDir()) /
                       (std::string("resource_folder_run_") +
                        ::testing::UnitTest::GetInstance()->current_test_info()->name());
  fs::create_directories(dir);
  std::ofstream(dir / "script.jsonl") << script;
  // Starting in / shows that the search does not depend on the working folder. The dummy SDL
  // drivers spare the run a sound device and a display. Since the cd comes first, the binary and
  // the redirected files need absolute paths.
  const std::string command =
      "cd / && SDL_AUDIODRIVER=dummy SDL_VIDEODRIVER=dummy '" + binary.string() + "' " + args +
      " < '" + (dir / "script.jsonl").string() + "' > '" + (dir / "out.txt").string() + "' 2> '" +
      (dir / "err.txt").string() + "'";
  Outcome r;
  const int raw = std::system(command.c_str());
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  auto slurp = [](const fs::path& f) {
    std::ifstream in(f);
    // The empty braces are the end-of-stream iterator, so this reads the whole file, or nothing if
    // it did not open.
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  r.out = slurp(dir / "out.txt");
  r.err = slurp(dir / "err.txt");
  return r;
}

// Every line on standard error that reports a resource file ("wombaloo: <path>: <what>").
std::vector<std::string> fileReports(const std::string& err) {
  std::vector<std::string> reports;
  std::size_t start = 0;
  while (start < err.size()) {
    const std::size_t end = err.find('\n', start);
    // When the last line has no newline, end is npos, and npos as a length takes the rest of the
    // text.
    const std::string line = err.substr(start, end == std::string::npos ? end : end - start);
    // rfind from position 0 tests only for a prefix. The slash picks out absolute paths, so
    // "wombaloo: no resource folder found" is not counted.
    if (line.rfind("wombaloo: /", 0) == 0) reports.push_back(line);
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return reports;
}

// The title alone waits 4000 ms before it goes to "intro", so the state is asked for only after
// 10000 ms.
const char* kToTheMenu =
    "{\"cmd\":\"advance\",\"ms\":10000}\n{\"cmd\":\"state\"}\n{\"cmd\":\"quit\"}\n";

// The link's own folder has no resources near it, so reaching the menu without a file report means
// that the link was resolved first.
TEST(ResourceFolder, TheBinaryStartedThroughALinkFindsTheFolderBesideItsRealSelf) {
  const fs::path dir = freshFolder();
  fs::create_directories(dir / "bin");
  fs::create_symlink(WOMBALOO_BINARY, dir / "bin/wombaloo");
  const Outcome r = runFromRoot(dir / "bin/wombaloo", "--headless --automation", kToTheMenu);
  EXPECT_EQ(r.status, 0) << r.err;
  // Searches the raw text, so it relies on the answers having no space after the colon.
  EXPECT_NE(r.out.find("\"scene\":\"intro\""), std::string::npos) << r.out;
  EXPECT_TRUE(fileReports(r.err).empty()) << r.err;
}

TEST(ResourceFolder, AnInstalledCopyFindsItsDataFolderAndTheOptionOverridesIt) {
  const fs::path dir = freshFolder();
  fs::create_directories(dir / "usr/games");
  fs::create_directories(dir / "usr/share/games/wombaloo");
  // A copy, because a link would lead back to the build's own folder and its resources.
  fs::copy_file(WOMBALOO_BINARY, dir / "usr/games/wombaloo");
  fs::permissions(dir / "usr/games/wombaloo", fs::perms::owner_all);
  fs::create_directory_symlink(WOMBALOO_RESOURCES, dir / "usr/share/games/wombaloo/resources");
  const Outcome installed =
      runFromRoot(dir / "usr/games/wombaloo", "--headless --automation", kToTheMenu);
  EXPECT_EQ(installed.status, 0) << installed.err;
  EXPECT_NE(installed.out.find("\"scene\":\"intro\""), std::string::npos) << installed.out;
  EXPECT_TRUE(fileReports(installed.err).empty()) << installed.err;

  // --resources wins over the installed folder: an empty folder makes the game name its files.
  fs::create_directories(dir / "empty");
  // The installed folder is still in place, so reports that name the empty folder can only come
  // from the option. Files that cannot be found are reported, but the game runs on and ends with
  // 0.
  const Outcome overridden =
      runFromRoot(dir / "usr/games/wombaloo",
                  "--headless --automation --resources '" + (dir / "empty").string() + "'",
                  "{\"cmd\":\"advance\",\"ms\":100}\n{\"cmd\":\"quit\"}\n");
  EXPECT_EQ(overridden.status, 0) << overridden.err;
  const auto reports = fileReports(overridden.err);
  // Guards the front() below, which needs at least one report.
  ASSERT_FALSE(reports.empty()) << overridden.err;
  EXPECT_EQ(reports.front().rfind("wombaloo: " + (dir / "empty").string() + "/", 0), 0u)
      << reports.front();
}

// The copied binary has neither a resources folder beside it nor a share folder next to its own,
// so all three places fail.
TEST(ResourceFolder, WithNothingToFindOneMessageNamesThePlacesAndTheExitIsTwo) {
  const fs::path dir = freshFolder();
  fs::create_directories(dir / "games");
  fs::copy_file(WOMBALOO_BINARY, dir / "games/wombaloo");
  fs::permissions(dir / "games/wombaloo", fs::perms::owner_all);
  const Outcome r = runFromRoot(dir / "games/wombaloo", "--headless --automation", kToTheMenu);
  EXPECT_EQ(r.status, 2);
  EXPECT_TRUE(r.out.empty()) << r.out;
  const std::string expected =
      "wombaloo: " +
      game::describeMissingResourceFolder(game::resourceFolderCandidates(dir / "games")) + "\n";
  // Compares the whole of standard error, so a second message would fail the test.
  EXPECT_EQ(r.err, expected);
  // The expected text comes from the same functions that the game's message is checked against, so
  // the three places are also checked as written out here.
  EXPECT_NE(r.err.find((dir / "games/resources").string()), std::string::npos);
  EXPECT_NE(r.err.find((dir / "share/games/wombaloo/resources").string()), std::string::npos);
  EXPECT_NE(r.err.find((dir / "share/wombaloo/resources").string()), std::string::npos);
}

}  // namespace
