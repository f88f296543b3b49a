// Scenes by name, scene changes and overlays. A change runs in this order: the arriving scene
// builds its view if it has none; the leaving scene's hide (first phase); the arriving scene's
// show (first phase); the transition; the leaving scene's hide (second phase), after which its
// view is destroyed; the arriving scene's show (second phase). An overlay shown over a scene is
// hidden with it when that scene changes; hiding an overlay discards its view.
//
// A change, once begun, runs its fade to the end: a second change asked for meanwhile waits for
// it (the latest asked for wins; one to the scene already arriving is the change being made), and
// so does an overlay, which then shows over the scene that arrived. So a scene's second show
// phase, and every timer it counts from there, always comes when its fade is over. Touches go to
// the overlay and to the current scene only: a leaving scene takes no more touches, and an
// overlay that is closing covers the scene beneath until it has gone, acting on nothing.
//
// Scenes are prepared (Scene::prepare) before the first change. Where a scene's files may still
// be on their way (the browser fetches them in groups), the manager can be told how to ask: a
// scene is then prepared once its files are here, and a change to a scene whose files are not
// waits for them, the scene before it playing on meanwhile.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/touch.hpp"
#include "engine/scene/scene.hpp"

namespace engine {

enum class Effect { None, Fade, CrossFade, ZoomOutInFade };

struct Transition {
  Effect effect = Effect::None;
  double timeMs = 0;
  static Transition none() { return {}; }
  static Transition fade(double ms) { return {Effect::Fade, ms}; }
  static Transition zoomFade(double ms) { return {Effect::ZoomOutInFade, ms}; }
};

// What the manager did, for tests that watch its rules from outside.
struct SceneReport {
  enum class What {
    ChangeBegins,     // `scene` begins to arrive, over `fadeMs`
    Appeared,         // its second show phase runs now
    OverlayBegins,    // the overlay `scene` begins to show over `beneath`, over `fadeMs`
    OverlayAppeared,  // its second show phase runs now
    OverlayGone,      // it is hidden (its view goes now, or when its fade-out ends)
  };
  What what;
  std::string scene;
  std::string beneath;
  double time;
  double fadeMs = 0;
};

class SceneManager {
 public:
  explicit SceneManager(Engine& engine);
  ~SceneManager();

  void add(const std::string& name, std::unique_ptr<Scene> scene);
  Scene* find(const std::string& name) const;

  // False (with a message on stderr) when no scene has that name; nothing changes then.
  // During a change both wait for it to end (see above).
  bool gotoScene(const std::string& name, Transition transition = {});
  bool showOverlay(const std::string& name, bool modal, Transition transition = {});
  // Also drops an overlay still waiting for a change to end.
  void hideOverlay(Transition transition = {});

  Scene* current() const { return current_; }
  Scene* overlay() const { return overlay_; }
  bool overlayModal() const { return overlay_ && overlayModal_; }
  std::string currentName() const { return current_ ? current_->name() : std::string(); }
  std::string previousName() const { return previous_; }
  bool inTransition() const { return change_.has_value() || overlayFade_.has_value(); }

  // Advances the running transition; called once per frame.
  void update(double now);
  // Layers for touch delivery, topmost first.
  std::vector<TouchDispatcher::Layer> touchLayers() const;
  // Ends every scene (hide phases and destroy), for shutting down.
  void shutdown();

  void setObserver(std::function<void(const SceneReport&)> observer) {
    observer_ = std::move(observer);
  }
  // `ready(name)` answers whether the files of a scene are all here; `waiting(name)` is told
  // which scene a change waits for, and "" when the wait is over. `begins(name)`, when given,
  // answers whether the files its view is built from are here, when its first screen needs fewer
  // than it shows once it has arrived: a change to it then begins with those, and its end (the
  // scene's `show(Did)`) holds on the arrived screen until the rest are here too (`waiting` is
  // told of that wait as well). Without them (the native game) every file is always here.
  struct Arrivals {
    std::function<bool(const std::string&)> ready;
    std::function<void(const std::string&)> waiting;
    std::function<bool(const std::string&)> begins;
  };
  void setArrivals(Arrivals arrivals);
  // The scene that a change waits for, or "".
  std::string awaited() const { return pending_ ? pending_->name : std::string(); }

 private:
  struct Change {
    Scene* leaving;
    Scene* arriving;
    Transition transition;
    double start;
  };
  struct OverlayFade {
    Scene* overlay;
    bool showing;
    Transition transition;
    double start;
    bool modal = false;
    float fromAlpha = 1;  // a fade-out starts from where the overlay stands
  };
  // Asked for during a change, to come when it ends.
  struct Waiting {
    Scene* scene;
    Transition transition;
    bool modal = false;
  };
  void buildView(Scene& scene, bool asOverlay);
  void destroyView(Scene& scene);
  void finishChange();
  void finishOverlayFade();
  void dropOverlayNow();
  void applyChange(double progress);
  void startChange(Scene* arriving, Transition transition);
  void startOverlay(Scene* overlay, bool modal, Transition transition);
  void report(SceneReport::What what, const Scene& scene, double fadeMs = 0);
  bool here(const std::string& name) const;
  bool canBegin(const std::string& name) const;
  // Ends the change under way, unless the arriving scene's files are not all here yet.
  void finishChangeWhenHere();
  void prepareArrived();
  void startWaiting(const std::string& name, bool overlay, bool modal, Transition transition);
  void stopWaiting();

  Engine& engine_;
  std::map<std::string, std::unique_ptr<Scene>> scenes_;
  Scene* current_ = nullptr;
  Scene* overlay_ = nullptr;
  bool overlayModal_ = false;
  std::string previous_;
  std::optional<Change> change_;
  std::optional<OverlayFade> overlayFade_;
  std::optional<Waiting> nextChange_, nextOverlay_;
  std::function<void(const SceneReport&)> observer_;

  struct Pending {
    std::string name;
    bool overlay;
    bool modal;
    Transition transition;
  };
  Arrivals arrivals_;
  std::optional<Pending> pending_;
  bool holding_ = false;  // a change's end waits for the rest of its scene's files
  std::vector<Scene*> unprepared_;
};

}  // namespace engine
