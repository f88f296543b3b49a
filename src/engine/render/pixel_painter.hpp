// Paints the pieces of a draw list into a frame of 32-bit pixels with the CPU, the way SDL's
// software renderer (SDL 2.26) paints them, pixel for pixel, only much faster:
// - a lone triangle covers the pixels SDL's triangle drawer covers (corners cut to whole pixels,
//   pixel centres tested against the edges with its top-left rule), shows the texel it picks
//   and mixes it with SDL's arithmetic: tinted by its corners' colour (one colour for the whole
//   triangle, or one interpolated across it), blended or copied;
// - a rectangle (two triangles SDL pairs, see splitIntoPieces) is a copy of a part of its
//   picture at its own size, or stretched as SDL stretches it (bilinearly, from the whole
//   rectangle: never from the part a clip box leaves), mirrored, tinted, blended or copied, or
//   a plain colour blended as SDL fills a rectangle.
// What a pixel shows never depends on the clip box: painting in boxes paints what painting the
// whole frame paints. Nothing is read or written outside the frame or the picture, whatever
// the coordinates (NaN, infinite or huge ones, texture coordinates outside 0..1 are clamped).
// Pixels are words 0xAARRGGBB; in a frame without alpha the top byte means nothing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/render/draw_list.hpp"

namespace engine {

// Coordinates are held within this many pixels of the origin: far beyond any screen, and small
// enough that the painter's edge arithmetic never overflows 64 bits.
constexpr int kFarPixels = 1 << 20;

// `f` held within kFarPixels of the origin (NaN: to the far left, where nothing is painted).
inline float heldPixel(float f) {
  if (!(f > -kFarPixels)) return -kFarPixels;
  if (!(f < kFarPixels)) return kFarPixels;
  return f;
}
// The same in whole pixels, cut towards zero as SDL casts a float to an int: defined for any
// float.
inline int wholePixel(float f) {
  return static_cast<int>(heldPixel(f));
}

// A box of whole pixels, [x0, x1) by [y0, y1).
struct PixelBox {
  int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  bool empty() const { return x1 <= x0 || y1 <= y0; }
  long area() const { return empty() ? 0 : static_cast<long>(x1 - x0) * (y1 - y0); }
  bool intersects(const PixelBox& o) const {
    return x0 < o.x1 && o.x0 < x1 && y0 < o.y1 && o.y0 < y1;
  }
  bool contains(const PixelBox& o) const {
    return x0 <= o.x0 && y0 <= o.y0 && o.x1 <= x1 && o.y1 <= y1;
  }
  PixelBox merged(const PixelBox& o) const {
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
  }
  PixelBox clipped(const PixelBox& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
};

// The frame painted into.
struct PixelFrame {
  std::uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  int pitch = 0;  // words from one row to the next
};

// A picture painted from, read in place.
struct PixelPicture {
  const std::uint32_t* pixels = nullptr;
  int width = 0, height = 0;
  int pitch = 0;      // words from one row to the next
  bool alpha = true;  // false: the top byte means nothing, every pixel is opaque
};

// The top-left and bottom-right corners of a rectangle SDL paints from two triangles, found
// in the second (its three indices at `second`) as SDL's software renderer finds them.
inline void rectangleCorners(const DrawList& list, const int* second, int& topLeft,
                             int& bottomRight) {
  const int k0 = second[0], k1 = second[1], k2 = second[2];
  const Vertex &v0 = list.vertices[k0], &v1 = list.vertices[k1], &v2 = list.vertices[k2];
  if (v0.x <= v1.x && v0.y <= v1.y)
    topLeft = (v0.x <= v2.x && v0.y <= v2.y) ? k0 : k2;
  else
    topLeft = (v1.x <= v2.x && v1.y <= v2.y) ? k1 : k2;
  if (v0.x >= v1.x && v0.y >= v1.y)
    bottomRight = (v0.x >= v2.x && v0.y >= v2.y) ? k0 : k2;
  else
    bottomRight = (v1.x >= v2.x && v1.y >= v2.y) ? k1 : k2;
}

// For tests and measurements: with `plain`, the painter takes its plain paths (the same C++
// built for every processor, what the ARM tablets and the browser run) even where this one
// has SSE2 or AVX2; without, the widest this processor has again. Not for the game.
void usePlainPaths(bool plain);

class StretchCache;

// Paints one piece: `triangles` (1, or 2 for a pair SDL paints as a rectangle) triangles of
// `list` from `index` on, drawn from `picture` (null: plain colour), blended or copied, into
// `frame`, only inside `clip`. With `stretches`, a stretched rectangle is copied from the
// stretched copy kept there (made and kept, for the part on the frame, when there is none): it
// paints the same pixels, whatever the clip box.
void paintPiece(const PixelFrame& frame, const PixelBox& clip, const DrawList& list,
                const int* index, int triangles, const PixelPicture* picture, bool blend,
                StretchCache* stretches = nullptr);

// The texels a mesh's triangles show, as painting them copied (not blended) onto nothing leaves
// them, held as runs of one value along each row: a cartoon's large flat colours take little
// memory so, and are laid from little. Row r of `box` holds runs [rowStart[r], rowStart[r + 1]),
// each a value and the column past its last pixel, from box.x0.
struct TexelRuns {
  PixelBox box;
  std::vector<std::uint32_t> values;
  std::vector<std::int32_t> ends;
  std::vector<std::int32_t> rowStart;
  // Made from `texels` (a word a pixel, over `at`, row after row).
  void from(const std::uint32_t* texels, const PixelBox& at);
};
// Lays `runs` on `frame` within `clip`, each texel blended as a triangle blends the texel it
// shows under a white tint. A triangle blended under any tint paints what laying the texel it
// paints copied does: so a mesh whose triangles share no pixel paints, blended, what laying its
// runs paints.
void layRunsOver(const PixelFrame& frame, const PixelBox& clip, const TexelRuns& runs);

}  // namespace engine
