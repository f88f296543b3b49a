#include "engine/engine.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <SDL_ttf.h>

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#endif

#include <cctype>
#include <cstdio>
#include <ctime>
#include <stdexcept>

#include "engine/core/limits.hpp"
#include "engine/core/say.hpp"
#include "engine/render/renderer.hpp"
#include "engine/resources/files.hpp"

namespace engine {

namespace {

bool failed(std::string* error, const std::string& why) {
  if (error) *error = why;
  return false;
}

// An SDL stream that appends what is written to `out`.
SDL_RWops* appendingTo(std::string& out) {
  SDL_RWops* rw = SDL_AllocRW();
  if (!rw) return nullptr;
  rw->type = SDL_RWOPS_UNKNOWN;
  rw->hidden.unknown.data1 = &out;
  rw->size = [](SDL_RWops* self) -> Sint64 {
    return static_cast<Sint64>(static_cast<std::string*>(self->hidden.unknown.data1)->size());
  };
  rw->seek = [](SDL_RWops*, Sint64, int) -> Sint64 { return -1; };
  rw->read = [](SDL_RWops*, void*, size_t, size_t) -> size_t { return 0; };
  rw->write = [](SDL_RWops* self, const void* data, size_t size, size_t count) -> size_t {
    static_cast<std::string*>(self->hidden.unknown.data1)
        ->append(static_cast<const char*>(data), size * count);
    return count;
  };
  rw->close = [](SDL_RWops* self) -> int {
    SDL_FreeRW(self);
    return 0;
  };
  return rw;
}

std::string keyName(SDL_Keycode key) {
  if (key == SDLK_ESCAPE || key == SDLK_AC_BACK) return "back";
  std::string name = SDL_GetKeyName(key);
  for (auto& ch : name) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return name;
}

// CPU time of this thread in ms: the cost of a stage, not the time the system spent elsewhere.
double cpuMs() {
#ifdef CLOCK_THREAD_CPUTIME_ID
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
#else
  return static_cast<double>(SDL_GetPerformanceCounter()) * 1e3 /
         static_cast<double>(SDL_GetPerformanceFrequency());
#endif
}
}  // namespace

Engine::Engine(EngineOptions options)
    : options_(std::move(options)),
      clock_(options_.framesPerSecond),
      stage_(std::make_shared<Group>()),
      resources_(options_.resources) {
  if (options_.headless) {
    SDL_setenv("SDL_AUDIODRIVER", "dummy", 1);
    SDL_setenv("SDL_VIDEODRIVER", "dummy", 1);
  }
  if (SDL_Init(SDL_INIT_EVENTS | SDL_INIT_TIMER) != 0)
    sayError(std::string("wombaloo: SDL could not start: ") + SDL_GetError() + "\n");
  IMG_Init(IMG_INIT_PNG | IMG_INIT_JPG);
  TTF_Init();
  device_.platformName = options_.platformName;
  device_.platformVersion = options_.platformVersion;
  device_.simulator = options_.simulator;
  device_.console = [this](const std::string& line) { print(line); };
  metrics_ = ContentMetrics::compute(options_.width, options_.height);
  createScreen();
  resources_.setRenderer(renderer_);
  drawer_ = std::make_unique<Renderer>(resources_);
  audio_ = std::make_unique<Audio>(resources_,
                                   options_.headless ? Audio::Mode::Record : Audio::Mode::Play,
                                   [this] { return clock_.now(); });
  audio_->setMuted(options_.mute);
  scenes_ = std::make_unique<SceneManager>(*this);
}

Engine::~Engine() {
  scenes_->shutdown();
  timers_.clear();
  tweens_.clear();
  frameListeners_.clear();
  stage_->removeAll();
  scenes_.reset();
  audio_.reset();
  drawer_.reset();
  resources_.clearCache();
  destroyScreen();
  TTF_Quit();
  IMG_Quit();
  SDL_Quit();
}

void Engine::createScreen() {
  if (options_.headless) {
    offscreen_ = SDL_CreateRGBSurfaceWithFormat(0, metrics_.pixelWidth, metrics_.pixelHeight, 32,
                                                SDL_PIXELFORMAT_ARGB8888);
    renderer_ = offscreen_ ? SDL_CreateSoftwareRenderer(offscreen_) : nullptr;
    if (!renderer_)
      sayError(std::string("wombaloo: no offscreen renderer: ") + SDL_GetError() + "\n");
    return;
  }
  // Asked before this process opens the display: the probe runs in a child of its own.
  std::optional<std::string> gl;
  if (options_.renderer == RendererPreference::Auto) gl = probeGlRenderer();
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    sayError(std::string("wombaloo: no display (") + SDL_GetError() + "); use --headless\n");
    throw std::runtime_error("no display");
  }
  SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "linear");
  SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
  SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
  Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
  if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  window_ = SDL_CreateWindow("Wombaloo", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                             options_.width, options_.height, flags);
  if (!window_) throw std::runtime_error(std::string("no window: ") + SDL_GetError());
