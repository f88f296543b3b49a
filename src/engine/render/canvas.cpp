/*
 * Builds the frame's draw list one run at a time: vertex() appends corners already placed on the
 * screen, triangle() joins them, and close() either drops what was added since the last close or
 * makes it part of a batch. The two open marks say where the current run starts, so a run must be
 * closed with its own texture before corners for another are added.
 */
#include "engine/render/canvas.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/draw_list.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/texture.hpp"

namespace engine {

Canvas::Canvas(Renderer& renderer, DrawList& list, double nowMs)
    : renderer_(renderer),
      list_(list),
      nowMs_(nowMs),
      openIndex_(static_cast<int>(list.indices.size())),
      openVertex_(static_cast<int>(list.vertices.size())) {}

Canvas::Rgba Canvas::color(const Color& c) const {
  auto byte = [](float v) {
    // Clamped first, as a float outside the byte's range has no defined conversion; adding a half
    // rounds to nearest, so 0.5 gives 127.5 + 0.5 = 128.
    return static_cast<std::uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f);
  };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha_)};
}

int Canvas::vertex(Point local, Rgba color, float u, float v) {
  const Point p = transform_.apply(local);
  list_.vertices.push_back({p.x, p.y, color.r, color.g, color.b, color.a, u, v});
  return static_cast<int>(list_.vertices.size()) - 1;
}

void Canvas::triangle(int a, int b, int c) {
  // One with no area on the screen (a picture folded edge-on) draws nothing: the rasteriser
  // would show it as a line of pixels.
  const auto& va = list_.vertices[a];
  const auto& vb = list_.vertices[b];
  const auto& vc = list_.vertices[c];
  // The cross product of two edges; its sign depends on the winding, hence fabs below. Only the
  // indices are left out: the corners stay in the list and still count for the run's box and
  // opacity in close().
  const float twiceArea = (vb.x - va.x) * (vc.y - va.y) - (vc.x - va.x) * (vb.y - va.y);
  if (std::fabs(twiceArea) < 0.05f) return;
  list_.indices.push_back(a);
  list_.indices.push_back(b);
  list_.indices.push_back(c);
}

void Canvas::close(const Texture* texture) {
  const int end = static_cast<int>(list_.indices.size());
  const int count = end - openIndex_;
  const int vertexEnd = static_cast<int>(list_.vertices.size());
  Box box;
  // Opaque needs both an opaque texture and full alpha at every corner; a run with no texture is
  // blended.
  bool fullyOpaque = texture && texture->opaque();
  for (int i = openVertex_; i < vertexEnd; ++i) {
    const Vertex& v = list_.vertices[i];
    box.add({v.x, v.y});
    fullyOpaque = fullyOpaque && v.a == 255;
  }
  const bool offScreen = list_.width > 0 && (box.x1 <= 0 || box.y1 <= 0 || box.x0 >= list_.width ||
                                             box.y0 >= list_.height);
  if (count <= 0 || hidden_ || offScreen) {
    // Cutting both arrays back to the open marks undoes the run, so the marks stay right for the
    // next one.
    list_.indices.resize(openIndex_);
    list_.vertices.resize(openVertex_);
    return;
  }
  SDL_Texture* sdl = texture ? texture->sdl() : nullptr;
  if (!list_.batches.empty() && list_.batches.back().texture == sdl) {
    list_.batches.back().indexCount += count;
    // Dropped runs leave no gap, so the indices follow on and a larger count is enough. One
    // blended run makes the whole merged batch blended.
    list_.batches.back().blend = list_.batches.back().blend || !fullyOpaque;
  } else {
    list_.batches.push_back({sdl, openIndex_, count, !fullyOpaque});
  }
  // Noted for merged runs too, so that a shape's start can still be found inside a batch.
  list_.shapes.push_back(openIndex_);
  openIndex_ = end;
  openVertex_ = vertexEnd;
}

void Canvas::quad(const Texture* texture, Box local, Box uv, Rgba color) {
  const int a = vertex({local.x0, local.y0}, color, uv.x0, uv.y0);
  vertex({local.x1, local.y0}, color, uv.x1, uv.y0);
  vertex({local.x1, local.y1}, color, uv.x1, uv.y1);
  vertex({local.x0, local.y1}, color, uv.x0, uv.y1);
  triangle(a, a + 1, a + 2);
  triangle(a + 2, a + 3, a);
  close(texture);
}

const Texture* Canvas::white() const {
  return renderer_.white();
}

Point Canvas::whiteUv() const {
  const Texture* w = renderer_.white();
  return w ? Point{w->mapU(0.5f), w->mapV(0.5f)} : Point{0, 0};
}

std::shared_ptr<Texture> Canvas::text(const std::string& font, float size,
                                      const std::string& text) {
  return renderer_.text(font, size, text);
}

}  // namespace engine
