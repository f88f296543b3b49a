// The damage painter against painting the whole list afresh: whatever moved, appeared,
// vanished or changed places between frames, and whether or not a still backdrop was kept,
// the screen must show the very pixels a fresh paint of the frame's list shows.
#include "engine/render/damage_painter.hpp"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/texture.hpp"

namespace {

using engine::DrawList;
using engine::Vertex;

constexpr int kPicture = 40;  // the test picture is square

// A picture with opaque, clear and translucent pixels in many colours.
Uint32 pictureTexel(int x, int y, int shade) {
  const Uint32 r = (x * 37 + y * 11 + shade) & 0xFF, g = (x * 5 + y * 53) & 0xFF,
               b = (x * y * 7) & 0xFF;
  const Uint32 a =
      ((x / 5 + y / 7) % 4 == 0) ? 0 : ((x / 3 + y / 4) % 3 == 0 ? 255 : (x * 29 + y * 17) & 0xFF);
  return a << 24 | r << 16 | g << 8 | b;
}

// A screen a software renderer paints on, and a streaming picture it reads.
struct Screen {
  int width, height;
  SDL_Surface* surface = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;
  Screen(int w, int h) : width(w), height(h) {
    surface = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(surface);
    texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                kPicture, kPicture);
    SDL_SetTextureScaleMode(texture, SDL_ScaleModeLinear);
    shadePicture(0);
  }
  ~Screen() {
    SDL_DestroyTexture(texture);
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(surface);
  }
  void shadePicture(int shade) const {
    void* pixels = nullptr;
    int pitch = 0;
    SDL_LockTexture(texture, nullptr, &pixels, &pitch);
    for (int y = 0; y < kPicture; ++y)
      for (int x = 0; x < kPicture; ++x)
        static_cast<Uint32*>(pixels)[y * pitch / 4 + x] = pictureTexel(x, y, shade);
    SDL_UnlockTexture(texture);
  }
  std::vector<Uint32> pixels() const {
    std::vector<Uint32> out;
    for (int y = 0; y < height; ++y) {
      const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(surface->pixels) +
                                                        y * surface->pitch);
      out.insert(out.end(), row, row + width);
    }
    return out;
  }
  void scribble() const {
    for (int y = 0; y < height; ++y) {
      auto* row =
          reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) + y * surface->pitch);
      for (int x = 0; x < width; ++x) row[x] = 0xFF00FF00u ^ static_cast<Uint32>(x * y);
    }
  }
};

// The whole list painted afresh on black (or on nothing, when it covers the screen).
std::vector<Uint32> paintedAfresh(const Screen& s, const DrawList& list) {
  std::vector<Uint32> out(static_cast<std::size_t>(s.width) * s.height,
                          list.coversScreen ? 0x12345678u : 0xFF000000u);
  void* texels = nullptr;
  int pitch = 0;
  SDL_LockTexture(s.texture, nullptr, &texels, &pitch);
  const engine::PixelPicture picture{static_cast<const std::uint32_t*>(texels), kPicture, kPicture,
                                     pitch / 4, true};
  const engine::PixelFrame frame{out.data(), s.width, s.height, s.width};
  std::vector<engine::Piece> pieces;
  engine::splitIntoPieces(list, pieces, true);
  for (const auto& p : pieces) {
    const auto& batch = list.batches[p.batch];
    engine::paintPiece(frame, {0, 0, s.width, s.height}, list, list.indices.data() + p.firstIndex,
                       p.triangles, batch.texture ? &picture : nullptr, batch.blend);
  }
  SDL_UnlockTexture(s.texture);
  return out;
}

long differing(const std::vector<Uint32>& a, const std::vector<Uint32>& b) {
  long n = 0;
  for (std::size_t i = 0; i < a.size(); ++i) n += (a[i] & 0xFFFFFF) != (b[i] & 0xFFFFFF);
  return n;
}

// One thing on the screen, drawn as the canvas draws it.
struct Sprite {
  enum Kind { Fill, Copied, Blended, Stretched, Triangle, Fan, Mesh } kind;
  float x, y, w, h;
  Uint32 color;  // 0xAARRGGBB
  bool visible = true;
  float bulge = 0;  // a mesh's sway
};

void addVertex(DrawList& list, float x, float y, float u, float v, Uint32 c) {
  list.vertices.push_back({x, y, static_cast<std::uint8_t>(c >> 16),
                           static_cast<std::uint8_t>(c >> 8), static_cast<std::uint8_t>(c),
                           static_cast<std::uint8_t>(c >> 24), u, v});
}