#ifndef __EMSCRIPTEN__
  // (A browser's page has its icons in its manifest; SDL gives a canvas none.)
  setWindowIcon();
#endif
  createWindowRenderer(gl);
  if (!renderer_) throw std::runtime_error(std::string("no renderer: ") + SDL_GetError());
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  metrics_ = ContentMetrics::compute(w, h);
}

void Engine::createWindowRenderer(const std::optional<std::string>& gl) {
  if (useSoftwareRenderer(options_.renderer, gl)) {
    // Painting straight into the window's surface: no copy through a GL texture each frame.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (renderer_) {
      if (options_.renderer == RendererPreference::Auto)
        sayError("wombaloo: painting with the software renderer (" +
                 (gl ? "the display's GL, " + *gl + ", runs on the CPU" : "no GL") + ")\n");
      return;
    }
    sayError(std::string("wombaloo: no software renderer (") + SDL_GetError() + "); trying GL\n");
  }
  renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
  if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
}

// The game's icon for the window's title bar and the task switcher, from the resource folder.
void Engine::setWindowIcon() {
  const std::string file = "icons/wombaloo.png";
  if (!resources_.exists(file)) {
    resources_.report(file, "missing");
    return;
  }
  SDL_Surface* icon = IMG_Load(resources_.path(file).string().c_str());
  if (!icon) {
    resources_.report(file, std::string("cannot decode picture (") + IMG_GetError() + ")");
    return;
  }
  SDL_SetWindowIcon(window_, icon);
  SDL_FreeSurface(icon);
}

void Engine::destroyScreen() {
  if (renderer_) SDL_DestroyRenderer(renderer_);
  renderer_ = nullptr;
  if (offscreen_) SDL_FreeSurface(offscreen_);
  offscreen_ = nullptr;
  if (window_) SDL_DestroyWindow(window_);
  window_ = nullptr;
}

void Engine::print(const std::string& line) {
  if (options_.keepConsole) {
    // Kept until `console` asks, within a bound: a client that never asks loses the oldest.
    if (console_.size() >= limits::kMaxConsoleLines)
      console_.erase(console_.begin(), console_.begin() + limits::kMaxConsoleLines / 2);
    console_.push_back(line);
    sayError(line + "\n");
  } else {
    sayOut(line + "\n");
  }
}

std::vector<std::string> Engine::takeConsole() {
  auto out = std::move(console_);
  console_.clear();
  return out;
}

std::shared_ptr<Image> Engine::newImage(Group& parent, const std::string& file, float x, float y) {
  auto image = std::make_shared<Image>(resources_.texture(file), file);
  image->x = x;
  image->y = y;
  parent.insert(image);
  return image;
}

std::shared_ptr<Sprite> Engine::newSprite(Group& parent, const std::string& file, float frameW,
                                          float frameH, int frames,
                                          std::vector<SpriteSequence> sequences) {
  auto sprite = std::make_shared<Sprite>(
      ImageSheet::row(resources_.texture(file), file, frameW, frameH, frames),
      std::move(sequences));
  parent.insert(sprite);
  return sprite;
}

