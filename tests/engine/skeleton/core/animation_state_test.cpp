#include "engine/skeleton/core/animation_state.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

#include "engine/skeleton/core/test_util.hpp"

namespace engine::skeleton {
namespace {

using test::load;
using test::readFixture;

// A skeleton, its state data and state, posed like a frame: update, apply, world transform.
struct Rig {
  std::shared_ptr<const SkeletonData> data;
  Skeleton skeleton;
  AnimationStateData stateData;
  AnimationState state;

  explicit Rig(std::shared_ptr<const SkeletonData> d)
      : data(d), skeleton(d), stateData(d), state(stateData) {}

  void frame(float dt) {
    state.update(dt);
    EXPECT_TRUE(state.apply(skeleton));
    skeleton.updateWorldTransform();
  }
  Bone& bone(const char* name) { return *skeleton.findBone(name); }
};

constexpr float kEps = 1e-4f;

// The hero fixture: at 0.5 s the arm's local rotation is -30 + 40 = 10; the root holds (0,0)
// until 0.5 s (stepped), jumps to (5,2), then moves linearly back to (0,0) at 1 s.
TEST(AnimationState, WorkedExampleWave) {
  Rig rig(load("hero.atlas", "hero.json"));
  ASSERT_TRUE(rig.state.setAnimation(0, "wave", false));
  EXPECT_EQ(rig.state.currentAnimationName(0), "wave");
  struct {
    float time, armRotation, rootX, rootY;
  } frames[] = {
      {0, -30, 0, 0},   {0.25f, -30 + 20, 0, 0},  // the symmetric ease is half way at half time
      {0.5f, 10, 5, 2}, {0.75f, -30 + 20, 2.5f, 1},
      {1, -30, 0, 0},   {3, -30, 0, 0},  // clamped after the end
  };
  float now = 0;
  for (auto& f : frames) {
    rig.frame(f.time - now);
    now = f.time;
    EXPECT_NEAR(rig.bone("arm").rotation, f.armRotation, kEps) << f.time;
    EXPECT_NEAR(rig.bone("root").x, f.rootX, kEps) << f.time;
    EXPECT_NEAR(rig.bone("root").y, f.rootY, kEps) << f.time;
  }
  EXPECT_TRUE(rig.state.isComplete(0));
}

TEST(AnimationState, WaveAtHalfASecondInWorldSpace) {
  Rig rig(load("hero.atlas", "hero.json"));
  rig.state.setAnimation(0, "wave", false);
  rig.frame(0.5f);
  // Root at (5, 2); the arm at root + (10, 50) rotated 10 degrees.
  const Bone& arm = rig.bone("arm");
  EXPECT_NEAR(arm.worldX, 15, kEps);
  EXPECT_NEAR(arm.worldY, 52, kEps);
  EXPECT_NEAR(arm.a, std::cos(10 * std::numbers::pi / 180), kEps);
  EXPECT_NEAR(arm.c, std::sin(10 * std::numbers::pi / 180), kEps);
}

TEST(AnimationState, LoopingWrapsAndClampedHolds) {
  Rig rig(load("hero.atlas", "hero.json"));
  rig.state.setAnimation(0, "wave", true);
  rig.frame(2.5f);  // 2.5 mod 1 = 0.5
  EXPECT_NEAR(rig.bone("arm").rotation, 10, kEps);
  EXPECT_NEAR(rig.state.trackTime(0), 2.5f, kEps);
  rig.frame(0.25f);
  EXPECT_NEAR(rig.bone("root").x, 2.5f, kEps);
  EXPECT_TRUE(rig.state.isComplete(0));
}

// pose_a keys upper rotate 20 and lower translate x 4; pose_b keys upper rotate 60 and tip
// scale 2. Mixing a -> b over 0.4 s, at 0.2 s (mix 0.5):
//   upper: 90 + lerp(20, 60) = 130 (keyed on both sides: a straight line between them)
//   lower x: 10 + lerp(4, 0) = 12   (keyed by a only: fades to setup)
//   tip scaleX: lerp(1, 2) = 1.5     (keyed by b only: fades from setup)
TEST(AnimationState, CrossfadeMidpoint) {
  Rig rig(load("chain.atlas", "chain.json"));
  ASSERT_TRUE(rig.stateData.setMix("pose_a", "pose_b", 0.4f));
  EXPECT_FLOAT_EQ(rig.stateData.getMix("pose_a", "pose_b"), 0.4f);
  EXPECT_FLOAT_EQ(rig.stateData.getMix("pose_b", "pose_a"), 0);  // directional
  rig.state.setAnimation(0, "pose_a", false);
  rig.frame(0);
  EXPECT_NEAR(rig.bone("upper").rotation, 110, kEps);
  EXPECT_NEAR(rig.bone("lower").x, 14, kEps);

  rig.state.setAnimation(0, "pose_b", false);
  rig.frame(0.1f);
  EXPECT_NEAR(rig.bone("upper").rotation, 120, kEps);  // mix 0.25
  rig.frame(0.1f);
  EXPECT_NEAR(rig.bone("upper").rotation, 130, kEps);
  EXPECT_NEAR(rig.bone("lower").x, 12, kEps);
  EXPECT_NEAR(rig.bone("tip").scaleX, 1.5f, kEps);
  EXPECT_NEAR(rig.bone("tip").scaleY, 1.5f, kEps);
  rig.frame(0.2f);  // mix 1
  EXPECT_NEAR(rig.bone("upper").rotation, 150, kEps);
  EXPECT_NEAR(rig.bone("lower").x, 10, kEps);
  EXPECT_NEAR(rig.bone("tip").scaleX, 2, kEps);
  rig.frame(0.1f);  // a is dropped; the pose is unchanged
  EXPECT_NEAR(rig.bone("upper").rotation, 150, kEps);
  EXPECT_NEAR(rig.bone("lower").x, 10, kEps);
  EXPECT_EQ(rig.state.currentAnimationName(0), "pose_b");
}

TEST(AnimationState, DefaultMixAppliesToUnlistedPairs) {
  Rig rig(load("chain.atlas", "chain.json"));
  rig.stateData.setDefaultMix(0.2f);
  EXPECT_FLOAT_EQ(rig.stateData.getMix("pose_a", "swing"), 0.2f);
  EXPECT_FLOAT_EQ(rig.stateData.getMix("nope", "swing"), 0.2f);
  EXPECT_FALSE(rig.stateData.setMix("nope", "swing", 1));
  rig.stateData.setDefaultMix(-3);
  EXPECT_FLOAT_EQ(rig.stateData.defaultMix(), 0);
}

TEST(AnimationState, NeverAppliedEntryIsReplacedWithoutMixing) {
  Rig rig(load("chain.atlas", "chain.json"));
  rig.stateData.setDefaultMix(1);
  rig.state.setAnimation(0, "pose_a", false);
  rig.state.setAnimation(0, "pose_b", false);  // pose_a never shown: no mix from it
  rig.frame(0.1f);
  EXPECT_NEAR(rig.bone("upper").rotation, 150, kEps);
  EXPECT_NEAR(rig.bone("lower").x, 10, kEps);
}

TEST(AnimationState, ZeroMixSwitchesInOneFrameAndRestoresSetup) {
  Rig rig(load("chain.atlas", "chain.json"));
  rig.state.setAnimation(0, "pose_a", false);
  rig.frame(0.1f);
  rig.state.setAnimation(0, "swing", true);
  rig.frame(0.5f);
  EXPECT_NEAR(rig.bone("upper").rotation, 90 + 45, kEps);
  EXPECT_NEAR(rig.bone("lower").x, 10, kEps);  // pose_a's translate is gone
}

TEST(AnimationState, RotationMixesTheShortWay) {
  std::string error;
  auto data = parseSkeletonData(R"({"bones":[{"name":"root"}],"animations":{
      "left":{"bones":{"root":{"rotate":[{"angle":170}]}}},
      "right":{"bones":{"root":{"rotate":[{"angle":-170}]}}}}})",
                                Atlas{}, error);
  ASSERT_TRUE(data) << error;
  Rig rig(data);
  rig.stateData.setMix("left", "right", 1);
  rig.state.setAnimation(0, "left", false);
  rig.frame(0);
  rig.state.setAnimation(0, "right", false);
  rig.frame(0.5f);
  // 170 -> 190 through 180, not back through 0.
  EXPECT_NEAR(rig.bone("root").rotation, 180, kEps);
  rig.frame(0.25f);
  EXPECT_NEAR(rig.bone("root").rotation, 185, kEps);
  rig.frame(0.25f);
  EXPECT_NEAR(std::remainder(rig.bone("root").rotation - 190, 360.0f), 0, kEps);
}

