// The options overlay's controls, over the main menu, on Android and on iOS.
#include <gtest/gtest.h>

#include "engine/widgets/button.hpp"
#include "support/game_harness.hpp"

namespace {

using testing_support::GameHarness;

struct OptionsTest : ::testing::Test {
  std::unique_ptr<GameHarness> h;
  void open(const std::string& platform) {
    // make_unique builds the new harness before the assignment destroys the old one, so without
    // this reset two games would overlap whenever a test calls open() twice.
    h.reset();  // one game at a time: the globals are shared
    h = std::make_unique<GameHarness>(
        testing_support::HarnessOptions{.startScene = "intro", .platform = platform});
    h->advance(600);
    h->pressBack();
    h->advance(250);
    ASSERT_EQ(h->overlay(), "exitmenu");
    // Reading the sounds also empties the log, so heard() later returns only what the test's own
    // touches caused.
    h->sounds();
  }
  engine::Point button(const std::string& file) {
    auto found = h->findAll([&](const engine::Node& n) {
      auto* b = dynamic_cast<const engine::Button*>(&n);
      return b && b->file() == file;
    });
    // A button that is not found gives a point far off the screen, so the tap hits nothing and the
    // test's expectations fail instead of a null node being used.
    return found.empty() ? engine::Point{-1000, -1000} : h->centre(*found.front());
  }
  std::vector<std::string> heard() {
    std::vector<std::string> files;
    for (const auto& e : h->sounds()) files.push_back(e.file);
    return files;
  }
};

TEST_F(OptionsTest, CloseClicksAndClosesAndTheMenuKeepsRunning) {
  open("Android");
  if (!h->engine().resources().exists("images/bclose.png")) GTEST_SKIP() << "no cooked resources";
  const auto p = button("images/bclose.png");
  h->tap(p.x, p.y);
  EXPECT_EQ(heard(), std::vector<std::string>{"mp3/button.mp3"});
  EXPECT_EQ(h->overlay(), "");
  EXPECT_TRUE(game::MainMenu);
  h->advance(300);
  EXPECT_EQ(h->engine().stage().numChildren(), 2) << "backdrop and menu: the overlay is gone";
}

TEST_F(OptionsTest, ExitEndsTheAppOnAndroidAndOnlyClosesOnIos) {
  // Each pass opens a new game, because the exit flag and the closed overlay of one platform must
  // not carry over to the next.
  for (const std::string platform : {"Android", "iPhone OS"}) {
    open(platform);
    if (!h->engine().resources().exists("images/bexit.png")) GTEST_SKIP() << "no cooked resources";
    const auto p = button("images/bexit.png");
    h->tap(p.x, p.y);
    const bool ios = platform == "iPhone OS";
    EXPECT_EQ(h->engine().device().exitRequested, !ios) << platform;
    // On Android the overlay stays open while the exit request is recorded; on iOS it closes and
    // no request is made.
    EXPECT_EQ(h->overlay().empty(), ios) << platform;
    EXPECT_TRUE(heard().empty()) << "no sound either way";
  }
}

TEST_F(OptionsTest, RateClosesAsksTheStoreThenClicks) {
  open("Android");
  if (!h->engine().resources().exists("images/brate.png")) GTEST_SKIP() << "no cooked resources";
  h->console();
  const auto p = button("images/brate.png");
  h->tap(p.x, p.y);
  EXPECT_EQ(h->overlay(), "");
  // An ASSERT, since the next line indexes the first prompt and must not run on an empty list.
  ASSERT_EQ(h->engine().device().ratingPrompts.size(), 1u);
  EXPECT_EQ(h->engine().device().ratingPrompts[0], "rating prompt: stores google amazon");
  EXPECT_EQ(heard(), std::vector<std::string>{"mp3/button.mp3"});
}

TEST_F(OptionsTest, TouchingTheFrameOrTheDimmerCloses) {
  for (const engine::Point where : {engine::Point{480, 560}, engine::Point{100, 100}}) {
    open("Android");
    // The overlay is checked between Began and Ended: the press itself closes it, without waiting
    // for the release. The first point lies on the frame, the second on the dimmer.
    h->touch(engine::TouchPhase::Began, where.x, where.y);
    EXPECT_EQ(h->overlay(), "") << where.x << "," << where.y;
    h->touch(engine::TouchPhase::Ended, where.x, where.y);
  }
}

}  // namespace