void add(DrawList& list, const Sprite& s, SDL_Texture* texture) {
  if (!s.visible) return;
  const int base = static_cast<int>(list.vertices.size());
  const int first = static_cast<int>(list.indices.size());
  SDL_Texture* used = s.kind == Sprite::Fill ? nullptr : texture;
  bool blend = (s.color >> 24) != 255 || s.kind == Sprite::Blended || s.kind == Sprite::Stretched ||
               s.kind == Sprite::Fan || s.kind == Sprite::Mesh;
  auto quad = [&](float u0, float v0, float u1, float v1) {
    addVertex(list, s.x, s.y, u0, v0, s.color);
    addVertex(list, s.x + s.w, s.y, u1, v0, s.color);
    addVertex(list, s.x + s.w, s.y + s.h, u1, v1, s.color);
    addVertex(list, s.x, s.y + s.h, u0, v1, s.color);
    list.indices.insert(list.indices.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
  };
  switch (s.kind) {
    case Sprite::Fill:
    case Sprite::Stretched:
      quad(0, 0, 1, 1);
      break;
    case Sprite::Copied:
    case Sprite::Blended:
      // At the picture's own size.
      addVertex(list, s.x, s.y, 0, 0, s.color);
      addVertex(list, s.x + kPicture, s.y, 1, 0, s.color);
      addVertex(list, s.x + kPicture, s.y + kPicture, 1, 1, s.color);
      addVertex(list, s.x, s.y + kPicture, 0, 1, s.color);
      list.indices.insert(list.indices.end(), {base, base + 1, base + 2, base + 2, base + 3, base});
      break;
    case Sprite::Triangle:
      addVertex(list, s.x, s.y, 0.1f, 0.1f, s.color);
      addVertex(list, s.x + s.w, s.y + s.h * 0.3f, 0.9f, 0.4f, s.color);
      addVertex(list, s.x + s.w * 0.4f, s.y + s.h, 0.3f, 0.9f, s.color);
      list.indices.insert(list.indices.end(), {base, base + 1, base + 2});
      break;
    case Sprite::Fan: {
      addVertex(list, s.x, s.y, 0.5f, 0.5f, s.color);
      constexpr int kSlices = 10;
      for (int i = 0; i <= kSlices; ++i) {
        const float t = 6.2831853f * i / kSlices;
        addVertex(list, s.x + s.w * std::cos(t), s.y + s.w * std::sin(t), 0.5f + 0.4f * std::cos(t),
                  0.5f + 0.4f * std::sin(t), s.color);
      }
      for (int i = 1; i <= kSlices; ++i)
        list.indices.insert(list.indices.end(), {base, base + i, base + i + 1});
      break;
    }
    case Sprite::Mesh: {
      // A grid of small triangles, its corners pushed about: like the water or a swaying frond.
      constexpr int kColumns = 8, kRows = 6;
      for (int j = 0; j <= kRows; ++j)
        for (int i = 0; i <= kColumns; ++i) {
          const float fu = static_cast<float>(i) / kColumns, fv = static_cast<float>(j) / kRows;
          const float push = s.bulge * std::sin(3.1f * fu + 2.3f * fv);
          addVertex(list, s.x + fu * s.w + push, s.y + fv * s.h + push * 0.5f, fu, fv, s.color);
        }
      for (int j = 0; j < kRows; ++j)
        for (int i = 0; i < kColumns; ++i) {
          const int a = base + j * (kColumns + 1) + i, b = a + 1, c = a + kColumns + 1, d = c + 1;
          list.indices.insert(list.indices.end(), {a, b, d, a, d, c});
        }
      break;
    }
  }
  list.batches.push_back({used, first, static_cast<int>(list.indices.size()) - first, blend});
}

DrawList frameOf(const std::vector<Sprite>& sprites, const Screen& s, bool covers) {
  DrawList list;
  list.width = s.width;
  list.height = s.height;
  if (covers) {
    add(list, {Sprite::Fill, -2, -2, s.width + 4.0f, s.height + 4.0f, 0xFF203040u}, s.texture);
    list.coversScreen = true;
  }
  for (const Sprite& sprite : sprites) add(list, sprite, s.texture);
  return list;
}

// A still scene: a mesh of water behind everything, a few things over it.
std::vector<Sprite> stillScene(const Screen& s) {
  return {{Sprite::Mesh, -4, -4, s.width + 8.0f, s.height + 8.0f, 0xFFFFFFFFu},
          {Sprite::Stretched, 10, 12, 70, 50, 0xC0FFFFFFu},
          {Sprite::Fan, 120, 60, 14, 0, 0xFFFF8040u},
          {Sprite::Copied, 30, 70, 0, 0, 0xFFFFFFFFu}};
}

TEST(DamagePainterTest, RandomFramesShowWhatAFreshPaintShows) {
  int partial = 0, withBackdrop = 0, backdrops = 0;
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
    Screen s(160, 120);
    ASSERT_TRUE(s.renderer && s.texture);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> x(-30, 170), y(-30, 130), size(2, 70), unit(0, 1);
    const bool covers = seed % 2 == 0;
    // Still at the bottom: a mesh, and in some runs a rectangle copied at its own size over it.
    std::vector<Sprite> sprites = {
        {Sprite::Mesh, -5, -5, 170, 130, covers ? 0xA0FFFFFFu : 0xFFFFFFFFu}};
    if (seed % 3 != 1) sprites.push_back({Sprite::Copied, 60, 40, 0, 0, 0xFFFFFFFFu});
    const std::size_t bottom = sprites.size();
    auto randomSprite = [&] {
      const auto kind = static_cast<Sprite::Kind>(random() % 6);
      const Uint32 color = (unit(random) < 0.5f ? 0xFF000000u : (random() & 0xFF000000u)) |
                           (random() & 0xFFFFFFu) | 0x404040u;
      Sprite sprite{kind, x(random), y(random), size(random), size(random), color};
      // Some on whole pixels, their edges on those of the damage grid.
      if (unit(random) < 0.3f)
        for (float* f : {&sprite.x, &sprite.y, &sprite.w, &sprite.h}) *f = 8 * std::round(*f / 8);
      return sprite;
    };
    for (int i = 0; i < 14; ++i) sprites.push_back(randomSprite());
    engine::DamagePainter painter;
    for (int step = 0; step < 60; ++step) {
      for (std::size_t i = 0; i < sprites.size(); ++i) {
        Sprite& sp = sprites[i];
        const float roll = unit(random);
        if (i < bottom) {
          // The bottom sways now and then, by a pixel or by less.
          if (roll < 0.06f) sp.bulge += unit(random) < 0.5f ? 0.3f : 1.7f;
          // Or its two pieces change places.
          if (roll > 0.97f && bottom == 2) std::swap(sprites[0], sprites[1]);
          continue;
        }
        if (roll < 0.25f) {
          sp.x += (unit(random) - 0.5f) * (unit(random) < 0.3f ? 60 : 4);
          sp.y += (unit(random) - 0.5f) * 4;
        } else if (roll < 0.29f) {
          sp.visible = !sp.visible;
        } else if (roll < 0.32f) {
          std::swap(sp, sprites[bottom + random() % (sprites.size() - bottom)]);
        } else if (roll < 0.34f) {
          sp.color ^= 0x00302010u;
        }
      }
      if (unit(random) < 0.1f) sprites.push_back(randomSprite());
      if (unit(random) < 0.1f && sprites.size() > bottom + 2) sprites.pop_back();
      const DrawList list = frameOf(sprites, s, covers);
      painter.paint(s.renderer, list, s.surface);
      const long wrong = differing(s.pixels(), paintedAfresh(s, list));
      ASSERT_EQ(wrong, 0) << "seed " << seed << ", step " << step << ", backdrop of "
                          << painter.backdropPieces() << " pieces";
      const auto& repainted = painter.lastRepainted();
      partial += repainted.size() != 1 || repainted[0].area() < s.width * s.height;
      withBackdrop += painter.backdropPieces() > 0;
    }
    backdrops += painter.backdropsPainted();
  }
  // The sequences reach what they are meant to test.
  EXPECT_GT(partial, 120) << "frames repainted in part";
  EXPECT_GT(withBackdrop, 60) << "frames painted over a kept backdrop";
  EXPECT_GT(backdrops, 6) << "backdrops painted again after the bottom changed";
}

