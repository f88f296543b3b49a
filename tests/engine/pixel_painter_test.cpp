// The CPU painter against SDL's software renderer, which it stands in for: the same pieces
// painted by both over the same background must show the same pixels.
#include "engine/render/pixel_painter.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/damage_painter.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/stretch_cache.hpp"

namespace {

using engine::DrawList;
using engine::PixelBox;
using engine::PixelFrame;
using engine::PixelPicture;
using engine::Vertex;

constexpr int kWidth = 160, kHeight = 120;
constexpr int kPicture = 40;  // the test picture is square

// A picture with every kind of pixel: opaque, clear and translucent, in many colours.
Uint32 pictureTexel(int x, int y) {
  const Uint32 r = (x * 37 + y * 11) & 0xFF, g = (x * 5 + y * 53) & 0xFF, b = (x * y * 7) & 0xFF;
  Uint32 a =
      ((x / 5 + y / 7) % 4 == 0) ? 0 : ((x / 3 + y / 4) % 3 == 0 ? 255 : (x * 29 + y * 17) & 0xFF);
  return a << 24 | r << 16 | g << 8 | b;
}

Uint32 background(int x, int y) {
  return 0xFF000000u | static_cast<Uint32>((x * 3) & 0xFF) << 16 |
         static_cast<Uint32>((y * 2) & 0xFF) << 8 | static_cast<Uint32>((x + y) & 0xFF);
}

// A software renderer painting into a surface, and a streaming picture both painters read.
struct Target {
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  PixelPicture picture;
  // The same texels in a picture without alpha (as a photograph is), every one opaque.
  SDL_Texture* opaqueTexture = nullptr;
  PixelPicture opaquePicture;
  explicit Target(Uint32 format) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, format);
    renderer = SDL_CreateSoftwareRenderer(surface);
    texture = makeTexture(SDL_PIXELFORMAT_ARGB8888, picture);
    opaqueTexture = makeTexture(SDL_PIXELFORMAT_RGB888, opaquePicture);
  }
  SDL_Texture* makeTexture(Uint32 textureFormat, PixelPicture& into) const {
    SDL_Texture* made =
        SDL_CreateTexture(renderer, textureFormat, SDL_TEXTUREACCESS_STREAMING, kPicture, kPicture);
    void* pixels = nullptr;
    int pitch = 0;
    SDL_LockTexture(made, nullptr, &pixels, &pitch);
    for (int y = 0; y < kPicture; ++y)
      for (int x = 0; x < kPicture; ++x)
        static_cast<Uint32*>(pixels)[y * pitch / 4 + x] = pictureTexel(x, y);
    SDL_UnlockTexture(made);
    SDL_SetTextureScaleMode(made, SDL_ScaleModeLinear);  // as the game's pictures
    into = {static_cast<const std::uint32_t*>(pixels), kPicture, kPicture, pitch / 4,
            textureFormat == SDL_PIXELFORMAT_ARGB8888};
    return made;
  }
  const PixelPicture* pictureOf(SDL_Texture* of) const {
    if (!of) return nullptr;
    return of == opaqueTexture ? &opaquePicture : &picture;
  }
  ~Target() {
    SDL_DestroyTexture(opaqueTexture);
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  Uint32* row(int y) const {
    return reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
  }
  void fillBackground() const {
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) row(y)[x] = background(x, y);
  }
  std::vector<Uint32> pixels() const {
    std::vector<Uint32> out;
    for (int y = 0; y < kHeight; ++y) out.insert(out.end(), row(y), row(y) + kWidth);
    return out;
  }
};

// One shape: corners (x, y, u, v, colour as 0xAARRGGBB) and triangles between them.
struct Corner {
  float x, y, u, v;
  Uint32 color;
};
struct Shape {
  std::vector<Corner> corners;
  std::vector<int> triangles;
};

void add(DrawList& list, const Shape& shape, SDL_Texture* texture, bool blend) {
  const int base = static_cast<int>(list.vertices.size());
  for (const Corner& c : shape.corners)
    list.vertices.push_back({c.x, c.y, static_cast<std::uint8_t>(c.color >> 16),
                             static_cast<std::uint8_t>(c.color >> 8),
                             static_cast<std::uint8_t>(c.color),
                             static_cast<std::uint8_t>(c.color >> 24), c.u, c.v});
  const int first = static_cast<int>(list.indices.size());
  for (int i : shape.triangles) list.indices.push_back(base + i);
  list.batches.push_back({texture, first, static_cast<int>(shape.triangles.size()), blend});
}

// A rectangle as the canvas draws one: four corners, two triangles.
Shape rectangle(float x0, float y0, float x1, float y1, float u0, float v0, float u1, float v1,
                Uint32 color) {
  return {{{x0, y0, u0, v0, color},
           {x1, y0, u1, v0, color},
           {x1, y1, u1, v1, color},
           {x0, y1, u0, v1, color}},
          {0, 1, 2, 2, 3, 0}};
}

// A disc as a fan of triangles round its middle, as circles are drawn.
Shape fan(float cx, float cy, float radius, int slices, Uint32 color, float u, float v) {
  Shape s;
  s.corners.push_back({cx, cy, u, v, color});
  for (int i = 0; i <= slices; ++i) {
    const float t = 6.2831853f * i / slices;
    s.corners.push_back({cx + radius * std::cos(t), cy + radius * std::sin(t), u, v, color});
  }
  for (int i = 1; i <= slices; ++i) s.triangles.insert(s.triangles.end(), {0, i, i + 1});
  return s;
}

// A ring between two radii as circles outline themselves: two thin triangles a segment.
Shape ring(float cx, float cy, float r0, float r1, int segments, Uint32 color, float u, float v) {
  Shape s;
  for (int i = 0; i < segments; ++i) {
    const float t = 6.2831853f * i / segments;
    s.corners.push_back({cx + r0 * std::cos(t), cy + r0 * std::sin(t), u, v, color});
    s.corners.push_back({cx + r1 * std::cos(t), cy + r1 * std::sin(t), u, v, color});
  }
  for (int i = 0; i < segments; ++i) {
    const int a = 2 * i, b = 2 * ((i + 1) % segments);
    s.triangles.insert(s.triangles.end(), {a, a + 1, b + 1, b + 1, b, a});
  }
  return s;
}

// Paints `list` with the CPU painter, piece by piece, within `clip` (stretched pictures kept
// in `stretches`, when given).
void paintWithPainter(const Target& t, const DrawList& list, const PixelBox& clip,
                      engine::StretchCache* stretches = nullptr) {
  std::vector<engine::Piece> pieces;
  engine::splitIntoPieces(list, pieces, false);
  const PixelFrame frame{static_cast<std::uint32_t*>(t.surface->pixels), kWidth, kHeight,
                         t.surface->pitch / 4};
  for (const auto& p : pieces) {
    const auto& batch = list.batches[p.batch];
    engine::paintPiece(frame, clip, list, list.indices.data() + p.firstIndex, p.triangles,
                       t.pictureOf(batch.texture), batch.blend, stretches);
  }
}

// Paints `list` with SDL's software renderer, a batch of plain colour with the renderer's own
// blending.
void paintWithSdl(const Target& t, const DrawList& list) {
  for (const auto& batch : list.batches) {
    SDL_SetRenderDrawBlendMode(t.renderer, batch.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    DrawList one = list;
    one.batches = {batch};
    engine::rasterise(t.renderer, one);
    SDL_RenderFlush(t.renderer);
  }
}

// Boxes of uneven sizes that tile the frame.
const int kColumnEdges[] = {0, 1, 14, 15, 47, 80, 81, 123, kWidth};
const int kRowEdges[] = {0, 9, 10, 33, 64, 65, 101, kHeight};

// Paints `list` box by box, each box with every piece clipped to it.
void paintInBoxes(const Target& t, const DrawList& list, engine::StretchCache* stretches) {
  for (std::size_t j = 0; j + 1 < std::size(kRowEdges); ++j)
    for (std::size_t i = 0; i + 1 < std::size(kColumnEdges); ++i)
      paintWithPainter(t, list,
                       {kColumnEdges[i], kRowEdges[j], kColumnEdges[i + 1], kRowEdges[j + 1]},
                       stretches);
}

struct Difference {
  long pixels = 0;
  int worst = 0;
  int firstX = -1, firstY = -1;
};

Difference compare(const std::vector<Uint32>& a, const std::vector<Uint32>& b, bool alpha) {
  Difference d;
  for (std::size_t i = 0; i < a.size(); ++i) {
    int worst = 0;
    for (int shift = 0; shift < (alpha ? 32 : 24); shift += 8)
      worst = std::max(worst, std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                                       static_cast<int>((b[i] >> shift) & 0xFF)));
    if (worst > 0) {
      if (d.pixels++ == 0) {
        d.firstX = static_cast<int>(i % kWidth);
        d.firstY = static_cast<int>(i / kWidth);
      }
      d.worst = std::max(d.worst, worst);
    }
  }
  return d;
}

