#include "engine/display/image.hpp"

#include <algorithm>
#include <cmath>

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
    canvas.quad(&texture, box, uv, color);
    return;
  }
  // A grid of small quads carries the distortion smoothly across the picture.
  const int n = bulging ? 12 : 6;
  const auto& c = corners;
  const float w = box.x1 - box.x0, h = box.y1 - box.y0;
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
        const float k = std::min(bulgeIntensity - 1, 0.45f);
        const float falloff = (1 - u * u) * (1 - v * v);
        px = cx + (u + k * u * falloff) * (w / 2);
        py = cy + (v + k * v * falloff) * (h / 2);
      }
      const int index =
          canvas.vertex({px, py}, color, uv.x0 + s * (uv.x1 - uv.x0), uv.y0 + t * (uv.y1 - uv.y0));
      if (base < 0) base = index;
    }
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const int a = base + j * (n + 1) + i, b = a + 1, d = a + (n + 1), e = d + 1;
      canvas.triangle(a, b, e);
      canvas.triangle(e, d, a);
    }
  }
  canvas.close(&texture);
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
