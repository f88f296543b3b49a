// Triangles a posed skeleton hands to the display: positions in skeleton world units (y up, as
// computed), UVs on the figure's single atlas page (v = 0 top row), straight 8-bit colours
// (already multiplied by alpha when the page is premultiplied).
#pragma once

#include <cstdint>
#include <vector>

namespace engine::skeleton {

struct Vertex {
  float x, y, u, v;
  std::uint8_t r, g, b, a;
};

struct Mesh {
  std::vector<Vertex> vertices;
  std::vector<int> indices;  // triangles, three indices each
};

// Axis-aligned box; empty (min > max) when nothing is visible.
struct Bounds {
  float minX = 1, minY = 1, maxX = 0, maxY = 0;
  bool empty() const { return minX > maxX || minY > maxY; }
};

}  // namespace engine::skeleton