// swing (1 s, upper 0 -> 90) then short queued with delay 0 and a 0.25 s mix: delay becomes
// 1 - 0.25 = 0.75, so short starts at 0.75 and the crossfade ends exactly as swing completes.
TEST(AnimationState, QueuedWithDelayZeroEndsTheMixAtCompletion) {
  Rig rig(load("chain.atlas", "chain.json"));
  rig.stateData.setMix("swing", "short", 0.25f);
  rig.state.setAnimation(0, "swing", false);
  ASSERT_TRUE(rig.state.addAnimation(0, "short", false, 0));
  for (int i = 0; i < 5; ++i) rig.frame(0.125f);
  EXPECT_EQ(rig.state.currentAnimationName(0), "swing");  // 0.625
  rig.frame(0.125f);                                      // 0.75: short starts
  EXPECT_EQ(rig.state.currentAnimationName(0), "short");
  EXPECT_NEAR(rig.state.trackTime(0), 0, kEps);
  rig.frame(0.125f);  // swing at 0.875 (angle 78.75), short 0.125, mix 0.5
  EXPECT_NEAR(rig.bone("upper").rotation, 90 + 78.75f / 2, kEps);
  EXPECT_NEAR(rig.bone("lower").shearX, 10 * 0.25f * 0.5f, kEps);  // short's shear fades in
  rig.frame(0.125f);                                               // mix 1 at swing's completion
  EXPECT_NEAR(rig.bone("upper").rotation, 90, kEps);
  EXPECT_NEAR(rig.bone("lower").shearX, 5, kEps);
  EXPECT_NEAR(rig.bone("lower").shearY, -5, kEps);
}

