/*
 * Estimates how many screenfuls of pixels a draw list paints, adding up triangle areas so that
 * overlapping ones count each time.
 */
#include "engine/render/draw_list.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

double DrawList::screensPainted(int first) const {
  if (width <= 0 || height <= 0) return 0;
  double pixels = 0;
  for (const auto& batch : batches) {
    const int end = batch.firstIndex + batch.indexCount;
    // `first` must fall on a triangle's first corner, as a batch that begins before it is entered
    // partway.
    for (int i = std::max(batch.firstIndex, first); i + 2 < end; i += 3) {
      const Vertex &a = vertices[indices[i]], &b = vertices[indices[i + 1]],
                   &c = vertices[indices[i + 2]];
      const double area = std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2;
      // The share of the triangle's box that lies on the screen stands for its own share.
      const float x0 = std::min({a.x, b.x, c.x}), x1 = std::max({a.x, b.x, c.x});
      const float y0 = std::min({a.y, b.y, c.y}), y1 = std::max({a.y, b.y, c.y});
      const double boxArea = static_cast<double>(x1 - x0) * (y1 - y0);
      // A triangle with a flat box paints nothing, and would divide by zero below.
      if (boxArea <= 0) continue;
      const double onScreen =
          std::max(0.0, static_cast<double>(std::min<float>(x1, width) - std::max(x0, 0.0f))) *
          std::max(0.0, static_cast<double>(std::min<float>(y1, height) - std::max(y0, 0.0f)));
      // Corners (-10,0), (10,0) and (-10,10) give area 100 and half the box on screen, so 50 is
      // added, though 25 pixels show.
      pixels += area * onScreen / boxArea;
    }
  }
  return pixels / (static_cast<double>(width) * height);
}

}  // namespace engine
