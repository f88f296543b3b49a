// Draws the display tree: one walk per frame asks every visible object to draw itself onto a
// Canvas, which builds a draw list of textured triangles and merges consecutive triangles that
// share a texture into one draw call; then SDL_RenderGeometry rasterises each batch (a running
// game's frames on SDL's software renderer are painted by the CPU painter instead, pixel for
// pixel the same: see DamagePainter). Building the list needs no rasteriser, so it can be
// measured alone.
//
// Painting costs pixels, so each is painted about once: opaque pictures are copied rather than
// blended, nothing is drawn beneath the last opaque picture that covers the whole screen or
// off the screen, and a running game's frame repaints only where it differs from the last one
// (DamagePainter). The result is the same picture.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/geometry.hpp"
#include "engine/render/draw_list.hpp"

struct SDL_Renderer;
struct SDL_Surface;

namespace engine {

class Canvas;
class DamagePainter;
class Node;
class Resources;
class Texture;

class Renderer {
 public:
  explicit Renderer(Resources& resources);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Appends `root` (under the transform `toPixels`) to `out`, for a screen of `out.width` by
  // `out.height` pixels (0 by 0: no screen to cull against).
  void build(const Node& root, const Affine& toPixels, double nowMs, DrawList& out);
  // Paints `list` onto the cleared screen.
  void draw(SDL_Renderer* renderer, const DrawList& list);
  // Paints one frame of the running game, repainting only where it changed since the last;
  // `screen` is the surface a windowless software renderer paints on.
  void drawFrame(SDL_Renderer* renderer, const DrawList& list, SDL_Surface* screen = nullptr);
  // The next frame is painted whole: the renderer lost its pictures.
  void forgetLastFrame();
  // What the last drawFrame cost: draw calls made and pixels painted (screens).
  std::size_t lastDrawCalls() const { return lastDrawCalls_; }
  double lastScreensPainted() const { return lastScreens_; }
  // Opens a font ahead of drawing, so a missing or broken font file is reported at once.
  bool preloadFont(const std::string& file, float size);

  // What a Canvas lends its drawables.
  const Texture* white();
  std::shared_ptr<Texture> text(const std::string& font, float size, const std::string& text);

 private:
  struct Fonts;
  void visit(const Node& node, const Affine& parent, float parentAlpha, Canvas& canvas, int& order,
             int cover);
  int findCover(const Node& node, const Affine& parent, float parentAlpha, int& order,
                const DrawList& out) const;

  Resources& resources_;
  std::unique_ptr<Fonts> fonts_;
  std::map<std::string, std::shared_ptr<Texture>> textCache_;
  std::unique_ptr<DamagePainter> painter_;
  std::size_t lastDrawCalls_ = 0;
  double lastScreens_ = 0;
};

// Paints the batches of `list` as they are (no clearing); answers the draw calls made.
std::size_t rasterise(SDL_Renderer* renderer, const DrawList& list);

// Pixel transform of the letterboxed content area for a screen of the given size.
Affine contentToPixels(int pixelWidth, int pixelHeight, float contentWidth = 960,
                       float contentHeight = 720);

}  // namespace engine