std::shared_ptr<Text> Engine::newText(Group& parent, const std::string& text,
                                      const std::string& font, float size, float x, float y) {
  drawer_->preloadFont(font, size);
  auto t = std::make_shared<Text>(text, font, size);
  t->x = x;
  t->y = y;
  parent.insert(t);
  return t;
}

int Engine::addFrameListener(std::function<void(double)> listener) {
  const int id = nextListenerId_++;
  frameListeners_[id] = std::move(listener);
  return id;
}

void Engine::removeFrameListener(int& id) {
  frameListeners_.erase(id);
  id = 0;
}

int Engine::addKeyListener(std::function<bool(const KeyEvent&)> listener) {
  const int id = nextListenerId_++;
  keyListeners_[id] = std::move(listener);
  return id;
}

int Engine::addResizeListener(std::function<void()> listener) {
  const int id = nextListenerId_++;
  resizeListeners_[id] = std::move(listener);
  return id;
}

bool Engine::touch(TouchPhase phase, float x, float y, int id) {
  if (paused()) return false;
  return touches_.dispatch(phase, x, y, id, scenes_->touchLayers());
}

bool Engine::key(const std::string& name, KeyPhase phase) {
  if (paused()) return false;  // the back key waits for the game to come back
  bool handled = false;
  const KeyEvent event{name, phase};
  auto listeners = keyListeners_;  // a listener may add another
  for (auto& [id, listener] : listeners) handled = listener(event) || handled;
  return handled;
}

void Engine::resize(int pixelWidth, int pixelHeight) {
  // Headless, the offscreen screen keeps its size: only the metrics (and what is built from
  // them later) follow the new one.
  metrics_ = ContentMetrics::compute(pixelWidth, pixelHeight);
  auto listeners = resizeListeners_;
  for (auto& [id, listener] : listeners) listener();
}

void Engine::setBackground(Background why, bool inBackground) {
  const bool was = paused();
  const auto bit = static_cast<unsigned>(why);
  background_ = inBackground ? background_ | bit : background_ & ~bit;
  if (paused() == was) return;
  const Uint64 ticks = SDL_GetTicks64();
  if (paused()) {
    backgroundSince_ = ticks;
    audio_->pause();
  } else {
    backgroundMs_ += ticks - backgroundSince_;
    audio_->resume();
  }
}

void Engine::toggleFullscreen() {
#ifndef __EMSCRIPTEN__
  if (!window_) return;
  const bool on = fullscreen();
  if (on && options_.fullscreenLocked) return;
  if (SDL_SetWindowFullscreen(window_, on ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP) != 0)
    sayError(std::string("wombaloo: full screen could not change: ") + SDL_GetError() + "\n");
  // Where the window has its new size at once; elsewhere its size-changed event follows.
  followWindowSize();
#endif
}

void Engine::followWindowSize() {
  // The window's surface may be a new one, holding nothing of the last frame.
  drawer_->forgetLastFrame();
  int w = 0, h = 0;
  if (!renderer_ || SDL_GetRendererOutputSize(renderer_, &w, &h) != 0) return;
  if (w != metrics_.pixelWidth || h != metrics_.pixelHeight) resize(w, h);
}

bool Engine::fullscreen() const {
  return window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
}

void Engine::frame(double now) {
  timers_.fire(now);
  auto listeners = frameListeners_;  // listeners may remove themselves or others
  for (auto& [id, listener] : listeners) {
    if (frameListeners_.count(id)) listener(now);
  }
  tweens_.update(now);
  scenes_->update(now);
  audio_->update();
}

