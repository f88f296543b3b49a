// The tile puzzle's level selector: four buttons labelled with their number of tiles, the
// current level's button breathing. However it closes, it then asks the scene beneath to start
// its first picture.
#include <array>

#include "app/globals.hpp"
#include "engine/widgets/button.hpp"
#include "scenes/common.hpp"
#include "scenes/scenes.hpp"

namespace game {

namespace {

using engine::TweenProp;

struct LevelButton {
  int level;
  int rows, columns;
  float xQuarter;  // 1 or 3 quarters of the visible width
  bool lowerRow;
};

const std::array<LevelButton, 4> kLevels = {{
    {1, 2, 3, 1, false},
    {2, 3, 3, 3, false},
    {3, 3, 4, 1, true},
    {4, 4, 6, 3, true},
}};

class SelecLevel : public engine::Scene {
 public:
  void create(engine::Group& view) override {
    // A darker background that closes the overlay when a touch begins on it.
    auto background = addBackground(engine(), view, "images/fondo.png");
    background->tint = {0.8f, 0.8f, 0.8f, 1};
    background->setTouchListener([this](const engine::TouchEvent& e) {
      if (e.phase == engine::TouchPhase::Began)
        engine().scenes().hideOverlay(engine::Transition::fade(200));
      return true;
    });
    for (const LevelButton& l : kLevels) {
      const engine::ButtonLabel label{
          std::to_string(l.rows * l.columns), mfont, 80, {1, 1, 1, 0.8f}, {0, 0, 0, 0.5f}, true};
      const float x = LEFT + l.xQuarter * ANCHOt / 4;
      const float y = l.lowerRow ? 2 * ALTO / 3 + 30 : ALTO / 3 - 30;
      const int level = l.level;
      auto button = engine::newButton(
          engine(), view, "images/boton.png", "images/botonp.png", x, y,
          [this, level] {
            nivel = level;
            engine().print("nivel)=" + std::to_string(level));
            engine().scenes().hideOverlay();
          },
          &label);
      button->set("id", static_cast<double>(level));
      // The current level's button squashes and stretches without end, to show which it is.
      if (level == nivel) breathe(button);
    }
  }

  void hide(engine::ScenePhase phase) override {
    if (phase != engine::ScenePhase::Will) return;
    // The highlight's tweens go with the view.
    if (Scene* beneath = parentScene()) beneath->call("iniciapuzzle");
    engine().device().requestImmersive();
  }

 private:
  void breathe(const std::shared_ptr<engine::Button>& button) {
    engine::NodeRef weak = button;
    to(button, {.values = {{TweenProp::XScale, 0.97f}, {TweenProp::YScale, 1.03f}},
                .timeMs = 500,
                .onComplete = [this, weak] {
                  auto b = weak.lock();
                  if (!b) return;
                  to(b, {.values = {{TweenProp::XScale, 1.03f}, {TweenProp::YScale, 0.97f}},
                         .timeMs = 500,
                         .onComplete = [this, weak] {
                           if (auto again = weak.lock())
                             breathe(std::static_pointer_cast<engine::Button>(again));
                         }});
                }});
  }
};

}  // namespace

std::unique_ptr<engine::Scene> makeSelecLevel() {
  return std::make_unique<SelecLevel>();
}

}  // namespace game
