/*
 * Draws a line of text as one textured quad, or three when embossed. draw() records the texture's
 * size in the mutable measured fields, and localBox() relies on an estimate until then.
 */
#include "engine/display/text.hpp"

#include "engine/render/canvas.hpp"
#include "engine/render/texture.hpp"

namespace engine {

bool Text::localBox(Box& box) const {
  // The estimate counts bytes, not glyphs: size 20 with 5 bytes gives 60 by 24.
  const float w = measuredWidth > 0 ? measuredWidth : size * 0.6f * static_cast<float>(text.size());
  const float h = measuredHeight > 0 ? measuredHeight : size * 1.2f;
  box = Box{};
  box.add({-w / 2, -h / 2});
  box.add({w / 2, h / 2});
  return !text.empty();
}

void Text::draw(Canvas& canvas) const {
  if (text.empty()) return;
  const TexturePtr texture = canvas.text(font, size, text);
  if (!texture) return;
  // The measured size feeds hit tests and bounds.
  measuredWidth = static_cast<float>(texture->width());
  measuredHeight = static_cast<float>(texture->height());
  const float w = measuredWidth, h = measuredHeight;
  auto at = [&](float dx, float dy) {
    return Box{-w / 2 + dx, -h / 2 + dy, w / 2 + dx, h / 2 + dy};
  };
  const Box uv{0, 0, 1, 1};
  // Both copies go down before the coloured text, which leaves only their offset rims showing.
  if (embossed) {
    canvas.quad(texture.get(), at(1, 1), uv, canvas.color({1, 1, 1, 0.5f}));
    canvas.quad(texture.get(), at(-1, -1), uv, canvas.color({0, 0, 0, 0.5f}));
  }
  canvas.quad(texture.get(), at(0, 0), uv, canvas.color(color));
}

void Text::describe(Fields& out, double) const {
  out.emplace_back("text", text);
}

}  // namespace engine