TEST(AnimationState, QueuedAfterALoopWaitsForTheLoopToComplete) {
  Rig rig(load("chain.atlas", "chain.json"));
  rig.stateData.setMix("swing", "short", 0.25f);
  rig.state.setAnimation(0, "swing", true);
  rig.frame(1.5f);
  // Completion of a loop at 1.5 s: 1 * (1 + floor(1.5)) = 2; delay = 2 - 0.25 = 1.75.
  rig.state.addAnimation(0, "short", false, 0);
  rig.frame(0.125f);
  EXPECT_EQ(rig.state.currentAnimationName(0), "swing");
  rig.frame(0.125f);
  EXPECT_EQ(rig.state.currentAnimationName(0), "short");
}

TEST(AnimationState, PositiveDelayAndLeftoverTime) {
  Rig rig(load("chain.atlas", "chain.json"));
  rig.state.setAnimation(0, "swing", false);
  rig.state.addAnimation(0, "short", false, 0.3f);
  rig.frame(0.25f);
  EXPECT_EQ(rig.state.currentAnimationName(0), "swing");
  rig.frame(0.25f);  // 0.5: short started at 0.3 and keeps the 0.2 left over
  EXPECT_EQ(rig.state.currentAnimationName(0), "short");
  EXPECT_NEAR(rig.state.trackTime(0), 0.2f, kEps);
}

