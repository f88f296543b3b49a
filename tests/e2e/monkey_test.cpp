// A monkey at the screen: seeded random taps, drags, two-finger touches, back keys, screen
// resizes and jumps between scenes, played into one game in this process, with a check every
// few hundred events that the game still runs and keeps a bounded number of live display
// objects, and at the end that every scene can still be entered and shows its view.
//
// All along it watches three rules of how touches and fades meet: no touch ever acts on two
// objects (only the object that took its beginning, or one it handed the touch to, hears the
// rest of it); an overlay is only ever shown over a scene it was opened from; and no scene or
// overlay arrives (its second show phase) before its fade has ended.
//
// The short run is part of the normal tests. The long one (DISABLED_ here, label `long` in
// CTest) is meant for the sanitizer build: ctest --test-dir build-asan -L long
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "engine/display/node.hpp"
#include "engine/scene/scene_manager.hpp"
#include "support/game_harness.hpp"

namespace {

using engine::KeyPhase;
using engine::TouchPhase;
using engine::Transition;
using testing_support::GameHarness;

constexpr double kFrame = 1000.0 / 60;

const std::vector<std::string> kScenes = {"kivarn",    "splash",   "intro",   "puzzle1", "puzzle2",
                                          "puzzle3",   "puzzle4",  "puzzle5", "puzzle6", "puzzle7",
                                          "menujuego", "mosaicos", "parejas"};
const std::vector<std::string> kOverlays = {"celebration", "exitmenu", "seleclevel"};
// The scenes each overlay is opened from by the game itself.
const std::map<std::string, std::set<std::string>> kOpenedFrom = {
    {"exitmenu", {"kivarn", "splash", "intro"}},
    {"seleclevel", {"mosaicos"}},
    {"celebration",
     {"puzzle1", "puzzle2", "puzzle3", "puzzle4", "puzzle5", "puzzle6", "puzzle7", "mosaicos",
      "parejas"}}};
// Screens in pixels: 4:3, 16:9, wider, taller and small ones.
const std::vector<std::pair<int, int>> kScreens = {{960, 720}, {1280, 720},  {1024, 768},
                                                   {800, 600}, {1920, 1080}, {2400, 1080},
                                                   {720, 960}, {640, 480}};

struct MonkeyRun {
  std::uint32_t seed = 1;
  long events = 3000;              // at least this many events...
  double gameMs = 0;               // ...and at least this much game time
  int checkEvery = 250;            // events between checks
  std::size_t objectLimit = 2000;  // live display objects never above this
};

struct MonkeyFigures {
  long events = 0, taps = 0, drags = 0, multitouch = 0, backKeys = 0, resizes = 0, jumps = 0,
       overlays = 0, exits = 0, checks = 0;
  double gameMs = 0;
  std::size_t largestObjectCount = 0;
  std::set<std::string> scenesSeen;
  long touchesHandedOn = 0, arrivalsWatched = 0;
};

class Monkey {
 public:
  explicit Monkey(const MonkeyRun& run)
      : run_(run),
        rng_(run.seed),
        h_({.seed = run.seed}),
        trace_(std::getenv("WOMBALOO_MONKEY_TRACE") != nullptr) {
    h_.engine().touches().setObserver([this](const engine::TouchReport& r) { watchTouch(r); });
    h_.engine().scenes().setObserver([this](const engine::SceneReport& r) { watchScene(r); });
  }
  ~Monkey() {
    h_.engine().touches().setObserver(nullptr);
    h_.engine().scenes().setObserver(nullptr);
  }

  MonkeyFigures play() {
    while (figures_.events < run_.events || h_.now() < run_.gameMs) {
      oneEvent();
      ++figures_.events;
      figures_.largestObjectCount =
          std::max(figures_.largestObjectCount, engine::Node::liveCount());
      if (figures_.events % run_.checkEvery == 0) {
        check();
        if (::testing::Test::HasFatalFailure()) break;
      }
    }
    check();
    figures_.gameMs = h_.now();
    return figures_;
  }

