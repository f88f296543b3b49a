// Draws the display tree: one walk per frame asks every visible object to draw itself onto a
// Canvas, which builds a draw list of textured triangles and merges consecutive triangles that
// share a texture into one draw call; then SDL_RenderGeometry rasterises each batch. Building
// the list needs no rasteriser, so it can be measured alone.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "engine/core/geometry.hpp"
#include "engine/render/draw_list.hpp"

struct SDL_Renderer;

namespace engine {

class Canvas;
class Node;
class Resources;
class Texture;

class Renderer {
 public:
  explicit Renderer(Resources& resources);
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Appends `root` (under the transform `toPixels`) to `out`.
  void build(const Node& root, const Affine& toPixels, double nowMs, DrawList& out);
  void draw(SDL_Renderer* renderer, const DrawList& list);
  // Opens a font ahead of drawing, so a missing or broken font file is reported at once.
  bool preloadFont(const std::string& file, float size);

  // What a Canvas lends its drawables.
  const Texture* white();
  std::shared_ptr<Texture> text(const std::string& font, float size, const std::string& text);

 private:
  struct Fonts;
  void visit(const Node& node, const Affine& parent, float parentAlpha, Canvas& canvas);

  Resources& resources_;
  std::unique_ptr<Fonts> fonts_;
  std::map<std::string, std::shared_ptr<Texture>> textCache_;
};

// Pixel transform of the letterboxed content area for a screen of the given size.
Affine contentToPixels(int pixelWidth, int pixelHeight, float contentWidth = 960,
                       float contentHeight = 720);

}  // namespace engine
