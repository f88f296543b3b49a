// Draws the display tree: one walk per frame builds a draw list of textured triangles, merging
// consecutive triangles that share a texture into one draw call; then SDL_RenderGeometry
// rasterises each batch. Building the list needs no rasteriser, so it can be measured alone.
#pragma once

#include <SDL.h>
#include <SDL_ttf.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/geometry.hpp"
#include "engine/display/drawables.hpp"

namespace engine {

class Resources;

struct DrawBatch {
  SDL_Texture* texture;
  int firstIndex;
  int indexCount;
};

struct DrawList {
  std::vector<SDL_Vertex> vertices;
  std::vector<int> indices;
  std::vector<DrawBatch> batches;
  void clear() {
    vertices.clear();
    indices.clear();
    batches.clear();
  }
  std::size_t drawCalls() const { return batches.size(); }
};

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

 private:
  void visit(const Node& node, const Affine& parent, float parentAlpha, double nowMs,
             DrawList& out);
  void quad(DrawList& out, SDL_Texture* texture, const Affine& m, Box local, FrameRect uv,
            SDL_Color color);
  void image(DrawList& out, const Image& image, const Affine& m, float alpha, double nowMs);
  void rect(DrawList& out, const Rect& rect, const Affine& m, float alpha);
  void circle(DrawList& out, const Circle& circle, const Affine& m, float alpha);
  void text(DrawList& out, const Text& text, const Affine& m, float alpha);
  void mesh(DrawList& out, const MeshNode& mesh, const Affine& m, float alpha);
  void triangleBatch(DrawList& out, SDL_Texture* texture, int indexCount);
  // Shapes draw from the white patch of the first shared page, batching with small pictures.
  SDL_Texture* whiteTexture();
  SDL_FPoint whitePoint();
  FrameRect whiteUv();
  TexturePtr textTexture(const Text& text, const Color& color);
  // The corners of a circle of radius 1 in `segments` steps, made once per count.
  const std::vector<Point>& unitCircle(int segments);
  TTF_Font* font(const std::string& file, int size);

  Resources& resources_;
  std::map<std::pair<std::string, int>, TTF_Font*> fonts_;
  std::map<std::string, TexturePtr> textCache_;
  std::vector<std::vector<Point>> unitCircles_;
};

// Pixel transform of the letterboxed content area for a screen of the given size.
Affine contentToPixels(int pixelWidth, int pixelHeight, float contentWidth = 960,
                       float contentHeight = 720);

}  // namespace engine
