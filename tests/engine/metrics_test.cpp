/*
 * Checks how a 960x720 content area is fitted into screens of other shapes. Each row gives a
 * screen in pixels and the visible area expected in content units; the test then checks that the
 * pixel transform centres the content and that its inverse leads back.
 */
#include "engine/display/metrics.hpp"

#include <gtest/gtest.h>

namespace {

struct MetricsCase {
  const char* screen;
  int w, h;
  float visibleW, visibleH, left, right, top, bottom;
};

class Letterbox : public ::testing::TestWithParam<MetricsCase> {};

TEST_P(Letterbox, VisibleAreaAndEdges) {
  const auto& c = GetParam();
  const auto m = engine::ContentMetrics::compute(c.w, c.h);
  EXPECT_FLOAT_EQ(m.visibleWidth, c.visibleW) << c.screen;
  EXPECT_FLOAT_EQ(m.visibleHeight, c.visibleH) << c.screen;
  EXPECT_FLOAT_EQ(m.left, c.left) << c.screen;
  EXPECT_FLOAT_EQ(m.right, c.right) << c.screen;
  EXPECT_FLOAT_EQ(m.top, c.top) << c.screen;
  EXPECT_FLOAT_EQ(m.bottom, c.bottom) << c.screen;
  // The content area's corners land centred on the screen.
  const auto px = m.toPixels();
  const auto topLeft = px.apply({0, 0}), bottomRight = px.apply({960, 720});
  EXPECT_NEAR(topLeft.x, c.w - bottomRight.x, 0.01) << c.screen;
  EXPECT_NEAR(topLeft.y, c.h - bottomRight.y, 0.01) << c.screen;
  const auto back = m.toContent(topLeft.x, topLeft.y);
  EXPECT_NEAR(back.x, 0, 1e-3);
  EXPECT_NEAR(back.y, 0, 1e-3);
}

// At 1280x1024 the width sets the scale, 1280 / 960 = 4/3, so 1024 / (4/3) = 768 units are
// visible. The 48 beyond 720 split evenly, 24 above and 24 below: -24 to 744.
INSTANTIATE_TEST_SUITE_P(
    Screens, Letterbox,
    ::testing::Values(MetricsCase{"4:3", 1024, 768, 960, 720, 0, 960, 0, 720},
                      MetricsCase{"16:9", 1280, 720, 1280, 720, -160, 1120, 0, 720},
                      MetricsCase{"16:9 hd", 1920, 1080, 1280, 720, -160, 1120, 0, 720},
                      MetricsCase{"5:4", 1280, 1024, 960, 768, 0, 960, -24, 744}));

}  // namespace
