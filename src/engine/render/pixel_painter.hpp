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

#include "engine/render/draw_list.hpp"

namespace engine {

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

// Paints one piece: `triangles` (1, or 2 for a pair SDL paints as a rectangle) triangles of
// `list` from `index` on, drawn from `picture` (null: plain colour), blended or copied, into
// `frame`, only inside `clip`.
void paintPiece(const PixelFrame& frame, const PixelBox& clip, const DrawList& list,
                const int* index, int triangles, const PixelPicture* picture, bool blend);

}  // namespace engine