// Paints `list` with SDL, then box by box with the painter keeping stretched copies in
// `stretches`, and expects the same pixels.
void expectBoxesShowWhatSdlShows(Target& t, const DrawList& list, engine::StretchCache& stretches,
                                 const std::string& what) {
  t.fillBackground();
  paintWithSdl(t, list);
  const std::vector<Uint32> bySdl = t.pixels();
  t.fillBackground();
  paintInBoxes(t, list, &stretches);
  const Difference d = compare(bySdl, t.pixels(), true);
  EXPECT_EQ(d.pixels, 0) << what << ": worst by " << d.worst << ", first at " << d.firstX << ","
                         << d.firstY;
}

struct Case {
  std::string what;
  std::function<void(DrawList&, SDL_Texture*)> build;
  bool opaquePicture = false;  // drawn from the picture without alpha
};

std::vector<Case> cases() {
  const Uint32 white = 0xFFFFFFFFu, tint = 0xC0FF8040u, half = 0x80FFFFFFu;
  auto one = [](Shape s, bool blend, bool textured = true) {
    return [s, blend, textured](DrawList& l, SDL_Texture* t) {
      add(l, s, textured ? t : nullptr, blend);
    };
  };
  auto triangle = [](float x0, float y0, float x1, float y1, float x2, float y2, Uint32 c) {
    return Shape{{{x0, y0, 0.1f, 0.05f, c}, {x1, y1, 0.9f, 0.3f, c}, {x2, y2, 0.4f, 0.95f, c}},
                 {0, 1, 2}};
  };
  auto magnified = [](Uint32 c) {
    return Shape{{{2, 1, 0.05f, 0.1f, c}, {158, 9, 0.4f, 0.15f, c}, {20, 118, 0.1f, 0.45f, c}},
                 {0, 1, 2}};
  };
  std::vector<Case> all = {
      {"a large blended tinted triangle", one(triangle(5, 3, 150, 20, 60, 115, tint), true)},
      {"a large triangle copied", one(triangle(5, 3, 150, 20, 60, 115, white), false)},
      {"a copied triangle tinted", one(triangle(150, 20, 5, 3, 60, 115, tint), false)},
      {"a blended untinted triangle, turned the other way",
       one(triangle(60, 115, 150, 20, 5, 3, white), true)},
      // Magnified tenfold, so that runs of sixteen pixels show one opaque (or clear) texel.
      {"a magnified blended triangle", one(magnified(white), true)},
      {"a magnified blended triangle, tinted opaque", one(magnified(0xFFC08040u), true)},
      {"a magnified blended triangle, tinted translucent", one(magnified(tint), true)},
      {"a thin sliver", one(triangle(2.5f, 10.2f, 158.7f, 13.9f, 80.1f, 12.4f, tint), true)},
      {"a tiny triangle at sub-pixel corners",
       one(triangle(10.3f, 10.7f, 12.9f, 11.1f, 11.2f, 13.8f, white), true)},
      {"a triangle partly off the frame", one(triangle(-40, -30, 200, 10, 30, 160, tint), true)},
      {"corners of different colours", one(Shape{{{5, 5, 0.1f, 0.1f, 0xFFFF0000u},
                                                  {150, 30, 0.9f, 0.2f, 0x8000FF00u},
                                                  {40, 110, 0.5f, 0.9f, 0x200000FFu}},
                                                 {0, 1, 2}},
                                           true)},
      {"corners of different colours, copied", one(Shape{{{5, 5, 0.1f, 0.1f, 0xFFFF0000u},
                                                          {150, 30, 0.9f, 0.2f, 0xFF00FF00u},
                                                          {40, 110, 0.5f, 0.9f, 0xFF0000FFu}},
                                                         {0, 1, 2}},
                                                   false)},
      {"a translucent fan: shared edges with no gap and no double blend",
       one(fan(80.3f, 60.6f, 50.2f, 24, half, 0.5f, 0.5f), true)},
      {"a fan partly off the frame", one(fan(150.5f, 5.5f, 40, 16, tint, 0.3f, 0.6f), true)},
      {"a fan of plain colour", one(fan(40.5f, 80.5f, 30, 12, 0xA0336699u, 0, 0), true, false)},
      {"a copied fan of plain colour",
       one(fan(40.5f, 80.5f, 30, 12, 0xFF336699u, 0, 0), false, false)},
      {"a picture copied at its own size",
       one(rectangle(20, 30, 60, 70, 0, 0, 1, 1, white), false)},
      {"a picture blended at its own size, at a fraction of a pixel",
       one(rectangle(20.6f, 30.4f, 60.6f, 70.4f, 0, 0, 1, 1, white), true)},
      {"a picture blended and tinted", one(rectangle(70, 10, 110, 50, 0, 0, 1, 1, tint), true)},
      {"a picture copied tinted", one(rectangle(70, 10, 110, 50, 0, 0, 1, 1, tint), false)},
      {"a part of a picture", one(rectangle(5, 5, 25, 15, 0.25f, 0.5f, 0.75f, 0.75f, white), true)},
      {"a picture stretched", one(rectangle(10.5f, 8.2f, 137.9f, 101.3f, 0, 0, 1, 1, white), true)},
      {"a picture stretched and tinted",
       one(rectangle(10.5f, 8.2f, 137.9f, 101.3f, 0, 0, 1, 1, tint), true)},
      {"a picture shrunk", one(rectangle(30, 30, 51, 47, 0, 0, 1, 1, white), false)},
      // SDL blends a picture without alpha through blitters of its own when it is faded.
      {"a picture without alpha stretched and faded",
       one(rectangle(10.5f, 8.2f, 137.9f, 101.3f, 0, 0, 1, 1, half), true), true},
      {"a picture without alpha stretched, tinted and faded",
       one(rectangle(10.5f, 8.2f, 137.9f, 101.3f, 0, 0, 1, 1, tint), true), true},
      {"a picture without alpha shrunk, mirrored and faded",
       one(rectangle(30, 30, 51, 47, 1, 0, 0, 1, 0x99FFFFFFu), true), true},
      {"a picture without alpha at its own size, faded",
       one(rectangle(20, 30, 60, 70, 0, 0, 1, 1, 0x99FFFFFFu), true), true},
      {"a picture stretched partly off the frame",
       one(rectangle(-50.5f, 20, 100, 200.7f, 0, 0, 1, 1, half), true)},
      {"a picture stretched wholly across",
       one(rectangle(-10, -10, 170, 130, 0.1f, 0.1f, 0.9f, 0.9f, white), false)},
      {"a picture mirrored at its own size",
       one(rectangle(50, 40, 90, 80, 1, 0, 0, 1, half), true)},
      {"a picture mirrored and stretched",
       one(rectangle(10, 20, 150, 100, 1, 0, 0, 1, white), true)},
      {"a picture upside down, copied", one(rectangle(60, 50, 100, 90, 0, 1, 1, 0, white), false)},
      {"a plain rectangle from the middle of a picture",
       one(rectangle(12.7f, 9.2f, 97.1f, 71.9f, 0.5f, 0.5f, 0.5f, 0.5f, 0x90FF2020u), true)},
      {"a plain rectangle of no texture",
       one(rectangle(30, 20, 90, 60, 0, 0, 0, 0, 0x60204080u), true, false)},
      {"a rectangle turned: two lone triangles", one(Shape{{{80, 5, 0, 0, tint},
                                                            {150, 60, 1, 0, tint},
                                                            {80, 115, 1, 1, tint},
                                                            {10, 60, 0, 1, tint}},
                                                           {0, 1, 2, 2, 3, 0}},
                                                     true)},
  };
  // Shapes whose corners all pick one texel, as shapes drawn from a white patch do: an opaque
  // one, a translucent one and a clear one.
  const float opaqueU = 10.5f / kPicture, softU = 5.5f / kPicture, clearU = 0.5f / kPicture;
  const float top = 0.5f / kPicture;
  auto shapes = [](std::vector<std::pair<Shape, bool>> list) {
    return [list](DrawList& l, SDL_Texture* t) {
      for (const auto& [shape, blend] : list) add(l, shape, t, blend);
    };
  };
  const std::vector<Case> oneTexel = {
      {"a bubble: a fan and a ring a pixel wide, of one texel",
       shapes({{fan(60.4f, 50.7f, 19.5f, 16, 0x46E6F0FFu, opaqueU, top), true},
               {ring(60.4f, 50.7f, 19, 20, 16, 0xC8E6F0FFu, opaqueU, top), true},
               {fan(120.2f, 80.9f, 6.2f, 16, 0x46E6F0FFu, opaqueU, top), true},
               {ring(120.2f, 80.9f, 5.7f, 6.7f, 16, 0xC8E6F0FFu, opaqueU, top), true}})},
      {"a ring of one translucent texel, tinted opaque",
       one(ring(80.5f, 60.5f, 30, 31, 24, 0xFFC08040u, softU, top), true)},
      {"a fan of one texel, copied", one(fan(50.5f, 60.5f, 40, 16, white, opaqueU, top), false)},
      {"a fan of one texel, copied tinted",
       one(fan(50.5f, 60.5f, 40, 16, tint, softU, top), false)},
      {"a fan of one texel, corners of different colours",
       one(Shape{{{5, 5, softU, top, 0xFFFF0000u},
                  {150, 30, softU, top, 0x8000FF00u},
                  {40, 110, softU, top, 0x200000FFu}},
                 {0, 1, 2}},
           true)},
      {"a clear texel and a clear tint over a ring",
       shapes({{ring(80.5f, 60.5f, 20, 21, 16, white, opaqueU, top), true},
               {fan(80.5f, 60.5f, 30, 16, white, clearU, top), true},
               {fan(80.5f, 60.5f, 30, 16, 0x00FFFFFFu, opaqueU, top), true}})},
      {"slivers a pixel wide, steep and shallow",
       shapes({{triangle(40.2f, 2.1f, 41.1f, 117.6f, 40.7f, 60.3f, tint), true},
               {triangle(3.3f, 90.4f, 156.8f, 91.2f, 80.1f, 90.9f, tint), true},
               {Shape{{{10.6f, 100.2f, opaqueU, top, tint},
                       {150.3f, 9.8f, opaqueU, top, tint},
                       {151.2f, 10.4f, opaqueU, top, tint}},
                      {0, 1, 2}},
                true}})},
  };
  all.insert(all.end(), oneTexel.begin(), oneTexel.end());
  // Small triangles of one colour (plain, or one texel under one tint), painted by their own
  // short path: each row's ends from the edges alone. Dense fans and rings whose shared edges
  // are painted once (a translucent colour blended twice would show), a triangle of one pixel
  // whose centre lies on its long edge, one with no area, corners at half pixels, slivers a
  // pixel wide; laid across the edges of the boxes the box test paints in (x 14, 15, 80, 81;
  // y 9, 10, 64, 65). Opaque, translucent and clear, blended and copied.
  auto plain = [](std::vector<std::pair<Shape, bool>> list) {
    return [list](DrawList& l, SDL_Texture*) {
      for (const auto& [shape, blend] : list) add(l, shape, nullptr, blend);
    };
  };
  auto corners = [](std::vector<Corner> c) { return Shape{std::move(c), {0, 1, 2}}; };
  const Uint32 glass = 0x66FFFFFFu, rim = 0xB3FFFFFFu;
  const std::vector<Case> small = {
      {"dense translucent fans of one texel across box edges",
       shapes({{fan(14.5f, 9.5f, 7.3f, 48, glass, opaqueU, top), true},
               {fan(80.7f, 64.2f, 12.6f, 64, glass, softU, top), true},
               {fan(47.3f, 33.6f, 3.2f, 16, glass, opaqueU, top), true}})},
      {"dense translucent fans of plain colour across box edges",
       plain({{fan(14.5f, 9.5f, 7.3f, 48, half, 0, 0), true},
              {fan(80.7f, 64.2f, 12.6f, 64, 0x9020A0E0u, 0, 0), true},
              {fan(47.3f, 33.6f, 3.2f, 16, half, 0, 0), true}})},
      {"bubbles of radius 6 to 20 as the sea draws them, across box edges",
       shapes({{fan(15.2f, 10.4f, 6, 16, glass, opaqueU, top), true},
               {ring(15.2f, 10.4f, 5.5f, 6.5f, 16, rim, opaqueU, top), true},
               {fan(81.4f, 64.7f, 20, 16, glass, opaqueU, top), true},
               {ring(81.4f, 64.7f, 19.5f, 20.5f, 16, rim, opaqueU, top), true},
               {fan(120.6f, 33.3f, 11.3f, 16, glass, opaqueU, top), true},
               {ring(120.6f, 33.3f, 10.8f, 11.8f, 16, rim, opaqueU, top), true}})},
      {"rings a pixel wide of plain colour, blended and copied",
       plain({{ring(40.5f, 60.5f, 5.5f, 6.5f, 16, half, 0, 0), true},
              {ring(100.3f, 40.8f, 14.5f, 15.5f, 16, 0xFF3060C0u, 0, 0), false},
              {ring(100.3f, 40.8f, 9.2f, 10.2f, 16, 0xFF30C060u, 0, 0), true}})},
      {"tiny triangles: one pixel, no area, half pixels, slivers",
       shapes({{corners({{10, 10, opaqueU, top, glass},
                         {11, 10, opaqueU, top, glass},
                         {10, 11, opaqueU, top, glass}}),
                true},
               {corners({{11, 10, opaqueU, top, glass},
                         {11, 11, opaqueU, top, glass},
                         {10, 11, opaqueU, top, glass}}),
                true},
               {corners({{20, 20, opaqueU, top, glass},
                         {24, 24, opaqueU, top, glass},
                         {28, 28, opaqueU, top, glass}}),
                true},
               {corners({{30.5f, 20.5f, opaqueU, top, glass},
                         {33.5f, 21.5f, opaqueU, top, glass},
                         {31.5f, 24.5f, opaqueU, top, glass}}),
                true},
               {corners({{-0.5f, 7.5f, opaqueU, top, glass},
                         {2.5f, 8.5f, opaqueU, top, glass},
                         {0.5f, 11.5f, opaqueU, top, glass}}),
                true},
               {corners({{13.5f, 40.2f, opaqueU, top, rim},
                         {15.2f, 40.9f, opaqueU, top, rim},
                         {14.1f, 52.7f, opaqueU, top, rim}}),
                true},
               {corners({{70.2f, 64.1f, opaqueU, top, rim},
                         {90.6f, 65.3f, opaqueU, top, rim},
                         {88.1f, 64.9f, opaqueU, top, rim}}),
                true},
               {corners({{79.9f, 5.1f, opaqueU, top, rim},
                         {81.8f, 6.2f, opaqueU, top, rim},
                         {80.3f, 7.9f, opaqueU, top, rim}}),
                true}})},
      // Edges whose slopes (a third, five thirds: odd over odd) pass through pixel centres on
      // some rows and not others, met from the left and from the right: the top-left rule
      // decides those pixels, and each row's end is stepped from the row above onto them.
      {"edges through pixel centres on some rows",
       [=](DrawList& l, SDL_Texture* t) {
         add(l,
             corners({{40, 20, opaqueU, top, glass},
                      {44, 32, opaqueU, top, glass},
                      {36, 32, opaqueU, top, glass}}),
             t, true);
         add(l,
             corners({{60, 3, opaqueU, top, glass},
                      {55, 18, opaqueU, top, glass},
                      {70, 27, opaqueU, top, glass}}),
             t, true);
         add(l, corners({{100, 60, 0, 0, half}, {95, 75, 0, 0, half}, {110, 84, 0, 0, half}}),
             nullptr, true);
         add(l, corners({{130, 90, 0, 0, half}, {134, 102, 0, 0, half}, {126, 102, 0, 0, half}}),
             nullptr, true);
       }},
      {"a translucent plain colour copied, not blended",
       plain({{fan(40.5f, 80.5f, 14.2f, 16, 0x80336699u, 0, 0), false},
              {ring(110.3f, 30.8f, 9.5f, 10.5f, 16, 0x40C08040u, 0, 0), false}})},
      {"one texel opaque under an opaque tint, blended, and clear plain colour",
       [=](DrawList& l, SDL_Texture* t) {
         add(l, fan(47.5f, 64.5f, 9.4f, 16, 0xFFC08040u, opaqueU, top), t, true);
         add(l, fan(47.5f, 64.5f, 12.4f, 16, 0x00C08040u, 0, 0), nullptr, true);
         add(l, fan(14.5f, 33.5f, 8.6f, 16, 0xFF4080C0u, 0, 0), nullptr, true);
       }},
  };
  all.insert(all.end(), small.begin(), small.end());
  // Small triangles of one colour have each pixel centre of their box tested against their
  // edges, eight pixels of a row at once, and are painted through the mask of those inside, the
  // eight read and written whole where they lie in the frame's row, else under the mask; rows
  // of larger ones are laid eight pixels at a time, a short one as eight. Boxes of one to
  // thirty-six columns (one group of eight to four, a larger triangle's rows), against the frame's
  // edges and across them, corners at whole and half pixels (edges through pixel centres), one
  // pixel, none, slivers, corners thousands of pixels off; the four ways one colour paints
  // (laid over, blended plain, opaque, copied), each drawn twice where translucent.
  auto scatter = [=](unsigned seed, bool textured, int span) {
    return [=](DrawList& l, SDL_Texture* t) {
      std::mt19937 random(seed);
      // Where the boxes the frame is painted in end (x 15, 47, 81, 123), wider ones cut there.
      const std::vector<float> xs =
          span < 20 ? std::vector<float>{-6, -1, 30, 80, 141, 146, 150, 152, 154, 156, 158}
                    : std::vector<float>{-6, 12, 16, 20, 50, 56, 92, 96, 98, 150, 156};
      const float ys[] = {-6, -1, 40, 64, 101, 108, 112, 115, 117};
      std::uniform_int_distribution<int> halves(0, 2 * span);
      const Uint32 colours[] = {glass, rim, 0xFFC08040u, 0x80336699u};
      for (int i = 0; i < 240; ++i) {
        const float x = xs[random() % std::size(xs)], y = ys[random() % std::size(ys)];
        auto corner = [&] {
          return Corner{x + halves(random) / 2.0f, y + halves(random) / 2.0f, opaqueU, top,
                        colours[i % 4]};
        };
        const bool blend = i % 5 != 0;
        const Shape s = corners({corner(), corner(), corner()});
        add(l, s, textured ? t : nullptr, blend);
        if (i % 4 < 2) add(l, s, textured ? t : nullptr, blend);
      }
    };
  };
  auto far = [=](bool textured) {
    return [=](DrawList& l, SDL_Texture* t) {
      auto sliver = [&](float x0, float y0, float x1, float y1, float x2, float y2) {
        add(l,
            corners({{x0, y0, opaqueU, top, glass},
                     {x1, y1, opaqueU, top, glass},
                     {x2, y2, opaqueU, top, glass}}),
            textured ? t : nullptr, true);
      };
      sliver(150.5f, -4000, 153, 110, 148, 118);  // 4118 pixels tall: held in 32 bits
      sliver(20.5f, -4100, 26, 60, 22, 100);      // 4200: not
      sliver(-4000, 50.5f, 60, 53, 100, 48);      // 4100 wide, 6 tall
      sliver(70, 2, 71.5f, 4090, 75, 117);
    };
  };
  const std::vector<Case> scattered = {
      {"a scatter of small triangles of one texel, to the frame's edges and across them",
       scatter(5, true, 19)},
      {"a scatter of small triangles of plain colour, to the frame's edges and across them",
       scatter(6, false, 19)},
      {"a scatter of triangles of one texel up to 36 pixels across", scatter(7, true, 36)},
      {"a scatter of triangles of plain colour up to 36 pixels across", scatter(8, false, 36)},
      // Cut by the boxes' right edges (x 47, 123) to 25 to 32 columns: four groups of eight,
      // the last one partly outside the box; translucent, so a pixel painted twice shows.
      {"translucent triangles cut to four groups of eight by the boxes' edges",
       [=](DrawList& l, SDL_Texture* t) {
         for (int i = 0; i < 8; ++i)
           for (float x : {15.5f, 91.5f}) {
             const float x0 = x + static_cast<float>(i), y0 = 11.0f + 2.7f * static_cast<float>(i);
             add(l,
                 corners({{x0, y0, opaqueU, top, glass},
                          {x0 + 44, y0 + 1.5f, opaqueU, top, glass},
                          {x0 + 14, y0 + 4.5f, opaqueU, top, glass}}),
                 i % 2 ? nullptr : t, true);
           }
       }},
      {"slivers of one texel with corners thousands of pixels off", far(true)},
      {"slivers of plain colour with corners thousands of pixels off", far(false)},
      {"fans of one texel and rings against the frame's right and bottom edges",
       shapes({{fan(156.5f, 116.5f, 9.3f, 16, glass, opaqueU, top), true},
               {ring(156.5f, 116.5f, 8.8f, 9.8f, 16, rim, opaqueU, top), true},
               {fan(153.2f, 60.7f, 11.6f, 16, glass, opaqueU, top), true},
               {fan(80.4f, 114.3f, 7.7f, 16, glass, opaqueU, top), true},
               {fan(2.4f, 3.3f, 19.7f, 16, glass, opaqueU, top), true}})},
  };
  all.insert(all.end(), scattered.begin(), scattered.end());
  // Turned pictures, whose rows are read and mixed eight pixels at a time, the last few of a
  // row under a mask: rows of every length, of pictures with and without alpha, copied,
  // tinted and blended, untinted too (as a skeleton's weed is).
  auto turned = [](float cx, float cy, float w, float h, float angle, Uint32 c,
                   bool mirrored = false) {
    const float co = std::cos(angle), sn = std::sin(angle);
    Shape s;
    const float along[4][2] = {{-w / 2, -h / 2}, {w / 2, -h / 2}, {w / 2, h / 2}, {-w / 2, h / 2}};
    const float l = mirrored ? 0.9f : 0.1f, r = mirrored ? 0.1f : 0.9f;
    const float uv[4][2] = {{l, 0.05f}, {r, 0.05f}, {r, 0.95f}, {l, 0.95f}};
    for (int i = 0; i < 4; ++i)
      s.corners.push_back({cx + along[i][0] * co - along[i][1] * sn,
                           cy + along[i][0] * sn + along[i][1] * co, uv[i][0], uv[i][1], c});
    s.triangles = {0, 1, 2, 2, 3, 0};
    return s;
  };
  const std::vector<Case> turnedPictures = {
      {"a picture turned and shrunk, blended untinted",
       one(turned(50.3f, 40.6f, 30, 60, 0.3f, white), true)},
      {"a picture turned and magnified, blended tinted",
       one(turned(90.7f, 60.2f, 70, 150, -0.4f, tint), true)},
      {"a picture turned, copied", one(turned(80.5f, 60.5f, 100, 80, 0.7f, white), false)},
      {"a picture turned, copied tinted", one(turned(80.5f, 60.5f, 100, 80, -1.1f, tint), false)},
      {"a picture without alpha turned, blended tinted",
       one(turned(70.2f, 55.9f, 90, 110, 0.5f, tint), true), true},
      {"a picture without alpha turned, blended untinted",
       one(turned(70.2f, 55.9f, 90, 110, -0.8f, white), true), true},
      {"a picture without alpha turned, copied",
       one(turned(70.2f, 55.9f, 90, 110, -0.2f, white), false), true},
      {"a picture without alpha turned, copied tinted",
       one(turned(70.2f, 55.9f, 90, 110, 2.0f, half), false), true},
      // Turned a few degrees, as the sea's weed sways: groups of eight pixels wholly on clear
      // texels, wholly on opaque ones, and on both or on soft ones, which are told apart.
      {"a picture turned a little and magnified, blended untinted",
       one(turned(80.3f, 60.4f, 150, 112, 0.05f, white), true)},
      {"a picture turned a little the other way, mirrored and magnified, blended untinted",
       one(turned(79.6f, 59.7f, 140, 104, -0.06f, white, true), true)},
      {"a picture turned a little and shrunk, blended untinted",
       one(turned(40.2f, 50.6f, 26, 29, 0.04f, white), true)},
      {"a picture turned a little and magnified, blended tinted opaque",
       one(turned(80.3f, 60.4f, 150, 112, 0.05f, 0xFFC08040u), true)},
      {"a picture turned a little and magnified, blended tinted translucent",
       one(turned(80.3f, 60.4f, 150, 112, -0.03f, tint, true), true)},
      // Each row's places are the row above's moved a row down and a column or none along:
      // blades tall and narrow (rows of one to seventeen pixels, starting a column left,
      // right or where the row above did), leaning either way; one cut by the frame's edges
      // (rows beginning at its first column); one squashed, so that a row down moves many
      // texel rows and the rows' ends jump several columns.
      {"a picture turned a little, tall and narrow, blended untinted",
       one(turned(60.4f, 60.3f, 17, 116, 0.12f, white), true)},
      {"a picture turned a little the other way, tall, narrow and mirrored, blended untinted",
       one(turned(101.7f, 58.6f, 9, 112, -0.09f, white, true), true)},
      {"a tall narrow picture cut by the frame's edges, blended tinted",
       one(turned(3.6f, 60.2f, 24, 150, -0.1f, tint), true)},
      {"a picture squashed to a few rows and turned, blended untinted",
       one(turned(80.2f, 60.7f, 140, 7, 0.04f, white), true)},
  };
  all.insert(all.end(), turnedPictures.begin(), turnedPictures.end());
  // Quads of one tint, two lone triangles each, as a skeleton's parts are drawn: blades tall
  // and narrow leaning either way, mirrored and upside down, squashed, narrower than a pixel,
  // cut by the frame's edges; quads whose shared edge runs through pixel centres (each such
  // pixel is one half's alone); a folded one, whose halves lie over one another (blended twice
  // there), and a concave one, whose halves lie apart on some rows. Each blended and copied,
  // untinted and tinted, from pictures with alpha and without.
  auto quad = [](std::vector<Corner> c, std::vector<int> triangles = {0, 1, 2, 2, 3, 0}) {
    return Shape{std::move(c), std::move(triangles)};
  };
  auto recoloured = [](Shape s, Uint32 c) {
    for (Corner& k : s.corners) k.color = c;
    return s;
  };
  const std::vector<std::pair<std::string, std::vector<Shape>>> quads = {
      {"blades leaning either way, mirrored and upside down",
       {turned(20.4f, 60.3f, 6, 110, 0.15f, white), turned(38.7f, 58.2f, 12, 100, -0.2f, white),
        turned(60.1f, 61.6f, 17, 112, 0.08f, white),
        turned(80.3f, 60.5f, 9, 105, -0.11f, white, true),
        quad({{96.2f, 112.4f, 0.2f, 0.95f, white},
              {101.3f, 6.8f, 0.2f, 0.05f, white},
              {108.9f, 7.7f, 0.8f, 0.05f, white},
              {104.1f, 113.2f, 0.8f, 0.95f, white}},
             {0, 1, 2, 2, 3, 0}),
        quad({{118.6f, 10.1f, 0.1f, 0.9f, white},
              {131.2f, 12.3f, 0.9f, 0.9f, white},
              {124.8f, 109.5f, 0.9f, 0.1f, white},
              {112.3f, 107.2f, 0.1f, 0.1f, white}},
             {0, 1, 3, 1, 2, 3}),
        turned(145.5f, 59.5f, 14, 96, 0.3f, white)}},
      {"blades squashed, narrower than a pixel, and laid down",
       {turned(20.5f, 60.5f, 2.5f, 100, 0.3f, white), turned(40.2f, 60.1f, 0.6f, 90, -0.2f, white),
        turned(90.3f, 30.7f, 140, 3, 0.02f, white), turned(90.6f, 80.2f, 120, 14, -0.1f, white)}},
      {"blades cut by the frame's edges",
       {turned(2.2f, 8.4f, 14, 120, 0.2f, white), turned(157.5f, 110.3f, 15, 100, -0.25f, white),
        turned(80.4f, -30.2f, 11, 90, 0.1f, white), turned(60.7f, 140.6f, 16, 80, -0.05f, white)}},
      {"quads whose shared edge runs through pixel centres",
       {quad({{40, 37, 0.1f, 0.9f, white},
              {37, 10, 0.1f, 0.1f, white},
              {43, 10, 0.9f, 0.1f, white},
              {46, 37, 0.9f, 0.9f, white}}),
        quad({{120, 90, 0.1f, 0.9f, white},
              {123, 45, 0.1f, 0.1f, white},
              {129, 45, 0.9f, 0.1f, white},
              {126, 90, 0.9f, 0.9f, white}}),
        quad({{70, 15, 0.9f, 0.1f, white},
              {75, 15, 0.1f, 0.1f, white},
              {80, 110, 0.1f, 0.9f, white},
              {75, 110, 0.9f, 0.9f, white}},
             {1, 2, 3, 3, 0, 1})}},
      {"a folded quad and a concave one",
       {quad({{30, 10, 0.1f, 0.1f, white},
              {40, 100, 0.9f, 0.9f, white},
              {52.5f, 40.5f, 0.9f, 0.1f, white},
              {60.5f, 70.5f, 0.5f, 0.5f, white}},
             {0, 1, 2, 1, 3, 0}),
        quad({{110, 10, 0.5f, 0.05f, white},
              {130, 100, 0.95f, 0.95f, white},
              {111.5f, 70.5f, 0.5f, 0.6f, white},
              {90, 100, 0.05f, 0.95f, white}})}},
  };
  struct QuadMix {
    const char* what;
    Uint32 color;
    bool blend, opaquePicture;
  };
  const QuadMix quadMixes[] = {{"blended untinted", white, true, false},
                               {"blended tinted", tint, true, false},
                               {"copied", white, false, false},
                               {"copied tinted", tint, false, false},
                               {"without alpha, blended untinted", white, true, true},
                               {"without alpha, blended tinted", tint, true, true},
                               {"without alpha, copied", white, false, true}};
  for (const auto& [what, shapes] : quads)
    for (const QuadMix& m : quadMixes) {
      std::vector<Shape> painted;
      for (const Shape& shape : shapes) painted.push_back(recoloured(shape, m.color));
      const bool blend = m.blend;
      all.push_back({what + ", " + m.what,
                     [painted, blend](DrawList& l, SDL_Texture* t) {
                       for (const Shape& shape : painted) add(l, shape, t, blend);
                     },
                     m.opaquePicture});
    }
  // Halves of a quad that are not of one tint: each painted on its own.
  all.push_back({"a quad's halves of two tints, and of corners of different colours",
                 [=](DrawList& l, SDL_Texture* t) {
                   Shape two = turned(50.3f, 60.2f, 14, 100, 0.1f, white);
                   for (int k : {0, 1}) two.corners[k].color = tint;
                   add(l, two, t, true);
                   Shape mixed = turned(100.6f, 60.4f, 16, 100, -0.1f, white);
                   mixed.corners[1].color = tint;
                   add(l, mixed, t, true);
                 }});
  // Many random pieces of every kind over one another, in one batch each.
  all.push_back({"a scatter of pieces", [](DrawList& l, SDL_Texture* t) {
                   std::mt19937 random(7);
                   std::uniform_real_distribution<float> x(-30, 190), y(-30, 150), f(0, 1);
                   for (int i = 0; i < 60; ++i) {
                     const Uint32 c = random() | (i % 3 == 0 ? 0xFF000000u : 0);
                     const bool blend = i % 4 != 0;
                     if (i % 2) {
                       const float x0 = x(random), y0 = y(random);
                       add(l,
                           rectangle(x0, y0, x0 + f(random) * 80, y0 + f(random) * 60, f(random),
                                     f(random), f(random), f(random), c),
                           t, blend);
                     } else {
                       const Uint32 c2 = i % 8 == 0 ? random() : c;
                       add(l,
                           Shape{{{x(random), y(random), f(random), f(random), c},
                                  {x(random), y(random), f(random), f(random), c2},
                                  {x(random), y(random), f(random), f(random), c}},
                                 {0, 1, 2}},
                           t, blend);
                     }
                   }
                 }});
  return all;
}

