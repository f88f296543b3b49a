// The level selector over a small scene that counts its calls of iniciapuzzle.
#include <gtest/gtest.h>

#include "engine/widgets/button.hpp"
#include "support/game_harness.hpp"

namespace {

using testing_support::GameHarness;

// Scene under the overlay that answers only iniciapuzzle and returns false for any other call.
class Probe : public engine::Scene {
 public:
  int started = 0;
  int levelAtStart = 0;
  bool call(const std::string& op) override {
    if (op != "iniciapuzzle") return false;
    ++started;
    // Copied during the call, so a test can tell that the level was already set when the scene was
    // started, not just afterwards.
    levelAtStart = game::nivel;
    return true;
  }
};

struct SelectorTest : ::testing::Test {
  GameHarness h{{.startScene = "nowhere"}};
  Probe* probe = nullptr;
  void open(int level) {
    game::nivel = level;
    auto scene = std::make_unique<Probe>();
    // Taken before the move, since the scene manager owns the scene from then on.
    probe = scene.get();
    h.engine().scenes().add("probe", std::move(scene));
    h.engine().scenes().gotoScene("probe");
    h.engine().scenes().showOverlay("seleclevel", true, engine::Transition::fade(200));
    // Outlasts the 200 ms fade, so the tests begin with the selector fully in.
    h.advance(250);
  }
  engine::Button* levelButton(int level) {
    // The type name is checked before the cast; with no match the result is null.
    return static_cast<engine::Button*>(h.findFirst([level](const engine::Node& n) {
      return std::string_view(n.typeName()) == "button" && n.getNumber("id") == level;
    }));
  }
};

TEST_F(SelectorTest, ButtonsStandOnTheirQuartersWithTheirLabels) {
  open(1);
  const std::vector<std::tuple<int, std::string, float, float>> table = {
      {1, "6", 240, 210}, {2, "9", 720, 210}, {3, "12", 240, 510}, {4, "24", 720, 510}};
  for (const auto& [level, label, x, y] : table) {
    auto* b = levelButton(level);
    ASSERT_NE(b, nullptr) << level;
    EXPECT_EQ(b->label(), label);
    EXPECT_FLOAT_EQ(b->x, x);
    EXPECT_FLOAT_EQ(b->y, y);
  }
}

TEST_F(SelectorTest, CurrentLevelBreathesAndOthersStayStill) {
  open(3);
  // About 500 ms after opening the button is narrow and tall; another 500 ms later it is wide.
  h.advance(250);
  EXPECT_LT(levelButton(3)->xScale, 1);
  EXPECT_GT(levelButton(3)->yScale, 1);
  h.advance(500);
  EXPECT_GT(levelButton(3)->xScale, 1);
  EXPECT_FLOAT_EQ(levelButton(1)->xScale, 1);
}

TEST_F(SelectorTest, LevelButtonSetsTheLevelAndClosesAtOnceCallingOnce) {
  open(1);
  // Empties the console, so the comparison below sees only what the tap printed.
  h.console();
  const auto p = h.centre(*levelButton(4));
  h.tap(p.x, p.y);
  EXPECT_EQ(game::nivel, 4);
  EXPECT_EQ(probe->started, 1);
  EXPECT_EQ(probe->levelAtStart, 4);
  EXPECT_EQ(h.overlay(), "");
  EXPECT_FALSE(h.engine().scenes().inTransition()) << "closed without a fade";
  EXPECT_EQ(h.console(), std::vector<std::string>{"nivel)=4"});
  // Leaves time for a late second call to show up.
  h.advance(500);
  EXPECT_EQ(probe->started, 1);
}

TEST_F(SelectorTest, BackgroundClosesWithAFadeKeepingTheLevel) {
  open(2);
  h.touch(engine::TouchPhase::Began, 480, 360);
  // Checked before the finger lifts: the press alone closes the selector and starts the scene,
  // while the fade still runs.
  EXPECT_EQ(probe->started, 1);
  EXPECT_EQ(probe->levelAtStart, 2);
  EXPECT_TRUE(h.engine().scenes().inTransition());
  h.touch(engine::TouchPhase::Ended, 480, 360);
  h.advance(250);
  EXPECT_FALSE(h.engine().scenes().inTransition());
  EXPECT_EQ(probe->started, 1);
  EXPECT_EQ(game::nivel, 2);
}

TEST_F(SelectorTest, PressOnAButtonReleasedElsewhereChoosesNothing) {
  open(1);
  const auto p = h.centre(*levelButton(2));
  // Lifts over the background, which closes on a press; this press began on the button, so the
  // selector stays open.
  h.drag(p, {480, 360}, 4);
  EXPECT_EQ(game::nivel, 1);
  EXPECT_EQ(probe->started, 0);
  EXPECT_EQ(h.overlay(), "seleclevel");
}

}  // namespace
