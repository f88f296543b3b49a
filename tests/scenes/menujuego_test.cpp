// The game menu's layout on 4:3 and 16:9 screens, and where its buttons lead.
#include <gtest/gtest.h>

#include <map>

#include "engine/widgets/button.hpp"
#include "support/game_harness.hpp"

namespace {

using testing_support::GameHarness;

// One screen width with the x positions expected there. On the wider screen the two game buttons
// move 80 away from the centre at 480, while home moves 160 and so stays 60 from the left edge:
// -160 + 60 = -100.
struct LayoutCase {
  int width;
  float puzzlesX, memoryX, homeX;
};

class GameMenuLayout : public ::testing::TestWithParam<LayoutCase> {};

TEST_P(GameMenuLayout, ButtonsMoveOutwardOnWideScreens) {
  const auto& c = GetParam();
  GameHarness h({.width = c.width, .startScene = "menujuego"});
  // Keyed by picture file, so the checks do not depend on the order in which the buttons were
  // created. Two buttons with the same picture would collapse into one and fail the count.
  std::map<std::string, engine::Node*> buttons;
  for (auto* n :
       h.findAll([](const engine::Node& n) { return std::string_view(n.typeName()) == "button"; }))
    buttons[static_cast<engine::Button*>(n)->file()] = n;
  ASSERT_EQ(buttons.size(), 3u);
  EXPECT_FLOAT_EQ(buttons["images/bpuzzles.png"]->x, c.puzzlesX);
  EXPECT_FLOAT_EQ(buttons["images/bmemoria.png"]->x, c.memoryX);
  EXPECT_FLOAT_EQ(buttons["images/bhome.png"]->x, c.homeX);
  EXPECT_FLOAT_EQ(buttons["images/bhome.png"]->y, 660);
  std::vector<std::string> captions;
  for (auto* t :
       h.findAll([](const engine::Node& n) { return std::string_view(n.typeName()) == "text"; })) {
    captions.push_back(static_cast<engine::Text*>(t)->text);
    EXPECT_FLOAT_EQ(t->y, 50);
  }
  // This order is the order in which the texts are found in the tree.
  EXPECT_EQ(captions, (std::vector<std::string>{"PUZZLES", "MEMORY"}));
}

INSTANTIATE_TEST_SUITE_P(Screens, GameMenuLayout,
                         ::testing::Values(LayoutCase{960, 280, 680, 60},
                                           LayoutCase{1280, 200, 760, -100}));

TEST(GameMenu, HomeFadesOverHalfASecondAndBackOverAThird) {
  for (const bool useBack : {false, true}) {
    GameHarness h({.startScene = "menujuego"});
    // A chosen scene is set beforehand to show that neither way home resets it.
    game::nEscena = 5;
    if (useBack) {
      h.pressBack();
    } else {
      // This is where the layout test finds the home button at width 960.
      h.tap(60, 660);
    }
    // The new scene is already current while the fade runs, so the length of the fade is read from
    // inTransition.
    EXPECT_EQ(h.scene(), "intro");
    // The first advance stops just short of the fade's end, 500 ms for the button and 300 ms for
    // the back key, and the next 25 ms carries it past.
    h.advance(useBack ? 280 : 480);
    EXPECT_TRUE(h.engine().scenes().inTransition());
    h.advance(25);
    EXPECT_FALSE(h.engine().scenes().inTransition());
    EXPECT_EQ(game::nEscena, 5) << "the chosen scene stays";
  }
}

}  // namespace
