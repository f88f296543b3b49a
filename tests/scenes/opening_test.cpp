// The opening: the maker's word mark, the title, then the main menu, on their times.
#include <gtest/gtest.h>

#include "support/game_harness.hpp"

namespace {

using testing_support::GameHarness;

double firstTime(const std::vector<engine::SoundEvent>& events, const std::string& file) {
  for (const auto& e : events)
    if (e.file == file) return e.time;
  return -1;
}

TEST(Opening, ScenesAndSoundsComeOnTheirTimes) {
  GameHarness h;
  if (!h.engine().resources().exists("logo/v.png")) GTEST_SKIP() << "no cooked resources";
  EXPECT_EQ(h.scene(), "kivarn");
  h.advance(4980);  // frames fall every 16.67 ms: this is 4983
  EXPECT_EQ(h.scene(), "kivarn");
  h.advance(10);
  EXPECT_EQ(h.scene(), "splash");  // 5000 ms after launch
  EXPECT_EQ(h.engine().scenes().previousName(), "kivarn");
  h.advance(4280);  // 9283
  EXPECT_EQ(h.scene(), "splash");
  h.advance(10);
  EXPECT_EQ(h.scene(), "intro");  // 4000 ms after the title appeared at 5300
  h.advance(300);
  const auto sounds = h.sounds();
  EXPECT_NEAR(firstTime(sounds, "mp3/logokivarn.mp3"), 300, 17);
  EXPECT_NEAR(firstTime(sounds, "mp3/trex.mp3"), 7000, 17);
  EXPECT_NEAR(firstTime(sounds, "mp3/wombaloo.mp3"), 9500, 17);
  EXPECT_NEAR(firstTime(sounds, "mp3/intro.mp3"), 9500, 17);
  EXPECT_TRUE(game::MainMenu);
}

TEST(Opening, WordMarkPiecesSettleOnTheirPlacesStackedInOrder) {
  GameHarness h;
  if (!h.engine().resources().exists("logo/v.png")) GTEST_SKIP() << "no cooked resources";
  h.advance(300 + 2400);
  auto* view = h.engine().scenes().current()->view();
  const std::vector<std::pair<std::string, engine::Point>> places = {
      {"logo/v.png", {436, 281}}, {"logo/n.png", {760, 316}}, {"logo/games.png", {693, 518}}};
  for (const auto& [file, place] : places) {
    auto found = h.showing(file, view);
    ASSERT_EQ(found.size(), 1u) << file;
    EXPECT_NEAR(found[0]->x, place.x, 0.5) << file;
    EXPECT_NEAR(found[0]->y, place.y, 0.5) << file;
    EXPECT_NEAR(found[0]->alpha, 1, 1e-3) << file;
  }
  // Bottom to top: games, educ, v, r, k, i, a, p, n, then the sparkles.
  std::vector<std::string> order;
  for (const auto& c : view->children())
    if (auto* img = dynamic_cast<engine::Image*>(c.get())) order.push_back(img->file());
  const std::vector<std::string> expected = {
      "logo/fondoa.png",  "logo/tembalu.png", "logo/blanco.png", "logo/games.png",
      "logo/educ.png",    "logo/v.png",       "logo/r.png",      "logo/k.png",
      "logo/i.png",       "logo/a.png",       "logo/p.png",      "logo/n.png",
      "logo/brillo1.png", "logo/brillo1.png", "logo/brillo1.png"};
  EXPECT_EQ(order, expected);
}

TEST(Opening, BackKeyOpensOptionsOverLogoAndTitleWithoutDelayingThem) {
  GameHarness h;
  h.advance(1000);
  h.pressBack();
  EXPECT_EQ(h.overlay(), "exitmenu");
  EXPECT_TRUE(h.engine().scenes().overlayModal());
  h.advance(4010);
  EXPECT_EQ(h.scene(), "splash");
  EXPECT_EQ(h.overlay(), "") << "hidden together with the scene it covered";
  h.advance(500);
  h.pressBack();
  EXPECT_EQ(h.overlay(), "exitmenu");
  h.advance(3850);
  EXPECT_EQ(h.scene(), "intro");
  EXPECT_EQ(h.overlay(), "");
}

// Whatever the back key does during the opening, its times hold: the word mark's jingle as the
// logo has come in, the title 5000 ms after launch and in view at 5300, the roar 1700 ms later,
// the main menu 4000 ms after the title appeared, and the game's name once it has come in.
TEST(Opening, TimesHoldWhateverTheBackKeyDoes) {
  struct Case {
    const char* when;
    std::vector<double> presses;  // ms after launch
  };
  const std::vector<Case> cases = {
      {"no press", {}},
      {"during the logo's fade-in", {100}},
      {"on the logo", {1000}},
      {"during the fade to the title", {5100}},
      {"three times during the fade to the title", {5050, 5100, 5150}},
      {"on the title", {7000}},
      {"on the title and again", {6000, 6200}},
      {"during the fade to the menu", {9350}},
      {"during the fade to the menu, twice", {9310, 9450}},
  };
  for (const Case& c : cases) {
    GameHarness h;
    if (!h.engine().resources().exists("logo/v.png")) GTEST_SKIP() << "no cooked resources";
    double titleBegan = -1, menuBegan = -1;
    std::size_t next = 0;
    while (h.now() < 10000) {
      if (next < c.presses.size() && h.now() >= c.presses[next] - 1e-6) {
        h.pressBack();
        ++next;
      }
      h.engine().advanceFrame();
      if (titleBegan < 0 && h.scene() == "splash") titleBegan = h.now();
      if (menuBegan < 0 && h.scene() == "intro") menuBegan = h.now();
    }
    const auto sounds = h.sounds();
    EXPECT_NEAR(firstTime(sounds, "mp3/logokivarn.mp3"), 300, 17) << c.when;
    EXPECT_NEAR(titleBegan, 5000, 17) << c.when;
    EXPECT_NEAR(firstTime(sounds, "mp3/trex.mp3"), 7000, 17) << c.when;
    EXPECT_NEAR(menuBegan, 9300, 17) << c.when;
    EXPECT_NEAR(firstTime(sounds, "mp3/wombaloo.mp3"), 9500, 17) << c.when;
    EXPECT_NEAR(firstTime(sounds, "mp3/intro.mp3"), 9500, 17) << c.when;
    EXPECT_EQ(h.scene(), "intro") << c.when;
  }
}

}  // namespace
