// Plays the game in a test as a child would: a headless game on the virtual clock, touches at
// content coordinates, time advanced frame by frame, and questions about what is on screen and
// what was heard.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/app.hpp"
#include "app/globals.hpp"
#include "engine/engine.hpp"

namespace testing_support {

struct HarnessOptions {
  int width = 960, height = 720;
  std::uint32_t seed = 1;
  std::string startScene;  // empty: the opening sequence
  std::string platform = "Linux", platformVersion;
  bool simulator = false;
  std::string resources = WOMBALOO_RESOURCES;
  bool parentalGate = false, kiosk = false;
  std::optional<std::filesystem::path> settingsFile;  // none: nothing is kept
};

class GameHarness {
 public:
  explicit GameHarness(HarnessOptions options = {});
  ~GameHarness();

  game::App& app() { return *app_; }
  engine::Engine& engine() { return app_->engine(); }
  double now() { return engine().now(); }

  // Runs frames until at least `ms` more have passed.
  void advance(double ms);
  // Runs frames until `done` holds (at most `limitMs`); false when it never did.
  bool advanceUntil(const std::function<bool()>& done, double limitMs = 20000);
  bool touch(engine::TouchPhase phase, float x, float y, int id = 1);
  void tap(float x, float y, int id = 1);
  // Presses at `from`, moves in `steps` equal steps (a frame apart) to `to`, and lifts there.
  void drag(engine::Point from, engine::Point to, int steps = 8, int id = 1, bool lift = true);
  bool key(const std::string& name, engine::KeyPhase phase);
  void pressBack();  // down and up

  std::string scene() { return engine().scenes().currentName(); }
  std::string overlay();

  // Every node under `root` (the stage by default) for which `match` holds, in drawing order.
  std::vector<engine::Node*> findAll(const std::function<bool(const engine::Node&)>& match,
                                     const engine::Node* root = nullptr);
  engine::Node* findFirst(const std::function<bool(const engine::Node&)>& match,
                          const engine::Node* root = nullptr);
  // Nodes whose game field `name` is `value`.
  std::vector<engine::Node*> named(const std::string& value, const engine::Node* root = nullptr);
  // Images or sprites showing `file`.
  std::vector<engine::Node*> showing(const std::string& file, const engine::Node* root = nullptr);
  engine::Point centre(const engine::Node& node);

  // Sounds started since the last call.
  std::vector<engine::SoundEvent> sounds() { return engine().audio().takeEvents(); }
  std::vector<std::string> console() { return engine().takeConsole(); }

 private:
  std::unique_ptr<game::App> app_;
};

}  // namespace testing_support
