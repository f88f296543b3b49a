// The game's window (on SDL's dummy display, 1024 x 768): F11 and Alt+Enter take it to full
// screen and back, and the letterbox follows through the resize path; the window's own
// background events pause the game until each has ended.
#include <SDL.h>
#include <gtest/gtest.h>

#include "engine/engine.hpp"

namespace {

struct WindowTest : ::testing::Test {
  std::unique_ptr<engine::Engine> engine;
  int resizes = 0;
  void start(bool locked = false) {
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    engine::EngineOptions o;
    o.headless = false;
    o.width = 800;
    o.height = 600;
    o.fullscreenLocked = locked;
    o.resources = WOMBALOO_FIXTURES;
    o.keepConsole = true;
    engine = std::make_unique<engine::Engine>(o);
    engine->addResizeListener([this] { ++resizes; });
  }
  void push(SDL_Keycode key, Uint16 mod = 0) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    e.key.keysym.mod = mod;
    SDL_PushEvent(&e);
    e.type = SDL_KEYUP;
    SDL_PushEvent(&e);
  }
  void window(SDL_WindowEventID event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
  }
  // Handles what was pushed, with one frame, and stops.
  void run() {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    engine->runWindowLoop();
  }
};

TEST_F(WindowTest, F11AndAltEnterToggleFullScreenAndTheMetricsFollow) {
  start();
  std::vector<std::string> keys;
  engine->addKeyListener([&](const engine::KeyEvent& k) { return keys.push_back(k.name), false; });
  ASSERT_FALSE(engine->fullscreen());
  EXPECT_EQ(engine->metrics().pixelWidth, 800);
  push(SDLK_F11);
  run();
  EXPECT_TRUE(engine->fullscreen());
  EXPECT_GE(resizes, 1);
  EXPECT_EQ(engine->metrics().pixelWidth, 1024);
  EXPECT_EQ(engine->metrics().pixelHeight, 768);
  EXPECT_FLOAT_EQ(engine->metrics().visibleWidth, 960);
  EXPECT_FLOAT_EQ(engine->metrics().visibleHeight, 720);
  push(SDLK_RETURN, KMOD_LALT);
  run();
  EXPECT_FALSE(engine->fullscreen());
  // The dummy display keeps the full-screen size for the window; a desktop gives the old one
  // back. Either way the letterbox is the window's.
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(engine->sdlRenderer(), &w, &h);
  EXPECT_EQ(engine->metrics().pixelWidth, w);
  EXPECT_EQ(engine->metrics().pixelHeight, h);
  EXPECT_TRUE(keys.empty()) << "the full-screen keys are the window's, not the game's";
  push(SDLK_RETURN);  // without Alt: an ordinary key
  run();
  EXPECT_FALSE(engine->fullscreen());
  EXPECT_EQ(keys, std::vector<std::string>({"return", "return"}));
}

TEST_F(WindowTest, LockedFullScreenStays) {
  start(true);
  push(SDLK_F11);
  run();
  ASSERT_TRUE(engine->fullscreen());
  push(SDLK_F11);
  run();
  EXPECT_TRUE(engine->fullscreen()) << "locked: F11 does not leave";
}

TEST_F(WindowTest, FocusLostAndMinimisedPauseUntilBothAreOver) {
  start();
  window(SDL_WINDOWEVENT_FOCUS_LOST);
  run();
  EXPECT_TRUE(engine->paused());
  EXPECT_TRUE(engine->audio().paused());
  const long long frame = engine->clock().frame();
  window(SDL_WINDOWEVENT_MINIMIZED);
  window(SDL_WINDOWEVENT_FOCUS_GAINED);
  run();
  EXPECT_TRUE(engine->paused()) << "still minimised";
  EXPECT_EQ(engine->clock().frame(), frame) << "no frames in the background";
  window(SDL_WINDOWEVENT_RESTORED);
  run();
  EXPECT_FALSE(engine->paused());
  EXPECT_FALSE(engine->audio().paused());
  run();
  EXPECT_GT(engine->clock().frame(), frame);
}

}  // namespace
