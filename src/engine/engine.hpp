// The engine: one object that owns the window (or the offscreen screen when headless), the
// clock, timers, tweens, the display tree, touch and key input, sound, resources, device
// services and the scene manager, and runs the frames. One frame: the clock moves on; due
// timers fire; per-frame listeners run with the time since launch; tweens advance; the running
// scene transition advances; the tree is drawn.
//
// In the background (the window has lost focus or is minimised, the page is hidden, the
// platform has sent the app away) no frame runs and no sound plays; touches and keys are not
// taken. The clock the game sees stands still meanwhile, so on return every timer, tween and
// figure goes on exactly where it stopped.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/clock/clock.hpp"
#include "engine/clock/timers.hpp"
#include "engine/device/device.hpp"
#include "engine/display/group.hpp"
#include "engine/display/image.hpp"
#include "engine/display/metrics.hpp"
#include "engine/display/sprite.hpp"
#include "engine/display/text.hpp"
#include "engine/input/touch.hpp"
#include "engine/render/draw_list.hpp"
#include "engine/render/renderer_choice.hpp"
#include "engine/resources/resources.hpp"
#include "engine/scene/scene_manager.hpp"
#include "engine/tween/tween.hpp"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Window;

namespace engine {

class Renderer;

struct EngineOptions {
  bool headless = true;
  int width = 960, height = 720;  // screen pixels
  bool fullscreen = false;
  bool fullscreenLocked = false;  // F11 and Alt+Enter do not leave full screen (kiosk)
  std::filesystem::path resources = "resources";
  std::string platformName = "Linux";
  std::string platformVersion = "";
  bool simulator = false;
  bool mute = false;
  // Which renderer paints the window; `Auto` picks SDL's software renderer where the only GL
  // runs on the CPU.
  RendererPreference renderer = RendererPreference::Auto;
  int framesPerSecond = 60;
  // In automation mode console lines go to stderr (stdout carries the protocol) and are kept.
  bool keepConsole = false;
  // Once a second on stderr: frames shown, CPU ms per frame by stage, draw calls, pixels painted.
  bool stats = false;
};

enum class KeyPhase { Down, Up };

// What can send the game to the background; it is back when none of them holds.
enum class Background : unsigned {
  App = 1,        // the platform (or the page, or the automation protocol)
  FocusLost = 2,  // the window
  Minimised = 4,
  Hidden = 8,
};

struct KeyEvent {
  std::string name;  // "back" for Escape and the Android back key
  KeyPhase phase;
};

class Engine {
 public:
  explicit Engine(EngineOptions options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;

  const EngineOptions& options() const { return options_; }
  Clock& clock() { return clock_; }
  double now() const { return clock_.now(); }
  Timers& timers() { return timers_; }
  Tweens& tweens() { return tweens_; }
  Group& stage() { return *stage_; }
  const GroupPtr& stagePtr() const { return stage_; }
  TouchDispatcher& touches() { return touches_; }
  Audio& audio() { return *audio_; }
  Resources& resources() { return resources_; }
  Device& device() { return device_; }
  SceneManager& scenes() { return *scenes_; }
  const ContentMetrics& metrics() const { return metrics_; }

  // Console lines of the game ("ANCHO=960", "resize", ...).
  void print(const std::string& line);
  std::vector<std::string> takeConsole();

  // Display objects made from resource files (an object with nothing to show when missing).
  std::shared_ptr<Image> newImage(Group& parent, const std::string& file, float x = 0, float y = 0);
  std::shared_ptr<Sprite> newSprite(Group& parent, const std::string& file, float frameW,
                                    float frameH, int frames,
                                    std::vector<SpriteSequence> sequences);
  std::shared_ptr<Text> newText(Group& parent, const std::string& text, const std::string& font,
                                float size, float x = 0, float y = 0);

  // Per-frame listeners receive the time in ms since launch.
  int addFrameListener(std::function<void(double)> listener);
  void removeFrameListener(int& id);  // and forget the handle
  // App-wide key listeners; every one receives every event; the event is handled when any is.
  int addKeyListener(std::function<bool(const KeyEvent&)> listener);
  int addResizeListener(std::function<void()> listener);

  // Input, as the platform (or the automation protocol) delivers it.
  bool touch(TouchPhase phase, float x, float y, int id);
  bool key(const std::string& name, KeyPhase phase);
  void resize(int pixelWidth, int pixelHeight);

  // Into the background for `why` (or back from it). Paused while any reason holds.
  void setBackground(Background why, bool inBackground);
  bool paused() const { return background_ != 0; }

  // F11 and Alt+Enter in a window: full screen on or off (the letterbox follows through the
  // resize path). Nothing headless, in a browser or while it is locked.
  void toggleFullscreen();
  bool fullscreen() const;

  // One frame on the virtual clock (none in the background); in a window it is also painted
  // and shown at the frame rate.
  void advanceFrame();
  // In a window: frames on the real clock until the app is asked to end.
  void runWindowLoop();
  void requestQuit() { quit_ = true; }
  bool quitRequested() const { return quit_ || device_.exitRequested; }

  // Drawing.
  void render();
  const DrawList& buildDrawList();  // without rasterising, for measurements
  const DrawList& lastDrawList() const { return drawList_; }  // what render() last drew
  std::size_t lastDrawCalls() const { return lastDrawCalls_; }
  // Pixels the last render() painted, as a multiple of the screen.
  double lastScreensPainted() const;
  // Lets go of what the painter keeps from frame to frame to paint the next one cheaply (the
  // still backdrop, stretched copies): a new view is about to load its pictures, and most of
  // what is kept will not be shown again. The next frame is painted whole.
  void letGoOfKeptFrames();
  // Pictures as PNG files, every write checked; false (with `error` saying why) on failure.
  bool screenshot(const std::filesystem::path& file, std::string* error = nullptr);
  bool savePicture(const Node& node, const std::filesystem::path& file,
                   std::string* error = nullptr);
  SDL_Renderer* sdlRenderer() const { return renderer_; }

 private:
  void frame(double now);
  bool drawAndSave(const DrawList& list, const std::filesystem::path& file, std::string* error);
  void pollEvents();
  void setWindowIcon();
  // One frame in a window: events, the clock, the frame, drawing. Answers the ms it took.
  double windowFrame(std::uint64_t start);
  void followWindowSize();  // the resize path, when the window's pixels changed
  void createScreen();
  // The window's renderer; `gl` is the display's GL_RENDERER, nullopt without GL or unasked.
  void createWindowRenderer(const std::optional<std::string>& gl);
  void destroyScreen();
  // Counts one frame into the figures --stats prints, and prints them once a second.
  void countFrame(double updateMs);

  EngineOptions options_;
  std::uint64_t lastShown_ = 0;  // when advanceFrame last showed a frame in a window
  Clock clock_;
  Timers timers_;
  Tweens tweens_;
  GroupPtr stage_;
  TouchDispatcher touches_;
  Resources resources_;
  Device device_;
  ContentMetrics metrics_;
  std::unique_ptr<Audio> audio_;
  std::unique_ptr<SceneManager> scenes_;
  std::unique_ptr<Renderer> drawer_;
  DrawList drawList_;
  std::size_t lastDrawCalls_ = 0;
  // What --stats adds up between two reports.
  struct Stats {
    int frames = 0;
    double updateMs = 0, buildMs = 0, rasteriseMs = 0, presentMs = 0;
    double drawCalls = 0, screens = 0;
    double nextReport = 1000;
  } stats_;

  SDL_Window* window_ = nullptr;
  SDL_Renderer* renderer_ = nullptr;
  SDL_Surface* offscreen_ = nullptr;

  std::map<int, std::function<void(double)>> frameListeners_;
  std::map<int, std::function<bool(const KeyEvent&)>> keyListeners_;
  std::map<int, std::function<void()>> resizeListeners_;
  int nextListenerId_ = 1;
  std::vector<std::string> console_;
  bool quit_ = false;
  unsigned background_ = 0;            // Background reasons that hold now
  std::uint64_t backgroundSince_ = 0;  // real ms when the game went to the background
  std::uint64_t backgroundMs_ = 0;     // real ms spent in the background, kept off the clock
};

}  // namespace engine
