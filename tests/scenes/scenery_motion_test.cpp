// The scenery's motions as the child sees them: sways, stretches and rustles that always come
// back to where they started, drifts and flights that wrap around, the sea's bulge, the stars,
// and the nebulae that hang from the right edge on very wide screens.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "app/globals.hpp"
#include "scenes/puzzle_test_util.hpp"

namespace {

using namespace puzzle_test;

// Searches only under the current scene's view, so pictures elsewhere in the display tree do not
// count. Several tests below index the result and so depend on its order.
std::vector<engine::Node*> imagesOf(GameHarness& h, const std::string& file) {
  return h.showing(file, h.engine().scenes().current()->view());
}

// A motion that goes out and back: every value stays within its bounds, comes back exactly to
// its start, and sets out again.
struct Returning {
  const char* what;
  int scene;
  std::string file;
  engine::TweenProp prop;
  // The value at rest and the limits it may reach. Where low equals start, as for the sea bulge,
  // the motion may only go upwards.
  float start, low, high;
  // How long to watch, in simulated time. It must cover a full trip out and back plus the next
  // departure.
  double withinMs;
  // GoogleTest finds this by argument-dependent lookup and prints the label instead of the raw
  // bytes of the struct.
  friend void PrintTo(const Returning& r, std::ostream* os) { *os << r.what; }
};

class ReturningMotion : public ::testing::TestWithParam<Returning> {};

TEST_P(ReturningMotion, ComesBackToItsStartAndGoesAgain) {
  const Returning m = GetParam();
  GameHarness h(options(m.scene));
  auto nodes = imagesOf(h, m.file);
  ASSERT_FALSE(nodes.empty()) << m.file;
  // All the copies of the picture must begin exactly at rest, since the phases below are counted
  // from there.
  for (engine::Node* node : nodes) {
    ASSERT_FLOAT_EQ(engine::Tweens::get(*node, m.prop), m.start);
  }
  std::vector<int> phase(nodes.size(), 0);  // 0 at start, 1 away, 2 back, 3 away again
  const double end = h.now() + m.withinMs;
  // Goes frame by frame, because a larger step could jump over the frame in which the value is
  // back at its start.
  while (h.now() < end) {
    h.engine().advanceFrame();
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const float v = engine::Tweens::get(*nodes[i], m.prop);
      // The slack covers float rounding at the extremes; it does not apply to the return, which is
      // compared exactly.
      ASSERT_GE(v, m.low - 1e-4f) << m.what;
      ASSERT_LE(v, m.high + 1e-4f) << m.what;
      const bool atStart = v == m.start;
      // Even phases wait for the value to leave its start and phase 1 waits for it to return. The
      // palm's rotation going 0, -2, 0, -1 takes the phase from 0 to 1, 2 and 3. Phase 3 matches
      // neither condition, so the count stops there.
      if ((phase[i] % 2 == 0 && !atStart) || (phase[i] == 1 && atStart)) ++phase[i];
    }
  }
  // Each copy is judged by itself, so one that stands still fails even if the others move.
  for (std::size_t i = 0; i < nodes.size(); ++i)
    EXPECT_GE(phase[i], 3) << m.what << " " << i << " did not return and set out again";
}