// A mesh that keeps still above moving things is laid from the texels it showed, and when it
// steps only where they changed is painted again: whatever it is (a soft picture, tinted,
// faded, folded over itself, cut by the screen's edge, gone for a frame, moved along the list),
// and whatever moves beneath and above it, the screen shows what a fresh paint shows.
TEST(DamagePainterTest, StillMeshesAboveWhatMovesShowWhatAFreshPaintShows) {
  int laid = 0;
  for (unsigned seed : {1u, 2u, 3u, 4u, 5u, 6u, 7u, 8u}) {
    Screen s(200, 160);
    ASSERT_TRUE(s.renderer && s.texture);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> x(-30, 210), y(-30, 170), size(4, 40), unit(0, 1);
    // The bottom keeps still (the backdrop), a mesh lies among moving things.
    std::vector<Sprite> sprites = {{Sprite::Mesh, -5, -5, 210, 170, 0xFFFFFFFFu}};
    auto moving = [&] {
      const auto kind = static_cast<Sprite::Kind>(random() % 6);
      const Uint32 color = (unit(random) < 0.5f ? 0xFF000000u : (random() & 0xFF000000u)) |
                           (random() & 0xFFFFFFu) | 0x404040u;
      return Sprite{kind, x(random), y(random), size(random), size(random), color};
    };
    for (int i = 0; i < 6; ++i) sprites.push_back(moving());
    std::size_t mesh = sprites.size();  // where the mesh is in the list
    const Uint32 colors[] = {0xFFFFFFFFu, 0xB0FFFFFFu, 0xFF80C0FFu};
    sprites.push_back({Sprite::Mesh, seed % 2 ? -20.0f : 40.0f, 30, 120, 90, colors[seed % 3]});
    for (int i = 0; i < 6; ++i) sprites.push_back(moving());
    engine::DamagePainter painter;
    for (int step = 0; step < 80; ++step) {
      for (std::size_t i = 1; i < sprites.size(); ++i) {
        Sprite& sp = sprites[i];
        const float roll = unit(random);
        if (i == mesh) {
          // Steps now and then: by a pixel, by less, folded over, faded, or gone a frame.
          if (roll < 0.08f) sp.bulge += unit(random) < 0.5f ? 0.4f : 2.0f;
          if (roll > 0.97f) sp.bulge = sp.bulge > 20 ? 0 : 40;
          if (roll > 0.95f && roll < 0.96f) sp.color ^= 0x30000000u;
          sp.visible = !(roll > 0.94f && roll < 0.95f);
          continue;
        }
        if (roll < 0.5f) {
          sp.x += (unit(random) - 0.5f) * 6;
          sp.y += (unit(random) - 0.5f) * 6;
        }
      }
      // Something comes or goes beneath it, so that it moves along the list.
      if (unit(random) < 0.05f) {
        sprites.insert(sprites.begin() + 1, moving());
        ++mesh;
      }
      if (unit(random) < 0.05f && mesh > 2) {
        sprites.erase(sprites.begin() + 1);
        --mesh;
      }
      const DrawList list = frameOf(sprites, s, false);
      painter.paint(s.renderer, list, s.surface);
      const long wrong = differing(s.pixels(), paintedAfresh(s, list));
      ASSERT_EQ(wrong, 0) << "seed " << seed << ", step " << step << ", kept meshes "
                          << painter.keptMeshes();
      laid += painter.keptMeshes();
    }
  }
  // The sequences reach what they are meant to test.
  EXPECT_GT(laid, 100) << "frames with a kept mesh";
}

// A disc as the canvas draws one: a fan for its fill, then a ring for its outline over the
// fill's edge, two shapes in one batch (as the highlight behind a character is).
void addDisc(DrawList& list, float cx, float cy, float radius, Uint32 fill, Uint32 outline,
             SDL_Texture* texture) {
  const int first = static_cast<int>(list.indices.size());
  constexpr int kSegments = 24;
  const float kTurn = 6.2831853f;
  list.shapes.push_back(first);
  const int centre = static_cast<int>(list.vertices.size());
  addVertex(list, cx, cy, 0.5f, 0.5f, fill);
  for (int i = 0; i < kSegments; ++i) {
    const float t = kTurn * i / kSegments;
    addVertex(list, cx + radius * std::cos(t), cy + radius * std::sin(t),
              0.5f + 0.45f * std::cos(t), 0.5f + 0.45f * std::sin(t), fill);
  }
  for (int i = 0; i < kSegments; ++i)
    list.indices.insert(list.indices.end(),
                        {centre, centre + 1 + i, centre + 1 + (i + 1) % kSegments});
  list.shapes.push_back(static_cast<int>(list.indices.size()));
  const int ring = static_cast<int>(list.vertices.size());
  for (int i = 0; i < kSegments; ++i) {
    const float t = kTurn * i / kSegments;
    for (const float r : {radius - 3, radius + 3})
      addVertex(list, cx + r * std::cos(t), cy + r * std::sin(t), 0.5f + 0.3f * std::cos(t),
                0.5f + 0.3f * std::sin(t), outline);
  }
  for (int i = 0; i < kSegments; ++i) {
    const int a = ring + 2 * i, b = ring + 2 * ((i + 1) % kSegments);
    list.indices.insert(list.indices.end(), {a, a + 1, b + 1, b + 1, b, a});
  }
  list.batches.push_back({texture, first, static_cast<int>(list.indices.size()) - first, true});
}

