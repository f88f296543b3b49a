/*
 * Slides one inner group sideways by changing its x. Both a drag and scrollTo write that x, so
 * each first cancels the tweens on the group. A drag measures from the position and finger x
 * stored by takeFocus, and its end glides the content back if it lies out of range.
 */
#include "engine/widgets/scroll_view.hpp"

#include <algorithm>

#include "engine/engine.hpp"

namespace engine {

ScrollView::ScrollView(Engine& engine, float width, float height, float scrollWidth)
    : width(width), height(height), scrollWidth(scrollWidth), engine_(engine) {
  content_ = std::make_shared<Group>();
  insert(content_);
  hitTestable = true;
  setTouchListener([this](const TouchEvent& e) { return onTouch(e); });
}

bool ScrollView::localBox(Box& box) const {
  box = Box{};
  box.add(Point{0, 0});
  box.add(Point{width, height});
  return true;
}

float ScrollView::clamp(float position) const {
  // A width of 960 over content 1500 wide allows -540 to 0. Content narrower than the view gives 0
  // to 0; without the min the lower bound would exceed the upper, which std::clamp forbids.
  return std::clamp(position, std::min(0.0f, width - scrollWidth), 0.0f);
}

void ScrollView::scrollTo(float position, double timeMs) {
  engine_.tweens().cancelTarget(content_.get());
  if (timeMs <= 0) {
    // Not clamped, so a caller may place the content beyond an end.
    content_->x = position;
    return;
  }
  TweenSpec glide;
  glide.values = {{TweenProp::X, position}};
  glide.timeMs = timeMs;
  glide.easing = easing::outQuad;
  engine_.tweens().to(content_, std::move(glide), engine_.now());
}

void ScrollView::takeFocus(const TouchEvent& event) {
  engine_.tweens().cancelTarget(content_.get());
  engine_.touches().setFocus(shared_from_this(), event.id);
  // The drag counts from where the touch began, so the row follows the finger at once.
  dragStartPosition_ = content_->x;
  // A touch begun at 500 and handed over at 470 shifts the content by -30 at once, within the
  // range.
  dragStartX_ = event.xStart;
  content_->x = clamp(dragStartPosition_ + (event.x - dragStartX_));
}

bool ScrollView::onTouch(const TouchEvent& e) {
  switch (e.phase) {
    case TouchPhase::Began:
      takeFocus(e);
      return true;
    case TouchPhase::Moved:
      content_->x = clamp(dragStartPosition_ + (e.x - dragStartX_));
      return true;
    case TouchPhase::Ended:
    case TouchPhase::Cancelled:
      engine_.touches().releaseFocus(e.id);
      // Back inside the row if it was left beyond an end (the glide-in starts beyond one).
      if (clamp(content_->x) != content_->x) scrollTo(clamp(content_->x), 300);
      return true;
  }
  return true;
}

}  // namespace engine
