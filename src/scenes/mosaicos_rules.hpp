// The tile puzzle's rules that hold without a screen: the level table, the rounding of
// positions (halves go down), the two shuffles, and where a dropped tile ends up. The scene
// `mosaicos` plays by them; tests check the edge cases here directly.
#pragma once

#include <vector>

#include "engine/core/geometry.hpp"

namespace game::mosaicos {

// The board: 720 by 500, its top-left corner centred in the content area.
constexpr float kBoardWidth = 720, kBoardHeight = 500;
float boardLeft();
float boardTop();

struct Level {
  int rows, columns;
  float pictureAlpha;  // of the faint picture behind the tiles: 0.3 - 0.1 * nivel, not below 0
};
// The level table at `nivel` (1 to 4; other values are taken as the nearest level).
Level levelFor(int nivel);

// The whole number nearest to v, halves going down: 2.5 gives 2, -2.5 gives -3.
int toint(double v);

// Backward Fisher-Yates over the whole list: for i from n down to 2, swap entry i with a
// random entry from 1 to i.
void shuffleTable(std::vector<int>& table);

// The list 1..n, then for i from 1 to n entry i exchanged with a random entry from 1 to n.
std::vector<int> forwardExchange(int n);

// Where a tile released with its corner at `released` goes, with `mark` the place where its
// drag began and w by h the level's snapping tile size: the nearest cell, or back to `mark`
// when that cell lies outside the grid.
engine::Point destination(engine::Point released, engine::Point mark, float w, float h);

}  // namespace game::mosaicos
