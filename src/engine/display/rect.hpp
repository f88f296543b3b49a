// A rectangle centred on its position, with a fill and an optional outline.
#pragma once

#include "engine/core/color.hpp"
#include "engine/display/node.hpp"

namespace engine {

class Rect : public Node {
 public:
  Rect(float width, float height) : width(width), height(height) {}
  const char* typeName() const override { return "rect"; }
  float width, height;
  Color fill;
  Color stroke{0, 0, 0, 0};
  float strokeWidth = 0;
  bool localBox(Box& box) const override;
  void draw(Canvas& canvas) const override;
  bool opaque() const override;
};

}  // namespace engine