void Engine::advanceFrame() {
  if (paused()) {
    if (window_) pollEvents();  // the window may come back
    return;
  }
  clock_.step();
  const double start = cpuMs();
  frame(clock_.now());
  const double updateMs = cpuMs() - start;
  if (!window_) {
    // Headless frames are painted only for --stats, so that it has something to count.
    if (options_.stats) {
      render();
      countFrame(updateMs);
    }
    return;
  }
  // Driven in a window (automation without --headless): every frame is painted, shown and held
  // to the frame rate, so what is measured from outside is what a child would see.
  pollEvents();
  render();
  countFrame(updateMs);
  const Uint64 now = SDL_GetTicks64();
  const double due = static_cast<double>(lastShown_) + clock_.frameMs();
  if (lastShown_ != 0 && now + 1 < due) SDL_Delay(static_cast<Uint32>(due - now));
  lastShown_ = SDL_GetTicks64();
}

const DrawList& Engine::buildDrawList() {
  drawList_.clear();
  // The screen the list is painted on (headless, the offscreen one keeps its size).
  drawList_.width = metrics_.pixelWidth;
  drawList_.height = metrics_.pixelHeight;
  if (renderer_) SDL_GetRendererOutputSize(renderer_, &drawList_.width, &drawList_.height);
  drawer_->build(*stage_, metrics_.toPixels(), clock_.now(), drawList_);
  lastDrawCalls_ = drawList_.drawCalls();
  return drawList_;
}

void Engine::render() {
  if (!renderer_) return;
  const double start = cpuMs();
  buildDrawList();
  const double built = cpuMs();
  drawer_->drawFrame(renderer_, drawList_, offscreen_);
  const double drawn = cpuMs();
  if (window_) SDL_RenderPresent(renderer_);
  stats_.buildMs += built - start;
  stats_.rasteriseMs += drawn - built;
  stats_.presentMs += cpuMs() - drawn;
  stats_.drawCalls += static_cast<double>(drawer_->lastDrawCalls());
  stats_.screens += drawer_->lastScreensPainted();
}

double Engine::lastScreensPainted() const {
  return drawer_->lastScreensPainted();
}

void Engine::letGoOfKeptFrames() {
  drawer_->forgetLastFrame();
}

void Engine::countFrame(double updateMs) {
  if (!options_.stats) return;
  ++stats_.frames;
  stats_.updateMs += updateMs;
  if (clock_.now() < stats_.nextReport) return;
  const double n = stats_.frames;
  char line[256];
  std::snprintf(line, sizeof line,
                "stats: %d frames shown; per frame: update %.2f ms, draw list %.2f ms, "
                "rasterise %.2f ms, present %.2f ms (CPU), %.1f draw calls, %.2f screens painted",
                stats_.frames, stats_.updateMs / n, stats_.buildMs / n, stats_.rasteriseMs / n,
                stats_.presentMs / n, stats_.drawCalls / n, stats_.screens / n);
  sayError(std::string(line) + "\n");
  const double next = stats_.nextReport + 1000;
  stats_ = Stats{};
  stats_.nextReport = std::max(next, clock_.now() + 1);
}

bool Engine::screenshot(const std::filesystem::path& file, std::string* error) {
  if (!renderer_) return failed(error, "no screen to take a picture of");
  buildDrawList();
  return drawAndSave(drawList_, file, error);
}

bool Engine::savePicture(const Node& node, const std::filesystem::path& file, std::string* error) {
  if (!renderer_) return failed(error, "no screen to take a picture of");
  DrawList list;
  SDL_GetRendererOutputSize(renderer_, &list.width, &list.height);
  const Affine above = node.parent() ? node.parent()->worldTransform() : Affine{};
  drawer_->build(node, metrics_.toPixels() * above, clock_.now(), list);
  return drawAndSave(list, file, error);
}

