#include "scenes/puzzle_scene.hpp"

#include <cmath>
#include <string>
#include <utility>

#include "app/globals.hpp"
#include "engine/core/random.hpp"
#include "engine/core/say.hpp"
#include "engine/display/circle.hpp"
#include "engine/display/mesh.hpp"
#include "engine/engine.hpp"
#include "engine/widgets/button.hpp"
#include "fx/character.hpp"
#include "fx/emitter.hpp"
#include "scenes/puzzle_data.hpp"
#include "scenes/scenery.hpp"
#include "scenes/scenes.hpp"

namespace game {

std::vector<int> drawArrivalOrder(int n) {
  std::vector<int> order(n);
  for (int i = 1; i <= n; ++i) order[i - 1] = i;
  for (int i = n; i >= 2; --i) {
    const int j = engine::random().between(1, i);
    std::swap(order[i - 1], order[j - 1]);
  }
  return order;
}

namespace {

using engine::TweenProp;
namespace easing = engine::easing;

class PuzzleScene : public engine::Scene {
 public:
  explicit PuzzleScene(int number)
      : data_(puzzleData(number)), variant_{.actionMix = data_.actionMix} {}

  void create(engine::Group& view) override {
    records_.clear();
    silhouettes_.clear();
    order_.clear();
    counter_ = 0;

    // Background and scenery; the scenery figures go into the record list.
    scenery_.build(*this, view, data_.number, data_.folder, variant_, records_);

    // The highlight circle behind each arriving character, hidden until the first one.
    auto circle = std::make_shared<engine::Circle>(data_.circleRadius);
    circle->fill = {1, 1, 1, data_.circleAlpha};
    circle->stroke = {1, 1, 1, data_.circleAlpha};
    circle->strokeWidth = 6;
    circle->visible = false;
    view.insert(circle);
    mcirculo_ = circle;

    // The puzzle button leads on to the game menu.
    auto buttonPuzz = engine::newButton(
        engine(), view, "images/bpuzzle.png", "images/bpuzzlep.png", RIGHT - 44, ALTO - 44, [this] {
          engine().audio().play(SoundBack);
          engine().scenes().gotoScene("menujuego", engine::Transition::fade(300));
        });
    buttonPuzz->setScale(0.8f);
    // Both corner buttons stay above the silhouettes, the characters and their stars, so that
    // every touch on their pictures reaches them, also once every character is placed.
    buttonPuzz->staysOnTop = true;
    buttonPuzz_ = buttonPuzz;

    // The home button hides itself and leads to the main menu.
    auto buttonBack =
        engine::newButton(engine(), view, "bhome.png", "bhomep.png", LEFT + data_.homeInset,
                          ALTO - data_.homeInset, [this] {
                            if (auto b = buttonBack_.lock()) b->visible = false;
                            engine().audio().play(SoundBack);
                            engine().scenes().gotoScene("intro", engine::Transition::fade(300));
                          });
    buttonBack->setScale(0.8f);
    buttonBack->staysOnTop = true;
    buttonBack_ = buttonBack;
  }

  void show(engine::ScenePhase phase) override {
    if (phase == engine::ScenePhase::Will) {
      // The figures and the scenery move while the scene comes in.
      frameListener_ = engine().addFrameListener([this](double nowMs) {
        driver_.update(records_, nowMs);
        scenery_.update(nowMs);
      });
      return;
    }
    for (const PuzzleMusic& music : data_.music)
      engine().audio().playStream(music.file, music.loop);
    // Silhouettes at full opacity, a new order, and the first arrival in 2000 ms.
    silhouettes_.clear();
    for (const PuzzleCharacter& c : data_.characters)
      silhouettes_.push_back(
          engine().newImage(*view(), data_.folder + "/" + c.name + ".png", c.x.at(), c.y));
    counter_ = 0;
    order_ = drawArrivalOrder(static_cast<int>(data_.characters.size()));
    setPending(after(2000, [this] { nuevacosa(); }));
    // The flying insects above the silhouettes.
    scenery_.bringInsectsToFront();
  }

  void hide(engine::ScenePhase phase) override {
    if (phase != engine::ScenePhase::Will) return;
    // Nothing of this visit goes on running.
    engine().removeFrameListener(frameListener_);
    cancelViewTweens();
    cancelTimer(pending_);
    engine().audio().stopAll();
  }