// Every test runs twice: on the painter's widest paths (AVX2 here), and on its plain paths, the
// ones the ARM tablets and the browser run, which this processor would never take otherwise.
class PixelPainterTest : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override { engine::usePlainPaths(GetParam()); }
  void TearDown() override { engine::usePlainPaths(false); }
};

INSTANTIATE_TEST_SUITE_P(WideAndPlain, PixelPainterTest, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "PlainPaths" : "WidePaths");
                         });

TEST_P(PixelPainterTest, PaintsWhatSdlsSoftwareRendererPaints) {
  for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
    const bool alpha = format == SDL_PIXELFORMAT_ARGB8888;
    Target t(format);
    ASSERT_TRUE(t.renderer && t.texture);
    for (const Case& c : cases()) {
      DrawList list;
      list.width = kWidth;
      list.height = kHeight;
      c.build(list, c.opaquePicture ? t.opaqueTexture : t.texture);
      t.fillBackground();
      paintWithSdl(t, list);
      const std::vector<Uint32> bySdl = t.pixels();
      t.fillBackground();
      const Difference painted = compare(bySdl, t.pixels(), alpha);
      EXPECT_GT(painted.pixels, 0) << c.what << ": SDL painted nothing";
      paintWithPainter(t, list, {0, 0, kWidth, kHeight});
      const Difference d = compare(bySdl, t.pixels(), alpha);
      EXPECT_EQ(d.pixels, 0) << c.what << (alpha ? " (ARGB)" : " (RGB)") << ": worst by " << d.worst
                             << ", first at " << d.firstX << "," << d.firstY;
    }
  }
}

