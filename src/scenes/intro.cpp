// The main menu: a scrolling row of seven slots, one per themed scene, each with the scene's
// picture and two of its characters breathing. Tapping a slot chooses that scene; dragging
// sideways scrolls the row. The game's name pops in letter by letter above it, leaves slide in
// at both edges, music fades in, and a settings button opens the options overlay.
#include "app/globals.hpp"
#include "engine/widgets/button.hpp"
#include "engine/widgets/scroll_view.hpp"
#include "fx/character.hpp"
#include "scenes/common.hpp"
#include "scenes/scenes.hpp"
#include "scenes/themed_scenes.hpp"

namespace game {

namespace {

using engine::TweenProp;

constexpr float kSlotPitch = 400;
constexpr float kSlotY = 410;
constexpr float kDragThreshold = 5;
constexpr float kLetterPitch = 40;

const char* const kGoSound = "mp3/soundgo.mp3";
const char* const kMusic = "mp3/intro.mp3";
const char* const kTitle = "WOMBALOO";
const char* const kTitleFont = "title.otf";  // monospaced: its letters suit the fixed pitch

class Intro : public engine::Scene {
 public:
  void create(engine::Group& view) override {
    addBackground(engine(), view, "images/background.png");
    // The scroll view spans the whole visible width, so wide screens show more slots.
    scroll_ =
        std::make_shared<engine::ScrollView>(engine(), ANCHOt, ALTO, (nJuegos + 1) * kSlotPitch);
    scroll_->x = LEFT;
    scroll_->y = 0;
    view.insert(scroll_);
    slots_.clear();
    for (int n = 1; n <= nJuegos; ++n) slots_.push_back(makeSlot(n));
    // Their characters, from an empty record list: it holds only this visit's figures.
    records_.clear();
    const CharacterVariant menu{FileLayout::Nested, true, 0.4f};
    for (int n = 1; n <= nJuegos; ++n) {
      for (const SlotCharacter& c : themedScene(n).slot) {
        if (auto record = loadCharacter(engine(), *slots_[n - 1],
                                        {.folder = themedSceneFolder(n),
                                         .name = std::string(c.name),
                                         .x = c.dx,
                                         .y = c.dy,
                                         .xScale = c.xScale,
                                         .yScale = c.yScale},
                                        menu, records_))
          records_.push_back(*record);
      }
    }
    // Leaves slide in at both edges; the slots scroll beneath them.
    auto left = engine().newImage(view, "images/hojas.png", LEFT, ALTO / 2);
    left->anchorX = 0;
    from(left, {.values = {{TweenProp::X, LEFT - 300}},
                .timeMs = 1000,
                .easing = engine::easing::outQuad});
    auto right = engine().newImage(view, "images/hojas.png", RIGHT, ALTO / 2);
    right->anchorX = 0;
    right->xScale = -1;  // mirrored: its left edge, now on the right, lies on RIGHT
    from(right, {.values = {{TweenProp::X, RIGHT + 300}},
                 .timeMs = 1000,
                 .easing = engine::easing::outQuad});
    // The settings button fades in after a moment and opens the options overlay.
    auto settings = engine::newButton(
        engine(), view, "images/bsettings.png", "images/bsettingsp.png", RIGHT - 60, 60,
        [this] { engine().scenes().showOverlay("exitmenu", true, engine::Transition::fade(200)); });
    settings->alpha = 0.9f;
    from(settings, {.values = {{TweenProp::Alpha, 0}}, .timeMs = 500, .delayMs = 400});
  }

  void show(engine::ScenePhase phase) override {
    if (phase == engine::ScenePhase::Will) {
      engine().device().requestImmersive();
      scroll_->scrollTo(-150);
      frameListener_ =
          engine().addFrameListener([this](double now) { driver_.update(records_, now); });
      return;
    }
    // The scene that was current before this one is recycled by the scene manager.
    MainMenu = true;
    scroll_->scrollTo(0, 1500);
    engine().audio().load(kGoSound);
    chosen_ = false;
    engine().audio().playStream(kMusic, true, 4000);
    buildTitle();
  }

  void hide(engine::ScenePhase phase) override {
    if (phase == engine::ScenePhase::Will) {
      MainMenu = false;
      cancelViewTweens();
      engine().removeFrameListener(frameListener_);
      engine().audio().stopAll();
    } else {
      engine().device().requestImmersive();
    }
  }

  void destroy() override {
    records_.clear();
    slots_.clear();
    scroll_.reset();
  }

 private:
  std::shared_ptr<engine::Group> makeSlot(int n) {
    auto slot = std::make_shared<engine::Group>();
    slot->x = kSlotPitch * n;
    slot->y = kSlotY;
    slot->set("id", static_cast<double>(n));
    scroll_->content().insert(slot);
    engine().newImage(*slot, "images/slot.png", 0, 0);
    engine().newImage(*slot, "images/bplay.png", -3, 180);
    auto picture = engine().newImage(*slot, "images/puz" + std::to_string(n) + ".png", 0, 130);
    picture->anchorY = 1;  // (0, 130) is the middle of its bottom edge
    engine().newImage(*slot, "images/pin.png", -3, -220);
    engine::NodeRef weak = slot;
    slot->setTouchListener([this, n, weak](const engine::TouchEvent& e) {
      onSlotTouch(n, weak, e);
      return true;  // touches on a slot never reach what lies beneath
    });
    return slot;
  }

  void onSlotTouch(int n, const engine::NodeRef& weak, const engine::TouchEvent& e) {
    if (e.phase == engine::TouchPhase::Moved) {
      // A sideways drag belongs to the row: the slot hands the touch over.
      if (std::abs(e.x - e.xStart) > kDragThreshold) scroll_->takeFocus(e);
      return;
    }
    if (e.phase != engine::TouchPhase::Ended || chosen_) return;
    auto slot = weak.lock();
    if (!slot) return;
    engine().print("object " + std::to_string(n) + " was touched");
    nEscena = n;
    chosen_ = true;
    engine().audio().play(kGoSound);
    from(slot, {.values = {{TweenProp::XScale, 1.2f}, {TweenProp::YScale, 1.2f}},
                .timeMs = 300,
                .easing = engine::easing::outElastic,
                .onComplete = [this] {
                  engine().scenes().gotoScene(themedSceneName(nEscena),
                                              engine::Transition::fade(300));
                }});
  }

  void buildTitle() {
    auto title = view()->add(std::make_shared<engine::Group>());
    title->y = 90;
    const int n = static_cast<int>(std::string(kTitle).size());
    for (int i = 1; i <= n; ++i) {
      const float x = ANCHO / 2 - (n / 2.0f) * kLetterPitch + kLetterPitch * (i - 0.5f);
      auto letter = engine().newText(*title, std::string(1, kTitle[i - 1]), kTitleFont, 70, x, 0);
      letter->color = titleColor();
      from(letter,
           {.values = {{TweenProp::XScale, 0.1f}, {TweenProp::YScale, 0.1f}, {TweenProp::Alpha, 0}},
            .timeMs = 5000,
            .delayMs = 1000.0 + 100.0 * i,
            .easing = engine::easing::outElastic});
    }
  }

  std::shared_ptr<engine::ScrollView> scroll_;
  std::vector<std::shared_ptr<engine::Group>> slots_;
  RecordList records_;
  CharacterDriver driver_{true};
  int frameListener_ = 0;
  bool chosen_ = false;
};

}  // namespace

std::unique_ptr<engine::Scene> makeIntro() {
  return std::make_unique<Intro>();
}

}  // namespace game
