#include "engine/skeleton/core/skeleton.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "engine/skeleton/core/test_util.hpp"

namespace engine::skeleton {
namespace {

using test::load;
using test::readFixture;

struct World {
  const char* bone;
  float a, b, c, d, x, y;
};

void expectWorld(Skeleton& skeleton, const World& w) {
  const Bone* bone = skeleton.findBone(w.bone);
  ASSERT_TRUE(bone) << w.bone;
  constexpr float eps = 1e-4f;
  EXPECT_NEAR(bone->a, w.a, eps) << w.bone;
  EXPECT_NEAR(bone->b, w.b, eps) << w.bone;
  EXPECT_NEAR(bone->c, w.c, eps) << w.bone;
  EXPECT_NEAR(bone->d, w.d, eps) << w.bone;
  EXPECT_NEAR(bone->worldX, w.x, eps) << w.bone;
  EXPECT_NEAR(bone->worldY, w.y, eps) << w.bone;
}

constexpr float kCos30 = 0.8660254f;

// chain.json, worked by hand from the local matrix and its composition:
//  root (100,50) identity.
//  upper: rotation 90, scaleX 2 -> la 0, lb -1, lc 2, ld 0; world (100, 50 + 10).
//  lower: x 10 along upper, rotation -90 -> local [0 1; -1 0]; upper*local = [1 0; 0 2];
//         world = upper (pa*10, pc*10) + (100,60) = (100, 80).
//  tip (noScale) under [1 0; 0 2]: za 1, zc 0, zb 0, zd 1 -> identity; world (105, 80).
//  flip: rotation 30, scaleX -1 -> [-cos30 cos120; -sin30 sin120].
//  sheared: shearX 30 -> [cos30 0; sin30 1].
//  norot (noRotationOrReflection) under upper: s = 4 -> 0.5, pb = 1, pd = 0, prx = 90;
//         local from -90, 0 -> [0 1; -1 0]; a = 0 - 1*(-1) = 1, b = 0, c = 0, d = 2.
//  fixed (onlyTranslation): the local matrix, identity.
//  flipkid (noScale) keeps flip's reflection; flipkid2 (noScaleOrReflection) is the rotation
//         by 210 degrees: za = -cos30, zc = -0.5, r = 90 + atan2(-0.5, -cos30) = -60.
const World kSetupWorld[] = {
    {"root", 1, 0, 0, 1, 100, 50},
    {"upper", 0, -1, 2, 0, 100, 60},
    {"lower", 1, 0, 0, 2, 100, 80},
    {"tip", 1, 0, 0, 1, 105, 80},
    {"flip", -kCos30, -0.5f, -0.5f, kCos30, 100, 50},
    {"sheared", kCos30, 0, 0.5f, 1, 100, 50},
    {"norot", 1, 0, 0, 2, 100, 60},
    {"fixed", 1, 0, 0, 1, 100, 60},
    {"flipkid", -kCos30, -0.5f, -0.5f, kCos30, 100, 50},
    {"flipkid2", -kCos30, 0.5f, -0.5f, -kCos30, 100, 50},
};

TEST(Skeleton, SetupPoseWorldTransforms) {
  auto data = load("chain.atlas", "chain.json");
  ASSERT_TRUE(data);
  Skeleton skeleton(data);
  skeleton.updateWorldTransform();
  for (const World& w : kSetupWorld) expectWorld(skeleton, w);
}

// setScale(2, -1), setPosition(10, 20):
//  root [2 0; 0 -1], world (100*2 + 10, 50*-1 + 20) = (210, -30).
//  upper = root * [0 -1; 2 0] = [0 -2; -2 0]; world (210, -30 - 10) = (210, -40).
//  lower = upper * [0 1; -1 0] = [2 0; 0 -2]; world (210 + 0, -40 - 20) = (210, -60).
//  tip (noScale): za = 2/2 = 1, zc = 0; the reflection test is (det<0) != (sx<0 != sy<0) = false,
//       so identity, then a,b *= 2 and c,d *= -1: [2 0; 0 -1]; world (210 + 10, -60) = (220, -60).
TEST(Skeleton, SkeletonScaleAndPositionApplyThroughTheRoot) {
  auto data = load("chain.atlas", "chain.json");
  ASSERT_TRUE(data);
  Skeleton skeleton(data);
  skeleton.setScale(2, -1);
  skeleton.setPosition(10, 20);
  skeleton.updateWorldTransform();
  expectWorld(skeleton, {"root", 2, 0, 0, -1, 210, -30});
  expectWorld(skeleton, {"upper", 0, -2, -2, 0, 210, -40});
  expectWorld(skeleton, {"lower", 2, 0, 0, -2, 210, -60});
  expectWorld(skeleton, {"tip", 2, 0, 0, -1, 220, -60});
  expectWorld(skeleton, {"fixed", 2, 0, 0, -1, 210, -40});  // onlyTranslation keeps skeleton scale
}

TEST(Skeleton, LocalEditsAndShear) {
  auto data = load("chain.atlas", "chain.json");
  ASSERT_TRUE(data);
  Skeleton skeleton(data);
  // A root rotated 90 with shearY 30: rx = 90 -> (0, 1); ry = 90 + 90 + 30 = 210 -> (cos210,
  // sin210).
  Bone& root = *skeleton.findBone("root");
  root.rotation = 90;
  root.shearY = 30;
  root.x = 0;
  root.y = 0;
  skeleton.updateWorldTransform();
  expectWorld(skeleton, {"root", 0, -kCos30, 1, -0.5f, 0, 0});
  // upper: local [0 -1; 2 0], y 10 -> world (b*10, d*10) = (-8.660254, -5).
  // a = pa*la + pb*lc = 0*0 + (-cos30)*2; b = 0*-1 + (-cos30)*0 = 0; c = 1*0 + (-0.5)*2 = -1; d =
  // -1.
  expectWorld(skeleton, {"upper", -2 * kCos30, 0, -1, -1, -10 * kCos30, -5});
  skeleton.setBonesToSetupPose();
  skeleton.updateWorldTransform();
  for (const World& w : kSetupWorld) expectWorld(skeleton, w);
}

// The hero fixture's quads in world space (setup pose, no skeleton scale).
TEST(Skeleton, BuildsTheWorkedExampleMesh) {
  auto data = load("hero.atlas", "hero.json");
  ASSERT_TRUE(data);
  Skeleton skeleton(data);
  skeleton.updateWorldTransform();
  Mesh mesh;
  skeleton.buildMesh(mesh);
  ASSERT_EQ(mesh.vertices.size(), 8u);
  EXPECT_EQ(mesh.indices, (std::vector<int>{0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4}));
  // Body first (draw order), on the root: BL (-20, 0), TL (-20, 60), TR (20, 60), BR (20, 0).
  const float body[8] = {-20, 0, -20, 60, 20, 60, 20, 0};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(mesh.vertices[i].x, body[2 * i], 1e-4);
    EXPECT_NEAR(mesh.vertices[i].y, body[2 * i + 1], 1e-4);
  }
  EXPECT_FLOAT_EQ(mesh.vertices[0].u, 2.0f / 128);
  EXPECT_FLOAT_EQ(mesh.vertices[0].v, 62.0f / 64);
  // Arm bone: (10, 50), rotation -30 -> a = cos30, b = 0.5, c = -0.5, d = cos30. Bone-space
  // corners BL (-2, 8), TL (46, 8), TR (46, -8), BR (-2, -8).
  const float local[8] = {-2, 8, 46, 8, 46, -8, -2, -8};
  for (int i = 0; i < 4; ++i) {
    const float px = local[2 * i], py = local[2 * i + 1];
    const Vertex& v = mesh.vertices[4 + i];
    EXPECT_NEAR(v.x, kCos30 * px + 0.5f * py + 10, 1e-4) << i;
    EXPECT_NEAR(v.y, -0.5f * px + kCos30 * py + 50, 1e-4) << i;
  }
  // Rotated region UVs: BL (u2, v2), TL (u, v2), TR (u, v), BR (u2, v).
  EXPECT_FLOAT_EQ(mesh.vertices[4].u, 0.71875f);
  EXPECT_FLOAT_EQ(mesh.vertices[4].v, 0.28125f);
  EXPECT_FLOAT_EQ(mesh.vertices[5].u, 0.34375f);
  EXPECT_FLOAT_EQ(mesh.vertices[5].v, 0.28125f);
  EXPECT_FLOAT_EQ(mesh.vertices[6].u, 0.34375f);
  EXPECT_FLOAT_EQ(mesh.vertices[6].v, 0.03125f);
  EXPECT_FLOAT_EQ(mesh.vertices[7].u, 0.71875f);
  EXPECT_FLOAT_EQ(mesh.vertices[7].v, 0.03125f);
  for (const Vertex& v : mesh.vertices) {
    EXPECT_EQ(v.r, 255);
    EXPECT_EQ(v.a, 255);
  }