bool Engine::drawAndSave(const DrawList& list, const std::filesystem::path& file,
                         std::string* error) {
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(renderer_, &w, &h);
  // Drawn afresh into a picture of its own, so that the screen keeps the frame it shows (on the
  // software renderer it is the frame the next one is repainted from); on the screen only when
  // there is no room for one, and then the next frame is painted whole.
  SDL_Texture* shown = SDL_GetRenderTarget(renderer_);
  SDL_Texture* canvas =
      SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, w, h);
  if (!canvas || SDL_SetRenderTarget(renderer_, canvas) != 0) drawer_->forgetLastFrame();
  drawer_->draw(renderer_, list);
  SDL_Surface* shot = SDL_CreateRGBSurfaceWithFormat(0, w, h, 32, SDL_PIXELFORMAT_ARGB8888);
  // Encoded in memory, then written with every write checked: the PNG writer does not say
  // when a write fails.
  std::string png;
  const bool encoded = shot &&
                       SDL_RenderReadPixels(renderer_, nullptr, SDL_PIXELFORMAT_ARGB8888,
                                            shot->pixels, shot->pitch) == 0 &&
                       IMG_SavePNG_RW(shot, appendingTo(png), 1) == 0;
  if (canvas) {
    SDL_SetRenderTarget(renderer_, shown);
    SDL_DestroyTexture(canvas);
  }
  if (shot) SDL_FreeSurface(shot);
  if (!encoded) return failed(error, std::string("cannot make the picture: ") + SDL_GetError());
  std::string why;
  if (!files::writeChecked(file, png, why)) return failed(error, why);
  return true;
}

void Engine::pollEvents() {
  SDL_Event e;
  while (SDL_PollEvent(&e)) {
    switch (e.type) {
      case SDL_QUIT:
        quit_ = true;
        break;
      case SDL_KEYDOWN:
      case SDL_KEYUP: {
        // F11 and Alt+Enter belong to the window, not to the game.
        const SDL_Keycode sym = e.key.keysym.sym;
        if (sym == SDLK_F11 || (sym == SDLK_RETURN && (e.key.keysym.mod & KMOD_ALT))) {
          if (e.type == SDL_KEYDOWN && !e.key.repeat) toggleFullscreen();
          break;
        }
        if (e.type == SDL_KEYUP)
          key(keyName(sym), KeyPhase::Up);
        else if (!e.key.repeat)
          key(keyName(sym), KeyPhase::Down);
        break;
      }
      case SDL_MOUSEBUTTONDOWN:
      case SDL_MOUSEBUTTONUP:
      case SDL_MOUSEMOTION: {
        if (e.type == SDL_MOUSEMOTION && !(e.motion.state & SDL_BUTTON_LMASK)) break;
        if (e.type != SDL_MOUSEMOTION && e.button.button != SDL_BUTTON_LEFT) break;
        int ww = 1, wh = 1;
        SDL_GetWindowSize(window_, &ww, &wh);
        const float sx = static_cast<float>(metrics_.pixelWidth) / ww,
                    sy = static_cast<float>(metrics_.pixelHeight) / wh;
        const float px = (e.type == SDL_MOUSEMOTION ? e.motion.x : e.button.x) * sx;
        const float py = (e.type == SDL_MOUSEMOTION ? e.motion.y : e.button.y) * sy;
        const Point p = metrics_.toContent(px, py);
        const TouchPhase phase = e.type == SDL_MOUSEBUTTONDOWN ? TouchPhase::Began
                                 : e.type == SDL_MOUSEBUTTONUP ? TouchPhase::Ended
                                                               : TouchPhase::Moved;
        if (phase == TouchPhase::Began || touches_.isDown(1)) touch(phase, p.x, p.y, 1);
        break;
      }
      case SDL_FINGERDOWN:
      case SDL_FINGERUP:
      case SDL_FINGERMOTION: {
        const Point p = metrics_.toContent(e.tfinger.x * metrics_.pixelWidth,
                                           e.tfinger.y * metrics_.pixelHeight);
        const int id = 100 + static_cast<int>(e.tfinger.fingerId % 100000);
        const TouchPhase phase = e.type == SDL_FINGERDOWN ? TouchPhase::Began
                                 : e.type == SDL_FINGERUP ? TouchPhase::Ended
                                                          : TouchPhase::Moved;
        if (phase == TouchPhase::Began || touches_.isDown(id)) touch(phase, p.x, p.y, id);
        break;
      }
      case SDL_RENDER_TARGETS_RESET:
      case SDL_RENDER_DEVICE_RESET:
        // The picture the last frame was kept in is gone: the next one is painted whole.
        drawer_->forgetLastFrame();
        break;
      case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_RESIZED)
          followWindowSize();
#ifndef __EMSCRIPTEN__
        // In a browser the page reports its own visibility (a blur there is no pause).
        switch (e.window.event) {
          case SDL_WINDOWEVENT_FOCUS_LOST:
          case SDL_WINDOWEVENT_FOCUS_GAINED:
            setBackground(Background::FocusLost, e.window.event == SDL_WINDOWEVENT_FOCUS_LOST);
            break;
          case SDL_WINDOWEVENT_MINIMIZED:
          case SDL_WINDOWEVENT_RESTORED:
          case SDL_WINDOWEVENT_MAXIMIZED:
            setBackground(Background::Minimised, e.window.event == SDL_WINDOWEVENT_MINIMIZED);
            break;
          case SDL_WINDOWEVENT_HIDDEN:
          case SDL_WINDOWEVENT_SHOWN:
            setBackground(Background::Hidden, e.window.event == SDL_WINDOWEVENT_HIDDEN);
            break;
          default:
            break;
        }
#endif
        break;
      case SDL_APP_WILLENTERBACKGROUND:
      case SDL_APP_DIDENTERBACKGROUND:
        setBackground(Background::App, true);
        break;
      case SDL_APP_WILLENTERFOREGROUND:
      case SDL_APP_DIDENTERFOREGROUND:
        setBackground(Background::App, false);
        break;
      default:
        break;
    }
  }
}