TEST_P(PixelPainterTest, PaintingInBoxesPaintsWhatPaintingWholePaints) {
  Target t(SDL_PIXELFORMAT_ARGB8888);
  DrawList list;
  list.width = kWidth;
  list.height = kHeight;
  for (const Case& c : cases()) c.build(list, c.opaquePicture ? t.opaqueTexture : t.texture);
  t.fillBackground();
  paintWithPainter(t, list, {0, 0, kWidth, kHeight});
  const std::vector<Uint32> whole = t.pixels();
  // Boxes of uneven sizes that tile the frame, each painted with every piece clipped to it,
  // stretched pictures scaled within each box.
  t.fillBackground();
  paintInBoxes(t, list, nullptr);
  const Difference d = compare(whole, t.pixels(), true);
  EXPECT_EQ(d.pixels, 0) << "worst by " << d.worst << ", first at " << d.firstX << "," << d.firstY;
  // The same with stretched pictures kept from the first box that shows them and copied in the
  // next ones, and again wholly from what was kept.
  engine::StretchCache stretches;
  for (const char* pass : {"keeping stretched copies", "from kept stretched copies"}) {
    t.fillBackground();
    paintInBoxes(t, list, &stretches);
    const Difference k = compare(whole, t.pixels(), true);
    EXPECT_EQ(k.pixels, 0) << pass << ": worst by " << k.worst << ", first at " << k.firstX << ","
                           << k.firstY;
  }
  EXPECT_GT(stretches.copies(), 3u);
}

