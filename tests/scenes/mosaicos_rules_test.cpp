// The tile puzzle's rules on their own: rounding with halves going down, the level table, the
// two shuffles, and where a dropped tile's corner takes it.
#include "scenes/mosaicos_rules.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <numeric>

#include "app/globals.hpp"
#include "engine/core/random.hpp"

namespace {

using namespace game::mosaicos;

TEST(MosaicosRules, TointRoundsToNearestWithHalvesGoingDown) {
  struct Case {
    double v;
    int expected;
  };
  // 2.5 to 2 rules out halves going away from zero, and -2.5 to -3 rules out halves going toward
  // zero or to even, so halves must go toward minus infinity. 443.33 is the third row's corner
  // when there are three rows: 110 + 2 * 500 / 3.
  for (const Case c : {Case{2.5, 2},
                       {-2.5, -3},
                       {2.51, 3},
                       {-2.49, -2},
                       {443.33, 443},
                       {166.67, 167},
                       {0, 0},
                       {-0.5, -1},
                       {-0.4, 0}})
    EXPECT_EQ(toint(c.v), c.expected) << c.v;
}

TEST(MosaicosRules, LevelTable) {
  struct Case {
    int nivel, rows, columns;
    float alpha;
  };
  for (const Case c : {Case{1, 2, 3, 0.2f}, {2, 3, 3, 0.1f}, {3, 3, 4, 0}, {4, 4, 6, 0}}) {
    const Level l = levelFor(c.nivel);
    EXPECT_EQ(l.rows, c.rows) << c.nivel;
    EXPECT_EQ(l.columns, c.columns) << c.nivel;
    EXPECT_NEAR(l.pictureAlpha, c.alpha, 1e-6) << c.nivel;
  }
}

TEST(MosaicosRules, BothShufflesGivePermutations) {
  // The fixed seed lets a failing size be reproduced. shuffleTable reorders the caller's vector in
  // place, while forwardExchange returns a new order; sorting each and comparing with 1..n shows
  // that no number is lost or doubled.
  engine::random().seed(7);
  for (int n : {1, 5, 7, 24}) {
    std::vector<int> table(n);
    std::iota(table.begin(), table.end(), 1);
    shuffleTable(table);
    std::vector<int> order = forwardExchange(n);
    std::sort(table.begin(), table.end());
    std::sort(order.begin(), order.end());
    for (int i = 0; i < n; ++i) {
      EXPECT_EQ(table[i], i + 1);
      EXPECT_EQ(order[i], i + 1);
    }
  }
}

// Level 1 on the 960 by 720 content area: board corner (120, 110), tiles of 240 by 250.
TEST(MosaicosRules, DestinationOfADrop) {
  // destination() is passed neither board nor screen size, so the globals are set here instead of
  // depending on an earlier test.
  game::ANCHO = 960;
  game::ALTO = 720;
  const engine::Point mark{360, 110};
  struct Case {
    const char* what;
    engine::Point released, expected;
  };
  // Counted in cells from the board corner, (490, 240) is 370 / 240 = 1.54 across and 130 / 250 =
  // 0.52 down, which round to column 2, row 1: (600, 360). Halves going down make the edges
  // unequal: x 0 gives -0.5, so -1 and back to the mark, but x 720 gives 2.5, so 2, still the last
  // column.
  for (const Case c : {
           Case{"inside a cell", {380, 140}, {360, 110}},
           {"nearer the next cell", {490, 240}, {600, 360}},
           {"half a tile beyond the left edge", {0, 110}, mark},
           {"just under half beyond the left edge", {1, 110}, {120, 110}},
           {"half beyond the right edge", {720, 110}, {600, 110}},
           {"over half beyond the right edge", {721, 110}, mark},
           {"under half above the top", {120, -14}, {120, 110}},
           {"half above the top", {120, -15}, mark},
           {"over half below the bottom", {360, 486}, mark},
           {"top-left corner off both edges", {-60, -77}, mark},
           {"far away", {2000, -900}, mark},
       }) {
    const engine::Point d = destination(c.released, mark, 240, 250);
    EXPECT_FLOAT_EQ(d.x, c.expected.x) << c.what;
    EXPECT_FLOAT_EQ(d.y, c.expected.y) << c.what;
  }
}

}  // namespace
