/*
 * Checks how figure JSON and its atlas are turned into skeleton data, and how timelines and curves
 * are then sampled. Most tests go the same way: an atlas is parsed first, the JSON is parsed
 * against it, and the result is read through indices that lookups by name return. Two fixtures,
 * hero and chain, give the worked numbers, while small inline documents isolate one rule at a
 * time. A table of broken documents pins the error messages, and the last tests feed in cut,
 * altered and random text, where the parser has to return and explain a refusal.
 */
#include "engine/skeleton/core/skeleton_data.hpp"

#include <gtest/gtest.h>

#include "engine/skeleton/core/test_util.hpp"

namespace engine::skeleton {
namespace {

using test::readFixture;

Atlas heroAtlas() {
  std::string error;
  return *parseAtlas(readFixture("hero.atlas"), error);
}

// The atlas is a temporary that is gone when this returns, so the tests rely on the skeleton data
// not pointing into it. A failed parse is reported here with its message, but null is still
// returned: ASSERT can't be used in a function that returns a value, so callers assert the pointer
// themselves.
std::shared_ptr<const SkeletonData> parseHero() {
  std::string error;
  auto data = parseSkeletonData(readFixture("hero.json"), heroAtlas(), error);
  EXPECT_TRUE(data) << error;
  return data;
}

TEST(SkeletonData, ReadsTheWorkedExample) {
  auto data = parseHero();
  ASSERT_TRUE(data);
  EXPECT_EQ(data->hash, "ex1");
  EXPECT_FLOAT_EQ(data->x, -20);
  EXPECT_FLOAT_EQ(data->width, 75.7f);
  ASSERT_EQ(data->bones.size(), 2u);
  const BoneData& arm = data->bones[1];
  EXPECT_EQ(arm.name, "arm");
  // Parents, slot bones and the default skin are stored as indices into the arrays of the same
  // data, not as names.
  EXPECT_EQ(arm.parent, 0);
  EXPECT_FLOAT_EQ(arm.length, 45);
  EXPECT_FLOAT_EQ(arm.x, 10);
  EXPECT_FLOAT_EQ(arm.y, 50);
  EXPECT_FLOAT_EQ(arm.rotation, -30);
  EXPECT_FLOAT_EQ(arm.scaleX, 1);
  EXPECT_EQ(arm.transformMode, TransformMode::Normal);
  ASSERT_EQ(data->slots.size(), 2u);
  EXPECT_EQ(data->slots[1].bone, 1);
  EXPECT_EQ(data->slots[1].attachmentName, "arm");
  ASSERT_EQ(data->defaultSkin, 0);
  EXPECT_EQ(data->atlasPage, 0);
  // A skin's find takes a slot index and an attachment name, and returns an index into
  // data->attachments, or -1 if that slot has no such attachment. It must be checked before it is
  // used as an index.
  int armAttachment = data->skins[0].find(1, "arm");
  ASSERT_GE(armAttachment, 0);
  const RegionAttachment& a = data->attachments[armAttachment];
  EXPECT_EQ(a.path, "arm");
  EXPECT_FLOAT_EQ(a.x, 22);
  EXPECT_FLOAT_EQ(a.rotation, -90);
  EXPECT_EQ(data->skins[0].find(0, "arm"), -1);  // wrong slot
  ASSERT_EQ(data->animations.size(), 1u);
  EXPECT_FLOAT_EQ(data->findAnimation("wave")->duration, 1);
  EXPECT_EQ(data->findAnimation("wave")->timelines.size(), 2u);
  // An unknown animation gives null, unlike bones, slots and skins, whose lookups give an index.
  EXPECT_EQ(data->findAnimation("run"), nullptr);
}

// The hero fixture's numbers: the arm quad before rotation/offset spans x -8..8,
// y -24..24; rotated by -90 and moved by x 22 it spans bone x -2..46, y -8..8.
TEST(SkeletonData, PrecomputesTheArmQuadAndUvs) {
  auto data = parseHero();
  ASSERT_TRUE(data);
  const RegionAttachment& arm = data->attachments[data->skins[0].find(1, "arm")];
  // T(px, py) = (py + 22, -px) for r = -90.
  const float corners[8] = {-2, 8,  46, 8,
                            46, -8, -2, -8};  // BL(-8,-24) TL(-8,24) TR(8,24) BR(8,-24)
  // For example, BL (-8,-24) becomes (-24 + 22, 8) = (-2, 8). The corner order BL, TL, TR, BR is
  // shared by the corners and the uvs, so a change to one must be made to the other.
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(arm.corners[i], corners[i], 1e-4) << i;
  // Rotated region: BL (u2,v2), TL (u,v2), TR (u,v), BR (u2,v).
  const float u = 0.34375f, v = 0.03125f, u2 = 0.71875f, v2 = 0.28125f;
  const float uvs[8] = {u2, v2, u, v2, u, v, u2, v};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(arm.uvs[i], uvs[i]) << i;

  const RegionAttachment& body = data->attachments[data->skins[0].find(0, "body")];
  // The body isn't turned: 40 wide and 60 high, centred on x = 0 with its lower edge at y = 0.
  const float bodyCorners[8] = {-20, 0, -20, 60, 20, 60, 20, 0};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(body.corners[i], bodyCorners[i], 1e-4) << i;
  // The packed rectangle covers pixels 2..42 by 2..62. v grows downwards on the page while y grows
  // upwards in the figure, so the bottom corners take the larger value, bv2.
  const float bu = 2.0f / 128, bv = 2.0f / 64, bu2 = 42.0f / 128, bv2 = 62.0f / 64;
  const float bodyUvs[8] = {bu, bv2, bu, bv, bu2, bv, bu2, bv2};
  for (int i = 0; i < 8; ++i) EXPECT_FLOAT_EQ(body.uvs[i], bodyUvs[i]) << i;
}

TEST(SkeletonData, TrimmedQuadScalesWithTheAttachmentSize) {
  // A 20x50 original drawn at 40x100: kx = ky = 2, so offsets and packed size double.
  std::string error;
  // The attachment names no path, so its own name, arm, picks the region. scaleY is left out and
  // counts as 1, which is why the factor 0.5 shows up in x alone.
  auto data = parseSkeletonData(
      R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root","attachment":"arm"}],
          "skins":{"default":{"s":{"arm":{"width":40,"height":100,"scaleX":0.5}}}}})",
      heroAtlas(), error);
  ASSERT_TRUE(data) << error;
  // The document has a single attachment, so it sits at index 0. The trimmed margins are equal on
  // opposite sides (2 + 16 + 2 = 20 and 1 + 48 + 1 = 50), so the quad stays centred.
  const RegionAttachment& a = data->attachments[0];
  // x1 = (-20 + 2*2)*0.5 = -8, x2 = -8 + 16*2*0.5 = 8; y1 = -50 + 1*2 = -48, y2 = -48 + 96 = 48.
  const float corners[8] = {-8, -48, -8, 48, 8, 48, 8, -48};
  for (int i = 0; i < 8; ++i) EXPECT_NEAR(a.corners[i], corners[i], 1e-4) << i;
}

