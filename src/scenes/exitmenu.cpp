// The options overlay: close, exit (which ends the app; on iOS it only closes the overlay) and
// rate (which closes it and asks the store for its rating prompt). A touch anywhere else closes
// it. The scene beneath keeps running but gets no touches while it is open.
//
// For parents, below the frame: the music and sound-effects switches (kept between runs).
// With the grown-up gate on, exit and rate first ask for a three-second hold; in kiosk mode
// exit only closes the overlay and rate does nothing. In a browser there is no store, and no
// rate button.
#include "app/globals.hpp"
#include "app/settings.hpp"
#include "app/user_settings.hpp"
#include "engine/display/rect.hpp"
#include "engine/engine.hpp"
#include "engine/widgets/button.hpp"
#include "scenes/gate.hpp"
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
    engine::newButton(engine(), view, "images/bexit.png", "images/bexitp.png", cx, cy - 50,
                      [this, &view] { guarded(view, [this] { exit(); }); });
    if (!engine().device().browser)
      engine::newButton(engine(), view, "images/brate.png", "images/bratep.png", cx, cy + 80,
                        [this, &view] {
                          if (kioskMode) return;  // no leaving for a store
                          guarded(view, [this] { rate(); });
                        });
    // The parents' switches, side by side below the frame, clear of every picture.
    addSwitch(view, "images/bmusica.png", "musica", cx - 60, cy + 296, &UserSettings::music);
    addSwitch(view, "images/bsonido.png", "sonido", cx + 60, cy + 296, &UserSettings::effects);
  }

 private:
  void close() { engine().scenes().hideOverlay(engine::Transition::fade(200)); }

  // Through the grown-up gate when it is on; at once when it is off.
  void guarded(engine::Group& view, std::function<void()> action) {
    if (parentalGate && !kioskMode)
      showGate(*this, view, std::move(action));
    else
      action();
  }

  void exit() {
    if (engine().device().isIos() || kioskMode) {
      close();
    } else {
      engine().device().requestExit();
    }
  }

  void rate() {
    close();
    engine().device().showRatingPrompt(kIosStoreId, {"google", "amazon"});
    engine().audio().play(kClick);
  }

  // A switch shows its picture when on, and the picture faded under a red bar when off; a tap
  // turns it over at once and keeps the choice for the next run.
  void addSwitch(engine::Group& view, const std::string& picture, const std::string& name, float x,
                 float y, bool UserSettings::*value) {
    auto button = engine::newButton(engine(), view, picture, "", x, y, {});
    button->set("name", name);
    auto bar = std::make_shared<engine::Rect>(84, 14);
    bar->rotation = -45;
    bar->y = -4;
    bar->fill = {0.86f, 0.2f, 0.18f, 1};
    bar->stroke = {0.23f, 0.16f, 0.13f, 1};
    bar->strokeWidth = 4;
    button->insert(bar);
    std::weak_ptr<engine::Button> weak = button;
    auto show = [weak, bar, value] {
      auto b = weak.lock();
      if (!b) return;
      const bool on = settings.*value;
      b->set("on", on);
      b->alpha = on ? 1.0f : 0.6f;
      bar->visible = !on;
    };
    show();
    button->onRelease = [this, value, show] {
      settings.*value = !(settings.*value);
      engine().audio().setMusicOn(settings.music);
      engine().audio().setEffectsOn(settings.effects);
      engine().audio().play(kClick);
      saveSettings();
      show();
    };
  }

 private:
  bool clickLoaded_ = false;
};

}  // namespace

std::unique_ptr<engine::Scene> makeExitMenu() {
  return std::make_unique<ExitMenu>();
}

}  // namespace game