double Engine::windowFrame(std::uint64_t start) {
  pollEvents();
  if (paused()) return 0;
  // Time spent in the background never reaches the clock.
  const double frameStart = static_cast<double>(SDL_GetTicks64() - start - backgroundMs_);
  clock_.stepTo(frameStart);
  const double cpuStart = cpuMs();
  frame(clock_.now());
  const double updateMs = cpuMs() - cpuStart;
  render();
  countFrame(updateMs);
  return static_cast<double>(SDL_GetTicks64() - start - backgroundMs_) - frameStart;
}

void Engine::runWindowLoop() {
  quit_ = false;
  const Uint64 start = SDL_GetTicks64();
#ifdef __EMSCRIPTEN__
  // In a browser the page owns the loop: one frame per display refresh, as vsync paces the
  // native window (the browser then keeps time for touches and drawing between frames, even on
  // a slow device). A page that sets Module.frameTimer gets one frame per timer tick at the
  // game's frame rate instead, which a headless browser on a virtual time budget needs.
  // This never returns; the engine lives on.
  static Uint64 browserStart = 0;
  browserStart = start;
  const bool timer = EM_ASM_INT({ return Module.frameTimer ? 1 : 0; }) != 0;
  emscripten_set_main_loop_arg(
      [](void* self) {
        auto& engine = *static_cast<Engine*>(self);
        if (engine.quitRequested()) {
          emscripten_cancel_main_loop();
          // The page decides what leaving looks like.
          EM_ASM({
            if (Module.onExit) Module.onExit();
          });
          return;
        }
        engine.windowFrame(browserStart);
      },
      this, timer ? options_.framesPerSecond : 0, 1);
#else
  while (!quitRequested()) {
    if (paused()) {
      SDL_WaitEventTimeout(nullptr, 100);  // asleep until something happens
      pollEvents();
      continue;
    }
    const double spent = windowFrame(start);
    // Keep the frame rate when vsync is off or slower than wanted.
    if (spent < clock_.frameMs() - 1)
      SDL_Delay(static_cast<Uint32>(clock_.frameMs() - spent - 0.5));
  }
#endif
}

}  // namespace engine