using P = engine::TweenProp;
INSTANTIATE_TEST_SUITE_P(
    Scenery, ReturningMotion,
    ::testing::Values(
        Returning{"palm sway", 1, "escena1/palmera.png", P::Rotation, 0, -5, 5, 61000},
        Returning{"nebula stretch (width)", 3, "escena3/nebulosa_2.png", P::XScale, 1, 0.5f, 1.5f,
                  61000},
        Returning{"nebula stretch (height)", 3, "escena3/nebulosa_4.png", P::YScale, 1, 1, 1.05f,
                  61000},
        Returning{"leaves rustle (width)", 5, "escena5/hojas_2.png", P::XScale, 1, 0.925f, 1.075f,
                  25000},
        Returning{"leaves rustle (height)", 5, "escena5/hojas_1.png", P::YScale, 1, 0.925f, 1.075f,
                  25000},
        Returning{"leaves shake", 5, "escena5/hojas_2.png", P::Rotation, 0, -5, 5, 120000},
        Returning{"sea bulge", 4, "escena4/fondo.jpg", P::Intensity, 1, 1, 1.2f, 81000}),
    [](const auto& info) {
      // Test names may hold only letters, digits and underscores, so "nebula stretch (width)"
      // becomes "nebula_stretch__width_". The labels must still differ from one another after
      // this.
      std::string name = info.param.what;
      std::replace_if(
          name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
      return name;
    });

TEST(Scenery, TheSeaAndItsFloorBulge) {
  GameHarness h(options(4));
  for (const char* file : {"escena4/fondo.jpg", "escena4/fondo_1.png"}) {
    auto nodes = imagesOf(h, file);
    ASSERT_EQ(nodes.size(), 1u) << file;
    // showing returns plain nodes, and the bulge flag belongs to Image, hence the cast.
    EXPECT_TRUE(static_cast<engine::Image*>(nodes[0])->bulge) << file;
  }
}

// A drift or a flight across the screen: it moves steadily one way and, at the far side,
// starts again from its first side.
struct Crossing {
  const char* what;
  int scene;
  std::string file;
  bool parent;  // the motion is on the group that holds the picture
  // The x at which a crossing begins and the x at which it ends. The larger may come first: the
  // fish goes from 1580 to -1580.
  float from, to;
  double shortestMs;  // the quickest crossing it may draw
  // Must be longer than the slowest crossing, or no wrap would be seen and the test would fail.
  double withinMs;
  friend void PrintTo(const Crossing& c, std::ostream* os) { *os << c.what; }
};

class Wrapping : public ::testing::TestWithParam<Crossing> {};

TEST_P(Wrapping, CrossesAndStartsAgainFromItsFirstSide) {
  const Crossing c = GetParam();
  GameHarness h(options(c.scene, 1280, 720));
  auto nodes = imagesOf(h, c.file);
  ASSERT_FALSE(nodes.empty()) << c.file;
  // Only the first match is followed. For the flock that is the group holding the birds, as their
  // own x is relative to it.
  engine::Node* node = c.parent ? nodes[0]->parent() : nodes[0];
  ASSERT_NE(node, nullptr);
  const float from = c.from, to = c.to;  // with ANCHOt = 1280
  EXPECT_FLOAT_EQ(node->x, from);
  const float direction = to > from ? 1 : -1;
  // The furthest it may move in one frame, taken from the quickest crossing, plus a little for
  // rounding. The cloud covers 1880 in at least 30000 ms, so about 1.04 a frame.
  const double step = std::abs(to - from) / c.shortestMs * kFrameMs + 0.01;
  int wraps = 0;
  float before = node->x;
  const double end = h.now() + c.withinMs;
  while (h.now() < end) {
    h.engine().advanceFrame();
    const float x = node->x;
    // Multiplying by the direction makes forward movement positive whichever way it travels, so a
    // negative result can only be the jump back to the first side.
    if ((x - before) * direction < 0) {
      ++wraps;
      // The last position before the jump must be within one frame's movement of the far side, and
      // the first one after it must be exactly the starting side.
      EXPECT_NEAR(before, to, step) << c.what << ": turned back before the far side";
      EXPECT_FLOAT_EQ(x, from) << c.what << ": did not start from its first side";
    } else {
      EXPECT_LE((x - before) * direction, step) << c.what << ": jumped";
    }
    before = x;
  }
  // Without this, a picture that never moved would pass, since standing still is not a jump.
  EXPECT_GE(wraps, 1) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Scenery, Wrapping,
    ::testing::Values(
        Crossing{"cloud", 2, "escena2/nube.png", false, -300, 1280 + 300, 30000, 51000},
        Crossing{"small cloud", 2, "escena2/nube2.png", false, -300, 1280 + 300, 30000, 51000},
        Crossing{"fish", 4, "escena4/peces.png", false, 1280 + 300, -1280 - 300, 30000, 51000},
        Crossing{"flock", 7, "escena7/pajaro.png", true, -1300, 1280 + 2300, 20000, 31000}),
    [](const auto& info) {
      std::string name = info.param.what;
      std::replace(name.begin(), name.end(), ' ', '_');
      return name;
    });

TEST(Scenery, TheSecondFishSwimsTheOtherWayMirroredAndLarger) {
  GameHarness h(options(4));
  auto fish = imagesOf(h, "escena4/peces.png");
  ASSERT_EQ(fish.size(), 2u);
  EXPECT_FLOAT_EQ(fish[0]->y, 100);
  EXPECT_FLOAT_EQ(fish[1]->y, 400);
  // A negative x scale mirrors the picture, so both scales stand for the same enlargement of 1.5.
  EXPECT_FLOAT_EQ(fish[1]->xScale, -1.5f);
  EXPECT_FLOAT_EQ(fish[1]->yScale, 1.5f);
  for (auto* f : fish) EXPECT_FLOAT_EQ(f->alpha, 0.6f);
}

TEST(Scenery, TheFlockIsEightBirdsInTwoRaggedLines) {
  GameHarness h(options(7));
  auto birds = imagesOf(h, "escena7/pajaro.png");
  ASSERT_EQ(birds.size(), 8u);
  ASSERT_NE(birds[0]->parent(), nullptr);
  EXPECT_FLOAT_EQ(birds[0]->parent()->y, 50);
  for (int i = 1; i <= 4; ++i) {
    // The birds were added in pairs, upper then lower, so i = 1 reads places 0 and 1 and i = 4
    // reads 6 and 7.
    const auto* upper = birds[2 * (i - 1)];
    const auto* lower = birds[2 * (i - 1) + 1];
    EXPECT_EQ(upper->parent(), birds[0]->parent());
    // The lines draw together along the flock: 20 and 160 for the first pair, 80 and 100 for the
    // last.
    EXPECT_FLOAT_EQ(upper->y, 20.0f * i);
    EXPECT_FLOAT_EQ(lower->y, 180.0f - 20.0f * i);
    // Each bird is shifted by 1 to 20, so the first upper one may stand anywhere from 101 to 120.
    EXPECT_GE(upper->x, 100.0f * i + 1);
    EXPECT_LE(upper->x, 100.0f * i + 20);
    // The lower line trails by 0.4 of a place: for i = 1 the range is -39 to -20. The extra slack
    // is there because 1.4 has no exact float value.
    EXPECT_GE(lower->x, 100.0f * (i - 1.4f) + 1 - 1e-3f);
    EXPECT_LE(lower->x, 100.0f * (i - 1.4f) + 20 + 1e-3f);
    EXPECT_FLOAT_EQ(upper->alpha, 0.7f);
  }
}

TEST(Scenery, FortyStarsTwinkleOverTheVisibleScreenRightOfOne) {
  GameHarness h(options(3, 1280, 720));
  auto stars = imagesOf(h, "escena3/estrella.png");
  ASSERT_EQ(stars.size(), 40u);
  for (auto* s : stars) {
    // The left limit is 1 and not the visible edge at -160, so the strip to the left of it has no
    // stars.
    EXPECT_GE(s->x, 1);
    EXPECT_LE(s->x, game::RIGHT);
    EXPECT_GE(s->y, 1);
    EXPECT_LE(s->y, game::ALTO);
    EXPECT_GE(s->xScale, 0.25f);
    EXPECT_LE(s->xScale, 0.5f);
    EXPECT_FLOAT_EQ(s->xScale, s->yScale);
    EXPECT_FLOAT_EQ(s->alpha, 0.8f);
  }
  h.advance(500);
  int dimmer = 0;
  for (auto* s : stars) {
    EXPECT_GE(s->alpha, 0.1f - 1e-4f);
    EXPECT_LE(s->alpha, 0.8f + 1e-4f);
    // A strict comparison, counted over all the stars: after half a second none may still be, or
    // be back, at its full 0.8.
    dimmer += s->alpha < 0.8f;
  }
  EXPECT_EQ(dimmer, 40);
}

// On a screen wider than 1480 the nebulae hang from the visible right edge.
struct Nebulae {
  int width;
  // Expected x of nebulosa_2, nebulosa_3 and nebulosa_4, in that order.
  float x2, x3, x4;
};

class NebulaEdge : public ::testing::TestWithParam<Nebulae> {};

TEST_P(NebulaEdge, KeepTheirPlaceUnlessTheScreenIsWiderThan1480) {
  const Nebulae n = GetParam();
  GameHarness h(options(3, n.width, 720));
  const std::pair<const char*, float> expected[] = {{"escena3/nebulosa_2.png", n.x2},
                                                    {"escena3/nebulosa_3.png", n.x3},
                                                    {"escena3/nebulosa_4.png", n.x4}};
  for (const auto& [file, x] : expected) {
    auto nodes = imagesOf(h, file);
    ASSERT_EQ(nodes.size(), 1u) << file;
    EXPECT_FLOAT_EQ(nodes[0]->x, x) << file << " at width " << n.width;
    auto* image = static_cast<engine::Image*>(nodes[0]);
    // With the anchor at 1, x is the picture's right edge, which is why the same x puts all three
    // against the edge of a very wide screen.
    EXPECT_FLOAT_EQ(image->anchorX, 1);
    EXPECT_FLOAT_EQ(nodes[0]->alpha, 0.8f);
  }
}

// The visible right edge is 960 plus half the extra width: 1222 at 1484 and 1580 at 2200. At 1480
// exactly the nebulae still keep their own places, so the rows on either side pin down the strict
// limit.
INSTANTIATE_TEST_SUITE_P(
    Scenery, NebulaEdge,
    ::testing::Values(Nebulae{960, 1209, 1364, 1181}, Nebulae{1280, 1209, 1364, 1181},
                      Nebulae{1480, 1209, 1364, 1181}, Nebulae{1484, 1222, 1222, 1222},
                      Nebulae{2200, 1580, 1580, 1580}),
    [](const auto& info) { return "width" + std::to_string(info.param.width); });

// Full-screen backgrounds fill the visible width when they are narrower.
class Backgrounds : public ::testing::TestWithParam<std::pair<int, std::string>> {};

TEST_P(Backgrounds, FillTheVisibleWidth) {
  const auto& [scene, file] = GetParam();
  GameHarness h(options(scene, 1280, 720));
  auto nodes = imagesOf(h, file);
  ASSERT_FALSE(nodes.empty()) << file;
  auto* image = static_cast<engine::Image*>(nodes[0]);
  // A picture without a width was not loaded, and the sums below would mean nothing.
  if (image->width() <= 0) GTEST_SKIP() << file << " is not cooked";
  // 480 is the middle of the visible range, which runs from -160 to 1120 at this width.
  EXPECT_FLOAT_EQ(image->x, 480);
  EXPECT_FLOAT_EQ(image->y, 360);
  // At least, not exactly: a picture already wide enough may reach past the edges. The height is
  // never stretched to match, so the y scale stays 1.
  EXPECT_GE(image->width() * image->xScale, 1280 - 0.01f);
  EXPECT_FLOAT_EQ(image->yScale, 1);
}

INSTANTIATE_TEST_SUITE_P(Scenery, Backgrounds,
                         ::testing::Values(std::pair{1, std::string("escena1/fondo_1.png")},
                                           std::pair{2, std::string("escena2/fondo1.jpg")},
                                           std::pair{2, std::string("escena2/fondo2.png")},
                                           std::pair{3, std::string("escena3/fondo.png")},
                                           std::pair{4, std::string("escena4/fondo.jpg")},
                                           std::pair{5, std::string("escena5/fondo_1.jpg")},
                                           std::pair{6, std::string("escena6/fondo.jpg")},
                                           std::pair{7, std::string("escena7/fondo.jpg")}));

}  // namespace