// A still disc whose outline lies over its fill is kept as two layers, laid in order; it
// steps by a pixel now and then, fades, and moves along the list, among things that move.
TEST(DamagePainterTest, AStillDiscIsKeptAsItsFillAndItsOutline) {
  int laid = 0;
  for (unsigned seed : {1u, 2u, 3u, 4u}) {
    Screen s(200, 160);
    ASSERT_TRUE(s.renderer && s.texture);
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> x(-30, 210), y(-30, 170), size(4, 40), unit(0, 1);
    std::vector<Sprite> beneath, above;
    auto moving = [&] {
      return Sprite{static_cast<Sprite::Kind>(random() % 6),
                    x(random),
                    y(random),
                    size(random),
                    size(random),
                    static_cast<Uint32>(0xC0000000u | (random() & 0xFFFFFFu) | 0x404040u)};
    };
    for (int i = 0; i < 4; ++i) beneath.push_back(moving());
    for (int i = 0; i < 3; ++i) above.push_back(moving());
    float cx = 100, cy = 80;
    Uint32 fill = 0x80FFFFFFu;
    engine::DamagePainter painter;
    for (int step = 0; step < 60; ++step) {
      for (auto* group : {&beneath, &above})
        for (Sprite& sp : *group)
          if (unit(random) < 0.5f) sp.x += (unit(random) - 0.5f) * 6;
      const float roll = unit(random);
      if (roll < 0.08f) cx += unit(random) < 0.5f ? 1 : 0.4f;
      if (roll > 0.96f) fill ^= 0x30000000u;
      if (roll > 0.9f && roll < 0.93f) beneath.push_back(moving());
      DrawList list;
      list.width = s.width;
      list.height = s.height;
      add(list, {Sprite::Mesh, -5, -5, 210, 170, 0xFFFFFFFFu}, s.texture);
      for (const Sprite& sp : beneath) add(list, sp, s.texture);
      // Each batch so far one shape, as the canvas records them.
      for (const auto& batch : list.batches) list.shapes.push_back(batch.firstIndex);
      addDisc(list, cx, cy, 50, fill, 0xE0FFFFFFu, s.texture);
      for (const Sprite& sp : above) {
        list.shapes.push_back(static_cast<int>(list.indices.size()));
        add(list, sp, s.texture);
      }
      painter.paint(s.renderer, list, s.surface);
      const long wrong = differing(s.pixels(), paintedAfresh(s, list));
      ASSERT_EQ(wrong, 0) << "seed " << seed << ", step " << step << ", kept meshes "
                          << painter.keptMeshes();
      laid += painter.keptMeshes();
    }
  }
  EXPECT_GT(laid, 100) << "frames with the disc kept";
}

// A lone triangle damages the cells its shape crosses, not all those of its box: a long thin
// one that moves leaves most of the screen alone.
TEST(DamagePainterTest, ALoneTriangleDamagesOnlyTheCellsItCrosses) {
  struct Case {
    const char* what;
    float corners[6];
    double mostRepainted;  // share of the screen
  };
  const Case cases[] = {
      {"a sliver across the screen", {4, 4, 150, 100, 153, 104}, 0.3},
      {"a steep sliver", {20, 2, 26, 2, 120, 117}, 0.3},
      {"a flat sliver dipping into the next row of cells", {2, 2, 156, 14, 156, 19}, 0.18},
      {"a flat sliver reaching a pixel into the next row", {2, 4, 156, 15, 156, 17}, 0.2},
      {"a small triangle in one row of cells", {20, 18, 27, 20, 23, 29}, 0.02},
  };
  for (const Case& c : cases) {
    Screen s(160, 120);
    engine::DamagePainter painter;
    for (int step = 0; step < 4; ++step) {
      DrawList list = frameOf({}, s, true);
      const int base = static_cast<int>(list.vertices.size());
      const int first = static_cast<int>(list.indices.size());
      for (int k = 0; k < 3; ++k)
        addVertex(list, c.corners[2 * k] + step, c.corners[2 * k + 1], 0.5f, 0.5f, 0xFFFFC040u);
      list.indices.insert(list.indices.end(), {base, base + 1, base + 2});
      list.batches.push_back({nullptr, first, 3, false});
      painter.paint(s.renderer, list, s.surface);
      ASSERT_EQ(differing(s.pixels(), paintedAfresh(s, list)), 0) << c.what << ", step " << step;
      if (step == 0) continue;
      long repainted = 0;
      for (const auto& box : painter.lastRepainted()) repainted += box.area();
      EXPECT_LE(repainted, c.mostRepainted * s.width * s.height) << c.what << ", step " << step;
    }
  }
}

// A lone triangle with its corners at (x, y) each, in a batch of its own.
void addTriangle(DrawList& list, const float (&corners)[6], Uint32 color, SDL_Texture* texture) {
  const int base = static_cast<int>(list.vertices.size());
  const int first = static_cast<int>(list.indices.size());
  for (int k = 0; k < 3; ++k)
    addVertex(list, corners[2 * k], corners[2 * k + 1], 0.2f + 0.3f * k, 0.7f - 0.2f * k, color);
  list.indices.insert(list.indices.end(), {base, base + 1, base + 2});
  list.batches.push_back({texture, first, 3, true});
}