TEST(SkeletonData, WorkedAnimationNumbers) {
  auto data = parseHero();
  ASSERT_TRUE(data);
  const Animation& wave = *data->findAnimation("wave");
  const Timeline* rotate = nullptr;
  const Timeline* translate = nullptr;
  // Timelines are picked by type, so the test doesn't depend on the order in which the parser
  // stores them.
  for (const Timeline& t : wave.timelines) {
    if (t.type == TimelineType::Rotate) rotate = &t;
    if (t.type == TimelineType::Translate) translate = &t;
  }
  // Guards the dereferences below: either pointer is still null if its timeline was not read.
  ASSERT_TRUE(rotate && translate);
  EXPECT_EQ(rotate->target, 1);
  EXPECT_EQ(translate->target, 0);
  // Room for the two values of a translate key; a rotate timeline fills just v[0].
  float v[2] = {};
  ASSERT_TRUE(rotate->sample(0.5f, v));
  EXPECT_FLOAT_EQ(v[0], 40);  // arm local rotation -30 + 40 = 10 (see animation_state_test)
  ASSERT_TRUE(rotate->sample(0.25f, v));
  EXPECT_NEAR(v[0], 20, 1e-4);  // the symmetric ease is half way at half time
  ASSERT_TRUE(rotate->sample(0.75f, v));
  EXPECT_NEAR(v[0], 20, 1e-4);  // linear back
  // Stepped root translate: holds (0,0) until 0.5, jumps to (5,2), then linear to (0,0).
  struct {
    // At 0.75 the sample is half way between the key (5,2) at 0.5 and (0,0) at 1, which gives
    // (2.5,1). Time 3 lies past the last key and keeps that key's value. 0.4999 and 0.5 stand on
    // either side of the jump, so a step taken too early or too late shows.
    float time, x, y;
  } steps[] = {{0, 0, 0},        {0.25f, 0, 0}, {0.4999f, 0, 0}, {0.5f, 5, 2},
               {0.75f, 2.5f, 1}, {1, 0, 0},     {3, 0, 0}};
  for (auto& s : steps) {
    ASSERT_TRUE(translate->sample(s.time, v));
    EXPECT_NEAR(v[0], s.x, 1e-5) << s.time;
    EXPECT_NEAR(v[1], s.y, 1e-5) << s.time;
  }
  // The false result tells the caller that the timeline has no value for this time yet.
  EXPECT_FALSE(translate->sample(-0.1f, v));  // before the first key
}

