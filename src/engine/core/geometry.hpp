// Small geometry values: points, boxes and 2D affine transforms (y down, degrees clockwise).
#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace engine {

struct Point {
  float x = 0, y = 0;
};

// Starts inside out, with x0, y0 at the largest float and x1, y1 at the lowest, so the first point
// added becomes both corners and an untouched box counts as empty.
struct Box {
  float x0 = std::numeric_limits<float>::max(), y0 = std::numeric_limits<float>::max();
  float x1 = std::numeric_limits<float>::lowest(), y1 = std::numeric_limits<float>::lowest();
  bool empty() const { return x1 < x0 || y1 < y0; }
  void add(Point p) {
    x0 = std::min(x0, p.x);
    y0 = std::min(y0, p.y);
    x1 = std::max(x1, p.x);
    y1 = std::max(y1, p.y);
  }
  void merge(const Box& b) {
    // An empty box still holds the extreme start values; adding its corners would stretch this box
    // over the whole float range.
    if (b.empty()) return;
    add(Point{b.x0, b.y0});
    add(Point{b.x1, b.y1});
  }
  bool contains(Point p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
};

// x' = a*x + c*y + tx,  y' = b*x + d*y + ty
struct Affine {
  float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static Affine fromParts(float x, float y, float rotationDeg, float sx, float sy) {
    const float r = rotationDeg * 3.14159265358979f / 180.0f;
    const float cs = std::cos(r), sn = std::sin(r);
    // Scale acts first, then rotation, then the move. With 90 degrees and sx = 2, a is about 0 and
    // b is 2, so (1, 0) lands 2 below (x, y).
    return {cs * sx, sn * sx, -sn * sy, cs * sy, x, y};
  }
  Point apply(Point p) const { return {a * p.x + c * p.y + tx, b * p.x + d * p.y + ty}; }
  // this * other: apply other first, then this.
  Affine operator*(const Affine& o) const {
    return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
            b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
  }
  bool invert(Affine& out) const {
    const float det = a * d - b * c;
    // A zero scale on either axis flattens the plane and cannot be undone; out stays untouched
    // then.
    if (std::fabs(det) < 1e-12f) return false;
    const float id = 1.0f / det;
    out = {d * id, -b * id, -c * id, a * id, (c * ty - d * tx) * id, (b * tx - a * ty) * id};
    return true;
  }
};

}  // namespace engine
