/*
 * Starts the whole game in a test harness and checks what a player or developer sees first: the
 * printed screen metrics, the backdrop, the frame rate, the back key and the simulator's keys. A
 * harness is built from a few options, driven by key presses, resizes and advancing time, and then
 * asked for its scene, overlay and console lines. Reading the console also empties it, so several
 * tests read it once and drop the result before the step they check. The game's own state is
 * global and is read directly beside the harness.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "app/app.hpp"
#include "engine/display/rect.hpp"
#include "support/game_harness.hpp"

namespace {

using testing_support::GameHarness;

struct ScreenCase {
  const char* name;
  int w, h;
  std::vector<std::string> lines;
  float backdropWidth;
};

// The design area is 960 x 720 and the wider or taller screen shows more around it, shared equally
// between both sides. At 1280 x 720 the visible width is 1280, so LEFT is (960 - 1280) / 2 = -160.
// At 1280 x 1024 the scale is 1280 / 960, the visible height 768 and TOP (720 - 768) / 2 = -24.
// The expected backdrop is 1.3 times the visible width: 960 gives 1248 and 1280 gives 1664.
class StartupMetrics : public ::testing::TestWithParam<ScreenCase> {};

TEST_P(StartupMetrics, PrintsTheMetricsInOrderAndSizesTheBackdrop) {
  const auto& c = GetParam();
  GameHarness h({.width = c.w, .height = c.h});
  auto lines = h.console();
  // Later start-up lines are cut off, and a shorter list keeps its length, so a missing metric
  // shows as missing and not as an empty string.
  lines.resize(std::min<std::size_t>(lines.size(), 8));
  EXPECT_EQ(lines, c.lines) << c.name;
  // The backdrop is the first thing on the stage, beneath every scene.
  auto* backdrop = dynamic_cast<engine::Rect*>(h.engine().stage().children().front().get());
  // The cast gives null when the first child is not a rectangle, and the test must stop before
  // reading its width.
  ASSERT_NE(backdrop, nullptr);
  EXPECT_FLOAT_EQ(backdrop->width, c.backdropWidth);
  EXPECT_EQ(game::MainMenu, true);
  EXPECT_EQ(game::nEscena, 4);
  EXPECT_EQ(game::nivel, 1);
}

INSTANTIATE_TEST_SUITE_P(
    Screens, StartupMetrics,
    ::testing::Values(ScreenCase{"4:3",
                                 1024,
                                 768,
                                 {"ANCHO=960", "ALTO=720", "ANCHOt=960", "ALTOt=720", "LEFT=0",
                                  "RIGHT=960", "TOP=0", "BOTTOM=720"},
                                 1248},
                      ScreenCase{"16:9",
                                 1280,
                                 720,
                                 {"ANCHO=960", "ALTO=720", "ANCHOt=1280", "ALTOt=720", "LEFT=-160",
                                  "RIGHT=1120", "TOP=0", "BOTTOM=720"},
                                 1664},
                      ScreenCase{"5:4",
                                 1280,
                                 1024,
                                 {"ANCHO=960", "ALTO=720", "ANCHOt=960", "ALTOt=768", "LEFT=0",
                                  "RIGHT=960", "TOP=-24", "BOTTOM=744"},
                                 1248}));

TEST(Startup, FrameRateFollowsThePlatform) {
  struct Case {
    const char* platform;
    const char* version;
    int fps;
  };
  // The limit lies between 3.1.3 and 3.2. Version 10.3 catches a comparison made as text, where
  // "10.3" sorts before "3.2".
  for (const Case& c :
       {Case{"iPhone OS", "3.1.3", 30}, Case{"iPhone OS", "3.2", 60}, Case{"iPhone OS", "10.3", 60},
        Case{"Android", "2.2", 60}, Case{"Linux", "", 60}}) {
    EXPECT_EQ(game::framesPerSecondFor(c.platform, c.version), c.fps)
        << c.platform << " " << c.version;
  }
  GameHarness h({.platform = "iPhone OS", .platformVersion = "3.1.3"});
  EXPECT_EQ(h.engine().clock().framesPerSecond(), 30);
  // At 30 frames a second, 100 ms holds 100 * 30 / 1000 = 3 frames.
  h.advance(100);
  EXPECT_EQ(h.engine().clock().frame(), 3);
}

TEST(Startup, BackKeyActsOnlyOnAReleaseAfterAPress) {
  GameHarness h;
  h.console();
  // A release before any press is not handled: the device may use it.
  EXPECT_FALSE(h.key("back", engine::KeyPhase::Up));
  EXPECT_TRUE(h.key("back", engine::KeyPhase::Down));
  EXPECT_TRUE(game::downPress);
  EXPECT_TRUE(h.key("back", engine::KeyPhase::Up));
  EXPECT_FALSE(h.key("volumeup", engine::KeyPhase::Down));
  // Four lines for four events: a key is printed even when it is reported as not handled, as with
  // the first release and the volume key.
  const auto lines = h.console();
  EXPECT_EQ(lines,
            (std::vector<std::string>{"key: back", "key: back", "key: back", "key: volumeup"}));
}

TEST(Startup, BackReleaseOpensOptionsOnTheMenuAndGoesHomeElsewhere) {
  {
    // The inner block ends this harness before the next one starts the game in another scene.
    GameHarness h({.startScene = "intro"});
    h.pressBack();
    EXPECT_EQ(h.overlay(), "exitmenu");
    EXPECT_TRUE(h.engine().scenes().overlayModal());
  }
  GameHarness h({.startScene = "menujuego"});
  EXPECT_FALSE(game::MainMenu);
  h.pressBack();
  // The new scene is already the current one while the fade still runs, so the name alone does not
  // show that the change is over.
  EXPECT_EQ(h.scene(), "intro");
  EXPECT_TRUE(h.engine().scenes().inTransition()) << "a 300 ms fade";
  h.advance(310);
  EXPECT_FALSE(h.engine().scenes().inTransition());
  // A second release without a new press still acts: the press is remembered for good.
  h.key("back", engine::KeyPhase::Up);
  EXPECT_EQ(h.overlay(), "exitmenu");
}

TEST(Startup, ResizeReprintsTheMetricsAfterAResizeLine) {
  GameHarness h;
  h.console();
  h.engine().resize(1280, 720);
  const auto lines = h.console();
  // One "resize" line and the eight metrics, which puts ANCHOt, the third metric, at index 3.
  ASSERT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[0], "resize");
  EXPECT_EQ(lines[3], "ANCHOt=1280");
  EXPECT_EQ(game::LEFT, -160);
  // The backdrop keeps its size.
  auto* backdrop = dynamic_cast<engine::Rect*>(h.engine().stage().children().front().get());
  EXPECT_FLOAT_EQ(backdrop->width, 1248);
}

TEST(Startup, DevelopmentKeysOnlyInTheSimulator) {
  const auto folder = std::filesystem::path("screenshots");
  // A picture left by an earlier run would satisfy the check for the file below.
  std::filesystem::remove_all(folder);
  {
    GameHarness plain;
    EXPECT_FALSE(plain.key("s", engine::KeyPhase::Down));
  }
  GameHarness h({.simulator = true});
  h.advance(500);
  h.console();
  ASSERT_NE(h.engine().scenes().current(), nullptr);
  EXPECT_TRUE(h.key("s", engine::KeyPhase::Down));
  const auto lines = h.console();
  EXPECT_EQ(lines.back(), "capturando");
  // The 500 in the name matches the 500 ms advanced above, so changing that step changes the file
  // to look for.
  EXPECT_TRUE(std::filesystem::exists(folder / "960x720_500.png"));
  // "q" acts like a back release, pressed or not, and is never reported handled.
  EXPECT_FALSE(h.key("q", engine::KeyPhase::Down));
  EXPECT_EQ(h.overlay(), "exitmenu");
  std::filesystem::remove_all(folder);
}

}  // namespace