TEST(AnimationState, ZeroLengthPreviousUsesItsTrackTime) {
  Rig rig(load("chain.atlas", "chain.json"));
  rig.stateData.setDefaultMix(0.5f);
  rig.state.setAnimation(0, "pose_a", false);  // duration 0
  rig.frame(0.25f);
  rig.state.addAnimation(0, "pose_b", false, 0);  // delay = 0.25, pose_a's track time
  rig.frame(0.125f);
  EXPECT_EQ(rig.state.currentAnimationName(0), "pose_b");
  EXPECT_NEAR(rig.state.trackTime(0), 0.125f, kEps);
}

TEST(AnimationState, SetDropsTheQueueAddAppends) {
  Rig rig(load("chain.atlas", "chain.json"));
  ASSERT_TRUE(rig.state.addAnimation(0, "short", false, 0));  // empty track: plays now
  EXPECT_EQ(rig.state.currentAnimationName(0), "short");
  rig.state.addAnimation(0, "swing", false, 0);
  rig.state.addAnimation(0, "pose_a", false, 0);
  rig.frame(0.75f);
  EXPECT_EQ(rig.state.currentAnimationName(0), "swing");
  rig.state.setAnimation(0, "pose_b", true);  // pose_a is dropped
  for (int i = 0; i < 40; ++i) rig.frame(0.1f);
  EXPECT_EQ(rig.state.currentAnimationName(0), "pose_b");
}

TEST(AnimationState, ChainsOfQueuedEntriesAllRunInOneLongUpdate) {
  Rig rig(load("chain.atlas", "chain.json"));
  rig.state.setAnimation(0, "short", false);
  rig.state.addAnimation(0, "swing", false, 0);
  rig.state.addAnimation(0, "short", false, 0);
  rig.frame(1.75f);  // 0.5 short + 1 swing + 0.25 into the second short
  EXPECT_EQ(rig.state.currentAnimationName(0), "short");
  EXPECT_NEAR(rig.state.trackTime(0), 0.25f, kEps);
}

TEST(AnimationState, UnknownNamesAndTracksAreRefused) {
  Rig rig(load("chain.atlas", "chain.json"));
  EXPECT_FALSE(rig.state.setAnimation(0, "nope", true));
  EXPECT_FALSE(rig.state.addAnimation(0, "nope", true, 0));
  EXPECT_FALSE(rig.state.setAnimation(-1, "swing", true));
  EXPECT_FALSE(rig.state.setAnimation(AnimationState::kMaxTracks, "swing", true));
  EXPECT_EQ(rig.state.currentAnimationName(0), "");
  EXPECT_EQ(rig.state.currentAnimationName(99), "");
  EXPECT_EQ(rig.state.trackTime(-3), 0);
  EXPECT_FALSE(rig.state.isComplete(7));
  rig.frame(0.1f);  // nothing to do, nothing breaks
  Rig other(load("hero.atlas", "hero.json"));
  EXPECT_FALSE(rig.state.apply(other.skeleton));  // another figure's skeleton
}

TEST(AnimationState, TimeScales) {
  Rig rig(load("chain.atlas", "chain.json"));
  rig.state.setAnimation(0, "swing", true);
  rig.state.setTrackTimeScale(0, 2);
  rig.frame(0.25f);
  EXPECT_NEAR(rig.state.trackTime(0), 0.5f, kEps);
  EXPECT_NEAR(rig.bone("upper").rotation, 90 + 45, kEps);
  rig.state.setTimeScale(0.5f);
  rig.frame(0.25f);
  EXPECT_NEAR(rig.state.trackTime(0), 0.75f, kEps);
  EXPECT_FLOAT_EQ(rig.state.trackTimeScale(0), 2);
  EXPECT_FLOAT_EQ(rig.state.trackTimeScale(5), 1);
}

