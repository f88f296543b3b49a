// The main menu, played with touches: choosing a slot, scrolling the row, coming back.
#include <gtest/gtest.h>

#include "support/game_harness.hpp"

namespace {

using engine::TouchPhase;
using testing_support::GameHarness;

// The harness is held by pointer because the screen width differs between tests and is known only
// when start is called.
struct IntroTest : ::testing::Test {
  std::unique_ptr<GameHarness> h;
  void start(int w = 960) {
    h = std::make_unique<GameHarness>(
        testing_support::HarnessOptions{.width = w, .startScene = "intro"});
    h->advance(1600);  // the row has glided into place
  }
  // The type is checked as well as the id, so a node of another kind carrying the same number is
  // not returned.
  engine::Node* slot(int n) {
    return h->findFirst([n](const engine::Node& node) {
      return node.getNumber("id") == n && std::string_view(node.typeName()) == "group";
    });
  }
  std::vector<engine::Node*> characters() {
    return h->findAll(
        [](const engine::Node& n) { return std::string_view(n.typeName()) == "skeleton"; });
  }
  bool resources() { return h->engine().resources().exists("images/slot.png"); }
};

TEST_F(IntroTest, TwoQuickTapsChooseOnlyTheFirstSlot) {
  start();
  if (!resources()) GTEST_SKIP() << "no cooked resources";
  // Reading the console empties it, so the later read holds just the lines printed by the two
  // taps.
  h->console();
  const auto one = h->centre(*slot(1));
  // Both centres are measured before the first tap, so its feedback cannot shift the second
  // target.
  const auto two = h->centre(*slot(2));
  h->tap(one.x, one.y);
  h->tap(two.x, two.y);
  EXPECT_EQ(game::nEscena, 1);
  const auto lines = h->console();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], "object 1 was touched");
  // 260 ms falls inside the 300 ms pop and the further 60 ms brings the total to 320, just past
  // it.
  h->advance(260);
  EXPECT_EQ(h->scene(), "intro");  // the 300 ms pop comes first
  h->advance(60);
  EXPECT_EQ(h->scene(), "puzzle1");
}

TEST_F(IntroTest, SidewaysDragOfSixScrollsAndOfFiveStillChooses) {
  start();
  if (!resources()) GTEST_SKIP() << "no cooked resources";
  auto* row = h->findFirst(
      [](const engine::Node& n) { return std::string_view(n.typeName()) == "scrollview"; });
  ASSERT_NE(row, nullptr);
  // The scroll view moves its first child, so the scroll shows in that child's x and not in the
  // row's own.
  auto& content = *static_cast<engine::Group*>(row)->children().front();
  const auto p = h->centre(*slot(2));
  // Six points sideways turn the touch into a scroll although it moves 40 vertically; below, five
  // sideways with 30 vertically still counts as a tap. The vertical distance does not decide.
  h->drag({p.x, p.y}, {p.x - 6, p.y + 40}, 6);
  EXPECT_EQ(game::nEscena, 4) << "nothing chosen";
  EXPECT_LT(content.x, 0) << "the row scrolled";
  // The row gets time to settle, because slot 3 is measured at its new place after the scroll.
  h->advance(400);
  const auto q = h->centre(*slot(3));
  h->drag({q.x, q.y}, {q.x + 5, q.y - 30}, 5);
  EXPECT_EQ(game::nEscena, 3);
}

TEST_F(IntroTest, ReturningRebuildsFourteenCharactersAndTheTitle) {
  start(1280);
  if (!resources()) GTEST_SKIP() << "no cooked resources";
  EXPECT_EQ(characters().size(), 14u);
  const auto p = h->centre(*slot(1));
  h->tap(p.x, p.y);
  h->advance(1000);
  EXPECT_EQ(h->scene(), "puzzle1");
  EXPECT_FALSE(game::MainMenu);
  h->pressBack();
  h->advance(7000);
  EXPECT_EQ(h->scene(), "intro");
  EXPECT_TRUE(game::MainMenu);
  // The figures are searched for again: the nodes found before leaving belonged to the earlier
  // build of the menu.
  const auto figures = characters();
  EXPECT_EQ(figures.size(), 14u);
  for (auto* f : figures) EXPECT_TRUE(f->visible);
  // The texts are joined in the order they are found, so the title may be split over several
  // nodes, but a stray or repeated caption would break the comparison.
  std::string title;
  for (auto* t :
       h->findAll([](const engine::Node& n) { return std::string_view(n.typeName()) == "text"; }))
    title += static_cast<engine::Text*>(t)->text;
  EXPECT_EQ(title, "WOMBALOO");
  // On a 16:9 screen the settings button stands at (1060, 60).
  auto* settings = h->findFirst(
      [](const engine::Node& n) { return std::string_view(n.typeName()) == "button"; });
  ASSERT_NE(settings, nullptr);
  // A width of 1280 adds 160 on each side of the 960 layout, so the right edge is at 1120 and the
  // button stands 60 inside it.
  EXPECT_FLOAT_EQ(settings->x, 1060);
  EXPECT_FLOAT_EQ(settings->y, 60);
}

TEST_F(IntroTest, BackKeyDuringTheTapFeedbackStillOpensTheOptions) {
  start();
  if (!resources()) GTEST_SKIP() << "no cooked resources";
  const auto p = h->centre(*slot(2));
  h->tap(p.x, p.y);
  // The key comes while the 300 ms pop of the tapped slot is still running, before the scene has
  // changed.
  h->pressBack();
  EXPECT_EQ(h->overlay(), "exitmenu");
  h->pressBack();  // shown again over the menu
  EXPECT_EQ(h->overlay(), "exitmenu");
}

}  // namespace
