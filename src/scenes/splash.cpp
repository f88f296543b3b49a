// The title: the figure that spells the game's name plays its animation, a roar sounds 1700 ms
// after the scene has appeared, and 4000 ms after it the main menu follows; once that change is
// complete the game's name is heard.
#include "app/globals.hpp"
#include "fx/character.hpp"
#include "scenes/common.hpp"
#include "scenes/scenes.hpp"

namespace game {

namespace {

class Splash : public engine::Scene {
 public:
  void create(engine::Group& view) override {
    addBackground(engine(), view, "images/background.png", false);
    records_.clear();
    // The title's files lie directly in its folder; it shows at once and keeps its speed.
    const CharacterVariant title{FileLayout::Flat, false, 0};
    if (auto record = loadCharacter(engine(), view,
                                    {.folder = "splash",
                                     .name = "splash",
                                     .x = ANCHO / 2,
                                     .y = 425,
                                     .animation = "animation"},
                                    title, records_))
      records_.push_back(*record);
  }

  void show(engine::ScenePhase phase) override {
    if (phase != engine::ScenePhase::Did) return;
    frameListener_ =
        engine().addFrameListener([this](double now) { driver_.update(records_, now); });
    toMenu_ = after(4000, [this] {
      toMenu_ = 0;
      engine().scenes().gotoScene("intro", engine::Transition::fade(200));
    });
    roar_ = after(1700, [this] {
      roar_ = 0;
      engine().audio().load("mp3/trex.mp3");
      engine().audio().play("mp3/trex.mp3");
    });
  }

  void hide(engine::ScenePhase phase) override {
    if (phase == engine::ScenePhase::Will) {
      cancelViewTweens();
      cancelTimer(toMenu_);
      cancelTimer(roar_);
      engine().removeFrameListener(frameListener_);
    } else {
      // The game's name, over the menu's music that starts fading in now.
      engine().audio().load("mp3/wombaloo.mp3");
      engine().audio().play("mp3/wombaloo.mp3");
    }
  }

  void destroy() override { records_.clear(); }

 private:
  RecordList records_;
  CharacterDriver driver_{false};  // its first step spans the whole time since launch
  int frameListener_ = 0;
  engine::TimerId toMenu_ = 0, roar_ = 0;
};

}  // namespace

std::unique_ptr<engine::Scene> makeSplash() {
  return std::make_unique<Splash>();
}

}  // namespace game