// The same, each case alone (pieces painted over one another hide a pixel painted twice, or
// painted outside the box it was painted in, beneath them).
TEST_P(PixelPainterTest, EachCaseAloneInBoxesPaintsWhatItPaintsWhole) {
  Target t(SDL_PIXELFORMAT_ARGB8888);
  for (const Case& c : cases()) {
    DrawList list;
    list.width = kWidth;
    list.height = kHeight;
    c.build(list, c.opaquePicture ? t.opaqueTexture : t.texture);
    t.fillBackground();
    paintWithPainter(t, list, {0, 0, kWidth, kHeight});
    const std::vector<Uint32> whole = t.pixels();
    t.fillBackground();
    paintInBoxes(t, list, nullptr);
    const Difference d = compare(whole, t.pixels(), true);
    EXPECT_EQ(d.pixels, 0) << c.what << ": worst by " << d.worst << ", first at " << d.firstX << ","
                           << d.firstY;
  }
}

// Triangles tens of thousands of pixels across (beyond what SDL paints as it should), of one
// colour: in a box a few columns wide, where each pixel centre of the box is tested against
// their edges, they paint what they paint on the whole frame, their edge functions not cut to
// 32 bits.
TEST_P(PixelPainterTest, HugeTrianglesPaintInNarrowBoxesWhatTheyPaintWhole) {
  Target t(SDL_PIXELFORMAT_ARGB8888);
  DrawList list;
  list.width = kWidth;
  list.height = kHeight;
  const float u = 10.5f / kPicture, v = 0.5f / kPicture;
  const Uint32 glass = 0x66FFFFFFu;
  for (const Shape& s : {Shape{{{-30000.5f, -20000, u, v, glass},
                                {30000, 60.5f, u, v, glass},
                                {100, 30000, u, v, glass}},
                               {0, 1, 2}},
                         Shape{{{75.5f, -31000, u, v, glass},
                                {80.5f, 31000, u, v, glass},
                                {-29000, 33.5f, u, v, glass}},
                               {0, 1, 2}}}) {
    add(list, s, t.texture, true);
    add(list, s, nullptr, true);
  }
  t.fillBackground();
  paintWithPainter(t, list, {0, 0, kWidth, kHeight});
  const std::vector<Uint32> whole = t.pixels();
  t.fillBackground();
  for (int x = 0; x < kWidth; x += 3)
    for (int y = 0; y < kHeight; y += 40) paintWithPainter(t, list, {x, y, x + 3, y + 40});
  const Difference d = compare(whole, t.pixels(), true);
  EXPECT_EQ(d.pixels, 0) << "worst by " << d.worst << ", first at " << d.firstX << "," << d.firstY;
}

