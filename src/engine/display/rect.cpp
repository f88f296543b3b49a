/*
 * Paints a rectangle as a fill quad and four outline strips, all centred on the local origin, and
 * reports the box they cover.
 */
#include "engine/display/rect.hpp"

#include "engine/render/canvas.hpp"

namespace engine {

bool Rect::localBox(Box& box) const {
  box = Box{};
  // Only a visible outline widens the box: width 100 with strokeWidth 4 spans -52 to 52.
  const float half = strokeWidth > 0 && stroke.a > 0 ? strokeWidth / 2 : 0;
  box.add({-width / 2 - half, -height / 2 - half});
  box.add({width / 2 + half, height / 2 + half});
  return width > 0 && height > 0;
}

bool Rect::opaque() const {
  // The outline lies half outside the fill, inside the box.
  return fill.a >= 1 && (strokeWidth <= 0 || stroke.a <= 0 || stroke.a >= 1);
}

void Rect::draw(Canvas& canvas) const {
  const float hw = width / 2, hh = height / 2;
  const Point w = canvas.whiteUv();
  const Box uv{w.x, w.y, w.x, w.y};
  if (fill.a > 0) canvas.quad(canvas.white(), {-hw, -hh, hw, hh}, uv, canvas.color(fill));
  if (strokeWidth > 0 && stroke.a > 0) {
    const float s = strokeWidth / 2;
    const Canvas::Rgba color = canvas.color(stroke);
    // The side strips fit between the top and bottom ones, so a translucent stroke does not blend
    // twice at the corners.
    const Box edges[4] = {{-hw - s, -hh - s, hw + s, -hh + s},
                          {-hw - s, hh - s, hw + s, hh + s},
                          {-hw - s, -hh + s, -hw + s, hh - s},
                          {hw - s, -hh + s, hw + s, hh - s}};
    for (const Box& e : edges) canvas.quad(canvas.white(), e, uv, color);
  }
}

}  // namespace engine
