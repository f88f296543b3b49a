/*
 * Launches confetti pieces into a group on the stage and moves the game's clock to look at them at
 * the start, halfway through a tumble, just before the end and after it. Pieces are told apart by
 * their node type, and their positions are compared with the launch point, the travel distance and
 * the range of directions in degrees, where 90 is straight down.
 */
#include "fx/confeti.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/random.hpp"
#include "engine/display/circle.hpp"
#include "engine/display/rect.hpp"
#include "support/game_harness.hpp"

namespace {

using testing_support::GameHarness;

struct ConfettiTest : ::testing::Test {
  GameHarness h{{.startScene = "nowhere"}};
  std::shared_ptr<engine::Group> group = std::make_shared<engine::Group>();
  void SetUp() override { h.engine().stage().insert(group); }
};

TEST_F(ConfettiTest, FallsAlongItsDirectionTumblingAndIsGoneAfterItsDuration) {
  // A fixed seed makes the random shapes and directions repeat, so the counts below cannot vary
  // from run to run.
  engine::random().seed(4);
  int circles = 0, rects = 0, squares = 0;
  for (int i = 0; i < 400; ++i)
    game::emitconfeti(h.engine(), *group, 300.5, -100, 0, 720, 70, 110, 1, 0.6, 200, 0.4, 3000);
  for (const auto& c : group->children()) {
    // Spread 0: every piece starts exactly on the launch point.
    EXPECT_FLOAT_EQ(c->x, 300.5f);
    EXPECT_FLOAT_EQ(c->y, -100);
    EXPECT_FLOAT_EQ(c->xScale, 0.4f);
    if (auto* r = dynamic_cast<engine::Rect*>(c.get())) {
      ++rects;
      EXPECT_GE(r->width, 32);
      EXPECT_LE(r->height, 64);
      if (r->width == r->height) ++squares;
      EXPECT_FLOAT_EQ(r->strokeWidth, 12);
    } else if (dynamic_cast<engine::Circle*>(c.get())) {
      ++circles;
    }
  }
  EXPECT_NEAR(circles, 200, 40);
  EXPECT_NEAR(rects, 200, 40);
  // Rectangles with equal sides are possible but must stay under a quarter of the rectangles,
  // which shows that width and height are not tied together.
  EXPECT_LT(squares, rects / 4);
  h.advance(375);  // half of the 750 ms horizontal tumble: mirrored
  for (const auto& c : group->children()) EXPECT_NEAR(c->xScale, -0.4f, 0.03f);
  h.advance(2600);
  for (const auto& c : group->children()) {
    // Near the end: about ALTO below, within 20 degrees of straight down.
    const float dx = c->x - 300.5f, dy = c->y + 100;
    // At 20 degrees off vertical a travel of 720 gives 720 * cos 20 = 677 down and 720 * sin 20 =
    // 246 sideways. The factor 0.9 and the 30 leave room for the piece not having quite arrived.
    EXPECT_GT(dy, 0.9f * 720 * std::cos(20 * 3.14159f / 180) - 30);
    EXPECT_LE(std::fabs(dx), 720 * std::sin(20 * 3.14159f / 180) + 1);
  }
  h.advance(50);
  EXPECT_EQ(group->numChildren(), 0);
  EXPECT_EQ(h.engine().tweens().size(), 0u) << "no tumble outlives its piece";
}

TEST_F(ConfettiTest, EqualDirectionsFlyParallelAndZeroTravelStaysPut) {
  game::emitconfeti(h.engine(), *group, 0, 0, 0, 100, 90, 90, 1, 0, 0, 1, 1000);
  game::emitconfeti(h.engine(), *group, 50, 10, 0, 100, 90, 90, 1, 0, 0, 1, 1000);
  // With a travel of 0 the direction range 0 to 360 cannot matter, so this piece must still be at
  // (7, 7) just before its end.
  game::emitconfeti(h.engine(), *group, 7, 7, 0, 0, 0, 360, 1, 0, 0, 1, 1000);
  h.advance(975);
  ASSERT_EQ(group->numChildren(), 3);
  auto a = group->children()[0], b = group->children()[1], still = group->children()[2];
  EXPECT_NEAR(a->x, 0, 0.01);
  EXPECT_NEAR(b->x, 50, 0.01);
  EXPECT_NEAR(b->y - a->y, 10, 0.5);
  EXPECT_NEAR(still->x, 7, 1e-3);
  EXPECT_NEAR(still->y, 7, 1e-3);
}

}  // namespace
