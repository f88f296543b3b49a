// A circle centred on its position, with a fill and an optional ring round it.
#pragma once

#include "engine/core/color.hpp"
#include "engine/display/node.hpp"

namespace engine {

class Circle : public Node {
 public:
  explicit Circle(float radius) : radius(radius) {}
  const char* typeName() const override { return "circle"; }
  float radius;
  Color fill;
  Color stroke{0, 0, 0, 0};
  float strokeWidth = 0;
  bool localBox(Box& box) const override;
  bool hit(Point content) const override;
  void draw(Canvas& canvas) const override;
};

}  // namespace engine
