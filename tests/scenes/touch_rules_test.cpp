// How touches and fades meet, played as a child would: a touch belongs to the object where it
// began, an overlay's touches never reach the scene beneath, a scene that is leaving takes no
// more touches, a scene change keeps its fade whatever the child does meanwhile, and the corner
// buttons of the themed scenes stay above the characters.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/widgets/button.hpp"
#include "puzzle_test_util.hpp"
#include "support/game_harness.hpp"

namespace {

using engine::TouchPhase;
using testing_support::GameHarness;
using testing_support::HarnessOptions;

constexpr double kFrame = 1000.0 / 60;

bool cooked(GameHarness& h) {
  return h.engine().resources().exists("images/slot.png") &&
         h.engine().resources().exists("images/marco_opciones.png");
}

bool chosenSlot(const std::vector<std::string>& console) {
  return std::any_of(console.begin(), console.end(),
                     [](const std::string& l) { return l.rfind("object ", 0) == 0; });
}

// The main menu with the options overlay open over it, as the back key opens it.
std::unique_ptr<GameHarness> menuWithOptions(int width = 960) {
  auto h = std::make_unique<GameHarness>(HarnessOptions{.width = width, .startScene = "intro"});
  h->advance(1600);  // the row has glided into place, the settings button faded in
  h->pressBack();
  h->advance(250);
  h->console();
  return h;
}

// A tap that closes the options overlay taps nothing beneath it: not a slot of the menu, not the
// settings button (which would open it again).
TEST(OverlayTouches, ATapThatClosesTheOptionsReachesNothingBeneath) {
  struct Case {
    const char* what;
    engine::Point at;
  };
  const Case cases[] = {{"the frame", {480, 560}},
                        {"the toucan", {745, 465}},
                        {"the bee", {265, 210}},
                        {"the dimmer over slot 2", {820, 600}},
                        {"the dimmer over slot 1", {300, 605}},
                        {"the dimmer over the settings button", {900, 60}}};
  for (const Case& c : cases) {
    auto h = menuWithOptions();
    if (!cooked(*h)) GTEST_SKIP() << "no cooked resources";
    ASSERT_EQ(h->overlay(), "exitmenu");
    h->tap(c.at.x, c.at.y);
    EXPECT_EQ(h->overlay(), "") << c.what << " closes the overlay";
    h->advance(1000);
    EXPECT_FALSE(chosenSlot(h->console())) << c.what;
    EXPECT_EQ(h->scene(), "intro") << c.what;
    EXPECT_EQ(h->overlay(), "") << c.what << ": not opened again";
  }
}

// The second tap of a double tap on the close button lands on the overlay as it fades out: it
// does not reach the slot beneath.
TEST(OverlayTouches, ADoubleTapOnCloseClosesOnly) {
  auto h = menuWithOptions();
  if (!cooked(*h)) GTEST_SKIP() << "no cooked resources";
  auto* close = h->findFirst([](const engine::Node& n) {
    auto* b = dynamic_cast<const engine::Button*>(&n);
    return b && b->file() == "images/bclose.png";
  });
  ASSERT_NE(close, nullptr);
  // Its lower right corner lies over the top of slot 2.
  const engine::Box box = close->worldBounds();
  const engine::Point p{box.x1 - 8, box.y1 - 8};
  h->tap(p.x, p.y);
  h->advance(2 * kFrame);
  h->tap(p.x, p.y);
  h->advance(1000);
  EXPECT_FALSE(chosenSlot(h->console()));
  EXPECT_EQ(h->scene(), "intro");
  EXPECT_EQ(h->overlay(), "");
}

// The level selector closes as a touch begins on its background; the tile puzzle's home button
// beneath does not act on that touch's release.
TEST(OverlayTouches, ClosingTheLevelSelectorOverTheHomeButtonStaysInTheTilePuzzle) {
  GameHarness h({.startScene = "mosaicos"});
  if (!h.engine().resources().exists("images/boton.png")) GTEST_SKIP() << "no cooked resources";
  ASSERT_TRUE(h.advanceUntil([&] { return h.overlay() == "seleclevel"; }, 1000));
  h.advance(250);
  h.tap(game::LEFT + 60, game::ALTO - 60);
  EXPECT_EQ(h.overlay(), "");
  h.advance(1000);
  EXPECT_EQ(h.scene(), "mosaicos");
  EXPECT_FALSE(h.engine().scenes().inTransition());
}

// Once a slot has been chosen and the menu fades out, its settings button does nothing: the fade
// runs whole and no overlay comes over the themed scene.
TEST(LeavingScene, TheSettingsButtonIsDeadWhileTheMenuFadesOut) {
  GameHarness h({.startScene = "intro"});
  if (!cooked(h)) GTEST_SKIP() << "no cooked resources";
  h.advance(1600);
  h.tap(400, 410);              // slot 1: a 300 ms pop, then a 300 ms fade
  h.advance(300 + 3 * kFrame);  // the fade has begun
  ASSERT_TRUE(h.engine().scenes().inTransition());
  ASSERT_EQ(h.scene(), "puzzle1");
  const double fadeBegan = h.now() - 3 * kFrame;
  h.tap(game::RIGHT - 60, 60);
  EXPECT_EQ(h.overlay(), "");
  EXPECT_TRUE(h.engine().scenes().inTransition()) << "the fade goes on";
  h.advanceUntil([&] { return !h.engine().scenes().inTransition(); }, 1000);
  EXPECT_GE(h.now(), fadeBegan + 300 - 1e-6);
  h.advance(1000);
  EXPECT_EQ(h.scene(), "puzzle1");
  EXPECT_EQ(h.overlay(), "");
}

double firstTime(const std::vector<engine::SoundEvent>& events, const std::string& file) {
  for (const auto& e : events)
    if (e.file == file) return e.time;
  return -1;
}

// Three back presses 50 ms apart in the game menu: one change to the main menu, whole, and the
// menu's music starts when it has come in.
TEST(FadesKeepTheirTime, BackPressesInAQuickRowMakeOneChangeToTheMenu) {
  GameHarness h({.startScene = "menujuego"});
  if (!cooked(h)) GTEST_SKIP() << "no cooked resources";
  h.advance(500);
  h.sounds();
  const double first = h.now();
  for (int i = 0; i < 3; ++i) {
    h.pressBack();
    h.advance(50);
  }
  h.advance(1000);
  EXPECT_EQ(h.scene(), "intro");
  EXPECT_EQ(h.overlay(), "") << "no options overlay over the menu";
  EXPECT_NEAR(firstTime(h.sounds(), "mp3/intro.mp3"), first + 300, kFrame);
}

// The tile-puzzle button, then the memory button 90 ms later: the game menu is leaving by then,
// so the tile puzzle comes in whole and opens its level selector 100 ms after it has come in.
TEST(FadesKeepTheirTime, ASecondButtonOfALeavingSceneDoesNothing) {
  GameHarness h({.startScene = "menujuego"});
  if (!h.engine().resources().exists("images/bpuzzles.png")) GTEST_SKIP() << "no cooked resources";
  h.advance(500);
  const float puzzlesX = game::ANCHO / 2 - 200 + game::LEFT / 2;
  const float memoryX = game::ANCHO / 2 + 200 - game::LEFT / 2;
  h.tap(puzzlesX, game::ALTO / 2);
  const double tapped = h.now();
  h.advance(90);
  h.tap(memoryX, game::ALTO / 2);
  EXPECT_EQ(h.scene(), "mosaicos");
  ASSERT_TRUE(h.advanceUntil([&] { return h.overlay() == "seleclevel"; }, 2000));
  EXPECT_GE(h.now(), tapped + 300 + 100 - 1e-6) << "the selector came early";
  h.advance(500);
  EXPECT_EQ(h.scene(), "mosaicos");
}

// A long sideways swipe over the slots, from x 900 to 100 on a 16:9 screen, scrolls the row
// every time and never chooses a slot, however finely the finger's moves are reported.
TEST(SlotTouches, LongSidewaysSwipesOnlyScroll) {
  for (const int steps : {1, 2, 8}) {
    GameHarness h({.width = 1280, .startScene = "intro"});
    if (!cooked(h)) GTEST_SKIP() << "no cooked resources";
    h.advance(1600);
    h.console();
    for (int swipe = 0; swipe < 3; ++swipe) {
      h.drag({900, 410}, {100, 410}, steps);
      h.advance(500);
    }
    EXPECT_FALSE(chosenSlot(h.console())) << steps << " steps";
    EXPECT_EQ(h.scene(), "intro") << steps << " steps";
  }
}

// Once every character of a themed scene is placed on a 4:3 screen, every point of the two
// corner buttons' pictures still presses them, and they are drawn above every character.
class CornerButtons : public ::testing::TestWithParam<int> {};

TEST_P(CornerButtons, StayAboveEveryPlacedCharacter) {
  const int scene = GetParam();
  SKIP_WITHOUT_SCENE(scene);
  GameHarness h(puzzle_test::options(scene, 960, 720));
  const int n = static_cast<int>(game::puzzleData(scene).characters.size());
  for (int i = 0; i < n; ++i) {
    ASSERT_NE(puzzle_test::awaitArrival(h), nullptr) << "character " << i + 1;
    puzzle_test::placeWaiting(h, scene);
    if (HasFatalFailure()) return;
  }
  const auto buttons = h.findAll(
      [](const engine::Node& n) { return dynamic_cast<const engine::Button*>(&n) != nullptr; },
      h.engine().scenes().current()->view());
  ASSERT_EQ(buttons.size(), 2u);
  const engine::Group& view = *h.engine().scenes().current()->view();
  int lowestButton = view.numChildren();
  for (engine::Node* b : buttons) lowestButton = std::min(lowestButton, view.indexOf(b));
  for (engine::Node* c : puzzle_test::characters(h))
    EXPECT_LT(view.indexOf(c), lowestButton) << c->getString("name") << " is drawn above";
  for (engine::Node* node : buttons) {
    auto* button = static_cast<engine::Button*>(node);
    const engine::Box box = button->children().front()->worldBounds();
    int missed = 0, tried = 0;
    for (float y = box.y0 + 2; y < box.y1 - 1; y += 2) {
      for (float x = box.x0 + 2; x < box.x1 - 1; x += 2) {
        ++tried;
        h.touch(TouchPhase::Began, x, y);
        if (!button->pressed()) ++missed;
        h.touch(TouchPhase::Cancelled, x, y);
      }
    }
    EXPECT_GT(tried, 50);
    EXPECT_EQ(missed, 0) << button->file() << ": points of its picture that do not press it";
  }
  // And a tap on the puzzle button leads on, with no character's voice.
  h.sounds();
  h.tap(game::RIGHT - 44 - 10, game::ALTO - 44 + 10);
  for (const auto& e : h.sounds())
    EXPECT_EQ(e.file, "mp3/button.mp3") << "a character answered the button's tap";
  h.advance(400);
  EXPECT_EQ(h.scene(), "menujuego");
}

INSTANTIATE_TEST_SUITE_P(Scenes, CornerButtons, ::testing::Range(1, 8),
                         [](const auto& info) { return "puzzle" + std::to_string(info.param); });

}  // namespace
