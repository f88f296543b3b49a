// Start-up: fixes the stage and frame rate, prepares the device, sets the shared globals,
// loads the click sounds, lays the black backdrop, registers the scenes, starts the opening
// sequence, and installs the back-key handler, the development keys and the resize handler.
#pragma once

#include <cstdint>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "engine/engine.hpp"

namespace game {

struct LaunchOptions {
  engine::EngineOptions engine;
  std::optional<std::uint32_t> seed;
  std::string startScene;  // empty: the opening sequence
  bool automation = false;
  std::string screenshotFolder = "screenshots";  // the simulator's picture key
  std::string automationScreenshots = ".";       // automation screenshots only below this
  // For this run only, whatever the settings say: the grown-up gate, kiosk mode.
  bool parentalGate = false;
  bool kiosk = false;
  // Where the settings live; by default the user's configuration folder in a window, nowhere
  // headless or under automation (tests never touch a user's settings).
  std::optional<std::filesystem::path> settingsFile;
};

// 30 frames per second on iPhone OS before 3.2, 60 everywhere else.
int framesPerSecondFor(const std::string& platformName, const std::string& platformVersion);

// The group of the resource folder that a screen reads (the browser fetches the folder in these
// groups): "wordmark" for the maker's word mark, "title" for the title, "menu" for the main menu,
// its options overlay and the celebration, and a scene's folder ("escena" and nEscena) for a
// themed scene, its game menu, tile puzzle, level selector and memory game.
std::string resourceGroupOf(const std::string& scene);
// The group that a screen's first frames draw from, when it is fewer files than the whole screen
// shows: "opening" for the word mark's background and the click (the game's very first frame,
// fetched with the WebAssembly), whose letters, sparkles and jingle follow in "wordmark" by the
// end of the fade. For any other screen, its resourceGroupOf().
std::string firstScreenGroupOf(const std::string& scene);

class App {
 public:
  explicit App(LaunchOptions options);
  ~App();
  engine::Engine& engine() { return *engine_; }

  // The start sequence; runs once before the first frame.
  void start();
  bool onKeyEvent(const engine::KeyEvent& event);
  void onResize();
  nlohmann::json globals() const;

 private:
  void computeMetrics();
  void backAction();
  bool developmentKey(const engine::KeyEvent& event);

  LaunchOptions options_;
  std::unique_ptr<engine::Engine> engine_;
};

// Parses the command line; prints help or errors itself. nullopt: exit with `exitCode`.
std::optional<LaunchOptions> parseCommandLine(int argc, char** argv, int& exitCode);

}  // namespace game
