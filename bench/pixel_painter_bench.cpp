// Nanoseconds a pixel: SDL's software renderer and the CPU painter that stands in for it,
// painting the same pieces into a 1280x720 frame: a large blended, tinted triangle (what a
// turned or bulging picture is made of), a full-screen picture drawn as a gently bulging mesh
// of small opaque triangles, and a picture blended at its own size.
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/render/damage_painter.hpp"
#include "engine/render/pixel_painter.hpp"
#include "engine/render/renderer.hpp"

namespace {

constexpr int kWidth = 1280, kHeight = 720, kPicture = 512;

struct Scene {
  explicit Scene(int pictureWidth = kPicture, int pictureHeight = kPicture)
      : pictureWidth(pictureWidth), pictureHeight(pictureHeight) {
    setUp();
  }
  int pictureWidth, pictureHeight;
  SDL_Surface* surface =
      SDL_CreateRGBSurfaceWithFormat(0, kWidth, kHeight, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(surface);
  SDL_Texture* texture = SDL_CreateTexture(
      renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, pictureWidth, pictureHeight);
  engine::PixelPicture picture;
  engine::DrawList list;
  void setUp() {
    void* pixels = nullptr;
    int pitch = 0;
    SDL_LockTexture(texture, nullptr, &pixels, &pitch);
    auto* p = static_cast<Uint32*>(pixels);
    for (int y = 0; y < pictureHeight; ++y)
      for (int x = 0; x < pictureWidth; ++x)  // translucent everywhere, as figures' edges are
        p[y * pitch / 4 + x] = static_cast<Uint32>(((x ^ y) & 0x7F) + 64) << 24 |
                               (static_cast<Uint32>(x * 7919 + y * 104729) & 0xFFFFFF);
    SDL_UnlockTexture(texture);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    picture = {static_cast<const std::uint32_t*>(pixels), pictureWidth, pictureHeight, pitch / 4,
               true};
    list.width = kWidth;
    list.height = kHeight;
  }
  ~Scene() {
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  void corner(float x, float y, float u, float v, std::uint8_t shade, std::uint8_t alpha) {
    list.vertices.push_back({x, y, 255, shade, shade, alpha, u, v});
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
  s.corner(x0, y0, 0, 0, 255, 255);
  s.corner(x1, y0, 1, 0, 255, 255);
  s.corner(x1, y1, 1, 1, 255, 255);
  s.corner(x0, y1, 0, 1, 255, 255);
  s.list.indices = {0, 1, 2, 2, 3, 0};
  s.list.batches.push_back({s.texture, 0, 6, true});
  for (auto _ : state) s.paint(state.range(0) == 0);
  perPixel(state, static_cast<double>(kPicture) * kPicture);
}
BENCHMARK(BM_BlendedRectangle)->ArgName("cpu")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