// A shape of lone triangles closed as the canvas closes one: recorded in the list's shapes,
// merged into the batch before when that has the same picture.
void closeShape(DrawList& list, int first, SDL_Texture* texture) {
  const int count = static_cast<int>(list.indices.size()) - first;
  if (count <= 0) return;
  if (!list.batches.empty() && list.batches.back().texture == texture) {
    list.batches.back().indexCount += count;
    list.batches.back().blend = true;
  } else {
    list.batches.push_back({texture, first, count, true});
  }
  list.shapes.push_back(first);
}

// A bubble as the game draws one: a fan of `segments` triangles (its fill), then a ring of twice
// as many (its outline), each a shape of its own. `pushed` moves one corner of the rim out.
struct Bubble {
  float x, y, radius;
  int segments = 16;
  Uint32 fill = 0x80A0E0FFu, ring = 0xE0FFFFFFu;
  int pushed = -1;  // the rim corner moved out, if any
  float push = 0;
};

void addBubble(DrawList& list, const Bubble& b, SDL_Texture* texture) {
  auto rim = [&](int i, float r) {
    const float t = 6.2831853f * static_cast<float>(i) / static_cast<float>(b.segments);
    const float out = i == b.pushed ? b.push : 0;
    return std::pair<float, float>{b.x + (r + out) * std::cos(t), b.y + (r + out) * std::sin(t)};
  };
  const int n = b.segments;
  int first = static_cast<int>(list.indices.size());
  const int centre = static_cast<int>(list.vertices.size());
  addVertex(list, b.x, b.y, 0.5f, 0.5f, b.fill);
  for (int i = 0; i < n; ++i) {
    const auto [x, y] = rim(i, b.radius);
    addVertex(list, x, y, 0.5f, 0.5f, b.fill);
  }
  for (int i = 0; i < n; ++i)
    list.indices.insert(list.indices.end(), {centre, centre + 1 + i, centre + 1 + (i + 1) % n});
  closeShape(list, first, texture);
  first = static_cast<int>(list.indices.size());
  const int base = static_cast<int>(list.vertices.size());
  for (int i = 0; i < n; ++i) {
    const auto [xi, yi] = rim(i, b.radius - 1);
    const auto [xo, yo] = rim(i, b.radius + 1);
    addVertex(list, xi, yi, 0.5f, 0.5f, b.ring);
    addVertex(list, xo, yo, 0.5f, 0.5f, b.ring);
  }
  for (int i = 0; i < n; ++i) {
    const int a = base + 2 * i, c = base + 2 * ((i + 1) % n);
    list.indices.insert(list.indices.end(), {a, a + 1, c + 1, c + 1, c, a});
  }
  closeShape(list, first, texture);
}

