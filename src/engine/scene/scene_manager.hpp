// Scenes by name, scene changes and overlays. A change runs in this order: the arriving scene
// builds its view if it has none; the leaving scene's hide (first phase); the arriving scene's
// show (first phase); the transition; the leaving scene's hide (second phase), after which its
// view is destroyed; the arriving scene's show (second phase). An overlay shown over a scene is
// hidden with it when that scene changes; hiding an overlay discards its view.
#pragma once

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

class SceneManager {
 public:
  explicit SceneManager(Engine& engine);
  ~SceneManager();

  void add(const std::string& name, std::unique_ptr<Scene> scene);
  Scene* find(const std::string& name) const;

  // False (with a message on stderr) when no scene has that name; nothing changes then.
  bool gotoScene(const std::string& name, Transition transition = {});
  bool showOverlay(const std::string& name, bool modal, Transition transition = {});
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
  };
  void buildView(Scene& scene, bool asOverlay);
  void destroyView(Scene& scene);
  void finishChange();
  void finishOverlayFade();
  void dropOverlayNow();
  void applyChange(double progress);

  Engine& engine_;
  std::map<std::string, std::unique_ptr<Scene>> scenes_;
  Scene* current_ = nullptr;
  Scene* overlay_ = nullptr;
  bool overlayModal_ = false;
  std::string previous_;
  std::optional<Change> change_;
  std::optional<OverlayFade> overlayFade_;
};

}  // namespace engine
