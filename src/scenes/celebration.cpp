// The reward overlay every game shows when it is won: fifty balloons rise from below and burst
// when touched, sparkles twinkle all over the screen, confetti rains from above, and a victory
// sound, an inflation sound and a cheer play together. It closes itself after 7000 ms.
#include "app/globals.hpp"
#include "engine/core/random.hpp"
#include "engine/engine.hpp"
#include "fx/confeti.hpp"
#include "fx/emitter.hpp"
#include "scenes/scenes.hpp"

namespace game {

namespace {

constexpr double kCloseDelayMs = 7000;
const char* const kVictorySound = "mp3/win.mp3";
const char* const kInflationSound = "mp3/balloon_infla.mp3";
const char* const kBurstSound = "mp3/balloon_explota.mp3";
const char* const kCheerSound = "mp3/yeah.mp3";

class Celebration : public engine::Scene {
 public:
  // Every game ends here: its pictures and sounds are decoded at launch, not when a child wins.
  void prepare() override {
    for (int n = 1; n <= 6; ++n)
      engine().resources().texture("images/globo" + std::to_string(n) + ".png");
    for (int n = 1; n <= 4; ++n)
      engine().resources().texture("brillo" + std::to_string(n) + ".png");
    for (const char* sound : {kVictorySound, kInflationSound, kBurstSound, kCheerSound})
      engine().audio().load(sound);
  }

  void show(engine::ScenePhase phase) override {
    // Nothing happens while the overlay fades in: it is still empty.
    if (phase != engine::ScenePhase::Did) return;
    auto& audio = engine().audio();
    auto& rnd = engine::random();
    engine::Group& view = *this->view();

    // The victory and inflation sounds, then the cheer below: all three at once.
    audio.load(kVictorySound);
    audio.play(kVictorySound);
    audio.load(kBurstSound);
    audio.load(kInflationSound);
    audio.play(kInflationSound);

    // Fifty balloons rise from below the screen to their resting points above it.
    for (int i = 1; i <= 50; ++i) {
      const std::string file = "images/globo" + std::to_string(rnd.between(1, 6)) + ".png";
      auto balloon = engine().newImage(view, file, static_cast<float>(rnd.between(1, ANCHO)),
                                       static_cast<float>(rnd.between(-300, -200)));
      balloon->xScale *= 1.3f;
      balloon->yScale *= 1.3f;
      from(balloon, {.values = {{engine::TweenProp::Y, ALTO + 100 + 30.0f * i},
                                {engine::TweenProp::XScale, 1},
                                {engine::TweenProp::YScale, 1}},
                     .timeMs = static_cast<double>(rnd.between(3000, 5000)),
                     .delayMs = 80.0 * i});
      engine::NodeRef weak = balloon;
      balloon->setTouchListener([this, weak](const engine::TouchEvent& e) {
        if (e.phase == engine::TouchPhase::Ended) {
          if (auto b = weak.lock()) {
            b->clearTouchListener();
            b->visible = false;
          }
          engine().audio().play(kBurstSound);
        }
        return true;
      });
    }

    audio.load(kCheerSound);
    audio.play(kCheerSound);

    // Sparkles all over the visible screen, wide screens included.
    sparkleTimer_ = every(20, 400, [this](int) {
      auto& r = engine::random();
      const auto sparkle = createEmitter(30, 720, 0.1, 0.5, 0.8, 0, 2000);
      const int x = r.between(1, ANCHOt) + static_cast<int>(LEFT);
      const int y = r.between(1, ALTO);
      emit(this->engine(), sparkle, *this->view(), x, y,
           "brillo" + std::to_string(r.between(1, 4)) + ".png");
    });

    // Confetti from above the visible top edge.
    confettiTimer_ = every(20, 400, [this](int) {
      auto& r = engine::random();
      const int x = r.between(1, ANCHOt) + static_cast<int>(LEFT);
      const int rotation = r.between(-100, 300);
      const double scale = r.between(3, 5) / 10.0;
      emitconfeti(this->engine(), *this->view(), x, TOP - 100, 0, ALTO, 70, 110, 1, 0.6, rotation,
                  scale, 3000);
    });

    // The overlay closes itself: the game beneath goes on by its own timers.
    closeTimer_ = after(kCloseDelayMs, [this] {
      closeTimer_ = 0;
      engine().scenes().hideOverlay(engine::Transition::fade(200));
    });
  }

  void hide(engine::ScenePhase phase) override {
    if (phase != engine::ScenePhase::Will) return;
    // Nothing more is launched once closing begins.
    cancelTimer(sparkleTimer_);
    cancelTimer(confettiTimer_);
    cancelTimer(closeTimer_);
  }

 private:
  engine::TimerId sparkleTimer_ = 0, confettiTimer_ = 0, closeTimer_ = 0;
};

}  // namespace

std::unique_ptr<engine::Scene> makeCelebration() {
  return std::make_unique<Celebration>();
}

}  // namespace game