  Bounds box = skeleton.bounds();
  ASSERT_FALSE(box.empty());
  EXPECT_NEAR(box.minX, -20, 1e-4);
  EXPECT_NEAR(box.maxX, kCos30 * 46 + 0.5f * 8 + 10, 1e-4);  // arm's TL corner
  EXPECT_NEAR(box.minY, 0, 1e-4);
  EXPECT_NEAR(box.maxY, 60, 1e-4);
}

TEST(Skeleton, VertexColoursMultiplySkeletonSlotAndAttachment) {
  auto data = load("chain.atlas", "chain.json");
  ASSERT_TRUE(data);
  Skeleton skeleton(data);
  skeleton.updateWorldTransform();
  Mesh mesh;
  skeleton.buildMesh(mesh);
  // Visible: upper, lower, tip. flip has no attachment, hat's bone needs the blue skin.
  ASSERT_EQ(mesh.vertices.size(), 12u);
  ASSERT_EQ(mesh.indices.size(), 18u);
  // lower: slot ff000080 x attachment 80ff80ff -> (128, 0, 0, 128).
  const Vertex& lower = mesh.vertices[4];
  EXPECT_EQ(lower.r, 128);
  EXPECT_EQ(lower.g, 0);
  EXPECT_EQ(lower.b, 0);
  EXPECT_EQ(lower.a, 128);
  skeleton.setColor({1, 0.5f, 1, 0.5f});
  skeleton.buildMesh(mesh);
  EXPECT_EQ(mesh.vertices[0].g, 128);
  EXPECT_EQ(mesh.vertices[0].a, 128);
  EXPECT_EQ(mesh.vertices[4].a, 64);
  // Slots with alpha 0 are skipped.
  skeleton.setColor({});
  skeleton.findSlot("upper")->color.a = 0;
  skeleton.buildMesh(mesh);
  EXPECT_EQ(mesh.vertices.size(), 8u);
}

TEST(Skeleton, UpperSegmentQuadInWorldSpace) {
  auto data = load("chain.atlas", "chain.json");
  ASSERT_TRUE(data);
  Skeleton skeleton(data);
  skeleton.updateWorldTransform();
  Mesh mesh;
  skeleton.buildMesh(mesh);
  // seg 16x8 centred on upper [0 -1; 2 0] at (100, 60): BL (-8,-4) -> (0*-8 + -1*-4 + 100,
  // 2*-8 + 0 + 60) = (104, 44); TR (8, 4) -> (96, 76).
  EXPECT_NEAR(mesh.vertices[0].x, 104, 1e-4);
  EXPECT_NEAR(mesh.vertices[0].y, 44, 1e-4);
  EXPECT_NEAR(mesh.vertices[2].x, 96, 1e-4);
  EXPECT_NEAR(mesh.vertices[2].y, 76, 1e-4);
  EXPECT_FLOAT_EQ(mesh.vertices[0].u, 0);
  EXPECT_FLOAT_EQ(mesh.vertices[0].v, 8.0f / 64);
  EXPECT_FLOAT_EQ(mesh.vertices[2].u, 16.0f / 64);
  EXPECT_FLOAT_EQ(mesh.vertices[2].v, 0);
}

TEST(Skeleton, SkinsSwapAttachmentsAndActivateBones) {
  auto data = load("chain.atlas", "chain.json");
  ASSERT_TRUE(data);
  Skeleton skeleton(data);
  EXPECT_FALSE(skeleton.findBone("hat")->active);
  EXPECT_FALSE(skeleton.setSkin("green"));
  EXPECT_EQ(skeleton.skin(), -1);
  ASSERT_TRUE(skeleton.setSkin("blue"));
  EXPECT_TRUE(skeleton.findBone("hat")->active);
  skeleton.updateWorldTransform();
  expectWorld(skeleton, {"hat", 1, 0, 0, 1, 105, 80});
  Mesh mesh;
  skeleton.buildMesh(mesh);
  ASSERT_EQ(mesh.vertices.size(), 16u);             // hat now shows
  EXPECT_FLOAT_EQ(mesh.vertices[2].u, 32.0f / 64);  // upper uses seg_blue (x 16..32)
  // Back to the default skin: the blue seg is replaced by the default one of the same key.
  ASSERT_TRUE(skeleton.setSkin("default"));
  EXPECT_FALSE(skeleton.findBone("hat")->active);
  skeleton.buildMesh(mesh);
  ASSERT_EQ(mesh.vertices.size(), 12u);
  EXPECT_FLOAT_EQ(mesh.vertices[2].u, 16.0f / 64);
}

TEST(Skeleton, SetAttachmentAndDrawOrder) {
  auto data = load("chain.atlas", "chain.json");
  ASSERT_TRUE(data);
  Skeleton skeleton(data);
  skeleton.updateWorldTransform();
  EXPECT_FALSE(skeleton.setAttachment("tip", "ring"));  // a mesh: ignored by the parser
  EXPECT_FALSE(skeleton.setAttachment("nope", "dot"));
  EXPECT_TRUE(skeleton.setAttachment("flip", ""));
  EXPECT_TRUE(skeleton.setAttachment("upper", ""));
  Mesh mesh;
  skeleton.buildMesh(mesh);
  EXPECT_EQ(mesh.vertices.size(), 8u);
  skeleton.setSlotsToSetupPose();
  skeleton.drawOrder() = {2, 1, 0, 3, 4};  // tip first
  skeleton.buildMesh(mesh);
  ASSERT_EQ(mesh.vertices.size(), 12u);
  EXPECT_FLOAT_EQ(mesh.vertices[0].v, 24.0f / 64);  // dot is at y 16..24
  skeleton.drawOrder() = {7, -1, 0};                // out-of-range indices are skipped, not read
  skeleton.buildMesh(mesh);
  EXPECT_EQ(mesh.vertices.size(), 4u);
}

TEST(Skeleton, DegenerateScalesStayFinite) {
  auto data = load("chain.atlas", "chain.json");
  ASSERT_TRUE(data);
  Skeleton skeleton(data);
  for (auto [sx, sy] : {std::pair{0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}, {-1.0f, -1.0f}}) {
    skeleton.setScale(sx, sy);
    skeleton.findBone("lower")->scaleX = 0;
    skeleton.updateWorldTransform();
    for (const Bone& b : skeleton.bones())
      for (float v : {b.a, b.b, b.c, b.d, b.worldX, b.worldY})
        EXPECT_TRUE(std::isfinite(v)) << b.data->name;
  }
}

}  // namespace
}  // namespace engine::skeleton