TEST(Curve, EvaluatesLinearSteppedAndBezier) {
  // A default-constructed curve is linear, so a key that names no curve can simply keep it.
  Curve linear;
  EXPECT_FLOAT_EQ(linear.evaluate(0.3f), 0.3f);
  // A stepped curve stays at the first key's value for the whole span and changes only when the
  // fraction reaches 1.
  Curve stepped{Curve::Type::Stepped};
  EXPECT_FLOAT_EQ(stepped.evaluate(0), 0);
  EXPECT_FLOAT_EQ(stepped.evaluate(0.999f), 0);
  EXPECT_FLOAT_EQ(stepped.evaluate(1), 1);
  // Handles on the diagonal make the Bézier the identity.
  Curve diagonal{Curve::Type::Bezier, 0.3f, 0.3f, 0.7f, 0.7f};
  for (float s : {0.0f, 0.1f, 0.5f, 0.8f, 1.0f}) EXPECT_NEAR(diagonal.evaluate(s), s, 1e-5) << s;
  // The hero fixture's ease (0.25, 0, 0.75, 1): x(p) = 0.25 at p = 0.272548, y(p) = 0.182356.
  Curve ease{Curve::Type::Bezier, 0.25f, 0, 0.75f, 1};
  EXPECT_NEAR(ease.evaluate(0.25f), 0.182356f, 1e-5);
  EXPECT_NEAR(ease.evaluate(0.5f), 0.5f, 1e-5);
  // The handles (0.25,0) and (0.75,1) mirror each other about (0.5,0.5), so y(1 - s) = 1 - y(s).
  // That gives exactly 0.5 at the middle and 1 - 0.182356 here.
  EXPECT_NEAR(ease.evaluate(0.75f), 1 - 0.182356f, 1e-5);
  // The ends must come out as 0 and 1 without solver error, or a bone would miss its key's value
  // at the key's own time.
  EXPECT_FLOAT_EQ(ease.evaluate(0), 0);
  EXPECT_FLOAT_EQ(ease.evaluate(1), 1);
}

TEST(Curve, MatchesADenseSolveForExtremeHandles) {
  // Flat ends (cx 0 or 1) make the Newton slope vanish; the bisection fallback must still land.
  const Curve curves[] = {
      {Curve::Type::Bezier, 0, 0, 0, 1},        {Curve::Type::Bezier, 1, 0, 1, 1},
      {Curve::Type::Bezier, 1, 0, 0, 1},        {Curve::Type::Bezier, 0, 1, 1, 0},
      {Curve::Type::Bezier, 0.9f, -1, 0.1f, 2}, {Curve::Type::Bezier, 0.5f, 0.5f, 0.5f, 0.5f}};
  // One coordinate of the cubic, whose end points are fixed at 0 and 1; the same formula serves x
  // with the cx handles and y with the cy handles.
  auto bezier = [](double p, double c1, double c2) {
    double q = 1 - p;
    return 3 * q * q * p * c1 + 3 * q * p * p * c2 + p * p * p;
  };
  for (const Curve& c : curves) {
    // Tries the fractions 0.05 to 0.95; the two ends are left to the test above.
    for (int i = 1; i < 20; ++i) {
      const double s = i / 20.0;
      // Bisection works because x(p) never falls while both cx handles lie within 0..1, as they do
      // in this list. The cy handles may lie outside: the curve with -1 and 2 overshoots in y.
      double lo = 0, hi = 1;  // reference: bisection in double precision
      // A hundred halvings are more than a double can resolve, so lo ends next to the solution and
      // the remaining error belongs to the curve under test.
      for (int k = 0; k < 100; ++k) {
        double m = (lo + hi) / 2;
        (bezier(m, c.cx1, c.cx2) < s ? lo : hi) = m;
      }
      // The tolerance is wider than in the test above. For the handles (1,0) and (0,1) the slope
      // of x is zero at p = 0.5, where x is 0.5 as well, so a tiny error in x there becomes a much
      // larger one in p, and through it in y.
      EXPECT_NEAR(c.evaluate(static_cast<float>(s)), bezier(lo, c.cy1, c.cy2), 2e-4)
          << c.cx1 << " " << c.cy1 << " " << c.cx2 << " " << c.cy2 << " at " << s;
    }
  }
}

