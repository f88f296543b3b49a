// A line of text in a font file from the resource folder, centred on its position, optionally
// embossed (a light and a dark copy offset beneath it).
#pragma once

#include <string>

#include "engine/core/color.hpp"
#include "engine/display/node.hpp"

namespace engine {

class Text : public Node {
 public:
  Text(std::string text, std::string font, float size)
      : text(std::move(text)), font(std::move(font)), size(size) {}
  const char* typeName() const override { return "text"; }
  std::string text;
  std::string font;  // file relative to the resource folder
  float size;
  Color color;
  bool embossed = false;
  // Measured the first time the text is drawn.
  mutable float measuredWidth = 0, measuredHeight = 0;
  bool localBox(Box& box) const override;
  void draw(Canvas& canvas) const override;
  void describe(Fields& out, double nowMs) const override;
};

}  // namespace engine