// A stretched picture painted again and again with one kept copy between paints, each paint
// against SDL's: whatever changed since the copy was kept (what makes its pixels, or only where
// and how it is laid), the painter shows what SDL shows.
TEST_P(PixelPainterTest, KeptStretchedCopiesShowWhatStretchingAfreshShows) {
  Target t(SDL_PIXELFORMAT_ARGB8888);
  const Uint32 tint = 0xC0FF8040u;
  struct Step {
    const char* what;
    Shape shape;
    bool blend = true;
    int shade = 0;              // the picture's pixels, as pictureTexel shifted by this
    bool withoutAlpha = false;  // drawn from the picture without alpha
  };
  auto stretched = [](float x0, float y0, float x1, float y1, float u0 = 0, float v0 = 0,
                      float u1 = 1, float v1 = 1, Uint32 c = 0xFFFFFFFFu) {
    return rectangle(x0, y0, x1, y1, u0, v0, u1, v1, c);
  };
  const Step steps[] = {
      {"a picture stretched partly off the frame", stretched(-60.5f, -40.2f, 66.9f, 52.9f)},
      {"moved onto the frame", stretched(10.5f, 8.2f, 137.9f, 101.3f)},
      {"painted again", stretched(10.5f, 8.2f, 137.9f, 101.3f)},
      {"moved by less than a pixel", stretched(10.9f, 8.6f, 138.3f, 101.7f)},
      {"moved by whole pixels", stretched(17.5f, 11.2f, 144.9f, 104.3f)},
      {"moved partly off the frame", stretched(-60.5f, -40.2f, 66.9f, 52.9f)},
      {"moved back", stretched(10.5f, 8.2f, 137.9f, 101.3f)},
      {"a pixel wider", stretched(10.5f, 8.2f, 138.9f, 101.3f)},
      {"a pixel taller", stretched(10.5f, 8.2f, 138.9f, 102.3f)},
      {"mirrored", stretched(10.5f, 8.2f, 138.9f, 102.3f, 1, 0, 0, 1)},
      {"upside down", stretched(10.5f, 8.2f, 138.9f, 102.3f, 0, 1, 1, 0)},
      {"from another part of the picture",
       stretched(10.5f, 8.2f, 138.9f, 102.3f, 0.25f, 0.25f, 0.75f, 0.75f)},
      {"from a part moved by a texel",
       stretched(10.5f, 8.2f, 138.9f, 102.3f, 0.275f, 0.25f, 0.775f, 0.75f)},
      {"tinted", stretched(10.5f, 8.2f, 138.9f, 102.3f, 0, 0, 1, 1, tint)},
      {"copied, not blended", stretched(10.5f, 8.2f, 138.9f, 102.3f), false},
      {"the picture's pixels changed", stretched(10.5f, 8.2f, 138.9f, 102.3f), true, 90},
      {"and changed back", stretched(10.5f, 8.2f, 138.9f, 102.3f), true, 0},
      {"faded", stretched(10.5f, 8.2f, 138.9f, 102.3f, 0, 0, 1, 1, 0x99FFFFFFu)},
      {"a picture without alpha, faded",
       stretched(10.5f, 8.2f, 138.9f, 102.3f, 0, 0, 1, 1, 0x99FFFFFFu), true, 0, true},
      {"and faded further, from its kept copy",
       stretched(10.5f, 8.2f, 138.9f, 102.3f, 0, 0, 1, 1, 0x40FFFFFFu), true, 0, true},
  };
  auto shadePicture = [&](int shade) {
    void* pixels = nullptr;
    int pitch = 0;
    SDL_LockTexture(t.texture, nullptr, &pixels, &pitch);
    for (int y = 0; y < kPicture; ++y)
      for (int x = 0; x < kPicture; ++x)
        static_cast<Uint32*>(pixels)[y * pitch / 4 + x] = pictureTexel(x, y) ^ (shade * 0x010203u);
    SDL_UnlockTexture(t.texture);
  };
  engine::StretchCache stretches;
  std::uint64_t generation = 0;
  int shade = 0;
  for (const Step& step : steps) {
    if (step.shade != shade) {
      shade = step.shade;
      shadePicture(shade);
      stretches.follow(++generation);  // as the game's pictures change
    }
    DrawList list;
    list.width = kWidth;
    list.height = kHeight;
    add(list, step.shape, step.withoutAlpha ? t.opaqueTexture : t.texture, step.blend);
    expectBoxesShowWhatSdlShows(t, list, stretches, step.what);
    stretches.endFrame();
  }
  EXPECT_GT(stretches.copies(), 0u);
  EXPECT_LE(stretches.bytes(), stretches.budget());
  shadePicture(0);
}

// The cache holds its budget, letting the least recently used copies go first, keeps none
// larger than its share of it, and lets go of copies left unused.
TEST_P(PixelPainterTest, KeptStretchedCopiesStayWithinTheirBudget) {
  Target t(SDL_PIXELFORMAT_ARGB8888);
  // Three parts of the picture stretched to 100 by 80 pixels (32 kB each), a budget for two
  // and a half.
  auto part = [](float u1) {
    return rectangle(5.5f, 5.5f, 105.5f, 85.5f, 0, 0, u1, 1, 0xFFFFFFFFu);
  };
  const Shape parts[] = {part(1), part(0.9f), part(0.8f)};
  engine::StretchCache stretches(100 * 80 * 4 * 5 / 2 + 4000);
  // Paints the shapes in one frame.
  auto paint = [&](const std::vector<Shape>& shapes, const char* what) {
    DrawList list;
    list.width = kWidth;
    list.height = kHeight;
    for (const Shape& shape : shapes) add(list, shape, t.texture, true);
    expectBoxesShowWhatSdlShows(t, list, stretches, what);
    EXPECT_LE(stretches.bytes(), stretches.budget()) << what;
    stretches.endFrame();
  };
  paint({parts[0]}, "the first");
  paint({parts[1]}, "the second");
  paint({parts[0]}, "the first again, now the more recently used");
  paint({parts[2]}, "the third: the second goes");
  EXPECT_EQ(stretches.copies(), 2u);
  paint({parts[1]}, "the second again, stretched afresh");
  paint({parts[0]}, "the first, let go for the second, stretched afresh");
  // One larger than half the budget is stretched where it is painted, not kept.
  stretches.clear();
  paint({rectangle(0, 0, kWidth, kHeight, 0, 0, 1, 1, 0xFFFFFFFFu)}, "a stretch over the frame");
  EXPECT_EQ(stretches.copies(), 0u);
  EXPECT_EQ(stretches.bytes(), 0u);
  // A stretch that grows lets its old copy go; a part shown at two sizes at once keeps both.
  paint({rectangle(5.5f, 5.5f, 60.5f, 45.5f, 0, 0, 1, 1, 0xFFFFFFFFu)}, "a small stretch");
  paint({rectangle(5.5f, 5.5f, 61.5f, 45.5f, 0, 0, 1, 1, 0xFFFFFFFFu)}, "grown by a pixel");
  EXPECT_EQ(stretches.copies(), 1u);
  paint({rectangle(5.5f, 5.5f, 61.5f, 45.5f, 0, 0, 1, 1, 0xFFFFFFFFu),
         rectangle(70.5f, 50.5f, 90.5f, 70.5f, 0, 0, 1, 1, 0xFFFFFFFFu)},
        "and a smaller one beside it");
  paint({rectangle(5.5f, 5.5f, 61.5f, 45.5f, 0, 0, 1, 1, 0xFFFFFFFFu),
         rectangle(70.5f, 50.5f, 90.5f, 70.5f, 0, 0, 1, 1, 0xFFFFFFFFu)},
        "both painted again");
  EXPECT_EQ(stretches.copies(), 2u);
  // A picture cut at the screen's edge shows another part at each size: a copy of the picture
  // used in neither this frame nor the last goes when another is made.
  stretches.clear();
  for (float u1 : {1.0f, 0.9f, 0.8f})
    paint({rectangle(5.5f, 5.5f, 60.5f, 45.5f, 0, 0, u1, 1, 0xFFFFFFFFu)}, "a part at a size");
  EXPECT_EQ(stretches.copies(), 2u);
  // Copies unused for a while are let go; one in use stays.
  stretches.clear();
  paint({parts[0]}, "kept");
  paint({parts[1]}, "kept too");
  for (int i = 0; i < engine::StretchCache::kIdleFrames; ++i) paint({parts[1]}, "in use");
  EXPECT_EQ(stretches.copies(), 1u);
  EXPECT_GE(stretches.bytes(), 100u * 80 * 4);
  EXPECT_LE(stretches.bytes(), stretches.budget() / 2);
  stretches.follow(1);
  stretches.follow(2);
  EXPECT_EQ(stretches.copies(), 0u) << "the pictures' generation moved";
}

