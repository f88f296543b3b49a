// Nanoseconds a pixel: SDL's software renderer and the CPU painter that stands in for it,
// painting the same pieces into a 1280x720 frame: a large blended, tinted triangle (what a
// turned or bulging picture is made of), a full-screen picture drawn as a gently bulging mesh
// of small opaque triangles, and a picture blended at its own size; a stretched picture painted
// in damaged boxes, stretched afresh or copied from its kept stretched copy. Then the CPU painter
// alone on what the sea paints each frame, piece by piece into a handful of damaged boxes: a
// magnified sea floor and the water as bulging meshes, swaying weed of small triangles, and
// bubbles; and pictures laid at their own size in the rectangles the sea damages round them (a
// puzzle's silhouette, a fish at 0.6).
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cmath>
#include <utility>
#include <vector>

#include "engine/render/damage_painter.hpp"
#include "engine/render/pixel_painter.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/stretch_cache.hpp"

namespace {

constexpr int kWidth = 1280, kHeight = 720, kPicture = 512;

// Pictures translucent everywhere, as figures' edges are.
Uint32 translucentTexel(int x, int y) {
  return static_cast<Uint32>(((x ^ y) & 0x7F) + 64) << 24 |
         (static_cast<Uint32>(x * 7919 + y * 104729) & 0xFFFFFF);
}

// A 1280x720 frame, SDL's software renderer on it and one picture made by `texel`.
struct Scene {
  explicit Scene(int pictureWidth = kPicture, int pictureHeight = kPicture, bool alpha = true,
                 Uint32 (*texel)(int x, int y) = translucentTexel)
      : texture(SDL_CreateTexture(renderer,
                                  alpha ? SDL_PIXELFORMAT_ARGB8888 : SDL_PIXELFORMAT_RGB888,
                                  SDL_TEXTUREACCESS_STREAMING, pictureWidth, pictureHeight)) {
    void* pixels = nullptr;
    int pitch = 0;
    SDL_LockTexture(texture, nullptr, &pixels, &pitch);
    for (int y = 0; y < pictureHeight; ++y)
      for (int x = 0; x < pictureWidth; ++x)
        static_cast<Uint32*>(pixels)[y * pitch / 4 + x] = texel(x, y);
    SDL_UnlockTexture(texture);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    picture = {static_cast<const std::uint32_t*>(pixels), pictureWidth, pictureHeight, pitch / 4,
               alpha};
    list.width = kWidth;
    list.height = kHeight;
  }
  ~Scene() {
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  Scene(const Scene&) = delete;
  Scene& operator=(const Scene&) = delete;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  SDL_Texture* texture;
  engine::PixelPicture picture;
  engine::DrawList list;
  void corner(float x, float y, float u, float v, std::uint8_t shade, std::uint8_t alpha) {
    list.vertices.push_back({x, y, 255, shade, shade, alpha, u, v});
  }
  // The whole picture over (x0, y0)-(x1, y1), untinted at `alpha`, blended.
  void rectangle(float x0, float y0, float x1, float y1, std::uint8_t alpha) {
    corner(x0, y0, 0, 0, 255, alpha);
    corner(x1, y0, 1, 0, 255, alpha);
    corner(x1, y1, 1, 1, 255, alpha);
    corner(x0, y1, 0, 1, 255, alpha);
    list.indices = {0, 1, 2, 2, 3, 0};
    list.batches.push_back({texture, 0, 6, true});
  }
  void paint(bool bySdl) {
    if (bySdl) {
      engine::rasterise(renderer, list);
      SDL_RenderFlush(renderer);
      return;
    }
    std::vector<engine::Piece> pieces;
    engine::splitIntoPieces(list, pieces, false);
    const engine::PixelFrame frame{static_cast<std::uint32_t*>(surface->pixels), kWidth, kHeight,
                                   surface->pitch / 4};
    for (const auto& p : pieces)
      engine::paintPiece(frame, {0, 0, kWidth, kHeight}, list, list.indices.data() + p.firstIndex,
                         p.triangles, &picture, list.batches[p.batch].blend);
  }
};

void perPixel(benchmark::State& state, double pixels) {
  state.counters["ns_per_pixel"] = benchmark::Counter(
      pixels * 1e-9, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// Half the screen under one triangle, its corners tinted alike and translucent.
void BM_BlendedTintedTriangle(benchmark::State& state) {
  Scene s;
  s.corner(0, 0, 0.02f, 0.03f, 200, 220);
  s.corner(kWidth, 0, 0.97f, 0.1f, 200, 220);
  s.corner(0, kHeight, 0.1f, 0.95f, 200, 220);
  s.list.indices = {0, 1, 2};
  s.list.batches.push_back({s.texture, 0, 3, true});
  for (auto _ : state) s.paint(state.range(0) == 0);
  perPixel(state, kWidth * kHeight / 2.0);
}
BENCHMARK(BM_BlendedTintedTriangle)->ArgName("cpu")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A screen-sized picture on a grid of 16 by 9 cells, each two triangles, its corners pushed a
// little as a bulge pushes them (so that no two triangles pair into a rectangle); copied.
void BM_PictureAsMesh(benchmark::State& state) {
  Scene s(kWidth, kHeight);
  constexpr int kColumns = 16, kRows = 9;
  for (int j = 0; j <= kRows; ++j)
    for (int i = 0; i <= kColumns; ++i) {
      const float u = static_cast<float>(i) / kColumns, v = static_cast<float>(j) / kRows;
      const float push = (i > 0 && i < kColumns && j > 0 && j < kRows) ? 3.7f : 0.0f;
      s.corner(u * kWidth + push * ((i * 7 + j) % 3 - 1),
               v * kHeight + push * ((i + j * 5) % 3 - 1), u, v, 255, 255);
    }
  for (int j = 0; j < kRows; ++j)
    for (int i = 0; i < kColumns; ++i) {
      const int a = j * (kColumns + 1) + i, b = a + 1, c = a + kColumns + 1, d = c + 1;
      s.list.indices.insert(s.list.indices.end(), {a, b, d, a, d, c});
    }
  s.list.batches.push_back({s.texture, 0, static_cast<int>(s.list.indices.size()), false});
  for (auto _ : state) s.paint(state.range(0) == 0);
  perPixel(state, static_cast<double>(kWidth) * kHeight);
}
BENCHMARK(BM_PictureAsMesh)->ArgName("cpu")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The whole picture blended at its own size, untinted.
void BM_BlendedRectangle(benchmark::State& state) {
  Scene s;
  const float x0 = 300, y0 = 100, x1 = x0 + kPicture, y1 = y0 + kPicture;
  s.rectangle(x0, y0, x1, y1, 255);
  for (auto _ : state) s.paint(state.range(0) == 0);
  perPixel(state, static_cast<double>(kPicture) * kPicture);
}
BENCHMARK(BM_BlendedRectangle)->ArgName("cpu")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// A 440x320 picture stretched by a fifth and blended at four fifths, as the space scene's
// nebulae are, painted again in twelve damaged boxes 64 by 48 over it: stretched in each box
// (kept 0), or copied from the stretched copy kept from the first paint (kept 1). With
// `whole`, the whole rectangle painted once, stretched afresh: what a change of stretch costs.
void BM_StretchedInBoxes(benchmark::State& state) {
  Scene s(440, 320);
  const float x0 = 200.3f, y0 = 100.6f, x1 = x0 + 528, y1 = y0 + 336;
  s.rectangle(x0, y0, x1, y1, 204);
  const bool kept = state.range(0) == 1, whole = state.range(1) == 1;
  std::vector<engine::PixelBox> boxes;
  if (whole) {
    boxes.push_back({0, 0, kWidth, kHeight});
  } else {
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 4; ++i) {
        const int bx = 230 + i * 128 + j * 16, by = 120 + j * 100;
        boxes.push_back({bx, by, bx + 64, by + 48});
      }
  }
  const engine::PixelFrame frame{static_cast<std::uint32_t*>(s.surface->pixels), kWidth, kHeight,
                                 s.surface->pitch / 4};
  engine::StretchCache stretches;
  for (auto _ : state)
    for (const auto& box : boxes)
      engine::paintPiece(frame, box, s.list, s.list.indices.data(), 2, &s.picture, true,
                         kept ? &stretches : nullptr);
  perPixel(state, whole ? 528.0 * 336 : boxes.size() * 64.0 * 48);
}
BENCHMARK(BM_StretchedInBoxes)
    ->ArgNames({"kept", "whole"})
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({0, 1})
    ->Unit(benchmark::kMicrosecond);

// A picture the sea paints, a mesh of it and the boxes it is painted in, the way the damage
// painter paints them: every piece whose box meets a damaged box, clipped to that box.
struct Sea : Scene {
  Sea(int pictureWidth, int pictureHeight, bool alpha, Uint32 (*texel)(int x, int y))
      : Scene(pictureWidth, pictureHeight, alpha, texel) {}
  std::vector<engine::Piece> pieces;
  bool blend = true;

  // The boxes the sea damages in a frame: three large ones and a few small ones.
  static constexpr engine::PixelBox kBoxes[] = {{40, 60, 328, 696},    {480, 380, 780, 720},
                                                {900, 420, 1205, 570}, {1180, 80, 1260, 140},
                                                {600, 100, 660, 150},  {300, 300, 340, 330}};

  // A grid of `cells` by `cells` showing the whole picture over a box, swollen in the middle
  // as the game's bulge swells a picture (its edges stay put; the scale varies across it, so
  // that no two triangles pair into a rectangle and texels repeat unevenly).
  void grid(int cells, float x0, float y0, float x1, float y1, float swell) {
    const int base = static_cast<int>(list.vertices.size());
    const float w = x1 - x0, h = y1 - y0, cx = x0 + w / 2, cy = y0 + h / 2;
    for (int j = 0; j <= cells; ++j)
      for (int i = 0; i <= cells; ++i) {
        const float s = static_cast<float>(i) / cells, t = static_cast<float>(j) / cells;
        const float u = 2 * s - 1, v = 2 * t - 1, falloff = (1 - u * u) * (1 - v * v);
        list.vertices.push_back({cx + (u + swell * u * falloff) * w / 2,
                                 cy + (v + swell * v * falloff) * h / 2, 255, 255, 255, 255, s, t});
      }
    for (int j = 0; j < cells; ++j)
      for (int i = 0; i < cells; ++i) {
        const int a = base + j * (cells + 1) + i, b = a + 1, d = a + cells + 1, e = d + 1;
        list.indices.insert(list.indices.end(), {a, b, e, e, d, a});
      }
  }
  void done() {
    list.batches.push_back({texture, 0, static_cast<int>(list.indices.size()), blend});
    engine::splitIntoPieces(list, pieces, false);
  }
  // Measures painting `list` as the damage painter paints it after `before`: in the rectangles
  // it repaints, every piece whose box meets a rectangle clipped to it, each rectangle's pieces
  // listed first. The pixels counted are those the frame paints (the pieces copied opaque,
  // without blending, into a clear frame).
  void runInDamagedBoxes(benchmark::State& state, const engine::DrawList& before) {
    engine::DamagePainter damage;
    damage.findRepaint(before);
    const std::vector<engine::PixelBox> boxes = damage.findRepaint(list);
    engine::splitIntoPieces(list, pieces, false);
    const engine::PixelFrame frame{static_cast<std::uint32_t*>(surface->pixels), kWidth, kHeight,
                                   surface->pitch / 4};
    std::vector<std::pair<engine::PixelBox, const engine::Piece*>> calls;
    for (const engine::PixelBox& box : boxes)
      for (const auto& p : pieces)
        if (p.box.intersects(box)) calls.emplace_back(box, &p);
    auto paint = [&](const engine::PixelPicture& from, bool blend) {
      for (const auto& [box, p] : calls)
        engine::paintPiece(frame, box, list, list.indices.data() + p->firstIndex, p->triangles,
                           &from, blend);
    };
    SDL_FillRect(surface, nullptr, 0);
    engine::PixelPicture opaque = picture;
    opaque.alpha = false;
    paint(opaque, false);
    double pixels = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x) pixels += (frame.pixels[y * frame.pitch + x] >> 24) != 0;
    SDL_FillRect(surface, nullptr, 0xFF204060u);
    for (auto _ : state) paint(picture, true);
    perPixel(state, pixels);
    const double count = static_cast<double>(calls.size());
    state.counters["us_per_call"] = benchmark::Counter(
        count * 1e-6, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["calls"] = count;
    state.counters["boxes"] = static_cast<double>(boxes.size());
  }
  void paintInBoxes(const engine::PixelPicture& from) {
    const engine::PixelFrame frame{static_cast<std::uint32_t*>(surface->pixels), kWidth, kHeight,
                                   surface->pitch / 4};
    for (const engine::PixelBox& box : kBoxes)
      for (const auto& p : pieces)
        if (p.box.intersects(box))
          engine::paintPiece(frame, box, list, list.indices.data() + p.firstIndex, p.triangles,
                             &from, blend);
  }
  // The pixels a frame paints: copied from the picture made opaque into a clear frame.
  double paintedPixels() {
    SDL_FillRect(surface, nullptr, 0);
    const bool blended = blend;
    blend = false;
    engine::PixelPicture opaque = picture;
    opaque.alpha = false;
    paintInBoxes(opaque);
    blend = blended;
    double count = 0;
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        count +=
            (static_cast<const Uint32*>(surface->pixels)[y * surface->pitch / 4 + x] >> 24) != 0;
    return count;
  }
  // How many calls a frame paints: each piece once for each damaged box it meets.
  double calls() const {
    double count = 0;
    for (const engine::PixelBox& box : kBoxes)
      for (const auto& p : pieces) count += p.box.intersects(box);
    return count;
  }
  void run(benchmark::State& state) {
    done();
    const double pixels = paintedPixels();
    SDL_FillRect(surface, nullptr, 0xFF204060u);
    for (auto _ : state) paintInBoxes(picture);
    perPixel(state, pixels);
    state.counters["us_per_call"] =
        benchmark::Counter(calls() * 1e-6, benchmark::Counter::kIsIterationInvariantRate |
                                               benchmark::Counter::kInvert);
  }
};

Uint32 noise(int x, int y) {
  return static_cast<Uint32>(x * 7919 + y * 104729 + (x * y >> 3)) & 0xFFFFFF;
}

// The sea floor: opaque but for its top, a wavy edge with clear water above it.
Uint32 seaFloorTexel(int x, int y) {
  const int edge = 40 + static_cast<int>(25 * std::sin(x / 40.0));
  const int a = y < edge ? 0 : (y < edge + 6 ? 40 * (y - edge + 1) : 255);
  return static_cast<Uint32>(a) << 24 | noise(x, y);
}

// Weed in an atlas: tapering blades with a soft rim a texel wide, clear between them.
Uint32 weedTexel(int x, int y) {
  const double away = std::abs(x % 64 - 31.5), half = 22 * (1 - (y % 236) / 300.0);
  const int a = away > half ? 0 : (away > half - 1 ? 128 : 255);
  return static_cast<Uint32>(a) << 24 | noise(x, y);
}

// The sea floor, a 637x236 picture magnified about twice over the bottom half of the screen as
// a bulging 12x12 mesh, blended.
void BM_SeaFloorMesh(benchmark::State& state) {
  Sea s(637, 236, true, seaFloorTexel);
  s.grid(12, 0, kHeight / 2.0f, kWidth, kHeight, 0.15f);
  s.run(state);
}
BENCHMARK(BM_SeaFloorMesh)->Unit(benchmark::kMicrosecond);

// The water, an opaque screen-sized picture as a bulging 12x12 mesh over the whole screen,
// copied.
void BM_WaterMesh(benchmark::State& state) {
  Sea s(kWidth, kHeight, false, noise);
  s.blend = false;
  s.grid(12, 0, 0, kWidth, kHeight, 0.12f);
  s.run(state);
}
BENCHMARK(BM_WaterMesh)->Unit(benchmark::kMicrosecond);

// Swaying weed: strips of small blended triangles (segments 24 pixels wide, 14 tall) from a
// 1024x1024 atlas at about their own size, bent a little more at each segment.
void BM_WeedStrips(benchmark::State& state) {
  Sea s(1024, 1024, true, weedTexel);
  constexpr int kStrands = 24, kSegments = 20;
  for (int k = 0; k < kStrands; ++k) {
    const float rootX = 50.0f + k * 51.3f, rootY = 700.0f - (k % 3) * 40.0f;
    const float u0 = (k % 16) * 64 / 1024.0f, v0 = (k / 16) * 300 / 1024.0f;
    const int base = static_cast<int>(s.list.vertices.size());
    for (int j = 0; j <= kSegments; ++j) {
      const float bend = 0.04f * j * std::sin(k * 1.7f), along = 14.0f * j;
      const float cx = rootX + along * std::sin(bend) * 3, cy = rootY - along * std::cos(bend);
      for (int side = 0; side < 2; ++side) {
        const float half = side ? 12.0f : -12.0f;
        s.list.vertices.push_back({cx + half * std::cos(bend), cy + half * std::sin(bend), 255, 255,
                                   255, 255, u0 + (side ? 40 : 0) / 1024.0f + 12 / 1024.0f,
                                   v0 + (kSegments - j) * 14 / 1024.0f});
      }
    }
    for (int j = 0; j < kSegments; ++j) {
      const int a = base + 2 * j, b = a + 1, c = a + 2, d = a + 3;
      s.list.indices.insert(s.list.indices.end(), {a, b, d, a, d, c});
    }
  }
  s.run(state);
}
BENCHMARK(BM_WeedStrips)->Unit(benchmark::kMicrosecond);

// Weed as a skeleton shows it: blades of 40 by 200 texels from a 637x236 atlas, each a
// rectangle turned by its bone (two lone triangles) and scaled a little, blended.
void BM_TurnedWeed(benchmark::State& state) {
  Sea s(637, 236, true, weedTexel);
  constexpr int kBlades = 24;
  for (int k = 0; k < kBlades; ++k) {
    const float angle = 0.35f * std::sin(k * 2.3f), scale = 1.1f + 0.2f * ((k * 7) % 3) / 2;
    const float rootX = 40.0f + k * 52.7f, rootY = 700.0f - (k % 4) * 90.0f;
    const float w = 40 * scale, h = 200 * scale, c = std::cos(angle), sn = std::sin(angle);
    const float u0 = (k % 9) * 64 / 637.0f + 12 / 637.0f, u1 = u0 + 40 / 637.0f;
    const float v0 = 10 / 236.0f, v1 = 210 / 236.0f;
    const float along[4][2] = {{-w / 2, -h}, {w / 2, -h}, {w / 2, 0}, {-w / 2, 0}};
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    const int base = static_cast<int>(s.list.vertices.size());
    for (int i = 0; i < 4; ++i)
      s.list.vertices.push_back({rootX + along[i][0] * c - along[i][1] * sn,
                                 rootY + along[i][0] * sn + along[i][1] * c, 255, 255, 255, 255,
                                 uv[i][0], uv[i][1]});
    s.list.indices.insert(s.list.indices.end(),
                          {base, base + 1, base + 2, base + 2, base + 3, base});
  }
  s.run(state);
}
BENCHMARK(BM_TurnedWeed)->Unit(benchmark::kMicrosecond);

// Weed as the sea sways it: four figures of 13 parts each (40 to 56 by 170 to 230 texels of a
// 637x236 atlas), each a rectangle turned by a few degrees (and `sway` radians more) and
// scaled 0.8 to 1.3, two of them mirrored, as two lone triangles, blended untinted.
void swayingWeed(engine::DrawList& list, SDL_Texture* texture, float sway) {
  constexpr int kFigures = 4, kParts = 13;
  const float roots[kFigures][2] = {{117, 690}, {217, 650}, {560, 715}, {700, 700}};
  const float scales[kFigures] = {-0.8f, 1.0f, 1.1f, -1.3f};
  for (int f = 0; f < kFigures; ++f)
    for (int k = 0; k < kParts; ++k) {
      const float angle = 0.07f * std::sin(f * 1.9f + k * 2.3f) + sway, scale = scales[f];
      const float tw = 40.0f + (k * 5) % 17, th = 170.0f + (k * 23) % 61;
      const float w = tw * scale, h = th * std::abs(scale), c = std::cos(angle),
                  sn = std::sin(angle);
      const float rootX = roots[f][0] + (k % 7 - 3) * 9.0f * scale, rootY = roots[f][1];
      const float u0 = ((k * 64) % 576) / 637.0f, u1 = u0 + tw / 637.0f;
      const float v0 = 0, v1 = th / 236.0f;
      const float along[4][2] = {{-w / 2, -h}, {w / 2, -h}, {w / 2, 0}, {-w / 2, 0}};
      const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
      const int base = static_cast<int>(list.vertices.size());
      for (int i = 0; i < 4; ++i)
        list.vertices.push_back({rootX + along[i][0] * c - along[i][1] * sn,
                                 rootY + along[i][0] * sn + along[i][1] * c, 255, 255, 255, 255,
                                 uv[i][0], uv[i][1]});
      list.indices.insert(list.indices.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
    }
  list.batches.push_back({texture, 0, static_cast<int>(list.indices.size()), true});
}

// Painted whole in the sea's boxes above.
void BM_SwayingWeed(benchmark::State& state) {
  Sea s(637, 236, true, weedTexel);
  swayingWeed(s.list, s.texture, 0);
  s.list.batches.clear();
  s.run(state);
}
BENCHMARK(BM_SwayingWeed)->Unit(benchmark::kMicrosecond);

// Painted as the damage painter paints a frame where the weed swayed a little (a thousandth
// of a radian more, the tips moving a pixel or so): in the rectangles it repaints (the 16-pixel
// cells the blades cross, old places and new), every triangle whose box meets a rectangle
// clipped to it, a rectangle's triangles listed first. Each triangle is painted in several
// rectangles, a few rows in each.
void BM_SwayingWeedDamaged(benchmark::State& state) {
  Sea s(637, 236, true, weedTexel);
  engine::DrawList before = s.list;
  swayingWeed(before, s.texture, 0);
  swayingWeed(s.list, s.texture, 0.004f);
  s.runInDamagedBoxes(state, before);
}
BENCHMARK(BM_SwayingWeedDamaged)->Unit(benchmark::kMicrosecond);

// A white patch in the corner of a 1024x1024 page, clear elsewhere, as shapes are drawn from.
Uint32 whitePatchTexel(int x, int y) {
  return x >= 1016 && y >= 1016 ? 0xFFFFFFFFu : noise(x, y);
}

// Bubbles as the sea releases them (at 1280x720 the scene is drawn at its own size): 18
// circles of radius 6 to 20, each a fan of 16 triangles filled white at 0.4 and a ring a pixel
// wide of 32 thin ones at 0.7, every corner at the page's white patch; painted as
// the damage painter paints a frame where each has risen two pixels and drifted a little: in
// the rectangles it repaints (the 16-pixel cells the bubbles cross, old places and new), every
// triangle whose box meets a rectangle clipped to it. Most calls paint a few rows of a few
// pixels, or none.
void BM_Bubbles(benchmark::State& state) {
  Sea s(1024, 1024, true, whitePatchTexel);
  constexpr int kBubbles = 18, kSegments = 16;
  constexpr float kPi = 3.14159265f, kWhite = 1020.5f / 1024;
  auto bubbles = [&](engine::DrawList& list, float rise) {
    auto ring = [&](float cx, float cy, float r0, float r1, std::uint8_t alpha, bool fill) {
      const int base = static_cast<int>(list.vertices.size());
      auto corner = [&](float x, float y) {
        list.vertices.push_back({x, y, 255, 255, 255, alpha, kWhite, kWhite});
      };
      if (fill) corner(cx, cy);
      for (int i = 0; i < kSegments; ++i) {
        const float a = 2 * kPi * i / kSegments, c = std::cos(a), sn = std::sin(a);
        if (!fill) corner(cx + r0 * c, cy + r0 * sn);
        corner(cx + r1 * c, cy + r1 * sn);
      }
      for (int i = 0; i < kSegments; ++i) {
        const int j = (i + 1) % kSegments;
        if (fill) {
          list.indices.insert(list.indices.end(), {base, base + 1 + i, base + 1 + j});
        } else {
          const int a = base + 2 * i, b = base + 2 * j;
          list.indices.insert(list.indices.end(), {a, a + 1, b + 1, b + 1, b, a});
        }
      }
    };
    for (int k = 0; k < kBubbles; ++k) {
      const float radius = static_cast<float>(6 + (k * 7) % 15);
      const float cx = 40.0f + 67.3f * k + 0.37f * rise * (k % 3 - 1);
      const float cy = 690.0f - 37.9f * k - rise;
      ring(cx, cy, 0, radius, 102, true);
      ring(cx, cy, radius - 0.5f, radius + 0.5f, 179, false);
    }
    list.batches.push_back({s.texture, 0, static_cast<int>(list.indices.size()), true});
  };
  engine::DrawList before = s.list;
  bubbles(before, 0);
  bubbles(s.list, 2);
  s.runInDamagedBoxes(state, before);
}
BENCHMARK(BM_Bubbles)->Unit(benchmark::kMicrosecond);

// The circle a puzzle shows under the character it waits for, as the sea draws it (radius 128:
// a fan of 72 wedges filled white at 0.5, a ring 6 pixels wide of 144 thin triangles at 0.5,
// every corner at the page's white patch), painted in the sea's damaged boxes: wedges long and
// thin, most of them cut by a box, rows of a few to a hundred pixels.
void BM_Highlight(benchmark::State& state) {
  Sea s(1024, 1024, true, whitePatchTexel);
  constexpr int kSegments = 72;
  constexpr float kPi = 3.14159265f, kWhite = 1020.5f / 1024, kRadius = 128;
  const float cx = 520.3f, cy = 392.6f;
  auto corner = [&](float x, float y) {
    s.list.vertices.push_back({x, y, 255, 255, 255, 128, kWhite, kWhite});
  };
  int base = static_cast<int>(s.list.vertices.size());
  corner(cx, cy);
  for (int i = 0; i < kSegments; ++i) {
    const float a = 2 * kPi * i / kSegments;
    corner(cx + kRadius * std::cos(a), cy + kRadius * std::sin(a));
  }
  for (int i = 0; i < kSegments; ++i)
    s.list.indices.insert(s.list.indices.end(),
                          {base, base + 1 + i, base + 1 + (i + 1) % kSegments});
  base = static_cast<int>(s.list.vertices.size());
  for (int i = 0; i < kSegments; ++i) {
    const float a = 2 * kPi * i / kSegments, c = std::cos(a), sn = std::sin(a);
    corner(cx + (kRadius - 3) * c, cy + (kRadius - 3) * sn);
    corner(cx + (kRadius + 3) * c, cy + (kRadius + 3) * sn);
  }
  for (int i = 0; i < kSegments; ++i) {
    const int a = base + 2 * i, b = base + 2 * ((i + 1) % kSegments);
    s.list.indices.insert(s.list.indices.end(), {a, a + 1, b + 1, b + 1, b, a});
  }
  s.run(state);
}
BENCHMARK(BM_Highlight)->Unit(benchmark::kMicrosecond);

// A silhouette as the puzzles show them: a dark shape, opaque inside, a soft rim a texel or two
// wide, clear round it.
Uint32 silhouetteTexel(int x, int y) {
  const double u = (x - 176) / 165.0, v = (y - 116) / 108.0;
  const double wobble = 0.08 * std::sin(x / 9.0) + 0.06 * std::cos(y / 7.0);
  const double away = (std::sqrt(u * u + v * v) - 0.8 - wobble) * 120;  // texels outside
  const int a = away > 1 ? 0 : (away < -1 ? 255 : static_cast<int>(128 - 127 * away));
  return static_cast<Uint32>(a) << 24 | (noise(x, y) & 0x1F1F1F);
}

// A fish: an opaque body with a soft rim and a translucent fin, clear round it.
Uint32 fishTexel(int x, int y) {
  const double u = (x - 256) / 200.0, v = (y - 256) / 110.0, r = std::sqrt(u * u + v * v);
  const int a = r > 1 ? (r < 1.15 && u < -0.6 ? 120 : 0) : (r > 0.98 ? 160 : 255);
  return static_cast<Uint32>(a) << 24 | noise(x, y);
}

// A picture at its own size, painted again in the rectangles the sea damages round it (the weed
// sways under and around the puzzle's silhouettes and the fish swim past them): runs of 16-pixel
// cells, 16 to 64 pixels wide and 16 to 48 high, some wholly inside the picture, some over its
// edge. What: 0 a 352x232 silhouette, untinted; 1 a 512x512 fish at alpha 0.6; 2 the fish
// mirrored; 3 the silhouette tinted. With `plain`, on the painter's plain paths (the tablets' and
// the browser's).
void BM_PictureInDamagedBoxes(benchmark::State& state) {
  const int what = static_cast<int>(state.range(0));
  engine::usePlainPaths(state.range(1) == 1);
  const bool fish = what == 1 || what == 2;
  Scene s(fish ? 512 : 352, fish ? 512 : 232, true, fish ? fishTexel : silhouetteTexel);
  const float x0 = 403, y0 = 181, w = static_cast<float>(s.picture.width),
              h = static_cast<float>(s.picture.height);
  const float u0 = what == 2 ? 1 : 0, u1 = 1 - u0;
  const std::uint8_t shade = what == 3 ? 200 : 255, alpha = fish ? 153 : 255;
  s.list.vertices = {{x0, y0, 255, shade, shade, alpha, u0, 0},
                     {x0 + w, y0, 255, shade, shade, alpha, u1, 0},
                     {x0 + w, y0 + h, 255, shade, shade, alpha, u1, 1},
                     {x0, y0 + h, 255, shade, shade, alpha, u0, 1}};
  s.list.indices = {0, 1, 2, 2, 3, 0};
  s.list.batches.push_back({s.texture, 0, 6, true});
  std::vector<engine::PixelBox> boxes;
  unsigned seed = 12345;
  auto next = [&](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 16) % static_cast<unsigned>(n));
  };
  double pixels = 0;
  while (boxes.size() < 40) {
    const int bx = 384 + 16 * next(static_cast<int>(w) / 16 + 1),
              by = 176 + 16 * next(static_cast<int>(h) / 16 + 1);
    const engine::PixelBox box{bx, by, bx + 16 * (1 + next(4)), by + 16 * (1 + next(3))};
    bool overlaps = false;
    for (const auto& b : boxes) overlaps = overlaps || b.intersects(box);
    if (overlaps) continue;
    boxes.push_back(box);
    pixels += static_cast<double>(
        box.clipped({403, 181, 403 + static_cast<int>(w), 181 + static_cast<int>(h)}).area());
  }
  const engine::PixelFrame frame{static_cast<std::uint32_t*>(s.surface->pixels), kWidth, kHeight,
                                 s.surface->pitch / 4};
  SDL_FillRect(s.surface, nullptr, 0xFF204060u);
  for (auto _ : state)
    for (const auto& box : boxes)
      engine::paintPiece(frame, box, s.list, s.list.indices.data(), 2, &s.picture, true);
  engine::usePlainPaths(false);
  perPixel(state, pixels);
}
BENCHMARK(BM_PictureInDamagedBoxes)
    ->ArgNames({"what", "plain"})
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1}})
    ->Unit(benchmark::kMicrosecond);

}  // namespace
