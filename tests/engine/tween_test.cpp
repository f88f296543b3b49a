/*
 * Runs engine::Tweens on a simulated clock at 60 frames a second and checks the node properties it
 * writes. A test registers tweens with to or from at the current time, then steps the clock with
 * frames or runTo, which call update once per frame. Times are in milliseconds, and end values are
 * checked a little after the nominal end, since changes come on whole frames.
 */
#include "engine/tween/tween.hpp"

#include <gtest/gtest.h>

#include "engine/display/group.hpp"
#include "engine/display/image.hpp"
#include "engine/display/sprite.hpp"

namespace {

using engine::TweenProp;

constexpr double kFrame = 1000.0 / 60;

struct TweenFixture : ::testing::Test {
  engine::Tweens tweens;
  double now = 0;
  // The clock moves before the update, so the first update after registering a tween already sees
  // one frame of elapsed time.
  void frames(int n) {
    for (int i = 0; i < n; ++i) {
      now += kFrame;
      tweens.update(now);
    }
  }
  // Stops at the last whole frame that does not pass ms: runTo(190) ends after 11 frames, at about
  // 183.3. The small margin absorbs rounding in the summed frame times, so that runTo(500) still
  // gets its 30th frame.
  void runTo(double ms) {
    while (now + kFrame <= ms + 1e-6) frames(1);
  }
};

TEST_F(TweenFixture, MovesLinearlyAndCompletesOnceWithFinalValues) {
  auto node = std::make_shared<engine::Group>();
  int completed = 0;
  tweens.to(node,
            {.values = {{TweenProp::X, 100}, {TweenProp::Alpha, 0}},
             .timeMs = 1000,
             .onComplete = [&] { ++completed; }},
            now);
  runTo(500);
  EXPECT_NEAR(node->x, 50, 1.0);
  EXPECT_NEAR(node->alpha, 0.5, 0.01);
  runTo(1020);
  EXPECT_FLOAT_EQ(node->x, 100);
  EXPECT_FLOAT_EQ(node->alpha, 0);
  EXPECT_EQ(completed, 1);
  // Half a second more must neither call onComplete again nor bring the tween back.
  frames(30);
  EXPECT_EQ(completed, 1);
  EXPECT_EQ(tweens.size(), 0u);
}

TEST_F(TweenFixture, DelayStartCallbackAndStartValuesTakenAfterIt) {
  auto node = std::make_shared<engine::Group>();
  bool started = false;
  tweens.to(node,
            {.values = {{TweenProp::X, 0}},
             .timeMs = 100,
             .delayMs = 200,
             .onStart =
                 [&] {
                   started = true;
                   // The start value has to be read after this callback. Read earlier, it would be
                   // 0, the same as the target, and x would never show the movement checked below.
                   node->x = 2000;  // a start callback may place the object first
                 }},
            now);
  runTo(190);
  EXPECT_FALSE(started);
  EXPECT_FLOAT_EQ(node->x, 0);
  runTo(250);
  EXPECT_TRUE(started);
  EXPECT_GT(node->x, 500);  // moving from 2000 toward 0
  runTo(320);
  EXPECT_FLOAT_EQ(node->x, 0);
}

TEST_F(TweenFixture, FromJumpsAtOnceThenReturns) {
  auto node = std::make_shared<engine::Group>();
  node->y = -250;
  // The value given is the starting point, and the node's present y of -250 becomes the target.
  // The jump to 900 does not wait for the delay; the return does, and ends at 100 + 300 = 400.
  tweens.from(node, {.values = {{TweenProp::Y, 900}}, .timeMs = 300, .delayMs = 100}, now);
  EXPECT_FLOAT_EQ(node->y, 900);
  runTo(90);
  EXPECT_FLOAT_EQ(node->y, 900);
  runTo(420);
  EXPECT_FLOAT_EQ(node->y, -250);
}

TEST_F(TweenFixture, ContinuousLoopRepeatsThereAndBack) {
  auto node = std::make_shared<engine::Group>();
  tweens.to(node,
            {.values = {{TweenProp::Rotation, 10}},
             .timeMs = 200,
             .easing = engine::easing::continuousLoop,
             .iterations = 3},
            now);
  // One iteration goes out and back within its 200 ms, so the peak of 10 is at 100 and the start
  // value returns at 200. Three iterations end at 600, on the start value and not on the target.
  runTo(100);
  EXPECT_NEAR(node->rotation, 10, 0.9);
  runTo(200);
  EXPECT_NEAR(node->rotation, 0, 0.9);
  runTo(300);
  EXPECT_NEAR(node->rotation, 10, 0.9);
  runTo(620);
  EXPECT_FLOAT_EQ(node->rotation, 0);
  EXPECT_EQ(tweens.size(), 0u);
}

TEST_F(TweenFixture, CancelByObjectAndWithinATreeLeavesOthersRunning) {
  auto sceneA = std::make_shared<engine::Group>();
  auto sceneB = std::make_shared<engine::Group>();
  auto a1 = std::make_shared<engine::Group>(), a2 = std::make_shared<engine::Group>();
  auto b1 = std::make_shared<engine::Group>();
  sceneA->insert(a1);
  sceneA->insert(a2);
  sceneB->insert(b1);
  for (auto& n : {a1, a2, b1}) tweens.to(n, {.values = {{TweenProp::X, 100}}, .timeMs = 100}, now);
  tweens.cancelTarget(a1.get());
  frames(3);
  EXPECT_FLOAT_EQ(a1->x, 0);
  EXPECT_GT(a2->x, 0);
  // Reaches a2 through its parent. A cancelled tween leaves the property where it was, without
  // jumping to the start or the end.
  tweens.cancelWithin(sceneA.get());
  const float a2x = a2->x;
  frames(10);
  EXPECT_FLOAT_EQ(a2->x, a2x);
  EXPECT_FLOAT_EQ(b1->x, 100);
}

TEST_F(TweenFixture, DestroyedObjectTweensDoNothingAndDrop) {
  int completed = 0;
  {
    // This is the test's one owning reference and it ends with the block. The tween must not keep
    // the node alive, or it would run on and call onComplete.
    auto node = std::make_shared<engine::Group>();
    tweens.to(node,
              {.values = {{TweenProp::X, 100}}, .timeMs = 100, .onComplete = [&] { ++completed; }},
              now);
    frames(1);
  }
  frames(20);
  EXPECT_EQ(completed, 0);
  EXPECT_EQ(tweens.size(), 0u);
}

TEST_F(TweenFixture, CompletionMayRemoveTheObjectAndStartNewTweens) {
  auto parent = std::make_shared<engine::Group>();
  auto node = std::make_shared<engine::Group>();
  parent->insert(node);
  engine::NodeRef weak = node;
  auto other = std::make_shared<engine::Group>();
  tweens.to(node,
            {.values = {{TweenProp::X, 10}},
             .timeMs = 50,
             .onComplete =
                 [&, weak] {
                   // The callback holds a weak reference; an owning one could keep the node alive
                   // and defeat the expired check below.
                   if (auto n = weak.lock()) n->removeSelf();
                   // Registers a tween while update is still running the completion of another.
                   tweens.to(other, {.values = {{TweenProp::Y, 5}}, .timeMs = 50}, now);
                 }},
            now);
  // Still has most of its 1000 ms to go when the node is removed at about 50 ms, so it must
  // neither keep the node alive nor touch it afterwards.
  tweens.to(node, {.values = {{TweenProp::Rotation, 90}}, .timeMs = 1000}, now);
  // Leaves the parent as the owner, so removeSelf destroys the node.
  node.reset();
  frames(10);
  EXPECT_EQ(parent->numChildren(), 0);
  EXPECT_TRUE(weak.expired());
  frames(10);
  EXPECT_FLOAT_EQ(other->y, 5);
}

TEST_F(TweenFixture, ImageEffectAndCornerOffsets) {
  auto image = std::make_shared<engine::Image>(nullptr, "x.png");
  image->bulge = true;
  tweens.to(image,
            {.values = {{TweenProp::Intensity, 1.2f}, {TweenProp::X1, 50}, {TweenProp::Y4, -150}},
             .timeMs = 100},
            now);
  runTo(120);
  EXPECT_FLOAT_EQ(image->bulgeIntensity, 1.2f);
  EXPECT_FLOAT_EQ(image->corners.x1, 50);
  EXPECT_FLOAT_EQ(image->corners.y4, -150);
}

}  // namespace