// A picture of runs, as a silhouette's rows are: clear, opaque and soft texels in runs of every
// length round the eight and sixteen pixels the painter tells apart at once, each row starting
// with another kind and another length.
Uint32 runsTexel(int x, int y) {
  static const int kLengths[] = {1, 2, 3, 7, 8, 9, 15, 16, 17, 23, 24, 25, 31, 33};
  constexpr int kKinds = 3, kCount = static_cast<int>(std::size(kLengths));
  int kind = y % kKinds, k = y % kCount, end = kLengths[k];
  while (x >= end) {
    kind = (kind + 1 + (k & 1)) % kKinds;  // not always the same order of kinds
    k = (k + 1) % kCount;
    end += kLengths[k];
  }
  const Uint32 a = kind == 0 ? 0 : (kind == 1 ? 255 : 1 + (x * 29 + y * 17) % 254);
  return a << 24 | static_cast<Uint32>(x * 7919 + y * 104729) % 0xFFFFFF;
}

// A picture at its own size, blended or copied, untinted, tinted or faded, mirrored either way,
// with alpha and without, painted in clip boxes starting at every column over its first
// runs and of every width round the painter's groups: inside each box what SDL paints the
// whole picture with, outside it the frame as it was.
TEST_P(PixelPainterTest, PicturesAtTheirOwnSizeShowWhatSdlShowsInAnyClipBox) {
  constexpr int kRunsWidth = 90, kRunsHeight = 28, kLeft = 37, kTop = 11;
  Target t(SDL_PIXELFORMAT_ARGB8888);
  struct Variant {
    const char* what;
    Uint32 tint;
    bool blend;
    float u0, v0, u1, v1;
  };
  const Variant variants[] = {
      {"blended", 0xFFFFFFFFu, true, 0, 0, 1, 1},
      {"blended and tinted", 0xFFC08040u, true, 0, 0, 1, 1},
      {"blended, tinted and translucent", 0xA0C08040u, true, 0, 0, 1, 1},
      {"faded", 0x99FFFFFFu, true, 0, 0, 1, 1},
      {"faded by half", 0x80FFFFFFu, true, 0, 0, 1, 1},
      {"faded away", 0x00FFFFFFu, true, 0, 0, 1, 1},
      {"blended and mirrored", 0xFFFFFFFFu, true, 1, 0, 0, 1},
      {"faded, mirrored and upside down", 0x99FFFFFFu, true, 1, 1, 0, 0},
      {"tinted, upside down", 0xFF80C0FFu, true, 0, 1, 1, 0},
      {"copied", 0xFFFFFFFFu, false, 0, 0, 1, 1},
      {"copied tinted and mirrored", 0xFFC08040u, false, 1, 0, 0, 1},
  };
  const std::pair<int, int> clips[] = {{0, 1},  {0, 7},  {0, 8},   {0, 9},  {1, 1},
                                       {1, 8},  {2, 15}, {3, 16},  {5, 17}, {7, 9},
                                       {8, 24}, {9, 31}, {13, 33}, {0, 90}, {4, 86}};
  for (Uint32 format : {SDL_PIXELFORMAT_ARGB8888, SDL_PIXELFORMAT_RGB888}) {
    SDL_Texture* texture =
        SDL_CreateTexture(t.renderer, format, SDL_TEXTUREACCESS_STREAMING, kRunsWidth, kRunsHeight);
    ASSERT_TRUE(texture);
    void* pixels = nullptr;
    int pitch = 0;
    SDL_LockTexture(texture, nullptr, &pixels, &pitch);
    for (int y = 0; y < kRunsHeight; ++y)
      for (int x = 0; x < kRunsWidth; ++x)
        static_cast<Uint32*>(pixels)[y * pitch / 4 + x] = runsTexel(x, y);
    SDL_UnlockTexture(texture);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    const PixelPicture picture{static_cast<const std::uint32_t*>(pixels), kRunsWidth, kRunsHeight,
                               pitch / 4, format == SDL_PIXELFORMAT_ARGB8888};
    for (const Variant& v : variants) {
      DrawList list;
      list.width = kWidth;
      list.height = kHeight;
      add(list,
          rectangle(kLeft, kTop, kLeft + kRunsWidth, kTop + kRunsHeight, v.u0, v.v0, v.u1, v.v1,
                    v.tint),
          texture, v.blend);
      t.fillBackground();
      const std::vector<Uint32> before = t.pixels();
      paintWithSdl(t, list);
      const std::vector<Uint32> bySdl = t.pixels();
      for (int first = 0; first < 18; ++first)
        for (const auto& [start, width] : clips) {
          const PixelBox clip{kLeft + first + start, kTop + (first + start) % 5,
                              kLeft + first + start + width, kTop + kRunsHeight - first % 3};
          std::vector<Uint32> expected = before;
          for (int y = clip.y0; y < clip.y1; ++y)
            for (int x = clip.x0; x < std::min(clip.x1, kWidth); ++x)
              expected[y * kWidth + x] = bySdl[y * kWidth + x];
          t.fillBackground();
          const PixelFrame frame{static_cast<std::uint32_t*>(t.surface->pixels), kWidth, kHeight,
                                 t.surface->pitch / 4};
          engine::paintPiece(frame, clip, list, list.indices.data(), 2, &picture, v.blend);
          const Difference d = compare(expected, t.pixels(), true);
          EXPECT_EQ(d.pixels, 0) << v.what << (picture.alpha ? "" : ", without alpha")
                                 << ", clipped to columns " << clip.x0 << ".." << clip.x1
                                 << ": worst by " << d.worst << ", first at " << d.firstX << ","
                                 << d.firstY;
        }
    }
    SDL_DestroyTexture(texture);
  }
}

