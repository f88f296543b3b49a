/*
 * Builds a headless game from the harness options and drives it one frame at a time. Time moves
 * only through advanceFrame, so waits, taps and drags all step the same virtual clock, and a test
 * can look at the game between any two frames. Lookups walk the node tree from the stage or a
 * given root and return plain pointers that the tree still owns.
 */
#include "support/game_harness.hpp"

#include <gtest/gtest.h>

#include "engine/display/image.hpp"
#include "engine/display/sprite.hpp"

namespace testing_support {

namespace {
// Goes up in the constructor and down in the destructor; above one means two games overlap.
int gLiveHarnesses = 0;
}

GameHarness::GameHarness(HarnessOptions options) {
  // The game's globals are shared: two games at once would tread on each other.
  if (++gLiveHarnesses > 1) ADD_FAILURE() << "a second game started while another one runs";
  // Must come before the App is built and started, or it would wipe what they write to the
  // globals.
  game::resetGlobals();
  game::LaunchOptions launch;
  launch.engine.headless = true;
  launch.engine.width = options.width;
  launch.engine.height = options.height;
  launch.engine.resources = options.resources;
  launch.engine.platformName = options.platform;
  launch.engine.platformVersion = options.platformVersion;
  launch.engine.simulator = options.simulator;
  launch.seed = options.seed;
  launch.startScene = options.startScene;
  launch.automation = true;  // console lines are kept for the test
  launch.parentalGate = options.parentalGate;
  launch.kiosk = options.kiosk;
  launch.settingsFile = options.settingsFile;
  app_ = std::make_unique<game::App>(launch);
  app_->start();
}

GameHarness::~GameHarness() {
  // The game is destroyed before the count drops, so it counts as running until it is really gone.
  app_.reset();
  --gLiveHarnesses;
}

void GameHarness::advance(double ms) {
  // The loop's small tolerance absorbs rounding: at 60 frames a second 250 ms is 15 frames, and a
  // sum a hair short of 250 must not cost a sixteenth.
  const double target = now() + ms;
  while (now() < target - 1e-9) engine().advanceFrame();
}

bool GameHarness::advanceUntil(const std::function<bool()>& done, double limitMs) {
  const double limit = now() + limitMs;
  // The condition is tested before the limit, so one that holds already runs no frame, and one met
  // on the last frame still counts.
  while (!done()) {
    if (now() >= limit) return false;
    engine().advanceFrame();
  }
  return true;
}

bool GameHarness::touch(engine::TouchPhase phase, float x, float y, int id) {
  return engine().touch(phase, x, y, id);
}

void GameHarness::tap(float x, float y, int id) {
  touch(engine::TouchPhase::Began, x, y, id);
  // The press is seen for one frame; none runs after the release, so callers see its immediate
  // effect.
  engine().advanceFrame();
  touch(engine::TouchPhase::Ended, x, y, id);
}

void GameHarness::drag(engine::Point from, engine::Point to, int steps, int id, bool lift) {
  touch(engine::TouchPhase::Began, from.x, from.y, id);
  for (int i = 1; i <= steps; ++i) {
    engine().advanceFrame();
    // From x 900 to 100 in 8 steps the first move lands on 800 and the last, at t = 1, exactly on
    // the end.
    const float t = static_cast<float>(i) / steps;
    touch(engine::TouchPhase::Moved, from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t,
          id);
  }
  if (lift) {
    engine().advanceFrame();
    touch(engine::TouchPhase::Ended, to.x, to.y, id);
  }
}

bool GameHarness::key(const std::string& name, engine::KeyPhase phase) {
  return engine().key(name, phase);
}

void GameHarness::pressBack() {
  key("back", engine::KeyPhase::Down);
  key("back", engine::KeyPhase::Up);
}

std::string GameHarness::overlay() {
  auto* o = engine().scenes().overlay();
  return o ? o->name() : std::string();
}

namespace {
void walk(const engine::Node& node, const std::function<bool(const engine::Node&)>& match,
          std::vector<engine::Node*>& out) {
  // A parent is tested before its children, which gives the drawing order; the root itself can
  // match too.
  if (match(node)) out.push_back(const_cast<engine::Node*>(&node));
  if (auto* g = dynamic_cast<const engine::Group*>(&node))
    for (const auto& c : g->children()) walk(*c, match, out);
}
}  // namespace

std::vector<engine::Node*> GameHarness::findAll(
    const std::function<bool(const engine::Node&)>& match, const engine::Node* root) {
  std::vector<engine::Node*> out;
  walk(root ? *root : engine().stage(), match, out);
  return out;
}

engine::Node* GameHarness::findFirst(const std::function<bool(const engine::Node&)>& match,
                                     const engine::Node* root) {
  // The first in drawing order, so the one furthest back when several match.
  auto all = findAll(match, root);
  return all.empty() ? nullptr : all.front();
}

std::vector<engine::Node*> GameHarness::named(const std::string& value, const engine::Node* root) {
  return findAll([&](const engine::Node& n) { return n.getString("name") == value; }, root);
}

std::vector<engine::Node*> GameHarness::showing(const std::string& file, const engine::Node* root) {
  return findAll(
      [&](const engine::Node& n) {
        // The cast also accepts classes derived from Image.
        auto* image = dynamic_cast<const engine::Image*>(&n);
        return image && image->file() == file;
      },
      root);
}

engine::Point GameHarness::centre(const engine::Node& node) {
  const engine::Box b = node.worldBounds();
  // A node with empty bounds has no middle, so its own origin in world coordinates is used.
  if (b.empty()) {
    const auto m = node.worldTransform();
    return {m.tx, m.ty};
  }
  return {(b.x0 + b.x1) / 2, (b.y0 + b.y1) / 2};
}

}  // namespace testing_support