  void destroy() override {
    records_.clear();
    silhouettes_.clear();
  }

 private:
  // The arrival step: the next character of the order swells in at the arrival point; after
  // the last one, the celebration.
  void nuevacosa() {
    pending_ = 0;
    engine().device().requestImmersive();
    ++counter_;
    const int n = static_cast<int>(data_.characters.size());
    if (counter_ > n) {
      setPending(after(1000, [this] {
        pending_ = 0;
        engine().scenes().showOverlay("celebration", false, engine::Transition::none());
      }));
      return;
    }

    // Its sound, and which one it is.
    engine().audio().load("mp3/new.mp3");
    engine().audio().play("mp3/new.mp3");
    const int k = order_[counter_ - 1];
    const PuzzleCharacter& c = data_.characters[k - 1];

    // Its figure at the arrival point.
    auto record = loadCharacter(
        engine(), *view(),
        {.folder = data_.folder, .name = c.name, .x = data_.arrivalX, .y = data_.arrivalY},
        variant_, records_);
    if (!record) {
      // Without its figure it cannot be placed: go on to the next one rather than stall.
      engine::sayError("wombaloo: " + name() + ": no figure for \"" + c.name +
                       "\"; the next character comes instead\n");
      setPending(after(3600, [this] { nuevacosa(); }));
      return;
    }
    records_.push_back(*record);
    auto group = record->skeleton->group();

    // Its fields and its touch handler.
    group->set("id", static_cast<double>(k));
    group->set("colocada", false);
    group->set("isFocus", false);
    std::weak_ptr<engine::MeshNode> weak = group;
    group->setTouchListener([this, weak, k](const engine::TouchEvent& e) {
      if (auto g = weak.lock()) onCharacterTouch(g, k, e);
      return true;
    });

    // It swells in from a larger, transparent size, then breathes.
    from(group,
         {.values = {{TweenProp::Alpha, 0}, {TweenProp::XScale, 1.9f}, {TweenProp::YScale, 1.85f}},
          .timeMs = 800,
          .easing = easing::outExpo,
          .onComplete = [this, weak] {
            if (auto g = weak.lock()) breathe(g);
          }});

    // The pale circle behind its body.
    if (auto circle = mcirculo_.lock()) {
      circle->visible = true;
      circle->x = data_.arrivalX - c.dx;
      circle->y = data_.arrivalY - c.dy;
      from(circle,
           {.values = {{TweenProp::Alpha, 0}, {TweenProp::XScale, 0.1f}, {TweenProp::YScale, 0.1f}},
            .timeMs = 800,
            .easing = easing::outExpo});
    }
  }

  // One breath of 1200 ms, again and again until a drag cancels it.
  void breathe(const engine::NodePtr& group) {
    engine::NodeRef weak = group;
    to(group, {.values = {{TweenProp::XScale, 1.05f}, {TweenProp::YScale, 1.05f}}, .timeMs = 600});
    to(group, {.values = {{TweenProp::XScale, 1}, {TweenProp::YScale, 1}},
               .timeMs = 600,
               .delayMs = 600,
               .onComplete = [this, weak] {
                 if (auto g = weak.lock()) breathe(g);
               }});
  }

  void onCharacterTouch(const std::shared_ptr<engine::MeshNode>& group, int k,
                        const engine::TouchEvent& e) {
    const PuzzleCharacter& c = data_.characters[k - 1];
    if (e.phase == engine::TouchPhase::Began) {
      // Any touch on a character hides the circle until the next arrival.
      if (auto circle = mcirculo_.lock()) circle->visible = false;
      // A placed character plays again.
      if (group->getBool("colocada")) {
        playAction(*group);
        return;
      }
      // Held by this finger, on top of everything, from where it stands.
      engine().touches().setFocus(group, e.id);
      group->set("isFocus", true);
      group->toFront();
      group->set("markX", static_cast<double>(group->x));
      group->set("markY", static_cast<double>(group->y));
      return;
    }
    if (!group->getBool("isFocus") || group->getBool("colocada")) return;

    if (e.phase == engine::TouchPhase::Moved) {
      // The arrival or the breathing stops where it is, for good.
      engine().tweens().cancelTarget(group.get());
      // It follows the finger.
      group->x = static_cast<float>(group->getNumber("markX") + (e.x - e.xStart));
      group->y = static_cast<float>(group->getNumber("markY") + (e.y - e.yStart));
      // Within 38 of its place it snaps.
      const float sx = snapX(c), sy = snapY(c);
      if (std::hypot(group->x - sx, group->y - sy) < 38) {
        group->set("colocada", true);
        group->x = sx;
        group->y = sy;
        playAction(*group);
        engine().touches().releaseFocus(e.id);
        group->set("isFocus", false);
        CirculoEstrellas(sx, sy);
        if (auto silhouette = silhouettes_[k - 1].lock())
          to(silhouette, {.values = {{TweenProp::Alpha, 0}}, .timeMs = data_.silhouetteFadeMs});
        setPending(after(3600, [this] { nuevacosa(); }));
      }
      return;
    }
    // Ended or cancelled: it stays where it was let go, to be picked up again.
    engine().touches().releaseFocus(e.id);
    group->set("isFocus", false);
  }

