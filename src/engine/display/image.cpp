#include "engine/display/image.hpp"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/render/canvas.hpp"
#include "engine/render/texture.hpp"

namespace engine {

Image::Image(TexturePtr texture, std::string file)
    : texture_(std::move(texture)), file_(std::move(file)) {
  if (texture_) {
    width_ = static_cast<float>(texture_->width());
    height_ = static_cast<float>(texture_->height());
  }
}

Image::~Image() = default;

bool Image::localBox(Box& box) const {
  if (width_ <= 0 || height_ <= 0) return false;
  box = Box{};
  box.add({-anchorX * width_, -anchorY * height_});
  box.add({(1 - anchorX) * width_, (1 - anchorY) * height_});
  return true;
}

bool Image::shownRegion(double, FrameRect& region) const {
  region = {0, 0, static_cast<float>(texture_->width()), static_cast<float>(texture_->height())};
  return true;
}

namespace {

// Where a picture upright on the screen may be cut: the edges of its part `from`-`to` (in
// its pixels) and, when it is shown at its own size, the cell edges between them that fall on
// whole screen pixels (`scale` and `offset` take a picture pixel to the screen). A cut anywhere
// else would leave a seam where SDL's software renderer rounds the two halves' edges; and a
// scaled picture is not cut at all, since that renderer stretches each half on its own, with no
// blending across the cut (a line across a stretched picture).
std::vector<float> cuts(float from, float to, float scale, float offset) {
  std::vector<float> at{from};
  const int cell = Texture::kCell;
  const bool ownSize = std::fabs(std::fabs(scale) - 1) < 1e-4f;
  for (int c = static_cast<int>(from) / cell + 1; ownSize && c * cell < to; ++c) {
    const float p = (c * cell) * scale + offset;
    if (std::fabs(p - std::round(p)) < 0.01f) at.push_back(static_cast<float>(c * cell));
  }
  at.push_back(to);
  return at;
}

// Draws the part `frame` (in the picture's pixels) of `texture` over `box`, leaving out the
// picture's clear cells: each row of pieces becomes one quad per run of pieces that show
// something, so the clear parts of a large picture cost nothing to paint.
void drawShownCells(Canvas& canvas, const Texture& texture, const FrameRect& frame, const Box& box,
                    Canvas::Rgba color) {
  const float tw = static_cast<float>(texture.width()), th = static_cast<float>(texture.height());
  const float sx = (box.x1 - box.x0) / frame.w, sy = (box.y1 - box.y0) / frame.h;
  const Affine& m = canvas.transform();
  // Local x = box.x0 + (picture x - frame.x) * sx; screen x = m.a * local x + m.tx.
  const std::vector<float> xs =
      cuts(frame.x, frame.x + frame.w, m.a * sx, m.a * (box.x0 - frame.x * sx) + m.tx);
  const std::vector<float> ys =
      cuts(frame.y, frame.y + frame.h, m.d * sy, m.d * (box.y0 - frame.y * sy) + m.ty);
  auto quad = [&](float x0, float y0, float x1, float y1) {
    const Box local{box.x0 + (x0 - frame.x) * sx, box.y0 + (y0 - frame.y) * sy,
                    box.x0 + (x1 - frame.x) * sx, box.y0 + (y1 - frame.y) * sy};
    const float u0 = texture.mapU(x0 / tw), v0 = texture.mapV(y0 / th);
    const float u1 = texture.mapU(x1 / tw), v1 = texture.mapV(y1 / th);
    const int a = canvas.vertex({local.x0, local.y0}, color, u0, v0);
    canvas.vertex({local.x1, local.y0}, color, u1, v0);
    canvas.vertex({local.x1, local.y1}, color, u1, v1);
    canvas.vertex({local.x0, local.y1}, color, u0, v1);
    canvas.triangle(a, a + 1, a + 2);
    canvas.triangle(a + 2, a + 3, a);
  };
  for (std::size_t r = 0; r + 1 < ys.size(); ++r) {
    std::size_t run = xs.size();  // first piece of the run of shown pieces; none yet
    for (std::size_t c = 0; c + 1 <= xs.size(); ++c) {
      const bool shown =
          c + 1 < xs.size() && !texture.clearRegion(xs[c], ys[r], xs[c + 1], ys[r + 1]);
      if (shown && run == xs.size()) run = c;
      if (!shown && run != xs.size()) {
        quad(xs[run], ys[r], xs[c], ys[r + 1]);
        run = xs.size();
      }
    }
  }
  canvas.close(&texture);
}

// How far the bulge swells the middle, in fractions of the half-picture: the intensity less 1,
// stepped so that the farthest-moving corner of the grid moves by whole pixels on the screen.
// A slow swell then changes the picture only every few frames, all at once, instead of moving
// a few corners across a pixel every frame somewhere over the whole picture (each a repaint).
float steppedSwell(float intensity, const Affine& m, float w, float h) {
  const float k = std::min(intensity - 1, 0.45f);
  // A corner at u moves by k * u * (1 - u^2) half-widths; that is at most 2 / (3 sqrt 3).
  constexpr float kFarthest = 0.3849f;
  const float farthestPixels =
      std::max(std::hypot(m.a, m.b) * w, std::hypot(m.c, m.d) * h) / 2 * kFarthest;
  if (!(farthestPixels >= 1) || !std::isfinite(farthestPixels)) return k;
  return std::round(k * farthestPixels) / farthestPixels;
}

}  // namespace

void Image::draw(Canvas& canvas) const {
  if (!texture_) return;
  FrameRect frame;
  if (!shownRegion(canvas.now(), frame)) return;
  const Texture& texture = *texture_;
  const float tw = static_cast<float>(texture.width()), th = static_cast<float>(texture.height());
  // Fractions of the picture, then of the texture it lives in (maybe a shared page).
  const Box uv{texture.mapU(frame.x / tw), texture.mapV(frame.y / th),
               texture.mapU((frame.x + frame.w) / tw), texture.mapV((frame.y + frame.h) / th)};
  Box box;
  if (!localBox(box)) return;
  const Canvas::Rgba color = canvas.color(tint);
  const bool distorted = corners.any();
  const bool bulging = bulge && std::fabs(bulgeIntensity - 1) > 1e-4f;
  if (!distorted && !bulging) {
    const Affine& m = canvas.transform();
    if (texture.hasClearCells() && frame.w > 0 && frame.h > 0 && m.b == 0 && m.c == 0)
      drawShownCells(canvas, texture, frame, box, color);
    else
      canvas.quad(&texture, box, uv, color);
    return;
  }
  // A grid of small quads carries the distortion smoothly across the picture.
  const int n = bulging ? 12 : 6;
  const auto& c = corners;
  const float w = box.x1 - box.x0, h = box.y1 - box.y0;
  const float swell = bulging ? steppedSwell(bulgeIntensity, canvas.transform(), w, h) : 0;
  int base = -1;
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const float s = static_cast<float>(i) / n, t = static_cast<float>(j) / n;
      float px = box.x0 + s * w, py = box.y0 + t * h;
      if (distorted) {
        // Bilinear blend of the corner offsets: 1 top-left, 2 bottom-left, 3 bottom-right, 4
        // top-right.
        px += (1 - s) * (1 - t) * c.x1 + (1 - s) * t * c.x2 + s * t * c.x3 + s * (1 - t) * c.x4;
        py += (1 - s) * (1 - t) * c.y1 + (1 - s) * t * c.y2 + s * t * c.y3 + s * (1 - t) * c.y4;
      }
      if (bulging) {
        // Swells the middle while every edge stays put; it never folds over for the small
        // intensities the game uses (the stretch stays positive below 1.5).
        const float cx = box.x0 + w / 2, cy = box.y0 + h / 2;
        const float u = (px - cx) / (w / 2), v = (py - cy) / (h / 2);
        const float falloff = (1 - u * u) * (1 - v * v);
        px = cx + (u + swell * u * falloff) * (w / 2);
        py = cy + (v + swell * v * falloff) * (h / 2);
      }
      const int index =
          canvas.vertex({px, py}, color, uv.x0 + s * (uv.x1 - uv.x0), uv.y0 + t * (uv.y1 - uv.y0));
      if (base < 0) base = index;
    }
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      // A piece of the grid over clear pixels paints nothing.
      if (texture.clearRegion(frame.x + frame.w * i / n, frame.y + frame.h * j / n,
                              frame.x + frame.w * (i + 1) / n, frame.y + frame.h * (j + 1) / n))
        continue;
      const int a = base + j * (n + 1) + i, b = a + 1, d = a + (n + 1), e = d + 1;
      canvas.triangle(a, b, e);
      canvas.triangle(e, d, a);
    }
  }
  canvas.close(&texture);
}

bool Image::opaque() const {
  // A distortion moves the edges off the box; a bulge only swells the middle.
  return texture_ && texture_->opaque() && tint.a >= 1 && !corners.any();
}

void Image::describe(Fields& out, double) const {
  out.emplace_back("file", file_);
}

float* Image::effect(EffectValue which) {
  switch (which) {
    case EffectValue::Intensity:
      return &bulgeIntensity;
    case EffectValue::X1:
      return &corners.x1;
    case EffectValue::Y1:
      return &corners.y1;
    case EffectValue::X2:
      return &corners.x2;
    case EffectValue::Y2:
      return &corners.y2;
    case EffectValue::X3:
      return &corners.x3;
    case EffectValue::Y3:
      return &corners.y3;
    case EffectValue::X4:
      return &corners.x4;
    case EffectValue::Y4:
      return &corners.y4;
  }
  return nullptr;
}

}  // namespace engine