TEST(SkeletonData, ReadsCurveSpellings) {
  std::string error;
  // The first keys give no time and count as time 0. Curves come in the forms tried here: four
  // numbers in an array, a lone number, a name, or nothing.
  auto data = parseSkeletonData(R"({"bones":[{"name":"root"}],"animations":{"a":{"bones":{"root":{
      "rotate":[{"angle":0,"curve":[0.25,0,0.75,1]},{"time":1,"angle":10,"curve":0.1},
                {"time":2,"angle":0,"curve":"linear"},{"time":3,"angle":5}],
      "scale":[{"curve":"stepped"},{"time":1,"x":2}]}}}}})",
                                Atlas{}, error);
  ASSERT_TRUE(data) << error;
  const Animation& a = data->animations[0];
  // The duration is the time of the latest key over the timelines: rotate ends at 3, scale at 1.
  EXPECT_FLOAT_EQ(a.duration, 3);
  const Timeline& rotate = a.timelines[0];
  // There is one curve for each key, the last key included, so a curve and the key it starts from
  // share an index.
  ASSERT_EQ(rotate.curves.size(), 4u);
  EXPECT_EQ(rotate.curves[0].type, Curve::Type::Bezier);
  EXPECT_FLOAT_EQ(rotate.curves[0].cx2, 0.75f);
  EXPECT_EQ(rotate.curves[1].type, Curve::Type::Bezier);  // c2..c4 default 0, 1, 1
  EXPECT_FLOAT_EQ(rotate.curves[1].cx1, 0.1f);
  EXPECT_FLOAT_EQ(rotate.curves[1].cy1, 0);
  EXPECT_FLOAT_EQ(rotate.curves[1].cx2, 1);
  EXPECT_FLOAT_EQ(rotate.curves[1].cy2, 1);
  EXPECT_EQ(rotate.curves[2].type, Curve::Type::Linear);
  const Timeline& scale = a.timelines[1];
  float v[2];
  // The first scale key is stepped, so at 0.5 its own value still holds; a linear curve would give
  // 1.5.
  ASSERT_TRUE(scale.sample(0.5f, v));
  EXPECT_FLOAT_EQ(v[0], 1);  // scale keys default to 1
  ASSERT_TRUE(scale.sample(1, v));
  EXPECT_FLOAT_EQ(v[0], 2);
  // The second key sets just x, so y falls back to 1. A fallback of 0 would flatten the bone.
  EXPECT_FLOAT_EQ(v[1], 1);
}

TEST(SkeletonData, RotationDifferencesWrapTheShortWay) {
  std::string error;
  auto data = parseSkeletonData(R"({"bones":[{"name":"root"}],"animations":{"a":{"bones":{"root":{
      "rotate":[{"angle":170},{"time":1,"angle":-170}]}}}}})",
                                Atlas{}, error);
  ASSERT_TRUE(data) << error;
  // A single float is handed over here, so sampling a rotate timeline must not write a second
  // value.
  float v;
  data->animations[0].timelines[0].sample(0.5f, &v);
  // The plain difference is -170 - 170 = -340, which wraps to +20; half of it added to 170 gives
  // 180. Without the wrap the sample would be 0 and the bone would swing nearly a full turn.
  EXPECT_NEAR(v, 180, 1e-4);  // 170 -> 190, not through 0
}

