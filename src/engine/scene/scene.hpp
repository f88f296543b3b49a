// A screen of the game. The scene manager calls create (build the view), show and hide (each in
// two phases: as the transition begins, and when it has finished) and destroy (the view is about
// to go). The scene object itself lives for the whole run; only its view is rebuilt per visit.
// Timers and tweens made through a scene belong to it, so leaving cancels only its own.
#pragma once

#include <functional>
#include <string>

#include "engine/clock/timers.hpp"
#include "engine/display/group.hpp"
#include "engine/tween/tween.hpp"

namespace engine {

class Engine;
class SceneManager;

enum class ScenePhase { Will, Did };

class Scene {
 public:
  virtual ~Scene() = default;

  virtual void create(Group& view) { (void)view; }
  virtual void show(ScenePhase phase) { (void)phase; }
  virtual void hide(ScenePhase phase) { (void)phase; }
  virtual void destroy() {}
  // Called once, before the first scene change (or, where files arrive later, once the scene's
  // files are here): a scene may decode here the pictures and sounds of its busiest moment, so
  // that moment never waits for a file.
  virtual void prepare() {}
  // An operation an overlay may ask of the scene beneath it; false when there is none.
  virtual bool call(const std::string& operation) {
    (void)operation;
    return false;
  }

  const std::string& name() const { return name_; }
  Group* view() const { return view_.get(); }
  const GroupPtr& viewPtr() const { return view_; }
  Engine& engine() const { return *engine_; }
  // For an overlay: the scene it is shown over.
  Scene* parentScene() const { return parent_; }

  // Timers and tweens owned by this scene.
  TimerId after(double ms, std::function<void()> callback);
  TimerId every(double ms, int times, std::function<void(int)> callback);
  void cancelTimer(TimerId& id);  // and forget the handle
  void cancelAllTimers();
  TweenId to(const NodePtr& node, TweenSpec tween);
  TweenId from(const NodePtr& node, TweenSpec tween);
  // Cancels the running tweens of this scene's own objects (those inside its view).
  void cancelViewTweens();
  double now() const;

 private:
  friend class SceneManager;
  std::string name_;
  Engine* engine_ = nullptr;
  GroupPtr view_;
  Scene* parent_ = nullptr;
};

}  // namespace engine
