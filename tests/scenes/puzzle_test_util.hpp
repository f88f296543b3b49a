// Helpers for playing the silhouette puzzles in tests as a child would: finding the characters
// in the display tree by their fields, finding a spot on a figure to put a finger on, and
// dragging a character to a chosen position.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/image.hpp"
#include "engine/display/sprite.hpp"
#include "scenes/puzzle_data.hpp"
#include "support/game_harness.hpp"

namespace puzzle_test {

using testing_support::GameHarness;
using testing_support::HarnessOptions;

constexpr double kFrameMs = 1000.0 / 60;

// The cooked resources the tests play with (WOMBALOO_TEST_RESOURCES points elsewhere).
inline std::string resourceDir() {
  const char* other = std::getenv("WOMBALOO_TEST_RESOURCES");
  return other && *other ? other : WOMBALOO_RESOURCES;
}

// Whether the figures and silhouettes of scene n have been cooked.
inline bool haveScene(int n) {
  const auto& data = game::puzzleData(n);
  const std::filesystem::path root = resourceDir();
  for (const auto& c : data.characters) {
    if (!std::filesystem::exists(root / data.folder / (c.name + ".png"))) return false;
    if (!std::filesystem::exists(root / data.folder / c.name / (c.name + ".json"))) return false;
  }
  return true;
}

#define SKIP_WITHOUT_SCENE(n)                                             \
  if (!puzzle_test::haveScene(n))                                         \
  GTEST_SKIP() << "the cooked figures of escena" << (n) << " are not in " \
               << puzzle_test::resourceDir()

inline HarnessOptions options(int scene, int width = 960, int height = 720,
                              std::uint32_t seed = 1) {
  HarnessOptions o;
  o.startScene = "puzzle" + std::to_string(scene);
  o.width = width;
  o.height = height;
  o.seed = seed;
  o.resources = resourceDir();
  return o;
}

// The characters that have arrived in the current scene (groups with an `id`), in drawing order.
inline std::vector<engine::Node*> characters(GameHarness& h) {
  const engine::Node* view = h.engine().scenes().current()->view();
  if (!view) return {};
  return h.findAll(
      [](const engine::Node& n) { return n.props().count("id") && n.props().count("name"); }, view);
}

// The one character that has arrived and is not placed yet, if any.
inline engine::Node* waiting(GameHarness& h) {
  for (engine::Node* c : characters(h))
    if (!c->getBool("colocada")) return c;
  return nullptr;
}

inline const game::PuzzleCharacter& dataOf(int scene, const engine::Node& c) {
  return game::puzzleData(scene).characters[static_cast<int>(c.getNumber("id")) - 1];
}

// A whole-numbered point where a finger lands on `c` and on no character drawn above it.
inline std::optional<engine::Point> grabPoint(GameHarness& h, const engine::Node& c) {
  const engine::Box b = c.worldBounds();
  if (b.empty()) return std::nullopt;
  const auto all = characters(h);
  std::vector<const engine::Node*> above;
  bool seen = false;
  for (engine::Node* other : all) {
    if (seen) above.push_back(other);
    if (other == &c) seen = true;
  }
  const float cx = std::round((b.x0 + b.x1) / 2), cy = std::round((b.y0 + b.y1) / 2);
  // Outward from the middle, so the finger lands on the body rather than a tail tip.
  for (int r = 0; r < 200; r += 2) {
    for (int dy = -r; dy <= r; dy += 2) {
      for (int dx = -r; dx <= r; dx += 2) {
        if (std::max(std::abs(dx), std::abs(dy)) != r) continue;
        const engine::Point p{cx + dx, cy + dy};
        if (!c.hit(p)) continue;
        bool covered = false;
        for (const engine::Node* o : above) covered = covered || o->hit(p);
        if (!covered) return p;
      }
    }
  }
  return std::nullopt;
}

// Puts a finger on `c`, moves it in one step so that the character's position becomes
// `target`, and lifts it a frame later.
inline void dragTo(GameHarness& h, engine::Node& c, engine::Point target, int id = 1) {
  const auto grab = grabPoint(h, c);
  ASSERT_TRUE(grab) << "no spot to touch on " << c.getString("name");
  const float dx = target.x - c.x, dy = target.y - c.y;
  h.touch(engine::TouchPhase::Began, grab->x, grab->y, id);
  h.advance(kFrameMs);
  h.touch(engine::TouchPhase::Moved, grab->x + dx, grab->y + dy, id);
  h.advance(kFrameMs);
  h.touch(engine::TouchPhase::Ended, grab->x + dx, grab->y + dy, id);
}

inline engine::Point snapPoint(int scene, const engine::Node& c) {
  const auto& d = dataOf(scene, c);
  return {game::snapX(d), game::snapY(d)};
}

// Waits for the next character to arrive; null when none came within `limitMs`.
inline engine::Node* awaitArrival(GameHarness& h, double limitMs = 6000) {
  engine::Node* c = nullptr;
  h.advanceUntil([&] { return (c = waiting(h)) != nullptr; }, limitMs);
  return c;
}

// Lets the arrival tween finish, then drags the waiting character onto its place.
inline void placeWaiting(GameHarness& h, int scene) {
  engine::Node* c = waiting(h);
  ASSERT_NE(c, nullptr);
  h.advance(900);
  dragTo(h, *c, snapPoint(scene, *c));
  ASSERT_TRUE(c->getBool("colocada")) << c->getString("name") << " did not snap";
}

inline int soundsNamed(const std::vector<engine::SoundEvent>& events, const std::string& file) {
  int n = 0;
  for (const auto& e : events) n += e.file == file;
  return n;
}

}  // namespace puzzle_test
