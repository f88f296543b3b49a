/*
 * Measures, hit-tests and draws a batch of indexed triangles that share one texture. The box and
 * the hit test read the vertices in the node's own units, and the hit test brings the point into
 * those units first. Drawing passes the vertices to the canvas with faded alpha and remapped
 * texture coordinates, then the triangles that join them.
 */
#include "engine/display/mesh.hpp"

#include <algorithm>
#include <cstdint>

#include "engine/render/canvas.hpp"
#include "engine/render/texture.hpp"

namespace engine {

MeshNode::MeshNode() = default;
MeshNode::~MeshNode() = default;

bool MeshNode::localBox(Box& box) const {
  if (vertices.empty()) return false;
  box = Box{};
  for (const auto& v : vertices) box.add({v.x, v.y});
  return true;
}

bool MeshNode::hit(Point content) const {
  Affine inverse;
  if (vertices.empty() || !worldTransform().invert(inverse)) return false;
  const Point p = inverse.apply(content);
  auto side = [](Point a, Point b, Point c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  };
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    const auto n = vertices.size();
    const auto i0 = static_cast<std::size_t>(indices[i]),
               i1 = static_cast<std::size_t>(indices[i + 1]),
               i2 = static_cast<std::size_t>(indices[i + 2]);
    // A negative index turns into a huge value in the casts above, so this one comparison catches
    // both ends of the range.
    if (i0 >= n || i1 >= n || i2 >= n) continue;
    const Point a{vertices[i0].x, vertices[i0].y}, b{vertices[i1].x, vertices[i1].y},
        c{vertices[i2].x, vertices[i2].y};
    const float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
    // Mixed signs mean the point is outside; either winding works and an edge counts as inside.
    // For (0,0), (4,0), (0,4), the point (1,1) gives 4, 8, 4 and hits, while (5,1) gives 4 and -8
    // and misses.
    const bool hasNeg = d1 < 0 || d2 < 0 || d3<0, hasPos = d1> 0 || d2 > 0 || d3 > 0;
    if (!(hasNeg && hasPos)) return true;
  }
  return false;
}

void MeshNode::draw(Canvas& canvas) const {
  if (!texture || vertices.empty()) return;
  // Clamped so that the product with a vertex's alpha still fits a byte.
  const float alpha = std::clamp(canvas.alpha(), 0.0f, 1.0f);
  int base = -1;
  for (const auto& v : vertices) {
    // A figure's picture may live in a region of a shared page.
    const int index =
        canvas.vertex({v.x, v.y}, {v.r, v.g, v.b, static_cast<std::uint8_t>(v.a * alpha)},
                      texture->mapU(v.u), texture->mapV(v.v));
    // The mesh's indices count from its own first vertex, so they are shifted by the number the
    // canvas gave that one.
    if (base < 0) base = index;
  }
  const int n = static_cast<int>(vertices.size());
  int corners[3], have = 0;
  for (int i : indices) {
    if (i < 0 || i >= n) continue;  // a bad index would read past the vertices
    corners[have++] = base + i;
    if (have == 3) {
      canvas.triangle(corners[0], corners[1], corners[2]);
      have = 0;
    }
  }
  canvas.close(texture.get());
}

void MeshNode::describe(Fields& out, double) const {
  out.emplace_back("name", figure);
  out.emplace_back("animation", animation);
}

}  // namespace engine