// A mesh whose triangles share no pixel paints, blended, what laying the texels it paints
// copied does: tinted, faded, in colours varying across it, magnified until a triangle shows one
// texel, shrunk, cut by the frame; laid in boxes, over any frame.
TEST_P(PixelPainterTest, AMeshLaidFromItsTexelsShowsWhatPaintingItBlendedShows) {
  struct MeshCase {
    const char* what;
    float x, y, w, h, u1, v1;  // where it lies, and how much of the picture it shows
    Uint32 colors[2];          // its corners' colours, from the left column to the right
    float jitter;
  };
  const MeshCase meshes[] = {
      {"untinted", 10, 8, 130, 100, 1, 1, {0xFFFFFFFFu, 0xFFFFFFFFu}, 1.5f},
      {"tinted", 5, 5, 150, 110, 1, 1, {0xFF80C0FFu, 0xFF80C0FFu}, 2.5f},
      {"faded", 20, 10, 120, 90, 1, 1, {0x80FFFFFFu, 0x80FFFFFFu}, 0.7f},
      {"colours across it", 0, 0, 160, 120, 1, 1, {0xFFFF4020u, 0x6020FF80u}, 1.0f},
      {"magnified: a texel a triangle",
       15,
       12,
       120,
       96,
       0.1f,
       0.1f,
       {0xFFFFFFFFu, 0xFFFFFFFFu},
       0.3f},
      {"shrunk", 50, 40, 30, 25, 1, 1, {0xFFFFFFFFu, 0xFFFFFFFFu}, 0.2f},
      {"cut by the frame", -40, -30, 240, 180, 1, 1, {0xC0FFFFFFu, 0xC0FFFFFFu}, 3.0f},
  };
  Target t(SDL_PIXELFORMAT_ARGB8888);
  ASSERT_TRUE(t.renderer && t.texture);
  const PixelBox whole{0, 0, kWidth, kHeight};
  for (const MeshCase& m : meshes) {
    constexpr int kColumns = 9, kRows = 7;
    Shape grid;
    for (int j = 0; j <= kRows; ++j)
      for (int i = 0; i <= kColumns; ++i) {
        const float fu = static_cast<float>(i) / kColumns, fv = static_cast<float>(j) / kRows;
        const bool edge = i == 0 || j == 0 || i == kColumns || j == kRows;
        const float push = edge ? 0 : m.jitter * std::sin(7.1f * fu + 4.3f * fv);
        grid.corners.push_back({m.x + fu * m.w + push, m.y + fv * m.h - push, fu * m.u1, fv * m.v1,
                                m.colors[i * 2 / (kColumns + 1)]});
      }
    for (int j = 0; j < kRows; ++j)
      for (int i = 0; i < kColumns; ++i) {
        const int a = j * (kColumns + 1) + i, b = a + 1, c = a + kColumns + 1, d = c + 1;
        grid.triangles.insert(grid.triangles.end(), {a, b, d, d, c, a});
      }
    DrawList blended, copied;
    blended.width = copied.width = kWidth;
    blended.height = copied.height = kHeight;
    add(blended, grid, t.texture, true);
    add(copied, grid, t.texture, false);
    t.fillBackground();
    paintWithPainter(t, blended, whole);
    const std::vector<Uint32> painted = t.pixels();
    // The texels it shows, copied onto nothing.
    std::vector<Uint32> texels(static_cast<std::size_t>(kWidth) * kHeight, 0);
    std::vector<engine::Piece> pieces;
    engine::splitIntoPieces(copied, pieces, false);
    for (const auto& p : pieces)
      engine::paintPiece({texels.data(), kWidth, kHeight, kWidth}, whole, copied,
                         copied.indices.data() + p.firstIndex, p.triangles, &t.picture, false);
    engine::TexelRuns runs;
    runs.from(texels.data(), whole);
    t.fillBackground();
    const PixelFrame frame{static_cast<std::uint32_t*>(t.surface->pixels), kWidth, kHeight,
                           t.surface->pitch / 4};
    for (const PixelBox& box : {PixelBox{0, 0, 53, 41}, PixelBox{53, 0, 160, 41},
                                PixelBox{0, 41, 97, 120}, PixelBox{97, 41, 160, 120}})
      engine::layRunsOver(frame, box, runs);
    const Difference d = compare(painted, t.pixels(), true);
    EXPECT_EQ(d.pixels, 0) << m.what << ": worst by " << d.worst << ", first at " << d.firstX << ","
                           << d.firstY;
  }
}

TEST_P(PixelPainterTest, HostileCoordinatesNeverReachOutsideTheFrameOrThePicture) {
  // The frame and a 3x2 picture sit inside larger buffers: a frame's border that must stay as
  // it is, and a picture's border of a colour the picture does not hold, that must never show.
  constexpr int kBorder = 8, kFrameW = 48, kFrameH = 32;
  constexpr Uint32 kCanary = 0x12345678u, kOutside = 0xFFFF00FFu;
  const int stride = kFrameW + 2 * kBorder;
  std::vector<Uint32> frameStore(static_cast<std::size_t>(stride) * (kFrameH + 2 * kBorder),
                                 kCanary);
  const PixelFrame frame{frameStore.data() + kBorder * stride + kBorder, kFrameW, kFrameH, stride};
  const int pictureStride = 3 + 2 * kBorder;
  std::vector<Uint32> pictureStore(static_cast<std::size_t>(pictureStride) * (2 + 2 * kBorder),
                                   kOutside);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      pictureStore[(y + kBorder) * pictureStride + x + kBorder] = 0xFF102030u + 0x10 * (x + 3 * y);
  const PixelPicture picture{pictureStore.data() + kBorder * pictureStride + kBorder, 3, 2,
                             pictureStride, true};

  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const float values[] = {nan,   inf, -inf, 1e30f, -1e30f, 3e9f, -3e9f,  2e6f,
                          -7.5f, 0.f, 0.5f, 23.4f, 47.9f,  48.f, 31.99f, 1e-30f};
  const float fractions[] = {nan, inf, -inf, -5.f, 7.f, 0.f, 1.f, 0.999999f, 1.000001f, 0.5f};
  std::mt19937 random(11);
  auto value = [&] { return values[random() % std::size(values)]; };
  auto fraction = [&] { return fractions[random() % std::size(fractions)]; };
  DrawList list;
  list.width = kFrameW;
  list.height = kFrameH;
  for (int i = 0; i < 400; ++i) {
    const Uint32 color = i % 2 ? 0xFFFFFFFFu : random();
    Shape s;
    if (i % 3 == 0) {
      const float x0 = value(), y0 = value(), x1 = value(), y1 = value();
      s = rectangle(x0, y0, x1, y1, fraction(), fraction(), fraction(), fraction(), color);
    } else {
      s = {{{value(), value(), fraction(), fraction(), color},
            {value(), value(), fraction(), fraction(), color},
            {value(), value(), fraction(), fraction(), color}},
           {0, 1, 2}};
    }
    const int base = static_cast<int>(list.vertices.size());
    for (const Corner& c : s.corners)
      list.vertices.push_back({c.x, c.y, 255, 255, 255, 255, c.u, c.v});
    for (int k : s.triangles) list.indices.push_back(base + k);
  }
  // Small triangles of one colour against the frame's right and bottom edges, and larger ones
  // whose short rows end there: rows painted eight pixels at a time reach past the frame's
  // edge, into memory that may not be the frame's.
  for (int i = 0; i < 30; ++i) {
    const float x = kFrameW - 0.5f - static_cast<float>(i % 9),
                y = kFrameH - 0.5f - static_cast<float>(i / 3 % 5), size = 1.5f + (i * 7) % 23;
    const std::uint8_t alpha = i % 2 ? 255 : 102;
    const int base = static_cast<int>(list.vertices.size());
    list.vertices.push_back({x, y, 255, 255, 255, alpha, 0.5f, 0.5f});
    list.vertices.push_back({x - size, y + 1.5f, 255, 255, 255, alpha, 0.5f, 0.5f});
    list.vertices.push_back({x + 2.0f, y - size, 255, 255, 255, alpha, 0.5f, 0.5f});
    list.indices.insert(list.indices.end(), {base, base + 1, base + 2});
  }
  // Stretched afresh, and kept and copied from what was kept.
  auto paintAll = [&](const PixelFrame& into, engine::StretchCache& stretches) {
    for (engine::StretchCache* kept : {static_cast<engine::StretchCache*>(nullptr), &stretches})
      for (bool blend : {false, true})
        for (int t = 0; t < static_cast<int>(list.indices.size()) / 3; ++t)
          for (int triangles : {1, 2})
            if (3 * (t + triangles) <= static_cast<int>(list.indices.size()))
              engine::paintPiece(into, {-1000, -1000, 1000, 1000}, list,
                                 list.indices.data() + 3 * t, triangles, &picture, blend, kept);
  };
  engine::StretchCache stretches;
  paintAll(frame, stretches);
  EXPECT_GT(stretches.copies(), 0u);
  long outside = 0, borderChanged = 0;
  for (int y = 0; y < kFrameH + 2 * kBorder; ++y)
    for (int x = 0; x < stride; ++x) {
      const Uint32 p = frameStore[y * stride + x];
      const bool inFrame =
          x >= kBorder && x < kBorder + kFrameW && y >= kBorder && y < kBorder + kFrameH;
      if (inFrame)
        outside += p == kOutside;
      else
        borderChanged += p != kCanary;
    }
  EXPECT_EQ(borderChanged, 0) << "pixels written outside the frame";
  EXPECT_EQ(outside, 0) << "pixels read from outside the picture";
  // In a frame whose last row ends where its memory ends (as a screen's may): the same pixels,
  // and nothing read or written past its memory (as the address sanitiser's build checks).
  std::vector<Uint32> tight(static_cast<std::size_t>(kFrameW) * kFrameH, kCanary);
  engine::StretchCache tightStretches;
  paintAll({tight.data(), kFrameW, kFrameH, kFrameW}, tightStretches);
  long differ = 0;
  for (int y = 0; y < kFrameH; ++y)
    for (int x = 0; x < kFrameW; ++x)
      differ += tight[y * kFrameW + x] != frameStore[(y + kBorder) * stride + x + kBorder];
  EXPECT_EQ(differ, 0) << "pixels that differ in a frame without a border";
  // The damage painter's boxes of the same pieces are held far off the screen, never wrapped.
  list.batches.push_back({nullptr, 0, static_cast<int>(list.indices.size()), true});
  for (bool wholePixels : {false, true}) {
    std::vector<engine::Piece> pieces;
    engine::splitIntoPieces(list, pieces, wholePixels);
    for (const auto& p : pieces)
      for (int edge : {p.box.x0, p.box.y0, p.box.x1, p.box.y1})
        ASSERT_TRUE(edge >= -(1 << 20) && edge <= (1 << 20) + 1) << "a box edge at " << edge;
  }
}

}  // namespace