TEST(SkeletonData, ReadsTheChainFixture) {
  std::string error;
  auto atlas = parseAtlas(readFixture("chain.atlas"), error);
  ASSERT_TRUE(atlas) << error;
  auto data = parseSkeletonData(readFixture("chain.json"), *atlas, error);
  ASSERT_TRUE(data) << error;
  // The lookups are used as indices straight away, so these names must stay in the fixture: a
  // missing one gives -1.
  EXPECT_EQ(data->bones[data->findBone("tip")].transformMode, TransformMode::NoScale);
  EXPECT_EQ(data->bones[data->findBone("norot")].transformMode,
            TransformMode::NoRotationOrReflection);
  EXPECT_EQ(data->bones[data->findBone("fixed")].transformMode, TransformMode::OnlyTranslation);
  EXPECT_EQ(data->bones[data->findBone("flipkid2")].transformMode,
            TransformMode::NoScaleOrReflection);
  EXPECT_TRUE(data->bones[data->findBone("hat")].skinRequired);
  const SlotData& lower = data->slots[data->findSlot("lower")];
  EXPECT_FLOAT_EQ(lower.color.r, 1);
  EXPECT_FLOAT_EQ(lower.color.g, 0);
  // The alpha byte is 80 in hexadecimal, which is 128 of 255 and so not quite one half.
  EXPECT_NEAR(lower.color.a, 128.0f / 255, 1e-6);
  EXPECT_EQ(data->slots[data->findSlot("tip")].blend, BlendMode::Additive);
  EXPECT_EQ(data->slots[data->findSlot("flip")].attachmentName, "");
  // The mesh attachment is ignored, the region one kept.
  EXPECT_EQ(data->skins[0].find(data->findSlot("tip"), "ring"), -1);
  EXPECT_GE(data->skins[0].find(data->findSlot("tip"), "dot"), 0);
  int blue = data->findSkin("blue");
  ASSERT_GE(blue, 0);
  // A skin lists its bones by index. hat is the bone marked skinRequired above, and the blue skin
  // is the one that brings it in.
  EXPECT_EQ(data->skins[blue].bones, std::vector<int>{data->findBone("hat")});
  // The name an attachment is looked up by and the region it draws are separate: the blue skin
  // keeps the name seg but points it at another image, so animations and slots that ask for seg
  // need no change.
  EXPECT_EQ(data->attachments[data->skins[blue].find(0, "seg")].path, "seg_blue");

  const Animation& looks = *data->findAnimation("looks");
  EXPECT_FLOAT_EQ(looks.duration, 2);  // the ignored event at 2 s still counts
  const Timeline* order = nullptr;
  const Timeline* attachment = nullptr;
  const Timeline* twoColor = nullptr;
  // Colour timelines are matched by slot as well, because type alone doesn't tell one slot's
  // colours from another's.
  for (const Timeline& t : looks.timelines) {
    if (t.type == TimelineType::DrawOrder) order = &t;
    if (t.type == TimelineType::Attachment) attachment = &t;
    if (t.type == TimelineType::Color && t.target == data->findSlot("lower")) twoColor = &t;
  }
  ASSERT_TRUE(order && attachment && twoColor);
  ASSERT_EQ(order->drawOrders.size(), 2u);
  // Each entry is a slot index, from back to front of the list. Starting from 0,1,2,3,4, slot 0
  // moves two places on to position 2, and the slots without an offset fill the remaining places
  // in their old order.
  EXPECT_EQ(order->drawOrders[0], (std::vector<int>{1, 2, 0, 3, 4}));  // upper moved 2 places
  EXPECT_TRUE(order->drawOrders[1].empty());                           // back to setup
  // A key may carry no name at all, which is kept apart from an empty string by the optional.
  EXPECT_FALSE(attachment->attachmentNames[0].has_value());
  EXPECT_EQ(attachment->attachmentNames[1], "seg");
  // The values of all keys lie in one flat array, so index 1 is the second component, green, of
  // the first key.
  EXPECT_FLOAT_EQ(twoColor->values[1], 1);  // light colour 00ff00ff
}

TEST(SkeletonData, SkinsAsAnArrayOrAnObject) {
  // A fragment without the outer braces and with a trailing comma, so that either spelling of the
  // skins can be put after it.
  const char* bones =
      R"("bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root","attachment":"body"}],)";
  // Both spellings describe the same two skins in the same order, so one set of checks must hold
  // for both. Only the array form wraps the slots in an attachments object.
  for (std::string skins :
       {std::string(R"("skins":[{"name":"default","attachments":{"s":{"body":{}}}},
                                                    {"name":"red","attachments":{"s":{"body":{"path":"arm"}}}}])"),
        std::string(
            R"("skins":{"default":{"s":{"body":{}}},"red":{"s":{"body":{"path":"arm"}}}})")}) {
    std::string error;
    auto data = parseSkeletonData("{" + std::string(bones) + skins + "}", heroAtlas(), error);
    ASSERT_TRUE(data) << error;
    ASSERT_EQ(data->skins.size(), 2u);
    EXPECT_EQ(data->defaultSkin, 0);
    const RegionAttachment& body = data->attachments[data->skins[0].find(0, "body")];
    EXPECT_FLOAT_EQ(body.width, 32);  // the 3.8 C++ reader's fallback
    // The red skin's body names the path arm, so the path wins over the attachment's own name when
    // the region is chosen.
    EXPECT_EQ(data->attachments[data->skins[1].find(0, "body")].path, "arm");
  }
}