  // The character's sound and action, then back to its idle loop.
  void playAction(engine::MeshNode& group) {
    CharacterRecord* record = recordOf(group);
    if (!record) return;
    const std::string name = group.getString("name");
    const PuzzleCharacter* c = characterNamed(name);
    const std::string sound = "mp3/" + name + ".mp3";
    engine().audio().load(sound);
    engine().audio().play(sound);
    // "accion" once, then "reposo" looping.
    record->state().setAnimation(0, "accion", false);
    record->state().addAnimation(0, "reposo", true, 0);
    // The scene's own extras.
    if (!c) return;
    const engine::NodePtr node = record->skeleton->group();
    switch (c->extra) {
      case PuzzleExtra::None:
        break;
      case PuzzleExtra::Flight:
        // Off over the top toward the left, and back in from beyond the bottom right corner.
        to(node, {.values = {{TweenProp::X, 0}, {TweenProp::Y, -500}},
                  .timeMs = 3000,
                  .easing = easing::outExpo});
        {
          engine::NodeRef weak = node;
          to(node, {.values = {{TweenProp::X, 882 - LEFT / 2}, {TweenProp::Y, 163}},
                    .timeMs = 2000,
                    .delayMs = 1100,
                    .easing = easing::inQuad,
                    .onStart = [weak] {
                      if (auto n = weak.lock()) {
                        n->x = 2000;
                        n->y = 1000;
                      }
                    }});
        }
        break;
      case PuzzleExtra::Turn:
        // One full turn about its own position.
        node->rotation = 0;
        to(node, {.values = {{TweenProp::Rotation, 360}}, .timeMs = 1400, .delayMs = 400});
        break;
    }
  }

  // The ring of 30 stars, a spiral of about 2.7 turns growing from 12 to 70.
  void CirculoEstrellas(float x, float y) {
    auto& rnd = engine::random();
    const auto stars = createEmitter(20, rnd.between(1, 720), 0.1, 0.6, 1, 0, 1000);
    for (int i = 1; i <= 30; ++i) {
      const double r = 10 + 2 * i;
      emit(engine(), stars, *view(), x + r * std::sin(12.0 * i), y + r * std::cos(12.0 * i),
           "brillo" + std::to_string(rnd.between(1, 3)) + ".png");
    }
  }

  // The one pending timer of the scene: the next arrival or the celebration.
  void setPending(engine::TimerId timer) {
    cancelTimer(pending_);
    pending_ = timer;
  }

  CharacterRecord* recordOf(const engine::Node& group) {
    for (auto& record : records_)
      if (record.skeleton->group().get() == &group) return &record;
    return nullptr;
  }

  const PuzzleCharacter* characterNamed(const std::string& name) const {
    for (const auto& c : data_.characters)
      if (c.name == name) return &c;
    return nullptr;
  }

  const PuzzleData& data_;
  const CharacterVariant variant_;
  CharacterDriver driver_{true};
  Scenery scenery_;
  int frameListener_ = 0;
  // This visit's objects.
  RecordList records_;
  std::vector<std::weak_ptr<engine::Image>> silhouettes_;
  std::weak_ptr<engine::Circle> mcirculo_;
  std::weak_ptr<engine::Button> buttonPuzz_, buttonBack_;
  std::vector<int> order_;
  int counter_ = 0;
  engine::TimerId pending_ = 0;
};

}  // namespace

std::unique_ptr<engine::Scene> makePuzzle(int n) {
  return std::make_unique<PuzzleScene>(n);
}

}  // namespace game