TEST(AnimationState, SlotTimelines) {
  Rig rig(load("chain.atlas", "chain.json"));
  rig.state.setAnimation(0, "looks", false);
  Slot& upper = *rig.skeleton.findSlot("upper");
  const int seg = upper.attachment;
  ASSERT_GE(seg, 0);
  rig.frame(0.125f);  // before the first attachment key: setup
  EXPECT_EQ(upper.attachment, seg);
  EXPECT_EQ(rig.skeleton.drawOrder(), (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_NEAR(rig.skeleton.findSlot("lower")->color.g, 1, kEps);  // twoColor light
  EXPECT_NEAR(rig.skeleton.findSlot("lower")->color.r, 0, kEps);
  rig.frame(0.375f);  // 0.5
  EXPECT_EQ(upper.attachment, -1);
  EXPECT_NEAR(upper.color.r, 0.5f, kEps);
  EXPECT_NEAR(upper.color.a, 0.5f, kEps);
  EXPECT_EQ(rig.skeleton.drawOrder(), (std::vector<int>{1, 2, 0, 3, 4}));
  Mesh mesh;
  rig.skeleton.buildMesh(mesh);
  EXPECT_EQ(mesh.vertices.size(), 8u);  // upper hidden
  rig.frame(0.5f);                      // 1.0
  EXPECT_EQ(upper.attachment, seg);
  EXPECT_NEAR(upper.color.a, 0, kEps);
  EXPECT_EQ(rig.skeleton.drawOrder(), (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(AnimationState, HigherTracksLayerOnLowerOnes) {
  Rig rig(load("chain.atlas", "chain.json"));
  rig.state.setAnimation(0, "pose_a", false);
  rig.state.setAnimation(1, "pose_b", false);
  rig.frame(0.1f);
  EXPECT_NEAR(rig.bone("upper").rotation, 150, kEps);  // track 1 wins where both key
  EXPECT_NEAR(rig.bone("lower").x, 14, kEps);          // track 0 only
  EXPECT_NEAR(rig.bone("tip").scaleX, 2, kEps);
  rig.state.clearTrack(1);
  rig.frame(0.1f);
  EXPECT_NEAR(rig.bone("upper").rotation, 110, kEps);
  EXPECT_EQ(rig.state.currentAnimationName(1), "");
  // A delayed start on an empty track applies nothing until the delay has passed.
  rig.state.addAnimation(1, "pose_b", false, 0.5f);
  rig.frame(0.25f);
  EXPECT_NEAR(rig.bone("upper").rotation, 110, kEps);
  rig.frame(0.5f);
  EXPECT_NEAR(rig.bone("upper").rotation, 150, kEps);
}

TEST(AnimationState, RandomUseNeverBreaks) {
  Rig rig(load("chain.atlas", "chain.json"));
  rig.stateData.setDefaultMix(0.3f);
  const char* names[] = {"swing", "pose_a", "pose_b", "short", "looks", "nope"};
  std::uint32_t seed = 99;
  auto next = [&] { return (seed = seed * 1664525u + 1013904223u) >> 8; };
  Mesh mesh;
  for (int i = 0; i < 5000; ++i) {
    const int track = static_cast<int>(next() % 4) - 1;
    const char* name = names[next() % 6];
    switch (next() % 8) {
      case 0:
        rig.state.setAnimation(track, name, next() % 2);
        break;
      case 1:
        rig.state.addAnimation(track, name, next() % 2, (next() % 100) / 50.0f - 0.5f);
        break;
      case 2:
        rig.state.clearTrack(track);
        break;
      case 3:
        rig.state.setTrackTimeScale(track, (next() % 5) / 2.0f);
        break;
      default:
        break;
    }
    rig.frame((next() % 10) / 60.0f);
    rig.skeleton.buildMesh(mesh);
    for (const Bone& b : rig.skeleton.bones())
      ASSERT_TRUE(std::isfinite(b.worldX) && std::isfinite(b.a));
  }
}

}  // namespace
}  // namespace engine::skeleton