  // Every scene, entered by a plain change, shows its view; every overlay shows over it.
  void everySceneStillWorks() {
    h_.engine().resize(960, 720);
    for (const auto& name : kScenes) {
      if (name == "mosaicos" || name == "parejas") game::nEscena = pick(1, game::nJuegos);
      ASSERT_TRUE(h_.engine().scenes().gotoScene(name, Transition::fade(200))) << name;
      h_.advance(1500);
      EXPECT_EQ(h_.scene(), name);
      const engine::Scene* s = h_.engine().scenes().current();
      ASSERT_NE(s, nullptr) << name;
      ASSERT_NE(s->view(), nullptr) << name;
      EXPECT_FALSE(s->view()->children().empty()) << name << " shows nothing";
      EXPECT_TRUE(s->view()->visible) << name;
    }
    for (const auto& overlay : kOverlays) {
      // The level selector belongs over the tile puzzle, which it starts when it closes.
      const std::string beneath = overlay == "seleclevel" ? "mosaicos" : "intro";
      h_.engine().scenes().gotoScene(beneath, Transition::fade(100));
      h_.advance(600);
      h_.engine().scenes().hideOverlay();
      h_.advance(100);
      ASSERT_TRUE(askForOverlay(overlay, true, Transition::fade(100)));
      h_.advance(300);
      EXPECT_EQ(h_.overlay(), overlay);
      const engine::Scene* s = h_.engine().scenes().overlay();
      ASSERT_NE(s, nullptr) << overlay;
      ASSERT_NE(s->view(), nullptr) << overlay;
      EXPECT_FALSE(s->view()->children().empty()) << overlay << " shows nothing";
    }
  }

