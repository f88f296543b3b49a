/*
 * Turns the command line into options, builds the engine from them, opens the first scene and
 * answers keys and resizes. parseCommandLine runs first; its result goes to the App constructor,
 * which settles frame rate, stored settings and kiosk mode while the engine does not yet exist.
 * start() then fills the screen metrics and the other globals before it asks for a scene. Those
 * globals are the shared state: MainMenu decides where the back key leads, and nEscena picks the
 * resource group of scenes whose name carries no number.
 */
#include "app/app.hpp"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <limits>
#include <optional>

#include "app/globals.hpp"
#include "app/resource_folder.hpp"
#include "app/user_settings.hpp"
#include "app/version.hpp"
#include "engine/core/limits.hpp"
#include "engine/core/random.hpp"
#include "engine/core/say.hpp"
#include "engine/display/rect.hpp"
#include "engine/platform/executable.hpp"
#include "scenes/scenes.hpp"
#include "scenes/themed_scenes.hpp"

namespace game {

namespace {

// As a stream writes a double: six significant digits, %g's way.
std::string formatNumber(double v) {
  // The longest results, such as -1.23457e-308, take 13 characters, so 32 bytes leave room to
  // spare.
  char text[32];
  std::snprintf(text, sizeof text, "%g", v);
  return text;
}

// An int read as a stream reads one: spaces skipped, a sign, decimal digits; nullopt when there
// are none or the number is out of range. `at` moves past what was read.
std::optional<int> readInt(const char*& at) {
  char* end = nullptr;
  // strtol sets errno on overflow but never clears it, so an old ERANGE would make a good number
  // look out of range.
  errno = 0;
  const long n = std::strtol(at, &end, 10);
  // An unmoved `end` means no digits were found. The int limits matter where long is wider than
  // int, since strtol then accepts numbers that the cast would change.
  if (end == at || errno == ERANGE || n < std::numeric_limits<int>::min() ||
      n > std::numeric_limits<int>::max())
    return std::nullopt;
  at = end;
  return static_cast<int>(n);
}

// "WxH" as `in >> w >> x >> h` read it, the whole text used.
bool readSize(const std::string& text, int& w, int& h) {
  const char* at = text.c_str();
  // With "1280x720" the first read stops on the x, the second takes 720 and must end on the
  // terminator, so "1280x720p" is refused. Zero and negative numbers pass here; the caller turns
  // them away.
  const auto width = readInt(at);
  if (!width) return false;
  while (std::isspace(static_cast<unsigned char>(*at))) ++at;
  // On a text that ends here, `at` steps past the terminator, but the function returns before it
  // is read again.
  if (*at++ != 'x') return false;
  const auto height = readInt(at);
  if (!height || *at != '\0') return false;
  // Written only when both numbers are good, so a refused text leaves the caller's values as they
  // were.
  w = *width;
  h = *height;
  return true;
}

}  // namespace

int framesPerSecondFor(const std::string& platformName, const std::string& platformVersion) {
  if (platformName != "iPhone OS") return 60;
  // The first three characters of the version as a number: "3.1.3" is 3.1, "10.3" is 10.
  const std::string head = platformVersion.substr(0, 3);
  char* end = nullptr;
  const double version = std::strtod(head.c_str(), &end);
  // Nothing numeric at the start, an empty version included, counts as a current system and gets
  // 60.
  if (end == head.c_str()) return 60;
  return version < 3.2 ? 30 : 60;
}

std::string resourceGroupOf(const std::string& scene) {
  if (scene == "kivarn") return "wordmark";
  if (scene == "splash") return "title";
  if (scene == "intro" || scene == "exitmenu" || scene == "celebration") return "menu";
  // The digit in the name wins over nEscena: "puzzle3" gives "escena3" whatever scene is chosen.
  // "puzzle8" or "puzzle12" does not match and falls through to nEscena.
  if (scene.rfind("puzzle", 0) == 0 && scene.size() == 7 && scene[6] >= '1' && scene[6] <= '7')
    return "escena" + scene.substr(6);
  // nEscena is read at the moment of the call, so the answer for the same scene name changes when
  // another themed scene is chosen.
  return "escena" + std::to_string(nEscena);
}

std::string firstScreenGroupOf(const std::string& scene) {
  return scene == "kivarn" ? "opening" : resourceGroupOf(scene);
}

App::App(LaunchOptions options) : options_(std::move(options)) {
  // Overwrites any rate already in the options: the platform's name and version alone decide it.
  options_.engine.framesPerSecond =
      framesPerSecondFor(options_.engine.platformName, options_.engine.platformVersion);
  options_.engine.keepConsole = options_.automation;
  // What a parent chose, kept between runs, before the window opens (kiosk mode fills it).
  engine::SettingsStore store;
  // A file named on the command line is used even headless or under automation. Without one, those
  // two modes leave the store as constructed, with no file chosen.
  if (options_.settingsFile)
    store = engine::SettingsStore::file(*options_.settingsFile);
  else if (!options_.engine.headless && !options_.automation)
    store = engine::SettingsStore::usual("wombaloo");
  // The settings must be read before the next line moves the store away.
  settings = loadSettings(store);
  useSettingsStore(std::move(store));
  // The command line can switch these on but not off. The result goes into separate globals and
  // not into `settings`, so a later saveSettings() does not store a choice made for one run.
  parentalGate = options_.parentalGate || settings.parentalGate;
  kioskMode = options_.kiosk || settings.kiosk;
  // Has to happen before the engine is built, because the engine takes its options in its
  // constructor.
  if (kioskMode) options_.engine.fullscreen = options_.engine.fullscreenLocked = true;
  engine_ = std::make_unique<engine::Engine>(options_.engine);
  // With a fade of 0 ms the music level jumps straight to its target, so a stored "off" holds from
  // the first sound.
  engine_->audio().setMusicOn(settings.music, 0);
  engine_->audio().setEffectsOn(settings.effects);
  engine::random().seed(options_.seed ? *options_.seed
                                      : static_cast<std::uint32_t>(std::time(nullptr)));
  registerScenes(engine_->scenes());
}

App::~App() = default;

void App::computeMetrics() {
  const auto& m = engine_->metrics();
  auto show = [this](const char* name, float value) {
    engine_->print(std::string(name) + "=" + formatNumber(value));
  };
  ANCHO = m.contentWidth;
  show("ANCHO", ANCHO);
  ALTO = m.contentHeight;
  show("ALTO", ALTO);
  ANCHOt = m.visibleWidth;
  show("ANCHOt", ANCHOt);
  ALTOt = m.visibleHeight;
  show("ALTOt", ALTOt);
  // Half of what the visible screen has beyond the content, as a negative number. With content 960
  // wide and 1280 visible, LEFT is (960 - 1280) / 2 = -160 and RIGHT is 960 + 160 = 1120. The
  // order counts: RIGHT and BOTTOM are derived from LEFT and TOP.
  LEFT = (ANCHO - ANCHOt) / 2;
  show("LEFT", LEFT);
  RIGHT = ANCHO - LEFT;
  show("RIGHT", RIGHT);
  TOP = (ALTO - ALTOt) / 2;
  show("TOP", TOP);
  BOTTOM = ALTO - TOP;
  show("BOTTOM", BOTTOM);
}

void App::start() {
  auto& e = *engine_;
  // The whole screen for the game: no status bar, no dimming, multitouch, immersive mode.
  e.device().hideStatusBar();
  e.device().disableIdleTimer();
  e.device().enableMultitouch();
  e.device().requestImmersive();
  // The backdrop below is sized and placed from these globals, so they must be filled first.
  computeMetrics();
  // Every launch starts from the same values: nothing is saved between runs.
  MainMenu = true;
  nEscena = 4;
  nivel = 1;
  mfont = "font.otf";
  // The click sounds, loaded once for the whole run.
  SoundButton = "mp3/button.mp3";
  SoundBack = "mp3/button.mp3";
  e.audio().load(SoundButton);
  e.audio().load(SoundBack);
  // A black backdrop beneath every scene: where no scene paints, the screen is black.
  auto backdrop = std::make_shared<engine::Rect>(1.3f * ANCHOt, ALTOt);
  backdrop->x = ANCHO / 2;
  backdrop->y = ALTO / 2;
  backdrop->fill = {0, 0, 0, 1};
  e.stage().insert(backdrop, 0);
  // The opening sequence, or the scene asked for on the command line.
  if (options_.startScene.empty()) {
    e.scenes().gotoScene("kivarn", engine::Transition::fade(300));
    // `e` refers to the engine itself, so the capture stays good after start() returns, for as
    // long as the App keeps the engine.
    e.timers().after(e.now(), 5000,
                     [&e](int) { e.scenes().gotoScene("splash", engine::Transition::fade(300)); });
  } else {
    const std::string& s = options_.startScene;
    // Set before gotoScene, since the resource group of a scene may depend on it. A scene without
    // a number keeps the 4 set above.
    if (const auto n = themedSceneNumber(s)) nEscena = *n;
    // Any other starting scene counts as inside the game, so the back key there leads to "intro"
    // and not to the exit overlay.
    MainMenu = s == "kivarn" || s == "splash" || s == "intro";
    e.scenes().gotoScene(s);
  }
  // The listeners keep `this`. An App can be neither copied nor moved, and it owns the engine that
  // holds them, so the pointer stays good while the engine runs.
  e.addKeyListener([this](const engine::KeyEvent& k) { return onKeyEvent(k); });
  // Development keys only in the desktop simulator.
  if (e.device().simulator)
    e.addKeyListener([this](const engine::KeyEvent& k) { return developmentKey(k); });
  e.addResizeListener([this] { onResize(); });
}

void App::backAction() {
  if (MainMenu) {
    engine_->scenes().showOverlay("exitmenu", true, engine::Transition::fade(200));
  } else {
    engine_->scenes().gotoScene("intro", engine::Transition::fade(300));
  }
}

bool App::onKeyEvent(const engine::KeyEvent& event) {
  engine_->print("key: " + event.name);
  if (event.name != "back") return false;
  // The press is only noted and claimed; the action waits for the release. A release that arrives
  // before any press has been seen is left unhandled.
  if (event.phase == engine::KeyPhase::Down) {
    downPress = true;
    return true;
  }
  if (!downPress) return false;
  backAction();
  return true;
}

bool App::developmentKey(const engine::KeyEvent& event) {
  if (event.phase != engine::KeyPhase::Down) return false;
  if (event.name == "s") {
    engine::Scene* scene = engine_->scenes().current();
    // Without a current scene and its view there is nothing to picture, and the key is reported as
    // unhandled.
    if (scene && scene->view()) {
      const auto& m = engine_->metrics();
      std::error_code ec;
      std::filesystem::create_directories(options_.screenshotFolder, ec);
      // The name joins the pixel size and the engine's time without its fraction: 1280x720 at
      // 5321.7 gives "1280x720_5321.png".
      const auto file = std::filesystem::path(options_.screenshotFolder) /
                        (std::to_string(m.pixelWidth) + "x" + std::to_string(m.pixelHeight) + "_" +
                         std::to_string(static_cast<long long>(engine_->now())) + ".png");
      engine_->savePicture(*scene->view(), file);
      engine_->print("capturando");
      return true;
    }
    return false;
  }
  // Acts on the press itself, without going through downPress, and still reports the key as
  // unhandled.
  if (event.name == "q") backAction();
  return false;
}

void App::onResize() {
  engine_->print("resize");
  computeMetrics();
}

nlohmann::json App::globals() const {
  // Each entry must stay a pair that starts with a string: that is how the JSON library knows to
  // build an object and not an array.
  return {{"ANCHO", ANCHO},
          {"ALTO", ALTO},
          {"ANCHOt", ANCHOt},
          {"ALTOt", ALTOt},
          {"LEFT", LEFT},
          {"RIGHT", RIGHT},
          {"TOP", TOP},
          {"BOTTOM", BOTTOM},
          {"nEscena", nEscena},
          {"nivel", nivel},
          {"MainMenu", MainMenu},
          {"nPuzzles", nPuzzles > 0 ? nlohmann::json(nPuzzles) : nlohmann::json(nullptr)}};
}

namespace {

// Printed by --help and after each error that goes through fail(). Nothing ties it to the branches
// of parseCommandLine, so a new option has to be added in both places.
const char* kHelp =
    "Usage: wombaloo [options]\n"
    "  --headless                 render offscreen; no display or sound card needed\n"
    "  --size WxH                 screen size in pixels (default 960x720; 1280x720 is 16:9)\n"
    "  --fullscreen               fill the screen\n"
    "  --seed N                   seed the random generator (default: the clock)\n"
    "  --resources DIR            the resource folder (default: beside the binary, else\n"
    "                             ../share/games/wombaloo/resources or\n"
    "                             ../share/wombaloo/resources from the binary's folder)\n"
    "  --platform NAME            behave as on that platform (\"Android\", \"iPhone OS\", ...)\n"
    "  --platform-version V       that platform's version (\"3.1.3\", ...)\n"
    "  --simulator                the desktop simulator: development keys s (picture) and q "
    "(back)\n"
    "  --mute                     play no sound\n"
    "  --scene NAME               start in that scene (puzzleN sets the scene number too)\n"
    "  --automation               the test-automation protocol on stdin/stdout (with --headless;\n"
    "                             in a window every frame is also painted and shown)\n"
    "  --screenshots DIR          pictures go below DIR (default: automation screenshots below\n"
    "                             the working directory, the simulator's into screenshots/)\n"
    "  --renderer auto|software|gpu  what paints the window (default auto: SDL's software\n"
    "                             renderer where the only GL runs on the CPU, else the GPU)\n"
    "  --parental-gate            exit and rate first ask for a grown-up's three-second hold\n"
    "  --kiosk                    full screen; the exit button and back key never leave the\n"
    "                             game, the rate button does nothing\n"
    "  --settings FILE            keep the sound switches, gate and kiosk settings in FILE\n"
    "                             (default: $XDG_CONFIG_HOME/wombaloo/settings.json, that is\n"
    "                             ~/.config/wombaloo/settings.json; none with --headless or\n"
    "                             --automation)\n"
    "  --version                  print the version and exit\n"
    "  --stats                    once a second on stderr: frames shown, CPU ms per frame\n"
    "                             (update, draw list, rasterise, present), draw calls and\n"
    "                             pixels painted as a multiple of the screen\n"
    "  --help                     this list\n"
    "Keys: Escape is the back key; F11 or Alt+Enter turns full screen on and off.\n";

}  // namespace

// Options are taken from left to right: a later one overrides an earlier one, and the first error,
// --help or --version ends the parse. `exitCode` is written only when nullopt is returned: 0 after
// help or version, 2 after an error.
std::optional<LaunchOptions> parseCommandLine(int argc, char** argv, int& exitCode) {
  LaunchOptions o;
  bool resourcesGiven = false;
  o.engine.headless = false;
  auto fail = [&](const std::string& why) -> std::optional<LaunchOptions> {
    engine::sayError("wombaloo: " + why + "\n" + kHelp);
    exitCode = 2;
    return std::nullopt;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Takes the next argument whatever it looks like, so "--platform --mute" names the platform
    // "--mute". Moving the shared `i` keeps the loop from reading the value again as an option.
    auto value = [&](std::string& out) {
      if (i + 1 >= argc) return false;
      out = argv[++i];
      return true;
    };
    std::string v;
    if (arg == "--help" || arg == "-h") {
      engine::sayOut(kHelp);
      exitCode = 0;
      return std::nullopt;
    } else if (arg == "--version") {
      engine::sayOut(std::string("wombaloo ") + kVersion + "\n");
      exitCode = 0;
      return std::nullopt;
    } else if (arg == "--headless") {
      o.engine.headless = true;
    } else if (arg == "--fullscreen") {
      o.engine.fullscreen = true;
    } else if (arg == "--simulator") {
      o.engine.simulator = true;
    } else if (arg == "--stats") {
      o.engine.stats = true;
    } else if (arg == "--mute") {
      o.engine.mute = true;
    } else if (arg == "--parental-gate") {
      o.parentalGate = true;
    } else if (arg == "--kiosk") {
      o.kiosk = true;
    } else if (arg == "--settings") {
      if (!value(v) || v.empty()) return fail("--settings wants a file");
      o.settingsFile = v;
    } else if (arg == "--automation") {
      o.automation = true;
    } else if (arg == "--size") {
      int w = 0, h = 0;
      const int most = engine::limits::kMaxScreenSide;
      // A missing value is passed on as an empty text, which readSize refuses, so one message
      // covers both cases.
      if (!readSize(value(v) ? v : "", w, h) || w <= 0 || h <= 0)
        return fail("--size wants WxH, for example 1280x720");
      if (w > most || h > most)
        return fail("--size " + v + " is larger than the game can draw (at most " +
                    std::to_string(most) + "x" + std::to_string(most) + ")");
      o.engine.width = w;
      o.engine.height = h;
    } else if (arg == "--seed") {
      if (!value(v)) return fail("--seed wants a number");
      char* end = nullptr;
      const unsigned long long seed = std::strtoull(v.c_str(), &end, 10);
      // `end` stops at the first character that is not part of the number, so "12a" is refused. An
      // empty text also ends on the terminator and needs its own test.
      if (*end || v.empty()) return fail("--seed wants a whole number");
      o.seed = static_cast<std::uint32_t>(seed);
    } else if (arg == "--resources") {
      if (!value(v)) return fail("--resources wants a folder");
      std::error_code ec;
      // The error_code forms return false where a path cannot be examined, instead of throwing.
      // The exists() call only chooses the wording.
      if (!std::filesystem::is_directory(v, ec))
        return fail("--resources " + v +
                    (std::filesystem::exists(v, ec) ? " is not a folder" : " does not exist"));
      o.engine.resources = v;
      resourcesGiven = true;
    } else if (arg == "--platform") {
      if (!value(v)) return fail("--platform wants a name");
      o.engine.platformName = v;
    } else if (arg == "--platform-version") {
      if (!value(v)) return fail("--platform-version wants a version");
      o.engine.platformVersion = v;
    } else if (arg == "--renderer") {
      const auto preference = engine::parseRendererPreference(value(v) ? v : "");
      if (!preference) return fail("--renderer wants auto, software or gpu");
      o.engine.renderer = *preference;
    } else if (arg == "--scene") {
      if (!value(v)) return fail("--scene wants a scene name");
      const auto names = sceneNames();
      // Checked here so that a mistyped name ends with the list of scenes before any window opens.
      if (std::find(names.begin(), names.end(), v) == names.end()) {
        std::string known;
        for (const auto& n : names) known += (known.empty() ? "" : ", ") + n;
        return fail("there is no scene named \"" + v + "\" (the scenes: " + known + ")");
      }
      o.startScene = v;
    } else if (arg == "--screenshots") {
      if (!value(v)) return fail("--screenshots wants a folder");
      std::error_code ec;
      std::filesystem::create_directories(v, ec);
      // The folder itself is the test, not the result of creating it, because create_directories
      // also returns false for a folder that was already there.
      if (!std::filesystem::is_directory(v, ec))
        return fail("--screenshots " + v + " is not a folder");
      o.screenshotFolder = o.automationScreenshots = v;
    } else {
      return fail("unknown option " + arg);
    }
  }
  // The search waits until all options are read, so --help and --version work without a resource
  // folder, and --resources skips the search altogether.
  if (!resourcesGiven) {
    const auto candidates = resourceFolderCandidates(engine::executableFolder(argv[0]));
    const auto found = findResourceFolder(candidates);
    if (!found) {
      engine::sayError("wombaloo: " + describeMissingResourceFolder(candidates) + "\n");
      exitCode = 2;
      return std::nullopt;
    }
    o.engine.resources = *found;
  }
  return o;
}

}  // namespace game