// One document that must be refused. The expected text is matched as a substring, so a case can
// pin the place, the reason or both without repeating the whole message.
struct BadJson {
  const char* name;
  const char* json;
  const char* expected;  // part of the error message
};

class SkeletonDataErrors : public testing::TestWithParam<BadJson> {};

TEST_P(SkeletonDataErrors, RejectsWithAClearMessage) {
  std::string error;
  // The hero atlas is used for each case, so body is a known region while leg and legs are not. A
  // case about another fault should use body, or the missing region may be reported in its place.
  EXPECT_FALSE(parseSkeletonData(GetParam().json, heroAtlas(), error));
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << "error was: " << error;
}

// These are macros because adjacent string literals are joined by the compiler, which works with
// literals but not with variables. They hold members without the outer braces, and the case
// supplies the braces and the commas between them.
#define ROOT R"("bones":[{"name":"root"}])"
#define SLOT R"("slots":[{"name":"s","bone":"root"}])"

// Each document has one fault, so the message can be tied to it. In parent_after_child both bones
// exist, but b stands after a, which is refused just like an unknown parent. scaleY 1e39 is a
// valid double but beyond the largest float, about 3.4e38. In draw_order_out_of_range the figure
// has one slot, so moving it by 3 leaves the list. A new case needs a unique name of letters,
// digits and underscores, as it becomes the test's name.
INSTANTIATE_TEST_SUITE_P(
    Table, SkeletonDataErrors,
    testing::Values(
        BadJson{"empty", "", "parse error"},
        BadJson{"truncated", R"({"bones":[{"name":"ro)", "parse error"},
        BadJson{"nan", R"({"bones":[{"name":"root","x":NaN}]})", "parse error"},
        BadJson{"not_object", "[1,2]", "top level: expected an object"},
        BadJson{"no_bones", "{}", "bones must be a non-empty array"},
        BadJson{"bones_object", R"({"bones":{}})", "bones must be a non-empty array"},
        BadJson{"bone_not_object", R"({"bones":[3]})", "bones[0]: expected an object"},
        BadJson{"bone_without_name", R"({"bones":[{"x":1}]})", "bones[0]: name is required"},
        BadJson{"bone_name_number", R"({"bones":[{"name":5}]})", "name must be a string"},
        BadJson{"duplicate_bone", R"({"bones":[{"name":"a"},{"name":"a"}]})", "duplicate bone"},
        BadJson{"unknown_parent", R"({"bones":[{"name":"root"},{"name":"a","parent":"ghost"}]})",
                "bones[1] 'a': parent 'ghost' is unknown or comes after its child"},
        BadJson{
            "parent_after_child",
            R"({"bones":[{"name":"root"},{"name":"a","parent":"b"},{"name":"b","parent":"root"}]})",
            "parent 'b' is unknown or comes after its child"},
        BadJson{"self_parent", R"({"bones":[{"name":"root","parent":"root"}]})",
                "unknown or comes after"},
        BadJson{"x_string", R"({"bones":[{"name":"root","x":"abc"}]})",
                "bones[0] 'root': x must be a number"},
        BadJson{"absurd_x", R"({"bones":[{"name":"root","x":1e300}]})",
                "x = 1e+300 is out of range"},
        BadJson{"absurd_rotation", R"({"bones":[{"name":"root","rotation":-1e7}]})", "rotation"},
        BadJson{"huge_scale", R"({"bones":[{"name":"root","scaleY":1e39}]})", "scaleY"},
        BadJson{"bad_transform", R"({"bones":[{"name":"root","transform":"sideways"}]})",
                "unknown transform 'sideways'"},
        BadJson{"skin_flag_string", R"({"bones":[{"name":"root","skin":"yes"}]})",
                "skin must be true or false"},
        BadJson{"slot_unknown_bone", R"({)" ROOT R"(,"slots":[{"name":"s","bone":"ghost"}]})",
                "slots[0] 's': unknown bone 'ghost'"},
        BadJson{"slot_without_bone", R"({)" ROOT R"(,"slots":[{"name":"s"}]})", "bone is required"},
        BadJson{"slot_bad_color",
                R"({)" ROOT R"(,"slots":[{"name":"s","bone":"root","color":"zzzzzzzz"}]})",
                "'zzzzzzzz' is not RRGGBBAA"},
        BadJson{"slot_short_color",
                R"({)" ROOT R"(,"slots":[{"name":"s","bone":"root","color":"fff"}]})",
                "is not RRGGBBAA"},
        BadJson{"slot_bad_blend",
                R"({)" ROOT R"(,"slots":[{"name":"s","bone":"root","blend":"glow"}]})",
                "unknown blend 'glow'"},
        BadJson{"duplicate_slot",
                R"({)" ROOT R"(,"slots":[{"name":"s","bone":"root"},{"name":"s","bone":"root"}]})",
                "duplicate slot"},
        BadJson{"slots_object", R"({)" ROOT R"(,"slots":{}})", "slots must be an array"},
        BadJson{"skins_number", R"({)" ROOT R"(,"skins":5})",
                "skins must be an array or an object"},
        BadJson{"skin_unknown_slot",
                R"({)" ROOT R"(,"skins":[{"name":"default","attachments":{"x":{}}}]})",
                "skin 'default': unknown slot 'x'"},
        BadJson{"skin_unknown_bone",
                R"({)" ROOT R"(,"skins":[{"name":"default","bones":["ghost"]}]})",
                "unknown bone 'ghost'"},
        BadJson{"missing_region",
                R"({)" ROOT "," SLOT
                R"(,"skins":[{"name":"default","attachments":{"s":{"leg":{}}}}]})",
                "skin 'default' slot 's' attachment 'leg': region 'leg' is not in the atlas"},
        BadJson{"missing_region_path",
                R"({)" ROOT "," SLOT R"(,"skins":{"default":{"s":{"body":{"path":"legs"}}}}})",
                "region 'legs' is not in the atlas"},
        BadJson{"attachment_not_object",
                R"({)" ROOT "," SLOT R"(,"skins":{"default":{"s":{"body":5}}}})",
                "attachment 'body': expected an object"},
        BadJson{"negative_width",
                R"({)" ROOT "," SLOT R"(,"skins":{"default":{"s":{"body":{"width":-4}}}}})",
                "width = -4 is out of range"},
        BadJson{"animation_unknown_bone",
                R"({)" ROOT R"(,"animations":{"a":{"bones":{"ghost":{}}}}})",
                "animation 'a' bone 'ghost': unknown bone"},
        BadJson{"animation_unknown_slot",
                R"({)" ROOT R"(,"animations":{"a":{"slots":{"ghost":{}}}}})", "unknown slot"},
        BadJson{"keys_not_array",
                R"({)" ROOT R"(,"animations":{"a":{"bones":{"root":{"rotate":{}}}}}})",
                "expected an array of keys"},
        BadJson{"keys_out_of_order",
                R"({)" ROOT
                R"(,"animations":{"a":{"bones":{"root":{"rotate":[{"time":1},{"time":0.5}]}}}}})",
                "rotate key 1: keys are not in time order"},
        BadJson{"negative_time",
                R"({)" ROOT R"(,"animations":{"a":{"bones":{"root":{"rotate":[{"time":-1}]}}}}})",
                "time = -1 is out of range"},
        BadJson{"bad_curve",
                R"({)" ROOT
                R"(,"animations":{"a":{"bones":{"root":{"rotate":[{"curve":true}]}}}}})",
                "curve must be"},
        BadJson{"short_curve_array",
                R"({)" ROOT
                R"(,"animations":{"a":{"bones":{"root":{"rotate":[{"curve":[0,1]}]}}}}})",
                "curve array must hold 4 numbers"},
        BadJson{"unknown_curve",
                R"({)" ROOT
                R"(,"animations":{"a":{"bones":{"root":{"rotate":[{"curve":"wobbly"}]}}}}})",
                "unknown curve 'wobbly'"},
        BadJson{"angle_string",
                R"({)" ROOT R"(,"animations":{"a":{"bones":{"root":{"rotate":[{"angle":"x"}]}}}}})",
                "angle must be a number"},
        BadJson{"attachment_name_number",
                R"({)" ROOT "," SLOT
                R"(,"animations":{"a":{"slots":{"s":{"attachment":[{"name":3}]}}}}})",
                "name must be a string"},
        BadJson{"draw_order_out_of_range",
                R"({)" ROOT "," SLOT
                R"(,"animations":{"a":{"drawOrder":[{"offsets":[{"slot":"s","offset":3}]}]}}})",
                "outside the draw order"},
        BadJson{"draw_order_unknown_slot",
                R"({)" ROOT "," SLOT
                R"(,"animations":{"a":{"drawOrder":[{"offsets":[{"slot":"q","offset":0}]}]}}})",
                "unknown slot 'q'"},
        BadJson{"draw_order_fraction",
                R"({)" ROOT "," SLOT
                R"(,"animations":{"a":{"drawOrder":[{"offsets":[{"slot":"s","offset":0.5}]}]}}})",
                "offset must be an integer"},
        BadJson{"animations_array", R"({)" ROOT R"(,"animations":[]})",
                "animations must be an object"}),
    [](const testing::TestParamInfo<BadJson>& info) { return std::string(info.param.name); });