 private:
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }
  double real(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng_); }
  bool chance(double p) { return real(0, 1) < p; }

  // Game time between events: mostly a few frames, now and then long enough for the games'
  // own timers (arrivals, shuffles, boards, celebrations) to run.
  void pause() {
    const double r = real(0, 1);
    if (r < 0.70)
      h_.advance(kFrame * pick(0, 3));
    else if (r < 0.95)
      h_.advance(kFrame * pick(4, 40));
    else
      h_.advance(real(1000, 6000));
  }

  // A point to touch: on something that listens for touches, or anywhere on the screen.
  engine::Point where() {
    if (chance(0.6)) {
      const auto touchable = h_.findAll(
          [](const engine::Node& n) { return n.hasTouchListener() && n.effectivelyVisible(); });
      if (!touchable.empty()) {
        const auto* n =
            touchable[static_cast<std::size_t>(pick(0, static_cast<int>(touchable.size()) - 1))];
        engine::Point c = h_.centre(*n);
        c.x += static_cast<float>(real(-20, 20));
        c.y += static_cast<float>(real(-20, 20));
        return c;
      }
    }
    return {static_cast<float>(real(game::LEFT - 20, game::RIGHT + 20)),
            static_cast<float>(real(game::TOP - 20, game::BOTTOM + 20))};
  }

  void oneEvent() {
    holders_.clear();  // every finger is up between events
    const double r = real(0, 1);
    if (r < 0.40) {
      const auto p = where();
      trace("tap %.0f,%.0f", p.x, p.y);
      h_.tap(p.x, p.y);
      ++figures_.taps;
    } else if (r < 0.70) {
      const auto from = where();
      const engine::Point to{from.x + static_cast<float>(real(-500, 500)),
                             from.y + static_cast<float>(real(-300, 300))};
      const int steps = pick(1, 20);
      trace("drag %.0f,%.0f to %.0f,%.0f in %d", from.x, from.y, to.x, to.y, steps);
      h_.drag(from, to, steps, 1, true);
      ++figures_.drags;
    } else if (r < 0.80) {
      twoFingers();
    } else if (r < 0.84) {
      trace("back");
      h_.pressBack();
      ++figures_.backKeys;
    } else if (r < 0.86) {
      const auto [w, hgt] = kScreens[static_cast<std::size_t>(pick(0, kScreens.size() - 1))];
      trace("resize %dx%d", w, hgt);
      h_.engine().resize(w, hgt);
      ++figures_.resizes;
    } else if (r < 0.90) {
      jump();
    } else if (r < 0.91) {
      const auto& name = kOverlays[static_cast<std::size_t>(pick(0, kOverlays.size() - 1))];
      // The level selector only over the tile puzzle, the only scene it serves.
      if (name != "seleclevel" || h_.scene() == "mosaicos") {
        const bool modal = chance(0.5);
        const int ms = pick(0, 300);
        trace("overlay %s modal %d fade %d", name.c_str(), modal, ms);
        askForOverlay(name, modal, Transition::fade(ms));
        ++figures_.overlays;
      }
    }
    // The rest of the time the monkey only watches.
    pause();
    // The options' exit button asks the platform to end the app: a child would start it again.
    if (h_.engine().device().exitRequested) {
      h_.engine().device().exitRequested = false;
      ++figures_.exits;
    }
    figures_.scenesSeen.insert(h_.scene());
  }

  void twoFingers() {
    const auto a = where(), b = where();
    trace("two fingers %.0f,%.0f and %.0f,%.0f", a.x, a.y, b.x, b.y);
    h_.touch(TouchPhase::Began, a.x, a.y, 1);
    h_.touch(TouchPhase::Began, b.x, b.y, 2);
    const int steps = pick(1, 10);
    for (int i = 1; i <= steps; ++i) {
      h_.engine().advanceFrame();
      h_.touch(TouchPhase::Moved, a.x + 20.0f * i, a.y - 10.0f * i, 1);
      h_.touch(TouchPhase::Moved, b.x - 15.0f * i, b.y + 12.0f * i, 2);
    }
    const bool cancel = chance(0.2);
    const auto last = cancel ? TouchPhase::Cancelled : TouchPhase::Ended;
    if (chance(0.5)) {
      h_.touch(last, a.x + 20.0f * steps, a.y - 10.0f * steps, 1);
      h_.engine().advanceFrame();
      h_.touch(last, b.x - 15.0f * steps, b.y + 12.0f * steps, 2);
    } else {
      h_.touch(last, b.x - 15.0f * steps, b.y + 12.0f * steps, 2);
      h_.touch(last, a.x + 20.0f * steps, a.y - 10.0f * steps, 1);
    }
    ++figures_.multitouch;
  }

  void jump() {
    const auto& name = kScenes[static_cast<std::size_t>(pick(2, kScenes.size() - 1))];
    if (name == "mosaicos" || name == "parejas" || name == "menujuego")
      game::nEscena = pick(1, game::nJuegos);
    const int ms = pick(0, 2) * 150;
    trace("jump %s nEscena %d fade %d", name.c_str(), game::nEscena, ms);
    h_.engine().scenes().gotoScene(name, ms ? Transition::fade(ms) : Transition::none());
    ++figures_.jumps;
  }

  void check() {
    ++figures_.checks;
    const std::size_t live = engine::Node::liveCount();
    figures_.largestObjectCount = std::max(figures_.largestObjectCount, live);
    ASSERT_LE(live, run_.objectLimit) << "after " << figures_.events << " events in " << h_.scene();
    ASSERT_NE(h_.engine().scenes().current(), nullptr) << "no scene after " << figures_.events;
    // Every finger the monkey put down it also lifted.
    EXPECT_TRUE(h_.engine().touches().downTouches().empty());
    // The rules of touches and fades held all along.
    ASSERT_EQ(broken_, 0) << "after " << figures_.events << " events, first: " << firstBroken_;
  }

  // Overlays the monkey asks for itself may go over any scene.
  bool askForOverlay(const std::string& name, bool modal, Transition transition) {
    askedOver_[name] = h_.scene();
    return h_.engine().scenes().showOverlay(name, modal, transition);
  }

  void broke(const std::string& why) {
    if (broken_++ == 0) firstBroken_ = why + " (at " + std::to_string(h_.now()) + " ms)";
    trace("broken: %s", why.c_str());
  }

  // Only the object that took a touch's beginning, or the one it handed the touch to, hears
  // the rest of it.
  void watchTouch(const engine::TouchReport& r) {
    if (r.what == engine::TouchReport::What::HandedOver) {
      if (holders_[r.id] != r.from) broke("a touch was handed on by an object not holding it");
      holders_[r.id] = r.node;
      ++figures_.touchesHandedOn;
      return;
    }
    if (r.phase == TouchPhase::Began) {
      if (r.taken) holders_[r.id] = r.node;
      return;
    }
    auto it = holders_.find(r.id);
    if (it == holders_.end()) {
      broke(std::string("the ") + engine::touchPhaseName(r.phase) + " of touch " +
            std::to_string(r.id) + " reached an object though nothing took its beginning");
    } else if (it->second != r.node) {
      broke(std::string("the ") + engine::touchPhaseName(r.phase) + " of touch " +
            std::to_string(r.id) + " reached a second object");
    }
  }

  // Nothing arrives before its fade has ended; overlays go over the scenes they belong to.
  void watchScene(const engine::SceneReport& r) {
    using What = engine::SceneReport::What;
    switch (r.what) {
      case What::ChangeBegins:
        fades_[r.scene] = {r.time, r.fadeMs};
        askedOver_.clear();  // an overlay still waiting for the change before is dropped
        break;
      case What::OverlayBegins: {
        fades_["overlay " + r.scene] = {r.time, r.fadeMs};
        const std::string current = h_.scene();
        if (r.beneath != current)
          broke(r.scene + " shown over " + r.beneath + " while " + current + " is current");
        if (h_.engine().scenes().inTransition() && h_.engine().scenes().current() &&
            fades_.count(current) && r.time < fades_[current].first + fades_[current].second)
          broke(r.scene + " shown while " + current + " is still coming in");
        const auto& from = kOpenedFrom.at(r.scene);
        const auto asked = askedOver_.find(r.scene);
        if (!from.count(r.beneath) && (asked == askedOver_.end() || asked->second != r.beneath))
          broke(r.scene + " shown over " + r.beneath + ", which does not open it");
        if (asked != askedOver_.end()) askedOver_.erase(asked);
        break;
      }
      case What::Appeared:
      case What::OverlayAppeared: {
        const std::string key = (r.what == What::Appeared ? "" : "overlay ") + r.scene;
        const auto it = fades_.find(key);
        // (The opening's first change began before the monkey watched.)
        if (it != fades_.end() && r.time < it->second.first + it->second.second - 1e-6) {
          broke(key + " arrived at " + std::to_string(r.time) + " ms, its fade of " +
                std::to_string(it->second.second) + " ms having begun at " +
                std::to_string(it->second.first));
        }
        ++figures_.arrivalsWatched;
        break;
      }
      case What::OverlayGone:
        break;
    }
  }

  // With WOMBALOO_MONKEY_TRACE set, every event on stderr, to replay a failure by hand.
  template <typename... Args>
  void trace(const char* format, Args... args) {
    if (!trace_) return;
    std::fprintf(stderr, "monkey %ld t=%.0f %s: ", figures_.events, h_.now(), h_.scene().c_str());
    std::fprintf(stderr, format, args...);
    std::fputc('\n', stderr);
  }

  MonkeyRun run_;
  std::mt19937 rng_;
  GameHarness h_;
  bool trace_;
  MonkeyFigures figures_;
  // Watching the rules.
  std::map<int, const engine::Node*> holders_;              // touch id: who holds it
  std::map<std::string, std::pair<double, double>> fades_;  // arriving: begun at, for ms
  std::map<std::string, std::string> askedOver_;            // overlay: the monkey's scene
  long broken_ = 0;
  std::string firstBroken_;
};

