/*
 * Turns the layer rows of one scene into display nodes and keeps them moving. build drops the
 * handles of the previous view, creates the layers in table order, so later rows lie over earlier
 * ones, and passes moving nodes to startMotion. Each motion but twinkle is a chain: a tween's
 * completion calls the same method again with newly drawn values. Insects, bubbles and lights
 * depend instead on update being called every frame. The class holds its nodes through weak
 * pointers, so the view owns them and the movers stop once it is gone.
 */
#include "scenes/scenery.hpp"

#include <cmath>

#include "app/globals.hpp"
#include "engine/core/random.hpp"
#include "engine/display/circle.hpp"
#include "engine/engine.hpp"

namespace game {

namespace {

using engine::TweenProp;
namespace easing = engine::easing;

// The result is an int, so callers get fractions by dividing afterwards by a float: draw(5, 10) /
// 20.0f gives 0.25 to 0.5, where an integer 20 would give 0.
int draw(double lo, double hi) {
  return engine::random().between(lo, hi);
}

// A full-screen picture fills the visible width; its height stays.
void widen(engine::Image& image) {
  // The first test avoids a division by zero. A picture 1000 wide with ANCHOt at 1500 gets xScale
  // 1.5; one already that wide is left alone, so nothing is ever shrunk.
  if (image.width() > 0 && image.width() < ANCHOt) image.xScale = ANCHOt / image.width();
}

// The cycle time is a parameter, not read from the sheet, because the flock draws a different one
// for each bird; the other callers pass the sheet's own timeMs.
std::shared_ptr<engine::Sprite> newSprite(engine::Engine& e, engine::Group& parent,
                                          const std::string& folder, const SpriteSheet& sheet,
                                          double timeMs) {
  auto sprite = e.newSprite(parent, folder + "/" + sheet.file, sheet.frameW, sheet.frameH,
                            sheet.frames, {{sheet.sequence, 1, sheet.frames, timeMs}});
  sprite->play(e.now());
  return sprite;
}

}  // namespace

void Scenery::build(engine::Scene& scene, engine::Group& view, int n, const std::string& folder,
                    const CharacterVariant& variant, RecordList& records) {
  auto& e = scene.engine();
  scene_ = &scene;
  // Set by the first build only, so on a later visit the insects are found further along their
  // waves instead of starting from home again.
  if (!firstLoadMs_) firstLoadMs_ = e.now();
  // The loop below sets these only for the kinds of layer it meets, so what an earlier build left
  // must be cleared first. The frame counters are deliberately left running.
  insects_.reset();
  fliers_.clear();
  bubbles_.reset();
  lights_.reset();

  for (const SceneryLayer& layer : sceneryLayers(n)) {
    const std::string file = folder + "/" + layer.file;
    switch (layer.kind) {
      case SceneryKind::Background: {
        auto image = e.newImage(view, file, ANCHO / 2, ALTO / 2);
        if (layer.widened) widen(*image);
        startMotion(layer.motion, image);
        break;
      }
      case SceneryKind::Skeleton: {
        auto record = loadCharacter(e, view,
                                    {.folder = folder,
                                     .name = layer.file,
                                     .x = layer.x.at(),
                                     .y = layer.y,
                                     .xScale = layer.xScale,
                                     .yScale = layer.yScale,
                                     .animation = layer.animation,
                                     .speed = layer.speed},
                                    variant, records);
        if (record) records.push_back(*record);
        break;
      }
      case SceneryKind::Picture: {
        auto image = e.newImage(view, file, layer.x.at(), layer.y);
        image->anchorX = layer.anchorX;
        image->anchorY = layer.anchorY;
        image->alpha = layer.alpha;
        if (layer.rightEdgeWhenWide && ANCHOt > 1480) image->x = RIGHT;
        startMotion(layer.motion, image);
        break;
      }
      case SceneryKind::Sprite: {
        auto sprite = newSprite(e, view, folder, layer.sheet, layer.sheet.timeMs);
        sprite->x = layer.x.at();
        sprite->y = layer.y;
        sprite->xScale = layer.xScale;
        sprite->yScale = layer.yScale;
        sprite->alpha = layer.alpha;
        startMotion(layer.motion, sprite);
        break;
      }
      case SceneryKind::Insects: {
        auto group = view.add(std::make_shared<engine::Group>());
        for (const Flier& flier : layer.fliers) {
          auto sprite = newSprite(e, *group, folder, flier.sheet, flier.sheet.timeMs);
          sprite->x = flier.homeX;
          sprite->y = flier.homeY;
          if (flier.mirrored) sprite->xScale = -1;
          // The path is copied beside a weak pointer, so update needs neither the table nor a
          // living view to walk this list.
          fliers_.push_back({sprite, flier});
        }
        insects_ = group;
        break;
      }
      case SceneryKind::Bubbles:
        bubbles_ = view.add(std::make_shared<engine::Group>());
        break;
      case SceneryKind::Lights:
        lights_ = view.add(std::make_shared<engine::Group>());
        // Kept because the lights are created later, one by one, in releaseLight, when this layer
        // is no longer at hand.
        lightFile_ = file;
        break;
      case SceneryKind::Stars:
        // Scattered from x = 1 to RIGHT and y = 1 to ALTO, a quarter to half their size.
        for (int i = 0; i < layer.count; ++i) {
          auto star = e.newImage(view, file, draw(1, ANCHOt + LEFT), draw(1, ALTO));
          star->alpha = layer.alpha;
          star->setScale(draw(5, 10) / 20.0f);
          startMotion(layer.motion, star);
        }
        break;
      case SceneryKind::Flock: {
        // Eight birds in two ragged lines, each flapping at its own pace.
        auto flock = view.add(std::make_shared<engine::Group>());
        flock->y = layer.y;
        for (int i = 1; i <= 4; ++i) {
          for (int line = 0; line < 2; ++line) {
            auto bird = newSprite(e, *flock, folder, layer.sheet, draw(400, 500));
            const int r = draw(1, 20);
            // The two lines close towards the right, the way the flock flies. Leaving out r, the
            // first line runs from (100, 20) to (400, 80) and the second from (-40, 160) to (260,
            // 100).
            if (line == 0) {
              bird->x = 100.0f * i + r;
              bird->y = 20.0f * i;
            } else {
              bird->x = 100.0f * (i - 1.4f) + r;
              bird->y = 180.0f - 20.0f * i;
            }
            bird->alpha = layer.alpha;
          }
        }
        // The motion moves the group, whose children keep their places in it, so one tween carries
        // all the birds in formation.
        startMotion(layer.motion, flock);
        break;
      }
    }
  }
}

void Scenery::startMotion(Motion motion, const engine::NodePtr& node) {
  switch (motion) {
    case Motion::None:
      return;
    case Motion::Sway:
      return sway(node);
    case Motion::DriftRight:
      return driftRight(node);
    case Motion::DriftLeft:
      return driftLeft(node);
    case Motion::FlockFlight:
      return flockFlight(node);
    case Motion::Stretch:
      return stretch(node);
    case Motion::Rustle:
      return rustle(node);
    case Motion::Bulge:
      // Only an Image has the bulge flag and takes this motion; with another kind of node the cast
      // gives null and the node stays still.
      if (auto image = std::dynamic_pointer_cast<engine::Image>(node)) bulge(image);
      return;
    case Motion::Twinkle:
      return twinkle(node);
  }
}

void Scenery::bringInsectsToFront() {
  if (auto group = insects_.lock()) group->toFront();
}

// Every motion repeats from its own completion; a cancelled tween never completes, so leaving
// the scene ends them all.

void Scenery::sway(const engine::NodePtr& node) {
  // The callback holds the node weakly, so a waiting tween doesn't keep it alive, and the chain
  // ends if it is gone. It holds this as a bare pointer, so the Scenery must outlive its tweens.
  engine::NodeRef weak = node;
  scene_->to(node, {.values = {{TweenProp::Rotation, static_cast<float>(draw(-5, 5))}},
                    .timeMs = static_cast<double>(draw(10000, 30000)),
                    .easing = easing::continuousLoop,
                    .onComplete = [this, weak] {
                      if (auto n = weak.lock()) sway(n);
                    }});
}

void Scenery::driftRight(const engine::NodePtr& node) {
  engine::NodeRef weak = node;
  // Every pass starts here, the first included, so the x given in the layer's row is replaced at
  // once. With ANCHOt at 1480 a pass covers 2080 units, at about 42 to 69 units a second.
  node->x = -300;
  scene_->to(node, {.values = {{TweenProp::X, ANCHOt + 300}},
                    .timeMs = static_cast<double>(draw(30000, 50000)),
                    .onComplete = [this, weak] {
                      if (auto n = weak.lock()) driftRight(n);
                    }});
}

void Scenery::driftLeft(const engine::NodePtr& node) {
  engine::NodeRef weak = node;
  node->x = ANCHOt + 300;
  scene_->to(node, {.values = {{TweenProp::X, -ANCHOt - 300}},
                    .timeMs = static_cast<double>(draw(30000, 50000)),
                    .onComplete = [this, weak] {
                      if (auto n = weak.lock()) driftLeft(n);
                    }});
}

void Scenery::flockFlight(const engine::NodePtr& node) {
  engine::NodeRef weak = node;
  node->x = -1300;
  scene_->to(node, {.values = {{TweenProp::X, ANCHOt + 2300}},
                    .timeMs = static_cast<double>(draw(20000, 30000)),
                    .onComplete = [this, weak] {
                      if (auto n = weak.lock()) flockFlight(n);
                    }});
}

void Scenery::stretch(const engine::NodePtr& node) {
  engine::NodeRef weak = node;
  // The width may change far more than the height: a = -5 to 5 gives XScale 0.5 to 1.5, while b =
  // 0 to 5 gives YScale 1 to 1.05.
  const int a = draw(-5, 5), b = draw(0, 5);
  scene_->to(node,
             {.values = {{TweenProp::XScale, a / 10.0f + 1}, {TweenProp::YScale, b / 100.0f + 1}},
              .timeMs = static_cast<double>(draw(10000, 30000)),
              .easing = easing::continuousLoop,
              .onComplete = [this, weak] {
                if (auto n = weak.lock()) stretch(n);
              }});
}

void Scenery::rustle(const engine::NodePtr& node) {
  engine::NodeRef weak = node;
  node->rotation = 0;
  // About one cycle in three the leaves also shake.
  if (draw(1, 3) == 1) {
    // The shake has no completion callback: the scale tween below is the one that restarts the
    // cycle, and a second restart would start a second chain on the same node.
    scene_->to(node, {.values = {{TweenProp::Rotation, static_cast<float>(draw(-5, 5))}},
                      .timeMs = static_cast<double>(draw(100, 400)),
                      .easing = easing::continuousLoop,
                      .iterations = draw(1, 20)});
  }
  const int c = draw(-3, 3), d = draw(-3, 3);
  scene_->to(node,
             {.values = {{TweenProp::XScale, c / 40.0f + 1}, {TweenProp::YScale, d / 40.0f + 1}},
              .timeMs = static_cast<double>(draw(3000, 8000)),
              .easing = easing::continuousLoop,
              .onComplete = [this, weak] {
                if (auto n = weak.lock()) rustle(n);
              }});
}

void Scenery::bulge(const std::shared_ptr<engine::Image>& image) {
  std::weak_ptr<engine::Image> weak = image;
  image->bulge = true;
  // Drawn once for both tweens, so the return, delayed by the same time, begins just as the
  // swelling ends. A draw of 12000 with e = 15 rises to 1.15 in 12 s and is back at 1 after 24 s,
  // when the next cycle starts.
  const double duration = draw(10000, 20000);
  const int e = draw(10, 20);
  scene_->to(image, {.values = {{TweenProp::Intensity, 1 + e / 100.0f}}, .timeMs = duration});
  scene_->to(image, {.values = {{TweenProp::Intensity, 1}},
                     .timeMs = duration,
                     .delayMs = duration,
                     .onComplete = [this, weak] {
                       if (auto i = weak.lock()) bulge(i);
                     }});
}

void Scenery::twinkle(const engine::NodePtr& node) {
  // One long tween takes the place of a chain, so each star keeps the pace it drew at the start
  // and they blink out of step.
  scene_->to(node, {.values = {{TweenProp::Alpha, 0.1f}},
                    .timeMs = static_cast<double>(draw(1000, 20000)),
                    .easing = easing::continuousLoop,
                    .iterations = 100000});
}

void Scenery::update(double nowMs) {
  // Before the first build there is no time base, and t is then 0.
  const double t = nowMs - firstLoadMs_.value_or(nowMs);

  // Insects along their waves.
  for (auto& f : fliers_) {
    auto sprite = f.sprite.lock();
    if (!sprite) continue;
    // The periods divide t, so they must not be zero, and a full wave lasts 2π times as long:
    // periodX 18200 takes about 114 s. With homeX 1162 and reachX -1600, x is 1162 at t = 0 and
    // -438 a quarter wave later.
    sprite->x = static_cast<float>(f.path.homeX + f.path.reachX * std::sin(t / f.path.periodX));
    sprite->y = static_cast<float>(f.path.homeY + f.path.reachY * std::sin(t / f.path.periodY));
  }

  // A pair of bubbles every 51 frames, one from each side.
  if (!bubbles_.expired() && ++bubbleFrames_ > 50) {
    // The counter moves only while the group exists, because the test for it comes first. The pace
    // is in frames, so it follows the frame rate: about 0.85 s at 60 frames a second.
    bubbleFrames_ = 0;
    // With LEFT at -200 the pair starts around x = -90 and x = 1000, so both move outwards as the
    // visible area widens.
    releaseBubble(10 + LEFT / 2);
    releaseBubble(900 - LEFT / 2);
  }

  // A light every 51 frames, anywhere along the bottom.
  if (!lights_.expired() && ++lightFrames_ > 50) {
    lightFrames_ = 0;
    releaseLight(static_cast<float>(draw(1, ANCHO)));
  }
}

void Scenery::releaseBubble(float x0) {
  auto group = bubbles_.lock();
  if (!group) return;
  auto bubble = std::make_shared<engine::Circle>(static_cast<float>(draw(6, 20)));
  bubble->x = x0 + draw(-100, 100);
  bubble->y = ALTO + 100;
  bubble->fill = {1, 1, 1, 0.4f};
  bubble->stroke = {1, 1, 1, 0.7f};
  bubble->strokeWidth = 1;
  group->insert(bubble);
  engine::NodeRef weak = bubble;
  // It rises and is gone at the top, wobbling on the way.
  scene_->to(bubble, {.values = {{TweenProp::Y, -100}},
                      .timeMs = static_cast<double>(draw(5000, 10000)),
                      .onComplete = [weak] {
                        if (auto b = weak.lock()) b->removeSelf();
                      }});
  // A hundred rounds of 9 s far outlast the rise of at most 10 s, so the wobble doesn't stop
  // before the bubble is removed.
  scene_->to(bubble, {.values = {{TweenProp::X, bubble->x + draw(-70, 70)}},
                      .timeMs = 9000,
                      .easing = easing::continuousLoop,
                      .iterations = 100});
}

void Scenery::releaseLight(float x0) {
  auto group = lights_.lock();
  if (!group) return;
  auto& e = scene_->engine();
  auto light = e.newImage(*group, lightFile_, x0, ALTO + 100);
  // The added 0.1 makes the range 0.2 to 1.1, so even the lowest draw leaves a visible light.
  light->setScale(draw(1, 10) / 10.0f + 0.1f);
  engine::NodeRef weak = light;
  scene_->to(light, {.values = {{TweenProp::Y, -100}},
                     .timeMs = static_cast<double>(draw(15000, 20000)),
                     .onComplete = [weak] {
                       if (auto l = weak.lock()) l->removeSelf();
                     }});
  scene_->to(light, {.values = {{TweenProp::X, x0 + draw(-170, 170)}},
                     .timeMs = 10000,
                     .easing = easing::continuousLoop,
                     .iterations = 100});
}

}  // namespace game
