// The settings kept between runs: their JSON, the defaults for a store that is missing,
// unreadable or malformed (named once on stderr, never rewritten), and a write that fails
// leaving the old file whole.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/user_settings.hpp"

namespace {

namespace fs = std::filesystem;
using game::UserSettings;

fs::path scratch(const std::string& name) {
  // One folder per test: CTest runs them side by side.
  const fs::path dir = fs::path(::testing::TempDir()) / "wombaloo_settings_test" /
                       ::testing::UnitTest::GetInstance()->current_test_info()->name();
  fs::create_directories(dir);
  const fs::path file = dir / name;
  fs::remove_all(file);
  return file;
}

std::string contents(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Settings, TextIsReadBackAsWritten) {
  const UserSettings chosen{.music = false, .effects = true, .parentalGate = true, .kiosk = false};
  std::string why;
  EXPECT_EQ(game::parseSettings(game::settingsText(chosen), why), chosen);
  // Fields it does not know are left alone; fields it knows may be missing.
  EXPECT_EQ(game::parseSettings(R"({"music": false, "theme": "dark"})", why),
            (UserSettings{.music = false}));
}

TEST(Settings, MissingUnreadableOrMalformedMeansDefaultsNamedOnce) {
  struct Case {
    std::string name;
    std::optional<std::string> text;  // nullopt: no file; "/": a folder in its place
    std::string said;                 // on stderr ("" for nothing)
  };
  const std::vector<Case> cases = {
      {"missing", std::nullopt, ""},
      {"empty", "", "is not valid JSON"},
      {"cut", R"({"music": fal)", "is not valid JSON"},
      {"array", "[true]", "is not a JSON object"},
      {"typed", R"({"music": "off"})", "'music' that is not true or false"},
      {"folder", "/", "is not a file"},
  };
  for (const auto& c : cases) {
    const fs::path file = scratch(c.name + ".json");
    if (c.text == "/")
      fs::create_directories(file);
    else if (c.text)
      std::ofstream(file) << *c.text;
    ::testing::internal::CaptureStderr();
    const UserSettings loaded = game::loadSettings(engine::SettingsStore::file(file));
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(loaded, UserSettings{}) << c.name;
    if (c.said.empty()) {
      EXPECT_EQ(err, "") << c.name;
    } else {
      EXPECT_NE(err.find(c.said), std::string::npos) << c.name << ": " << err;
      EXPECT_NE(err.find(file.string()), std::string::npos) << c.name << ": " << err;
      EXPECT_EQ(err.find('\n'), err.size() - 1) << c.name << ": one line";
    }
    // Reading never writes: what was there stays as it was.
    if (c.text && c.text != "/") {
      EXPECT_EQ(contents(file), *c.text) << c.name;
    }
    if (!c.text) {
      EXPECT_FALSE(fs::exists(file)) << c.name;
    }
  }
}

TEST(Settings, AValueIsKeptForTheNextRun) {
  const fs::path file = scratch("nested/folder/settings.json");
  game::useSettingsStore(engine::SettingsStore::file(file));
  game::settings = {.music = false, .kiosk = true};
  ASSERT_TRUE(game::saveSettings());
  game::settings = {};
  EXPECT_EQ(game::loadSettings(engine::SettingsStore::file(file)),
            (UserSettings{.music = false, .kiosk = true}));
  game::useSettingsStore({});
}

TEST(Settings, AWriteThatFailsLeavesTheOldFileWhole) {
  const fs::path file = scratch("whole.json");
  const auto store = engine::SettingsStore::file(file);
  std::string why;
  const std::string old = game::settingsText({.effects = false});
  ASSERT_TRUE(store.write(old, why)) << why;
  // The temporary file beside it cannot be made (a folder stands in its way; this works for
  // root too, where permissions would not).
  const fs::path blocker = file.string() + ".tmp" + std::to_string(::getpid());
  fs::create_directories(blocker);
  EXPECT_FALSE(store.write(game::settingsText({.music = false}), why));
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(contents(file), old);
  fs::remove_all(blocker);
  // The file itself replaced by a folder: the rename fails, nothing is lost.
  const fs::path folder = scratch("folder.json");
  fs::create_directories(folder / "inside");
  EXPECT_FALSE(engine::SettingsStore::file(folder).write(old, why));
  EXPECT_TRUE(fs::is_directory(folder / "inside"));
  EXPECT_TRUE(fs::is_empty(folder / "inside"));
  for (const auto& entry : fs::directory_iterator(folder.parent_path()))
    EXPECT_EQ(entry.path().string().find(".tmp"), std::string::npos)
        << "no temporary file is left behind: " << entry.path();
}

TEST(Settings, WhatIsNotAFileIsNeverReplacedAndALinkIsFollowed) {
  // A pipe stands for a device such as /dev/null, which renaming over would replace by a file.
  const fs::path pipe = scratch("pipe.json");
  ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
  std::string why;
  EXPECT_FALSE(engine::SettingsStore::file(pipe).write(game::settingsText({}), why));
  EXPECT_NE(why.find("not a file"), std::string::npos) << why;
  EXPECT_TRUE(fs::is_fifo(fs::symlink_status(pipe)));

  const fs::path real = scratch("real.json"), link = scratch("link.json");
  const std::string text = game::settingsText({.music = false});
  ASSERT_TRUE(engine::SettingsStore::file(real).write(game::settingsText({}), why)) << why;
  fs::create_symlink(real, link);
  EXPECT_TRUE(engine::SettingsStore::file(link).write(text, why)) << why;
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(link)));
  EXPECT_EQ(contents(real), text);

  const fs::path dangling = scratch("dangling.json");
  fs::create_symlink(scratch("gone.json"), dangling);
  EXPECT_FALSE(engine::SettingsStore::file(dangling).write(text, why));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dangling)));
}

TEST(Settings, TheUsualFileFollowsXdgConfigHome) {
  const char* saved = std::getenv("XDG_CONFIG_HOME");
  const std::string keep = saved ? saved : "";
  const std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
  EXPECT_EQ(engine::SettingsStore::defaultFile("wombaloo"),
            fs::path("/somewhere/config/wombaloo/settings.json"));
  setenv("XDG_CONFIG_HOME", "", 1);  // empty: ~/.config
  setenv("HOME", "/home/parent", 1);
  EXPECT_EQ(engine::SettingsStore::defaultFile("wombaloo"),
            fs::path("/home/parent/.config/wombaloo/settings.json"));
  setenv("HOME", home.c_str(), 1);
  if (saved)
    setenv("XDG_CONFIG_HOME", keep.c_str(), 1);
  else
    unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