void report(const MonkeyFigures& f) {
  std::printf(
      "monkey: %ld events (%ld taps, %ld drags, %ld two-finger, %ld back keys, %ld resizes, "
      "%ld jumps, %ld overlays, %ld exits), %.0f s of game time, %zu scenes seen, largest live "
      "object count %zu; %ld arrivals and %ld touches handed on watched\n",
      f.events, f.taps, f.drags, f.multitouch, f.backKeys, f.resizes, f.jumps, f.overlays, f.exits,
      f.gameMs / 1000, f.scenesSeen.size(), f.largestObjectCount, f.arrivalsWatched,
      f.touchesHandedOn);
}

TEST(Monkey, ShortRunOverEveryScene) {
  for (std::uint32_t seed : {1u, 2u}) {
    Monkey monkey({.seed = seed, .events = 4000, .checkEvery = 100});
    const MonkeyFigures f = monkey.play();
    ASSERT_FALSE(HasFatalFailure());
    report(f);
    EXPECT_GE(f.scenesSeen.size(), kScenes.size() - 2) << "the monkey missed scenes";
    monkey.everySceneStillWorks();
  }
}

// Found by the monkey: a figure dragged home while its scene fades out set the next arrival
// after the scene had cancelled its timers; the arrival then came into a scene without a view.
TEST(Monkey, FigurePlacedWhileItsSceneLeaves) {
  GameHarness h({.startScene = "puzzle2"});
  h.advance(2000 + 900);  // the first figure has arrived at the top (480, 120)
  const auto figures = h.findAll([](const engine::Node& n) {
    return n.getBool("colocada") == false && !n.getString("name").empty();
  });
  ASSERT_EQ(figures.size(), 1u);
  engine::Node* figure = figures.front();
  const engine::Point at = h.centre(*figure);
  const std::string name = figure->getString("name");
  // Its place, from where the scene drew its silhouette and the offset of its snap.
  const auto silhouette = h.showing("escena2/" + name + ".png");
  ASSERT_EQ(silhouette.size(), 1u);
  // The puzzle button: the scene begins to leave, for 300 ms.
  h.tap(game::RIGHT - 44, game::ALTO - 44);
  ASSERT_TRUE(h.engine().scenes().inTransition());
  // Meanwhile the figure is dragged over its silhouette: it may snap there.
  const engine::Point home = h.centre(*silhouette.front());
  h.drag(at, {at.x + home.x - figure->x, at.y + home.y - figure->y}, 6);
  h.advance(8000);
  EXPECT_EQ(h.scene(), "menujuego");
}

// WOMBALOO_MONKEY_SEED=N plays another long game.
TEST(MonkeyLong, DISABLED_TwoHoursOfPlay) {
  const char* seed = std::getenv("WOMBALOO_MONKEY_SEED");
  Monkey monkey(
      {.seed = seed ? static_cast<std::uint32_t>(std::strtoul(seed, nullptr, 10)) : 20261223u,
       .events = 250000,
       .gameMs = 2 * 3600 * 1000.0 + 1,
       .checkEvery = 500});
  const MonkeyFigures f = monkey.play();
  ASSERT_FALSE(HasFatalFailure());
  report(f);
  monkey.everySceneStillWorks();
}

}  // namespace