TEST(SkeletonData, MultiplePagesAreRejected) {
  std::string error;
  // Two pages are fine for the atlas itself, so this parse must succeed. The refusal belongs to
  // the figure below, whose attachments one and two lie on different pages, while skeleton data
  // has room for a single atlasPage.
  auto atlas = parseAtlas(
      "a.png\nsize: 8,8\none\nbounds: 0,0,8,8\n\nb.png\nsize: 8,8\ntwo\nbounds: 0,0,8,8\n", error);
  ASSERT_TRUE(atlas) << error;
  EXPECT_FALSE(parseSkeletonData(
      R"({"bones":[{"name":"root"}],"slots":[{"name":"s","bone":"root"}],
          "skins":{"default":{"s":{"one":{},"two":{}}}}})",
      *atlas, error));
  EXPECT_NE(error.find("another atlas page"), std::string::npos) << error;
}

TEST(SkeletonData, EveryPrefixOfAValidFileIsHandled) {
  std::string error;
  // Both atlases are parsed once, outside the loop, because each fixture is read again for every
  // prefix length.
  Atlas hero = heroAtlas();
  Atlas chain = *parseAtlas(readFixture("chain.atlas"), error);
  for (auto [file, atlas] : {std::pair{"hero.json", &hero}, std::pair{"chain.json", &chain}}) {
    const std::string text = readFixture(file);
    // An empty text would leave just the empty prefix to try, and the test would pass without
    // testing anything.
    ASSERT_FALSE(text.empty());
    int parsed = 0;
    // The bounds take in the empty prefix and the whole text.
    for (std::size_t n = 0; n <= text.size(); ++n) {
      // The view is not ended by a zero byte: the rest of the file follows it in memory. The
      // parser must stop at the given length, or a cut file would be read as if it were whole.
      auto data = parseSkeletonData(std::string_view(text).substr(0, n), *atlas, error);
      if (data) {
        ++parsed;
      } else {
        // A refusal without a message would leave the caller nothing to show.
        EXPECT_FALSE(error.empty()) << file << " prefix " << n;
      }
    }
    EXPECT_LE(parsed, 2) << file;  // only the whole file (and with its final newline trimmed)
  }
}

