/*
 * Emits picture particles from an emitter record into a group and follows them through their
 * flight to their removal. The record holds the reach, turn, scales, alphas and duration, and is
 * reused for many particles, so emitting must leave it unchanged. Tests that need a real picture
 * skip or stop early when the resources are absent, because a missing picture yields no particle.
 */
#include "fx/emitter.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/core/random.hpp"
#include "support/game_harness.hpp"

namespace {

using testing_support::GameHarness;

struct EmitterTest : ::testing::Test {
  GameHarness h{{.startScene = "nowhere"}};
  std::shared_ptr<engine::Group> group = std::make_shared<engine::Group>();
  void SetUp() override { h.engine().stage().insert(group); }
  std::vector<engine::Image*> particles() {
    std::vector<engine::Image*> out;
    // The cast gives null for a child that is not an image, so the group must hold nothing but
    // particles when a test uses these pointers.
    for (const auto& c : group->children()) out.push_back(dynamic_cast<engine::Image*>(c.get()));
    return out;
  }
};

bool whole(float v) {
  return std::fabs(v - std::round(v)) < 1e-4;
}

TEST_F(EmitterTest, StartAndEndPointsAreWholeAndInTheirSquares) {
  if (!h.engine().resources().exists("brillo1.png")) GTEST_SKIP() << "no cooked resources";
  engine::random().seed(11);
  const auto record = game::createEmitter(20, 720, 0.1, 0.6, 1, 0, 1000);
  const double x = 100.37, y = 200.81;  // the ring of stars passes fractional points
  for (int i = 0; i < 200; ++i) game::emit(h.engine(), record, *group, x, y, "brillo1.png");
  ASSERT_EQ(group->numChildren(), 200);
  for (auto* p : particles()) {
    EXPECT_TRUE(whole(p->x) && whole(p->y));
    // Starts lie within 5 of the given point and are then cut to whole numbers: 95.37 becomes 95
    // and 105.37 becomes 105.
    EXPECT_GE(p->x, std::trunc(x - 5));
    EXPECT_LE(p->x, std::trunc(x + 5));
    EXPECT_FLOAT_EQ(p->xScale, 0.1f);
    EXPECT_FLOAT_EQ(p->alpha, 1);
  }
  // The record is unchanged and the flight ends inside the square of side 2R.
  EXPECT_EQ(record.radiusRange, 20);
  h.advance(975);
  float lowest = 1e9, highest = -1e9;
  for (auto* p : particles()) {
    lowest = std::min(lowest, p->x);
    highest = std::max(highest, p->x);
    // The flight ends within the reach of 20 around x = 100.37, which is 80 to 120 in whole
    // points.
    EXPECT_GE(p->x, 80 - 0.5);
    EXPECT_LE(p->x, 120 + 0.5);
    EXPECT_GE(p->rotation, 0);
    EXPECT_LE(p->rotation, 720);
  }
  EXPECT_LT(lowest, 86);  // corners of the square are reached
  EXPECT_GT(highest, 114);
  h.advance(40);
  EXPECT_EQ(group->numChildren(), 0) << "particles remove themselves at the end of the flight";
}

TEST_F(EmitterTest, ZeroReachStaysOnTheTruncatedPointAndOneDegreeTurnsExactlyOne) {
  if (!h.engine().resources().exists("brillo1.png")) GTEST_SKIP() << "no cooked resources";
  const auto record = game::createEmitter(0, 1, 0.2, 0.8, 1, 0, 500);
  game::emit(h.engine(), record, *group, 10.9, -3.7, "brillo1.png");
  h.advance(480);
  auto* p = particles().at(0);
  // Truncation goes towards zero, so -3.7 becomes -3, where rounding down would give -4.
  EXPECT_FLOAT_EQ(p->x, 10);
  EXPECT_FLOAT_EQ(p->y, -3);
  EXPECT_NEAR(p->rotation, 1, 0.01);
}

TEST_F(EmitterTest, MissingPictureMakesNoParticleAndADestroyedGroupEndsTheFlights) {
  const auto record = game::createEmitter(20, 10, 1, 1, 1, 0, 1000);
  game::emit(h.engine(), record, *group, 0, 0, "no/such.png");
  EXPECT_EQ(group->numChildren(), 0);
  // A plain return instead of a skip: the missing-picture half has already been checked and needs
  // no resources.
  if (!h.engine().resources().exists("brillo1.png")) return;
  for (int i = 0; i < 30; ++i) game::emit(h.engine(), record, *group, 0, 0, "brillo1.png");
  h.advance(100);
  group->removeSelf();
  // Dropping the test's own reference after removal from the stage lets the group go while its
  // particles' tweens are still running; 1500 ms then passes the end of their 1000 ms flights.
  group.reset();
  h.advance(1500);  // completions find nothing and do nothing
  EXPECT_EQ(h.engine().tweens().size(), 0u);
}

}  // namespace
