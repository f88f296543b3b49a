/*
 * Shows a normal or pressed picture and follows one touch from start to end. The button takes the
 * focus of a touch when it begins and gives it up when it ends or is cancelled; in between,
 * setPressed keeps the pictures, the label colour and the pressed flag in step. Position and
 * onRelease are set after construction, which newButton does before inserting the button into its
 * parent.
 */
#include "engine/widgets/button.hpp"

#include "engine/display/image.hpp"
#include "engine/display/text.hpp"
#include "engine/engine.hpp"

namespace engine {

Button::Button(Engine& engine, const std::string& file, const std::string& pressedFile,
               const ButtonLabel* label)
    : engine_(engine), file_(file), pressedFile_(pressedFile) {
  normalImage_ = engine.newImage(*this, file);
  if (!pressedFile.empty()) {
    pressedImage_ = engine.newImage(*this, pressedFile);
    pressedImage_->visible = false;
  }
  if (label) {
    // Copied, because setPressed needs both colours after the caller's label may be gone.
    labelStyle_ = *label;
    label_ = engine.newText(*this, label->text, label->font, label->size);
    label_->color = label->normal;
    label_->embossed = label->embossed;
  }
  setTouchListener([this](const TouchEvent& e) { return onTouch(e); });
}

Button::~Button() = default;

void Button::describe(Fields& out, double) const {
  out.emplace_back("file", file_);
  out.emplace_back("pressed", pressedFile_);
  if (label_ && !label_->text.empty()) out.emplace_back("label", label_->text);
}

std::string Button::label() const {
  return label_ ? label_->text : std::string();
}

bool Button::contains(Point content) const {
  // The normal picture sets the touch area in both states, and a label reaching past it adds to
  // it. The pressed picture's size plays no part.
  if (normalImage_ && normalImage_->hit(content)) return true;
  return label_ && label_->hit(content);
}

void Button::setPressed(bool pressed) {
  pressed_ = pressed;
  // Without a loaded pressed picture the normal one stays visible, so the button does not vanish
  // under the finger.
  if (pressedImage_ && pressedImage_->texture()) {
    pressedImage_->visible = pressed;
    normalImage_->visible = !pressed;
  }
  if (label_) label_->color = pressed ? labelStyle_.pressed : labelStyle_.normal;
}

bool Button::onTouch(const TouchEvent& e) {
  // Keeps the button alive to the end of this call even if the action drops it. It must already be
  // owned by a shared_ptr, or shared_from_this throws.
  auto self = std::static_pointer_cast<Button>(shared_from_this());
  switch (e.phase) {
    case TouchPhase::Began:
      engine_.touches().setFocus(self, e.id);
      setPressed(true);
      return true;
    case TouchPhase::Moved:
      setPressed(contains({e.x, e.y}));
      return true;
    case TouchPhase::Ended: {
      const bool inside = contains({e.x, e.y});
      // Focus and look are reset first, so the action finds the button at rest.
      engine_.touches().releaseFocus(e.id);
      setPressed(false);
      if (inside && onRelease) {
        auto action = onRelease;  // the action may remove the button
        action();
      }
      return true;
    }
    case TouchPhase::Cancelled:
      engine_.touches().releaseFocus(e.id);
      setPressed(false);
      return true;
  }
  return true;
}

std::shared_ptr<Button> newButton(Engine& engine, Group& parent, const std::string& file,
                                  const std::string& pressedFile, float x, float y,
                                  std::function<void()> onRelease, const ButtonLabel* label) {
  auto button = std::make_shared<Button>(engine, file, pressedFile, label);
  button->x = x;
  button->y = y;
  button->onRelease = std::move(onRelease);
  parent.insert(button);
  return button;
}

}  // namespace engine