// Frames the painter must tell apart from the last or match to it where they are the same to
// the byte, on screens wider than a word of damage cells, with pieces at the screen's edges or
// far off it, lists that grow and shrink: each frame still shows what a fresh paint shows.
TEST(DamagePainterTest, StillAndChangedBatchesShowWhatAFreshPaintShows) {
  struct Case {
    const char* what;
    int width, height;
    DrawList (*frame)(const Screen&, int step);
  };
  const Case cases[] = {
      {"a triangle crossing the 64th column of cells, still scenery on both sides", 1100, 64,
       [](const Screen& s, int step) {
         DrawList list = frameOf({{Sprite::Mesh, -4, -4, 1108, 72, 0xFFFFFFFFu},
                                  {Sprite::Fan, 1000, 30, 14, 0, 0xFFFF8040u},
                                  {Sprite::Fan, 1060, 20, 12, 0, 0xFF4080FFu}},
                                 s, false);
         const float x = 990.0f + 9.5f * step;
         addTriangle(list, {x, 2, x + 60, 40, x + 8, 62}, 0xFFFFC040u, s.texture);
         // A long sliver over both words of cells.
         addTriangle(list, {20, 60 - 2.0f * step, 1090, 10, 1095, 14}, 0xC040FF40u, s.texture);
         return list;
       }},
      {"the same batches moving along the list as pieces come and go beneath them", 160, 120,
       [](const Screen& s, int step) {
         std::vector<Sprite> sprites;
         for (int i = 0; i < step % 4; ++i)
           sprites.push_back({Sprite::Triangle, 10.0f + 30 * i, 90, 20, 20, 0xFF80FF80u});
         sprites.push_back({Sprite::Mesh, 20, 10, 110, 70, 0xC0FFFFFFu});
         sprites.push_back({Sprite::Copied, 70, 40, 0, 0, 0xFFFFFFFFu});
         sprites.push_back({Sprite::Fan, 40.0f + 3 * step, 50, 12, 0, 0xFFFF8040u});
         return frameOf(sprites, s, step % 2 == 0);
       }},
      {"the same corners drawn in another order or with another picture", 160, 120,
       [](const Screen& s, int step) {
         DrawList list = frameOf({}, s, true);
         const int base = static_cast<int>(list.vertices.size());
         // A four-sided shape, a colour at each corner, cut into triangles one way or another.
         const float corners[4][2] = {{10, 10}, {110, 14}, {14, 100}, {106, 96}};
         const Uint32 colors[4] = {0xFFFF4040u, 0xFF40FF40u, 0xFF4040FFu, 0xFFFFFFFFu};
         for (int k = 0; k < 4; ++k)
           addVertex(list, corners[k][0], corners[k][1], 0.1f + 0.8f * (k % 2),
                     0.1f + 0.8f * (k / 2), colors[k]);
         const int first = static_cast<int>(list.indices.size());
         // Another cut every third frame, and in between another picture.
         const int cuts[3][6] = {{0, 1, 3, 0, 3, 2}, {0, 1, 2, 1, 3, 2}, {1, 3, 2, 0, 1, 3}};
         for (int k : cuts[step / 3 % 3]) list.indices.push_back(base + k);
         list.batches.push_back({step % 3 == 1 ? nullptr : s.texture, first, 6, true});
         return list;
       }},
      {"a list that grows from nothing to many pieces and back", 160, 120,
       [](const Screen& s, int step) {
         std::vector<Sprite> sprites;
         const int count = step % 3 == 0 ? 0 : (step % 3 == 1 ? 60 : 2);
         for (int i = 0; i < count; ++i)
           sprites.push_back({static_cast<Sprite::Kind>(i % 6), 5.0f + (i * 37) % 150,
                              5.0f + (i * 53) % 110, 6.0f + i % 20, 8.0f + i % 15,
                              0xFF000000u | (0x30507u * i)});
         return frameOf(sprites, s, false);
       }},
      {"a tall sliver that keeps still a while, then jumps", 160, 120,
       [](const Screen& s, int step) {
         DrawList list = frameOf({{Sprite::Mesh, -4, -4, 168, 128, 0xFFFFFFFFu}}, s, false);
         const float x = 10.0f + 45 * static_cast<float>(step / 3);
         addTriangle(list, {x, 2, x + 6, 2, x + 40, 117}, 0xFFFFC040u, s.texture);
         return list;
       }},
      {"a still fan of long slivers under a square moving across it", 160, 120,
       [](const Screen& s, int step) {
         return frameOf({{Sprite::Fan, 80, 60, 75, 0, 0xFF4080FFu},
                         {Sprite::Fill, 20.0f + 9 * step, 10.0f + 8 * step, 12, 12, 0xFFFF4040u}},
                        s, true);
       }},
      {"pieces at the screen's edges, far off it, with NaN and huge corners", 160, 120,
       [](const Screen& s, int step) {
         DrawList list = frameOf({{Sprite::Mesh, -4, -4, 168, 128, 0xFFFFFFFFu}}, s, false);
         const float nan = std::nanf(""), huge = 3e9f, e = 1.5f * step;
         const float cornerSets[][6] = {
             {-40, -30, 20, 5, -10 + e, 50},  // over the top-left corner, its last corner moving
             {150 + e, 100, 200, 110 + e, 155, 140},    // over the bottom-right corner
             {-huge, 60, 80 + e, -huge, huge, huge},    // huge
             {nan, 20, 60 + e, 30, 40, 80},             // NaN
             {5000, 5000 + e, 5100, 5000, 5050, 5200},  // far off
             {-1, 40 + e, 161, 41 + e, 80, 119},        // from side to side
         };
         for (const auto& corners : cornerSets) addTriangle(list, corners, 0xC0FF8040u, s.texture);
         return list;
       }},
      {"bubbles rising in one batch over the water, some still, across cells and edges", 160, 120,
       [](const Screen& s, int step) {
         DrawList list = frameOf({{Sprite::Mesh, -4, -4, 168, 128, 0xFFFFFFFFu}}, s, false);
         const float up = 1.3f * static_cast<float>(step);
         const Bubble bubbles[] = {
             {20, 100 - up, 6},
             {50, 90 - 2 * up, 14},
             {90, 60, 9, 10},  // still
             {130, 110 - up * 0.5f, 19},
             {2, 40 - up, 8},                // over the left edge
             {150 + up, 118, 10},            // over the bottom edge, moving off it
             {16, 16 + 0.5f * up, 4},        // on the corner of four cells
             {80 + up * 0.25f, 30, 20, 16},  // of the largest
             {-60, 60, 10},                  // off the screen
         };
         for (const Bubble& b : bubbles) addBubble(list, b, s.texture);
         // Some of plain colour, in a batch of their own.
         for (const Bubble& b : {Bubble{60, 20 + up, 7}, Bubble{110, 80, 12}})
           addBubble(list, b, nullptr);
         return list;
       }},
      {"a small shape whose corners change one at a time, or not at all", 160, 120,
       [](const Screen& s, int step) {
         DrawList list = frameOf({{Sprite::Mesh, -4, -4, 168, 128, 0xFFFFFFFFu}}, s, false);
         // Still on every third frame; else one corner of the rim moves out, another each time.
         const int moved = step - step / 3;
         Bubble b{64, 56, 18, 12};
         b.pushed = step % 3 == 2 ? -1 : moved % 12;
         b.push = step % 3 == 2 ? 0 : 1.0f + static_cast<float>(step % 2) * 3;
         addBubble(list, b, s.texture);
         // Another whose last corner's colour alone changes.
         Bubble c{120, 40, 12, 12};
         c.fill = step % 2 ? 0x80A0E0FFu : 0x80A0E0F0u;
         addBubble(list, c, s.texture);
         std::swap(list.vertices[list.vertices.size() - 2 * 12 - 1].r,
                   list.vertices[list.vertices.size() - 2 * 12 - 1].b);
         return list;
       }},
      {"a shape that grows from small to large and back", 160, 120,
       [](const Screen& s, int step) {
         DrawList list = frameOf({{Sprite::Mesh, -4, -4, 168, 128, 0xFFFFFFFFu}}, s, false);
         const float radii[] = {10, 28, 34, 50, 30, 12};
         addBubble(list, {80, 60, radii[step % 6], 16}, s.texture);
         addBubble(list, {30, 30, 6}, s.texture);
         return list;
       }},
      {"small shapes with NaN and huge corners", 160, 120,
       [](const Screen& s, int step) {
         DrawList list = frameOf({{Sprite::Mesh, -4, -4, 168, 128, 0xFFFFFFFFu}}, s, false);
         const float e = 1.5f * static_cast<float>(step);
         addBubble(list, {40, 40 + e, 10}, s.texture);
         // One rim corner NaN, then another huge, then far off the screen.
         list.vertices[list.vertices.size() - 2 * 16 + 5].x = std::nanf("");
         addBubble(list, {100, 50 + e, 10}, s.texture);
         list.vertices[list.vertices.size() - 2 * 16 - 3].y = 3e9f;
         addBubble(list, {70 + e, 90, 12}, s.texture);
         list.vertices[list.vertices.size() - 7].x = -3e9f;
         addBubble(list, {5000, 5000 + e, 10}, s.texture);
         return list;
       }},
      {"small shapes next to triangles that pair with their first or last", 160, 120,
       [](const Screen& s, int step) {
         DrawList list = frameOf({{Sprite::Mesh, -4, -4, 168, 128, 0xFFFFFFFFu}}, s, false);
         // A square cut in two, its first half the end of one shape of three, its second the
         // start of the next: SDL copies it as one rectangle.
         const float x = 20 + 2.0f * static_cast<float>(step), y = 30;
         const int base = static_cast<int>(list.vertices.size());
         for (const auto& [cx, cy] : {std::pair{x, y},
                                      {x + 20, y},
                                      {x + 20, y + 20},
                                      {x, y + 20},
                                      {x + 10, y - 12},
                                      {x + 30, y - 6},
                                      {x - 8, y + 30}})
           addVertex(list, cx, cy, 0.2f, 0.3f, 0xFFFF8040u);
         int first = static_cast<int>(list.indices.size());
         list.indices.insert(list.indices.end(), {base + 4, base + 5, base + 1, base + 4, base + 1,
                                                  base, base, base + 1, base + 2});
         closeShape(list, first, s.texture);
         first = static_cast<int>(list.indices.size());
         list.indices.insert(list.indices.end(), {base + 2, base + 3, base, base + 3, base + 6,
                                                  base, base + 6, base, base + 4});
         closeShape(list, first, s.texture);
         addBubble(list, {100, 70 - static_cast<float>(step), 12}, s.texture);
         return list;
       }},
      // The rasteriser holds a NaN corner far to the left: the rectangle reaches from there.
      {"a rectangle whose right side turns NaN now and then", 160, 120,
       [](const Screen& s, int step) {
         const float nan = std::nanf("");
         return frameOf({{Sprite::Mesh, -4, -4, 168, 128, 0xFFFFFFFFu},
                         {Sprite::Stretched, 30, 20, step % 2 ? nan : 90.0f, 90, 0xFFFFFFFFu},
                         {Sprite::Fill, 60, 30, 40, step % 3 ? 50.0f : nan, 0xFF4080FFu}},
                        s, false);
       }},
  };
  for (const Case& c : cases) {
    Screen s(c.width, c.height);
    ASSERT_TRUE(s.renderer && s.texture);
    engine::DamagePainter painter;
    for (int step = 0; step < 12; ++step) {
      const DrawList list = c.frame(s, step);
      painter.paint(s.renderer, list, s.surface);
      ASSERT_EQ(differing(s.pixels(), paintedAfresh(s, list)), 0) << c.what << ", step " << step;
    }
  }
}

