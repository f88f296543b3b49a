/*
 * Works out the tile puzzle's board position, grid, random orders and snap targets as plain
 * numbers, leaving the moving of tiles to the caller.
 */
#include "scenes/mosaicos_rules.hpp"

#include <algorithm>
#include <cmath>
#include <utility>

#include "app/globals.hpp"
#include "engine/core/random.hpp"

namespace game::mosaicos {

float boardLeft() {
  return (ANCHO - kBoardWidth) / 2;
}

float boardTop() {
  return (ALTO - kBoardHeight) / 2;
}

Level levelFor(int nivel) {
  static const int rows[] = {2, 3, 3, 4};
  static const int columns[] = {3, 3, 4, 6};
  const int n = std::clamp(nivel, 1, 4);
  // Level 4 would give an alpha of -0.1, so the maximum holds it at 0.
  return {rows[n - 1], columns[n - 1], std::max(0.0f, 0.3f - 0.1f * n)};
}

int toint(double v) {
  const double f = std::floor(v);
  return static_cast<int>(v - f > 0.5 ? f + 1 : f);
}

void shuffleTable(std::vector<int>& table) {
  for (int i = static_cast<int>(table.size()); i >= 2; --i) {
    // j may equal i, so an entry can stay where it is.
    const int j = engine::random().between(1, i);
    std::swap(table[i - 1], table[j - 1]);
  }
}

std::vector<int> forwardExchange(int n) {
  std::vector<int> order(n);
  for (int i = 1; i <= n; ++i) order[i - 1] = i;
  for (int i = 1; i <= n; ++i) {
    const int j = engine::random().between(1, n);
    std::swap(order[i - 1], order[j - 1]);
  }
  return order;
}

engine::Point destination(engine::Point released, engine::Point mark, float w, float h) {
  const float bl = boardLeft(), bt = boardTop();
  // Every drop snaps to its nearest cell, the top-left cell's tile too, so no tile is ever
  // left lying half off the board with its cell empty.
  const float x = bl + w * toint((released.x - bl) / w);
  // With three rows h is 167, so row 2 snaps to bt + 334, under 2 units from its home.
  const float y = bt + h * toint((released.y - bt) / h);
  // With w = 240, a tile snapped to bl + 720 exceeds bl + 719 and returns to its mark.
  const bool outside =
      x > bl + kBoardWidth - 1 || x < bl - w + 1 || y < bt - h + 1 || y > bt + kBoardHeight - 1;
  return outside ? mark : engine::Point{x, y};
}

}  // namespace game::mosaicos
