// A horizontal scroll view: a window `width` wide onto content `scrollWidth` wide. Dragging on
// it scrolls; a child may hand over a touch it began, after which the view scrolls with it.
// Its position is the content's x offset: 0 at rest, negative when scrolled to the right.
#pragma once

#include <memory>

#include "engine/display/group.hpp"

namespace engine {

class Engine;
struct TouchEvent;

class ScrollView : public Group {
 public:
  ScrollView(Engine& engine, float width, float height, float scrollWidth);
  const char* typeName() const override { return "scrollview"; }
  Group& content() { return *content_; }
  float width, height, scrollWidth;
  float position() const { return content_->x; }
  // At once (timeMs 0) or gliding over a time with a quadratic ease-out.
  void scrollTo(float position, double timeMs = 0);
  // A child hands over a touch it began: the view takes its focus and scrolls with it.
  void takeFocus(const TouchEvent& event);
  bool localBox(Box& box) const override;

 private:
  bool onTouch(const TouchEvent& event);
  float clamp(float position) const;
  Engine& engine_;
  std::shared_ptr<Group> content_;
  float dragStartPosition_ = 0, dragStartX_ = 0;
};

}  // namespace engine