// A small shape of lone triangles (a bubble's fill, its ring) is one piece for the bookkeeping;
// a large one (a highlight's ring, whose thin triangles cross only the cells along its edge),
// or one of too many triangles keeps a piece for each triangle.
TEST(DamagePainterTest, ASmallShapeOfLoneTrianglesIsOnePiece) {
  struct Case {
    const char* what;
    std::vector<Bubble> bubbles;
    bool shapesKept;  // the list says where its shapes begin
    std::size_t pieces;
  };
  const Case cases[] = {
      {"a bubble: its fill and its ring", {{40, 40, 16}}, true, 2},
      {"two bubbles in one batch", {{40, 40, 16}, {100, 60, 8}}, true, 4},
      {"a bubble too large", {{80, 60, 40}}, true, 16 + 32},
      {"a small bubble of many triangles: its ring of too many", {{40, 40, 16, 40}}, true, 1 + 80},
      {"a bubble in a batch that does not say where its shapes begin", {{40, 40, 16}}, false, 1},
      {"two bubbles in a batch that does not say where its shapes begin",
       {{40, 40, 16}, {100, 60, 8}},
       false,
       2 * 48},
  };
  for (const Case& c : cases) {
    Screen s(160, 120);
    DrawList list = frameOf({}, s, false);
    for (const Bubble& b : c.bubbles) addBubble(list, b, s.texture);
    if (!c.shapesKept) list.shapes.clear();
    engine::DamagePainter painter;
    painter.findRepaint(list);
    EXPECT_EQ(painter.lastPieces(), c.pieces) << c.what;
  }
}

TEST(DamagePainterTest, TheBackdropIsPaintedAgainWhenAPieceInItChanges) {
  Screen s(160, 120);
  std::vector<Sprite> sprites = stillScene(s);
  sprites.push_back({Sprite::Fan, 20, 20, 10, 0, 0xFF40FF40u});  // a ball that moves
  engine::DamagePainter painter;
  auto frame = [&](const char* what) {
    const DrawList list = frameOf(sprites, s, false);
    painter.paint(s.renderer, list, s.surface);
    EXPECT_EQ(differing(s.pixels(), paintedAfresh(s, list)), 0) << what;
  };
  for (int i = 0; i < 10; ++i) {
    sprites.back().x += 5;
    frame("the ball moves over the still scene");
  }
  ASSERT_GE(painter.backdropPieces(), 3) << "the still scene is kept";
  const int painted = painter.backdropsPainted();
  // A small piece of the backdrop changes where the ball goes next: the ball's damage is
  // filled from the backdrop, which must show the piece as it is now.
  sprites[2].color = 0xFF2040FFu;
  sprites.back().x = 120;
  sprites.back().y = 60;
  frame("a piece in the backdrop changes colour under the ball");
  for (int i = 0; i < 3; ++i) {
    sprites.back().y += 5;
    frame("the ball moves on over the changed backdrop");
  }
  EXPECT_GT(painter.backdropsPainted(), painted) << "painted again";
  EXPECT_GT(painter.backdropPieces(), 0);
  // One opaque picture copied at its own size is not worth keeping.
  std::vector<Sprite> plain = {{Sprite::Copied, 0, 0, 0, 0, 0xFFFFFFFFu},
                               {Sprite::Fan, 20, 20, 10, 0, 0xFF40FF40u}};
  engine::DamagePainter other;
  for (int i = 0; i < 4; ++i) {
    plain.back().x += 7;
    other.paint(s.renderer, frameOf(plain, s, false), s.surface);
  }
  EXPECT_EQ(other.backdropPieces(), 0);
}

