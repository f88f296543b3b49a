// A frame's drawing as plain data: textured triangles in drawing order, grouped into batches
// of consecutive triangles that share a texture (one draw call each). Walking the display tree
// makes it; the Renderer rasterises it. It holds no screen, so it can be built and measured
// without one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct SDL_Texture;

namespace engine {

// One corner of a triangle in screen pixels, laid out as the rasteriser reads it.
struct Vertex {
  float x, y;
  std::uint8_t r, g, b, a;
  float u, v;  // fractions of the texture
};

struct DrawBatch {
  SDL_Texture* texture;  // null: plain colour
  int firstIndex;
  int indexCount;
  // Off when every triangle shows only opaque pixels at full opacity: then painting is a copy.
  bool blend;
};

struct DrawList {
  std::vector<Vertex> vertices;
  std::vector<int> indices;
  std::vector<DrawBatch> batches;
  // Where each shape the canvas closed begins in `indices`, in order (a batch holds several that
  // share a texture, a bubble's fill and its ring). A list made otherwise may leave it empty:
  // then each batch counts as one shape.
  std::vector<int> shapes;
  int width = 0, height = 0;  // the screen, in pixels
  // The first batch paints the whole screen opaquely, so the screen need not be cleared.
  bool coversScreen = false;
  void clear() {
    vertices.clear();
    indices.clear();
    batches.clear();
    shapes.clear();
    coversScreen = false;
  }
  std::size_t drawCalls() const { return batches.size(); }
  // Pixels the triangles from index `first` on paint, as a multiple of the screen (an
  // estimate for triangles that cross the screen's edge).
  double screensPainted(int first = 0) const;
};

}  // namespace engine
