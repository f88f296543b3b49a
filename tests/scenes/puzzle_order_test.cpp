// The order in which the characters arrive: a permutation, every one of them equally likely.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <vector>

#include "engine/core/random.hpp"
#include "scenes/puzzle_scene.hpp"

namespace {

TEST(ArrivalOrder, IsAlwaysAPermutationOfOneToN) {
  engine::random().seed(7);
  for (int n = 1; n <= 7; ++n) {
    for (int draw = 0; draw < 200; ++draw) {
      std::vector<int> order = game::drawArrivalOrder(n);
      std::sort(order.begin(), order.end());
      for (int i = 1; i <= n; ++i) ASSERT_EQ(order[i - 1], i) << "n = " << n;
    }
  }
}

// Chi-square over the 120 orders of five characters (119 degrees of freedom): an even shuffle
// goes above 190 about once in twenty-five thousand seeds, while a biased one (a forward
// exchange of every entry with any entry, say) lands far above it.
TEST(ArrivalOrder, TheHundredAndTwentyOrdersOfFiveAreEquallyLikely) {
  for (std::uint32_t seed : {1u, 2u, 3u}) {
    engine::random().seed(seed);
    constexpr int kDraws = 120 * 500;
    std::map<std::vector<int>, int> counts;
    for (int i = 0; i < kDraws; ++i) ++counts[game::drawArrivalOrder(5)];
    ASSERT_EQ(counts.size(), 120u) << "seed " << seed;
    const double expected = kDraws / 120.0;
    double chi2 = 0;
    for (const auto& [order, count] : counts)
      chi2 += (count - expected) * (count - expected) / expected;
    EXPECT_LT(chi2, 190) << "seed " << seed;
  }
}

TEST(ArrivalOrder, EachCharacterIsEquallyLikelyToComeFirst) {
  engine::random().seed(11);
  constexpr int kDraws = 70000;
  std::vector<int> first(8, 0);
  for (int i = 0; i < kDraws; ++i) ++first[game::drawArrivalOrder(7)[0]];
  for (int k = 1; k <= 7; ++k) EXPECT_NEAR(first[k], kDraws / 7.0, 400) << "character " << k;
}

}  // namespace
