/*
 * Checks the easing curves as plain functions from progress to value. A table of named points goes
 * through one parameterised test, and a separate sweep over the elastic curve checks its shape
 * between the end points, which single points can't show.
 */
#include "engine/tween/easing.hpp"

#include <gtest/gtest.h>

namespace {

struct EasingCase {
  const char* name;
  engine::Easing curve;
  double t, expected;
};

class EasingKeyPoints : public ::testing::TestWithParam<EasingCase> {};

TEST_P(EasingKeyPoints, HitsItsKeyPoint) {
  const auto& c = GetParam();
  EXPECT_NEAR(c.curve(c.t), c.expected, 1e-3) << c.name << " at " << c.t;
}

// The middle of outExpo is 1 - 2^(-10 * 0.5) = 1 - 1/32 = 0.96875. The loop curve reaches 1 at
// halfway and is back at 0 at the end, so repeats of it join without a jump.
INSTANTIATE_TEST_SUITE_P(
    Curves, EasingKeyPoints,
    ::testing::Values(EasingCase{"linear", engine::easing::linear, 0.25, 0.25},
                      EasingCase{"inQuad", engine::easing::inQuad, 0.5, 0.25},
                      EasingCase{"outQuad", engine::easing::outQuad, 0.5, 0.75},
                      EasingCase{"outExpo start", engine::easing::outExpo, 0, 0},
                      EasingCase{"outExpo mid", engine::easing::outExpo, 0.5, 1 - 1.0 / 32},
                      EasingCase{"outExpo end", engine::easing::outExpo, 1, 1},
                      EasingCase{"outElastic start", engine::easing::outElastic, 0, 0},
                      EasingCase{"outElastic end", engine::easing::outElastic, 1, 1},
                      EasingCase{"inOutElastic start", engine::easing::inOutElastic, 0, 0},
                      EasingCase{"inOutElastic mid", engine::easing::inOutElastic, 0.5, 0.5},
                      EasingCase{"inOutElastic end", engine::easing::inOutElastic, 1, 1},
                      EasingCase{"loop start", engine::easing::continuousLoop, 0, 0},
                      EasingCase{"loop halfway", engine::easing::continuousLoop, 0.5, 1},
                      EasingCase{"loop quarter", engine::easing::continuousLoop, 0.25, 0.5},
                      EasingCase{"loop end", engine::easing::continuousLoop, 1, 0}));

TEST(Easing, ElasticOutOvershootsThenSettles) {
  double highest = 0;
  // Dividing by 100.0 keeps the fraction; integer division would give 0 for each i below 100 and
  // the sweep would miss the overshoot.
  for (int i = 0; i <= 100; ++i) highest = std::max(highest, engine::easing::outElastic(i / 100.0));
  EXPECT_GT(highest, 1.1);  // the spring goes past its end before settling
  EXPECT_NEAR(engine::easing::outElastic(0.99), 1, 0.01);
}

}  // namespace
