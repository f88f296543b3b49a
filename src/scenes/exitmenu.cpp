// The options overlay: close, exit (which ends the app; on iOS it only closes the overlay) and
// rate (which closes it and asks the store for its rating prompt). A touch anywhere else closes
// it. The scene beneath keeps running but gets no touches while it is open.
#include "app/globals.hpp"
#include "app/settings.hpp"
#include "engine/display/rect.hpp"
#include "engine/engine.hpp"
#include "engine/widgets/button.hpp"
#include "scenes/scenes.hpp"

namespace game {

namespace {

const char* const kClick = "mp3/button.mp3";

class ExitMenu : public engine::Scene {
 public:
  void create(engine::Group& view) override {
    if (!clickLoaded_) clickLoaded_ = engine().audio().load(kClick);
    const float cx = ANCHO / 2, cy = ALTO / 2;
    // The dimmer closes the overlay as soon as a touch begins on it; the frame and the two
    // pictures take no touches, so touches on them reach the dimmer too.
    auto dimmer = std::make_shared<engine::Rect>(1.1f * ANCHOt, ALTO);
    dimmer->x = cx;
    dimmer->y = cy;
    dimmer->fill = {0, 0, 0, 0.8f};
    dimmer->setTouchListener([this](const engine::TouchEvent& e) {
      if (e.phase == engine::TouchPhase::Began) close();
      return true;
    });
    view.insert(dimmer);
    engine().newImage(view, "images/marco_opciones.png", cx, cy);
    engine().newImage(view, "images/tucan.png", cx + 265, cy + 105);
    engine().newImage(view, "images/abeja.png", cx - 215, cy - 150);
    engine::newButton(engine(), view, "images/bclose.png", "images/bclosep.png", cx + 240, cy - 180,
                      [this] {
                        engine().audio().play(kClick);
                        close();
                      });
    engine::newButton(engine(), view, "images/bexit.png", "images/bexitp.png", cx, cy - 50, [this] {
      if (engine().device().isIos()) {
        close();
      } else {
        engine().device().requestExit();
      }
    });
    engine::newButton(engine(), view, "images/brate.png", "images/bratep.png", cx, cy + 80, [this] {
      close();
      engine().device().showRatingPrompt(kIosStoreId, {"google", "amazon"});
      engine().audio().play(kClick);
    });
  }

 private:
  void close() { engine().scenes().hideOverlay(engine::Transition::fade(200)); }
  bool clickLoaded_ = false;
};

}  // namespace

std::unique_ptr<engine::Scene> makeExitMenu() {
  return std::make_unique<ExitMenu>();
}

}  // namespace game
