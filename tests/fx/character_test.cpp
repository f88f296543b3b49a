/*
 * Loads figures from the fixture resources through one fixture and checks what game::loadCharacter
 * leaves behind: position, scales, visibility, names and animation mixes. Figures loaded through
 * the fixture's helper are kept in a shared list, and a CharacterDriver is then stepped over that
 * list by hand with explicit times in milliseconds. The tests read the results through their own
 * copy of the record, which reaches the same group and animation state as the entry in the list.
 */
#include "fx/character.hpp"

#include <gtest/gtest.h>

#include "support/game_harness.hpp"

namespace {

using game::CharacterVariant;
using game::FileLayout;
using testing_support::GameHarness;

struct CharacterTest : ::testing::Test {
  // Members are destroyed in reverse order, so the records and the parent's reference are released
  // while the harness and its engine still exist.
  GameHarness h{{.startScene = "nowhere", .resources = std::string(WOMBALOO_FIXTURES) + "/loader"}};
  std::shared_ptr<engine::Group> parent = std::make_shared<engine::Group>();
  game::RecordList list;
  void SetUp() override { h.engine().stage().insert(parent); }
  std::optional<game::CharacterRecord> load(const std::string& name, float xs = 1, float ys = 1,
                                            float speed = 1, CharacterVariant v = {}) {
    auto r = game::loadCharacter(h.engine(), *parent,
                                 {.folder = "scene",
                                  .name = name,
                                  .x = 100,
                                  .y = 200,
                                  .xScale = xs,
                                  .yScale = ys,
                                  .speed = speed},
                                 v, list);
    // A failed load adds nothing to the list, so a driver stepping over it meets loaded figures
    // alone.
    if (r) list.push_back(*r);
    return r;
  }
};

TEST_F(CharacterTest, PlacesTheFigureHiddenWithItsNameNumberAndFlippedScale) {
  auto r = load("buddy", -1, 0.9f);
  ASSERT_TRUE(r);
  auto& g = r->group();
  EXPECT_FLOAT_EQ(g.x, 100);
  EXPECT_FLOAT_EQ(g.y, 200);
  EXPECT_FLOAT_EQ(g.xScale, 1) << "the group keeps scale 1: size lives in the skeleton";
  EXPECT_FLOAT_EQ(r->state().scaleX(), -1);
  // The y scale changes sign on loading (0.9 becomes -0.9) because the figure's world is y-up and
  // the screen is y-down; the x scale of -1 is passed through as the mirror.
  EXPECT_FLOAT_EQ(r->state().scaleY(), -0.9f);
  EXPECT_FALSE(g.visible);
  EXPECT_EQ(g.getString("name"), "buddy");
  EXPECT_EQ(g.getNumber("numSke"), 1);
  EXPECT_EQ(g.figure, "buddy");
  EXPECT_EQ(g.animation, "reposo");
  EXPECT_EQ(parent->children().back().get(), &g) << "inserted on top";
  // The mirrored figure is drawn the same way up: its arm (above the root in the figure's
  // own y-up world) is above the anchor on screen.
  EXPECT_LT(g.worldBounds().y0, 200 - 40);
}

TEST_F(CharacterTest, MixesAreSetExceptForTheBush) {
  // The variant's 0.4 is set in both directions between the two named animations; a pair without
  // its own mix falls back to the default 0.5.
  auto buddy = load("buddy", 1, 1, 1, {FileLayout::Nested, true, 0.4f});
  auto bush = load("arbusto");
  ASSERT_TRUE(buddy && bush);
  EXPECT_FLOAT_EQ(buddy->state().mix("reposo", "accion"), 0.4f);
  EXPECT_FLOAT_EQ(buddy->state().mix("accion", "reposo"), 0.4f);
  EXPECT_FLOAT_EQ(buddy->state().mix("reposo", "animation"), 0.5f);
  EXPECT_FLOAT_EQ(bush->state().mix("reposo", "accion"), 0.5f) << "only the default mix";
  EXPECT_EQ(bush->group().getNumber("numSke"), 2);
}

TEST_F(CharacterTest, FlatLayoutAndMissingFilesAnswerNothing) {
  auto flat = game::loadCharacter(h.engine(), *parent,
                                  {.folder = "scene", .name = "flat", .animation = "animation"},
                                  {FileLayout::Flat, false, 0}, list);
  ASSERT_TRUE(flat);
  EXPECT_TRUE(flat->group().visible) << "the title is visible at once";
  ::testing::internal::CaptureStderr();
  EXPECT_FALSE(load("ghost"));
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("scene/ghost/ghost.atlas"), std::string::npos) << err;
}

TEST_F(CharacterTest, DriverShowsRecordsOnItsFirstFrameAndSlowsThemPerFrame) {
  struct Case {
    float start;
    int frames;  // until it is no longer above 0.8
  };
  // The counts follow from the factor 0.9991 per frame: ln(0.8) / ln(0.9991) is about 247.8, so
  // 248 frames from 1.0, and ln(0.8 / 1.3) / ln(0.9991) is about 539.2, so 540 frames from 1.3.
  for (const Case c : {Case{1.0f, 248}, Case{1.3f, 540}}) {
    list.clear();
    auto r = load("buddy", 1, 1, c.start);
    game::CharacterDriver driver(true);
    double now = h.now();
    driver.update(list, now += 1000.0 / 60);
    EXPECT_TRUE(r->group().visible);
    EXPECT_FLOAT_EQ(r->state().animSpeed, c.start * 0.9991f);
    // The update above, which also showed the figure, was already the first slowing frame. The
    // bound of 2000 ends the loop if the speed stops falling too early.
    int frames = 1;
    while (r->state().animSpeed > 0.8f && frames < 2000) {
      driver.update(list, now += 1000.0 / 60);
      ++frames;
    }
    EXPECT_EQ(frames, c.frames) << c.start;
    EXPECT_LT(r->state().animSpeed, 0.8f);
    EXPECT_GT(r->state().animSpeed, 0.799f);  // 1.0 ends at 0.79987
    const float settled = r->state().animSpeed;
    driver.update(list, now += 1000.0 / 60);
    EXPECT_EQ(r->state().animSpeed, settled) << "it never changes again";
  }
  list.clear();
  auto slow = load("buddy", 1, 1, 0.6f);
  game::CharacterDriver noDecay(false), decay(true);
  decay.update(list, 1000);
  // A figure that starts at or below 0.8 keeps its speed: the slowing never lifts it to the limit.
  EXPECT_FLOAT_EQ(slow->state().animSpeed, 0.6f);
}

TEST_F(CharacterTest, DriverKeepsThePreviousFrameTimeAcrossLists) {
  game::CharacterDriver driver(false);
  EXPECT_EQ(driver.previousSeconds(), 0);
  auto r = load("buddy");
  driver.update(list, 5300);  // the first step spans all the time since launch
  EXPECT_DOUBLE_EQ(driver.previousSeconds(), 5.3);
  list.clear();
  // An empty list still moves the remembered time on, so the next figures do not get the whole gap
  // as one step.
  driver.update(list, 9000);
  EXPECT_DOUBLE_EQ(driver.previousSeconds(), 9.0);
}

}  // namespace
