/*
 * Turns a tree of nodes into a draw list and hands that list to SDL. build() walks the tree twice:
 * findCover() looks for the last node that hides the whole screen, then visit() lets the nodes
 * draw through one shared Canvas, marking those before the cover as hidden. The two walks share
 * nothing but a running count of nodes, so they must skip and number nodes alike. The finished
 * list goes either to draw(), which paints it whole, or to drawFrame(), which leaves it to the
 * damage painter. Fonts and rendered texts are cached between frames.
 */
#include "engine/render/renderer.hpp"

#include <SDL.h>
#include <SDL_ttf.h>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "engine/display/metrics.hpp"
#include "engine/display/node.hpp"
#include "engine/render/canvas.hpp"
#include "engine/render/damage_painter.hpp"
#include "engine/render/texture.hpp"
#include "engine/resources/resources.hpp"

namespace engine {

// A vertex's colour goes to SDL in place: four bytes in SDL_Color's order.
static_assert(sizeof(SDL_Color) == 4 && offsetof(SDL_Color, a) == 3);

// Keyed by file and whole point size. A null entry records a font that failed to open, so it is
// neither tried nor reported again.
struct Renderer::Fonts {
  std::map<std::pair<std::string, int>, TTF_Font*> open;
  ~Fonts() {
    for (auto& [key, f] : open)
      if (f) TTF_CloseFont(f);
  }
};

Affine contentToPixels(int pixelWidth, int pixelHeight, float contentWidth, float contentHeight) {
  return ContentMetrics::compute(pixelWidth, pixelHeight, contentWidth, contentHeight).toPixels();
}

Renderer::Renderer(Resources& resources)
    : resources_(resources),
      fonts_(std::make_unique<Fonts>()),
      painter_(std::make_unique<DamagePainter>()) {
  if (!TTF_WasInit()) TTF_Init();
}

Renderer::~Renderer() {
  painter_.reset();
  textCache_.clear();
  fonts_.reset();
}

void Renderer::build(const Node& root, const Affine& toPixels, double nowMs, DrawList& out) {
  int order = 0;
  // Only the first root put into a list with a screen size can have a cover. A root appended later
  // sets coversScreen back to false, and draw() then clears the screen first.
  const int cover =
      out.width > 0 && out.batches.empty() ? findCover(root, toPixels, 1.0f, order, out) : -1;
  out.coversScreen = cover >= 0;
  Canvas canvas(*this, out, nowMs);
  // Counting restarts so that visit() gives each node the number findCover() gave it.
  order = 0;
  visit(root, toPixels, 1.0f, canvas, order, cover);
}

// Answers the number of the last covering node in drawing order, or -1. If nodes 1 and 3 both
// cover the screen the answer is 3, and visit() hides 0 to 2.
int Renderer::findCover(const Node& node, const Affine& parent, float parentAlpha, int& order,
                        const DrawList& out) const {
  if (!node.visible) return -1;
  const float alpha = parentAlpha * node.alpha;
  if (alpha <= 0.001f) return -1;
  const int mine = order++;
  const Affine m = parent * node.localTransform();
  int cover = -1;
  // The opacity test below rounds as a colour byte does: alpha 0.999 gives 255.2 and passes, 0.99
  // gives 252.95 and fails.
  Box box;
  // Its colour reaches the screen at full opacity, upright, over every pixel of the screen.
  if (alpha * 255.0f + 0.5f >= 255.0f && node.opaque() && m.b == 0 && m.c == 0 &&
      node.localBox(box)) {
    const Point p0 = m.apply({box.x0, box.y0}), p1 = m.apply({box.x1, box.y1});
    // A mirroring transform swaps the corners, hence min and max: on a screen 800 wide, p0.x = 800
    // and p1.x = 0 still cover it.
    if (std::min(p0.x, p1.x) <= 0 && std::min(p0.y, p1.y) <= 0 &&
        std::max(p0.x, p1.x) >= static_cast<float>(out.width) &&
        std::max(p0.y, p1.y) >= static_cast<float>(out.height))
      cover = mine;
  }
  for (const auto& child : node.children())
    cover = std::max(cover, findCover(*child, m, alpha, order, out));
  return cover;
}

// A node draws before its children, and each sets the canvas's transform, alpha and hidden flag
// itself, so nothing is restored after a child returns.
void Renderer::visit(const Node& node, const Affine& parent, float parentAlpha, Canvas& canvas,
                     int& order, int cover) {
  if (!node.visible) return;
  const float alpha = parentAlpha * node.alpha;
  if (alpha <= 0.001f) return;
  const Affine m = parent * node.localTransform();
  canvas.transform_ = m;
  canvas.alpha_ = alpha;
  // Still drawn when hidden, so that its triangles are dropped but a text still measures.
  canvas.hidden_ = order++ < cover;
  node.draw(canvas);
  for (const auto& child : node.children()) visit(*child, m, alpha, canvas, order, cover);
}

const Texture* Renderer::white() {
  return resources_.white().get();
}

bool Renderer::preloadFont(const std::string& file, float size) {
  // Sizes round to whole points, at least 1: 17.6 opens 18, and 0.3 opens 1.
  const int points = std::max(1, static_cast<int>(std::lround(size)));
  const auto key = std::make_pair(file, points);
  if (auto it = fonts_->open.find(key); it != fonts_->open.end()) return it->second != nullptr;
  TTF_Font* f = nullptr;
  if (resources_.exists(file)) {
    f = TTF_OpenFont(resources_.path(file).string().c_str(), points);
    if (!f) resources_.report(file, std::string("cannot open font (") + TTF_GetError() + ")");
  } else {
    resources_.report(file, "missing");
  }
  fonts_->open[key] = f;
  return f != nullptr;
}

std::shared_ptr<Texture> Renderer::text(const std::string& font, float size,
                                        const std::string& text) {
  const int points = std::max(1, static_cast<int>(std::lround(size)));
  std::string key = font + "\n" + std::to_string(points) + "\n" + text;
  if (auto it = textCache_.find(key); it != textCache_.end()) return it->second;
  TexturePtr texture;
  if (preloadFont(font, size)) {
    // Rendered white: the vertex colour tints it, so one texture serves every colour.
    TTF_Font* f = fonts_->open[{font, points}];
    if (SDL_Surface* s = TTF_RenderUTF8_Blended(f, text.c_str(), SDL_Color{255, 255, 255, 255})) {
      texture = resources_.textureFromSurface(s, "text:" + text);
      SDL_FreeSurface(s);
    }
  }
  // Checked before inserting, so the cache holds at most 513 texts. Clearing drops only the
  // cache's share: a texture still held elsewhere lives on.
  if (textCache_.size() > 512) textCache_.clear();
  textCache_[key] = texture;
  return texture;
}

// Each batch passes the whole vertex array with its own slice of indices, since indices count from
// the list's first vertex. The blend mode belongs to the texture, so it is set again for each
// batch: one texture may be blended in one and copied in the next.
std::size_t rasterise(SDL_Renderer* renderer, const DrawList& list) {
  if (list.vertices.empty()) return 0;
  const Vertex& first = list.vertices.front();
  const int stride = static_cast<int>(sizeof(Vertex));
  for (const auto& batch : list.batches) {
    if (batch.texture)
      SDL_SetTextureBlendMode(batch.texture,
                              batch.blend ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_NONE);
    SDL_RenderGeometryRaw(renderer, batch.texture, &first.x, stride,
                          reinterpret_cast<const SDL_Color*>(&first.r), stride, &first.u, stride,
                          static_cast<int>(list.vertices.size()),
                          list.indices.data() + batch.firstIndex, batch.indexCount, sizeof(int));
  }
  return list.batches.size();
}

void Renderer::draw(SDL_Renderer* renderer, const DrawList& list) {
  if (!list.coversScreen) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
  }
  rasterise(renderer, list);
}

void Renderer::drawFrame(SDL_Renderer* renderer, const DrawList& list, SDL_Surface* screen) {
  const DamagePainter::Cost cost = painter_->paint(renderer, list, screen);
  lastDrawCalls_ = cost.drawCalls;
  lastScreens_ = cost.screens;
}

void Renderer::forgetLastFrame() {
  painter_->forget();
}

}  // namespace engine
