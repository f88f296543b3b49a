// An image button: a default picture, an optional pressed picture and an optional text label.
// It shows pressed while the finger is on it and acts only when the finger lifts on it.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/core/color.hpp"
#include "engine/display/group.hpp"

namespace engine {

class Engine;
class Image;
class Text;

struct ButtonLabel {
  std::string text;
  std::string font;
  float size = 40;
  Color normal{1, 1, 1, 1};
  Color pressed{0, 0, 0, 0.5f};
  bool embossed = false;
};

class Button : public Group {
 public:
  Button(Engine& engine, const std::string& file, const std::string& pressedFile,
         const ButtonLabel* label = nullptr);
  ~Button() override;
  const char* typeName() const override { return "button"; }
  void describe(Fields& out, double nowMs) const override;
  std::function<void()> onRelease;
  const std::string& file() const { return file_; }
  const std::string& pressedFile() const { return pressedFile_; }
  std::string label() const;
  bool pressed() const { return pressed_; }
  bool contains(Point content) const;

 private:
  bool onTouch(const struct TouchEvent& event);
  void setPressed(bool pressed);
  Engine& engine_;
  std::string file_, pressedFile_;
  std::shared_ptr<Image> normalImage_, pressedImage_;
  std::shared_ptr<Text> label_;
  ButtonLabel labelStyle_;
  bool pressed_ = false;
};

// Makes a button, centred at (x, y), on top of `parent`.
std::shared_ptr<Button> newButton(Engine& engine, Group& parent, const std::string& file,
                                  const std::string& pressedFile, float x, float y,
                                  std::function<void()> onRelease,
                                  const ButtonLabel* label = nullptr);

}  // namespace engine