TEST(SkeletonData, MutatedFilesNeverCrash) {
  std::string error;
  Atlas chain = *parseAtlas(readFixture("chain.atlas"), error);
  const std::string original = readFixture("chain.json");
  const std::string alphabet = "{}[]:,\"0123456789.-e truefalsnul";
  // The seed is fixed, so each run makes the same edits and a failing round can be repeated.
  std::uint32_t seed = 777;
  // Unsigned arithmetic wraps at 32 bits, which the sequence relies on; with a signed type the
  // overflow would be undefined.
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  for (int round = 0; round < 3000; ++round) {
    std::string text = original;
    // One to four edits keep most of the text intact, so faults also reach the checks behind the
    // JSON syntax, such as names, ranges and indices.
    const int edits = 1 + static_cast<int>(next() % 4);
    for (int e = 0; e < edits; ++e) {
      // The shift drops the lowest bits, which repeat after few steps in this kind of generator.
      // Two edits may hit the same place, in which case the later one stays.
      std::size_t at = (next() >> 4) % text.size();
      // The replacements are characters that JSON itself uses, so an edit can change a number or
      // the structure and still leave text that parses.
      text[at] = alphabet[(next() >> 8) % alphabet.size()];
    }
    auto data = parseSkeletonData(text, chain, error);
    // An altered file may still be valid, so acceptance is no failure here. What is checked is
    // that the parser returns and that a refusal has a message.
    if (!data) {
      EXPECT_FALSE(error.empty());
    }
  }
  std::string garbage;
  // The top eight bits give bytes over the full range, zero and invalid UTF-8 included.
  for (int i = 0; i < 5000; ++i) garbage += static_cast<char>(next() >> 24);
  EXPECT_FALSE(parseSkeletonData(garbage, chain, error));
  // Brackets nested 100000 deep and never closed. A reader that uses stack for each level could
  // run out of it here, so the text has to be refused by an ordinary return.
  EXPECT_FALSE(parseSkeletonData(std::string(100000, '['), chain, error));
}

}  // namespace
}  // namespace engine::skeleton
