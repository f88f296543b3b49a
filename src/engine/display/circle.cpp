/*
 * Measures, hit-tests and draws a circle as triangles around its own origin. Drawing picks a
 * segment count from the size on screen, takes the matching unit corners from a shared table and
 * scales them by the radius, first for the fill and then for the ring, so the ring lies on top.
 */
#include "engine/display/circle.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/canvas.hpp"

namespace engine {

namespace {

constexpr float kPi = 3.14159265358979f;

// The corners of a circle of radius 1 in `segments` steps, made once per count.
const std::vector<Point>& unitCircle(int segments) {
  static std::vector<std::vector<Point>> circles;
  // Growing the outer table can move its entries, so a returned reference holds only until a call
  // with a larger count.
  if (circles.size() <= static_cast<std::size_t>(segments)) circles.resize(segments + 1);
  std::vector<Point>& points = circles[segments];
  if (points.empty()) {
    for (int i = 0; i < segments; ++i) {
      const float a = 2 * kPi * i / segments;
      points.push_back({std::cos(a), std::sin(a)});
    }
  }
  return points;
}

}  // namespace

bool Circle::localBox(Box& box) const {
  // The ring straddles the edge: radius 10 with a stroke of 4 reaches 12. An invisible stroke adds
  // nothing.
  const float r = radius + (strokeWidth > 0 && stroke.a > 0 ? strokeWidth / 2 : 0);
  box = Box{};
  box.add({-r, -r});
  box.add({r, r});
  return radius > 0;
}

bool Circle::hit(Point content) const {
  Affine inverse;
  if (!worldTransform().invert(inverse)) return false;
  const Point p = inverse.apply(content);
  const float r = radius + (strokeWidth > 0 && stroke.a > 0 ? strokeWidth / 2 : 0);
  return p.x * p.x + p.y * p.y <= r * r;
}

void Circle::draw(Canvas& canvas) const {
  // As many segments as its size on the screen needs: a confetti dot of ten pixels gets 16, a
  // large ring up to 72. The corners come from one table per segment count.
  const Affine& m = canvas.transform();
  // The longer of the two transformed axes decides, so a stretched circle stays smooth along its
  // long side.
  const float axis = std::sqrt(std::max(m.a * m.a + m.b * m.b, m.c * m.c + m.d * m.d));
  const int segments = std::clamp(static_cast<int>(radius * axis * 0.8f), 16, 72);
  const std::vector<Point>& unit = unitCircle(segments);
  const Point w = canvas.whiteUv();
  if (fill.a > 0) {
    const Canvas::Rgba color = canvas.color(fill);
    const int centre = canvas.vertex({0, 0}, color, w.x, w.y);
    for (const Point& u : unit) canvas.vertex({radius * u.x, radius * u.y}, color, w.x, w.y);
    // A fan around the centre; the modulo joins the last corner back to the first. This relies on
    // vertex() handing out consecutive indices.
    for (int i = 0; i < segments; ++i)
      canvas.triangle(centre, centre + 1 + i, centre + 1 + (i + 1) % segments);
    canvas.close(canvas.white());
  }
  if (strokeWidth > 0 && stroke.a > 0) {
    const Canvas::Rgba color = canvas.color(stroke);
    const float r0 = radius - strokeWidth / 2, r1 = radius + strokeWidth / 2;
    int base = -1;
    for (const Point& u : unit) {
      const int inner = canvas.vertex({r0 * u.x, r0 * u.y}, color, w.x, w.y);
      canvas.vertex({r1 * u.x, r1 * u.y}, color, w.x, w.y);
      if (base < 0) base = inner;
    }
    for (int i = 0; i < segments; ++i) {
      // Corners lie in inner, outer pairs, hence the step of 2. With 16 segments the last quad
      // runs from base + 30 back to base.
      const int a = base + 2 * i, b = base + 2 * ((i + 1) % segments);
      canvas.triangle(a, a + 1, b + 1);
      canvas.triangle(b + 1, b, a);
    }
    canvas.close(canvas.white());
  }
}

}  // namespace engine