TEST(DamagePainterTest, ASizeChangeForgettingAndChangedPicturesPaintAfresh) {
  Screen large(160, 120), small(96, 80);
  engine::DamagePainter painter;
  std::vector<Sprite> sprites = stillScene(large);
  sprites.push_back({Sprite::Fan, 20, 20, 10, 0, 0xFF40FF40u});
  struct Step {
    const char* what;
    Screen* screen;
    void (*before)(Screen&, engine::DamagePainter&);
  };
  const Step steps[] = {
      {"the first frame", &large, nullptr},
      {"the ball moves", &large, nullptr},
      {"the ball moves again", &large, nullptr},
      {"the screen shrinks", &small, nullptr},
      {"the ball moves on the small screen", &small, nullptr},
      {"and again", &small, nullptr},
      {"the screen is lost and forgotten", &small,
       [](Screen& s, engine::DamagePainter& p) {
         s.scribble();
         p.forget();
       }},
      {"the ball moves", &small, nullptr},
      {"the picture's pixels change", &small,
       [](Screen& s, engine::DamagePainter&) {
         s.shadePicture(90);
         engine::Texture::changed();
       }},
      {"the ball moves", &small, nullptr},
      {"the screen grows back", &large, nullptr},
  };
  bool keptBefore = false;
  for (const Step& step : steps) {
    if (step.before) step.before(*step.screen, painter);
    sprites.back().x += 5;
    // The scene stretched over whichever screen it is on, the picture as that screen has it.
    std::vector<Sprite> scene = stillScene(*step.screen);
    scene.push_back(sprites.back());
    const DrawList list = frameOf(scene, *step.screen, false);
    painter.paint(step.screen->renderer, list, step.screen->surface);
    EXPECT_EQ(differing(step.screen->pixels(), paintedAfresh(*step.screen, list)), 0) << step.what;
    keptBefore |= painter.backdropPieces() > 0;
  }
  EXPECT_TRUE(keptBefore) << "a backdrop was kept on the way";
}

// The "screens painted" figure counts the pixels painted: in each repainted rectangle what lies
// beneath (here the fill that covers the screen) and each piece's share of it, only the part of
// a piece within the screen, and nothing on a frame that changed nowhere.
TEST(DamagePainterTest, TheScreensPaintedCountThePixelsPainted) {
  struct Case {
    const char* what;
    Sprite before, after;
    double inBoxes;  // the pixels of `after` painted in the rectangles
  };
  const Case cases[] = {
      {"a square moving across whole cells",
       {Sprite::Fill, 16, 16, 20, 20, 0xFFFF0000u},
       {Sprite::Fill, 48, 16, 20, 20, 0xFFFF0000u},
       400},
      {"a square half off the screen moving down",
       {Sprite::Fill, -10, 40, 20, 20, 0xFFFF0000u},
       {Sprite::Fill, -10, 72, 20, 20, 0xFFFF0000u},
       200},
      {"a square that keeps still",
       {Sprite::Fill, 30, 30, 20, 20, 0xFFFF0000u},
       {Sprite::Fill, 30, 30, 20, 20, 0xFFFF0000u},
       0},
  };
  for (const Case& c : cases) {
    Screen s(160, 120);
    const double screen = 160.0 * 120;
    engine::DamagePainter painter;
    const auto first = painter.paint(s.renderer, frameOf({c.before}, s, true), s.surface);
    // Painted whole: the fill over the screen, and the square's pixels on it.
    EXPECT_NEAR(first.screens * screen, screen + (c.before.x < 0 ? 200 : 400), 0.02 * screen)
        << c.what;
    const auto next = painter.paint(s.renderer, frameOf({c.after}, s, true), s.surface);
    double boxes = 0;
    for (const auto& box : painter.lastRepainted()) boxes += static_cast<double>(box.area());
    if (c.inBoxes == 0) {
      EXPECT_EQ(next.screens, 0) << c.what;
      continue;
    }
    ASSERT_LT(boxes, screen) << c.what << ": repainted in part";
    EXPECT_NEAR(next.screens * screen, boxes + c.inBoxes, 0.03 * boxes) << c.what;
  }
}

// The bookkeeping alone, as the benchmarks measure it, on screens of changing sizes with the
// same batches on each: a screen of another size than the last frame's holds nothing of it and
// is repainted whole; the rectangles stay on the screen.
TEST(DamagePainterTest, TheRectanglesFoundOnAScreenThatChangesSize) {
  Screen large(320, 240);
  engine::DamagePainter painter;
  for (int step = 0; step < 8; ++step) {
    const int width = step % 3 == 2 ? 96 : 320, height = step % 3 == 2 ? 64 : 240;
    DrawList list = frameOf({{Sprite::Mesh, 8, 8, 300, 220, 0xFFFFFFFFu},
                             {Sprite::Fan, 20.0f + 9 * step, 50, 14, 0, 0xFFFF8040u}},
                            large, false);
    list.width = width;
    list.height = height;
    const engine::PixelBox screen{0, 0, width, height};
    const auto& boxes = painter.findRepaint(list);
    if (step % 3 != 1) {
      ASSERT_EQ(boxes.size(), 1u) << "step " << step << ": the new size repainted whole";
      EXPECT_TRUE(boxes[0].contains(screen) && screen.contains(boxes[0])) << "step " << step;
    }
    for (const auto& box : boxes)
      EXPECT_TRUE(screen.contains(box)) << "step " << step << ": " << box.x0 << "," << box.y0
                                        << " to " << box.x1 << "," << box.y1;
  }
}

}  // namespace
