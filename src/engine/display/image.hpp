// A picture with an anchor point, a tint, a bulge fill effect and a four-corner distortion.
#pragma once

#include <memory>
#include <string>

#include "engine/core/color.hpp"
#include "engine/display/node.hpp"

namespace engine {

class Texture;
using TexturePtr = std::shared_ptr<Texture>;

// Per-corner offsets of a distorted image, in its own units:
// corner 1 top-left, 2 bottom-left, 3 bottom-right, 4 top-right.
struct CornerOffsets {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0, y4 = 0;
  bool any() const { return x1 || y1 || x2 || y2 || x3 || y3 || x4 || y4; }
};

// A region of a picture, in its pixels.
struct FrameRect {
  float x, y, w, h;
};

class Image : public Node {
 public:
  Image(TexturePtr texture, std::string file);
  ~Image() override;
  const char* typeName() const override { return "image"; }
  const TexturePtr& texture() const { return texture_; }
  const std::string& file() const { return file_; }
  float width() const { return width_; }
  float height() const { return height_; }
  // Anchor as a fraction of the size: (0.5, 0.5) is the centre, (0, 0) the top-left corner.
  float anchorX = 0.5f, anchorY = 0.5f;
  Color tint;  // multiplies the picture's colours
  // The bulge fill effect: off until enabled; intensity 1 shows the picture flat.
  bool bulge = false;
  float bulgeIntensity = 1;
  CornerOffsets corners;

  bool localBox(Box& box) const override;
  void draw(Canvas& canvas) const override;
  bool opaque() const override;
  void describe(Fields& out, double nowMs) const override;
  float* effect(EffectValue which) override;

 protected:
  // The part of the picture shown at `nowMs`; false when there is none.
  virtual bool shownRegion(double nowMs, FrameRect& region) const;
  float width_ = 0, height_ = 0;

 private:
  TexturePtr texture_;
  std::string file_;
};

}  // namespace engine
