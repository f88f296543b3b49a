#include "scenes/gate.hpp"

#include <cmath>
#include <numbers>
#include <set>

#include "app/globals.hpp"
#include "engine/display/circle.hpp"
#include "engine/display/rect.hpp"
#include "engine/engine.hpp"

namespace game {

namespace {

using engine::TouchPhase;

// One showing of the gate.
struct Hold {
  engine::Scene* owner = nullptr;
  std::weak_ptr<engine::Group> gate;
  std::vector<std::weak_ptr<engine::Circle>> dots;
  std::function<void()> passed;
  std::set<int> fingers;  // every finger on the gate, held until it lifts
  int holder = 0;         // the finger on the button; 0: none
  double since = 0;
  bool full = false;  // held long enough: lifting it passes
  bool over = false;  // cancelled: the gate waits only for its fingers to lift
  engine::TimerId timer = 0;
  int frameListener = 0;
};

void stopWatching(Hold& hold) {
  hold.owner->cancelTimer(hold.timer);
  if (hold.frameListener) hold.owner->engine().removeFrameListener(hold.frameListener);
}

void light(Hold& hold, double elapsed) {
  const int lit = static_cast<int>(std::floor(elapsed / kGateHoldMs * kGateDots + 1e-6));
  for (int i = 0; i < static_cast<int>(hold.dots.size()); ++i) {
    auto dot = hold.dots[i].lock();
    if (!dot) continue;
    const bool on = i < lit;
    dot->set("lit", on);
    dot->fill = on ? engine::Color{0.36f, 0.77f, 0.42f, 1} : engine::Color{1, 1, 1, 0.35f};
    dot->setScale(on ? 1.2f : 1);
  }
}

// Nothing will pass any more: the gate hides, and goes once no finger is on it.
void cancel(Hold& hold) {
  stopWatching(hold);
  hold.over = true;
  hold.full = false;
  auto gate = hold.gate.lock();
  if (!gate) return;
  gate->visible = false;
  if (hold.fingers.empty()) gate->removeSelf();
}

// A finger touching some part of the gate: it stays with the gate until it lifts. Answers
// whether the gate was passed by this lift.
bool follow(Hold& hold, const engine::TouchEvent& e, const engine::NodePtr& part) {
  auto& touches = hold.owner->engine().touches();
  if (e.phase == TouchPhase::Began) {
    hold.fingers.insert(e.id);
    if (part) touches.setFocus(part, e.id);
    return false;
  }
  if (e.phase != TouchPhase::Ended && e.phase != TouchPhase::Cancelled) return false;
  hold.fingers.erase(e.id);
  touches.releaseFocus(e.id);
  bool passed = false;
  if (e.id == hold.holder) {
    hold.holder = 0;
    passed = hold.full && !hold.over && e.phase == TouchPhase::Ended;
    if (!passed) cancel(hold);  // let go too early
    hold.over = true;
  }
  if (hold.over && hold.fingers.empty()) {
    stopWatching(hold);
    if (auto gate = hold.gate.lock()) gate->removeSelf();
  }
  return passed;
}

}  // namespace

std::shared_ptr<engine::Group> showGate(engine::Scene& owner, engine::Group& parent,
                                        std::function<void()> passed) {
  auto gate = std::make_shared<engine::Group>();
  gate->set("name", std::string("gate"));
  gate->x = ANCHO / 2;
  gate->y = ALTO / 2;
  parent.insert(gate);
  auto hold = std::make_shared<Hold>();
  hold->owner = &owner;
  hold->gate = gate;
  hold->passed = std::move(passed);

  // 1. A shade over everything: a touch on it, anywhere but the button, cancels.
  auto shade = std::make_shared<engine::Rect>(1.3f * ANCHOt, 1.3f * ALTOt);
  shade->fill = {0, 0, 0, 0.6f};
  std::weak_ptr<engine::Rect> weakShade = shade;
  shade->setTouchListener([hold, weakShade](const engine::TouchEvent& e) {
    follow(*hold, e, weakShade.lock());
    if (e.phase == TouchPhase::Began && !hold->over) cancel(*hold);
    return true;
  });
  gate->insert(shade);

  // 2. The ring of dots, dim until the hold lights them one by one, clockwise from the top.
  constexpr float kRing = 118;
  for (int i = 0; i < kGateDots; ++i) {
    const double angle = 2 * std::numbers::pi * i / kGateDots - std::numbers::pi / 2;
    auto dot = std::make_shared<engine::Circle>(9);
    dot->x = static_cast<float>(kRing * std::cos(angle));
    dot->y = static_cast<float>(kRing * std::sin(angle));
    dot->stroke = {0.23f, 0.16f, 0.13f, 1};
    dot->strokeWidth = 3;
    dot->set("name", std::string("gateDot"));
    gate->insert(dot);
    hold->dots.push_back(dot);
  }
  light(*hold, 0);

  // 3. The button: a big yellow disc with a white spot where the finger goes.
  auto button = std::make_shared<engine::Circle>(80);
  button->fill = {1.0f, 0.77f, 0.19f, 1};
  button->stroke = {0.23f, 0.16f, 0.13f, 1};
  button->strokeWidth = 6;
  button->set("name", std::string("gateButton"));
  auto spot = std::make_shared<engine::Circle>(30);
  spot->fill = {1, 1, 1, 0.9f};
  gate->insert(button);
  gate->insert(spot);
  std::weak_ptr<engine::Circle> weakButton = button;
  button->setTouchListener([hold, weakButton](const engine::TouchEvent& e) {
    auto& engine = hold->owner->engine();
    const bool second = e.phase == TouchPhase::Began && !hold->fingers.empty();
    const bool first = e.phase == TouchPhase::Began && !second && !hold->over;
    if (follow(*hold, e, weakButton.lock())) {
      auto passed = hold->passed;
      passed();
      return true;
    }
    if (second && !hold->over) cancel(*hold);
    if (!first) return true;
    // 4. The hold begins: the ring fills over three seconds; once it is full, letting go
    // passes the gate.
    hold->holder = e.id;
    hold->since = engine.now();
    hold->frameListener = engine.addFrameListener([hold](double now) {
      if (hold->gate.expired()) {
        hold->owner->engine().removeFrameListener(hold->frameListener);
        return;
      }
      light(*hold, now - hold->since);
    });
    hold->timer = hold->owner->after(kGateHoldMs, [hold] {
      hold->timer = 0;
      if (hold->gate.expired() || hold->over) return;
      hold->full = true;
      light(*hold, kGateHoldMs);
    });
    return true;
  });
  return gate;
}

}  // namespace game
