/*
 * Hands a scene's timer and tween requests to the engine's shared timers and tweens, stamped with
 * the engine's current time. Each timer carries the scene as its owner, so cancelling by owner
 * ends them together.
 */
#include "engine/scene/scene.hpp"

#include "engine/engine.hpp"

namespace engine {

double Scene::now() const {
  return engine_->now();
}

TimerId Scene::after(double ms, std::function<void()> callback) {
  return engine_->timers().after(
      now(), ms, [cb = std::move(callback)](int) { cb(); }, this);
}

TimerId Scene::every(double ms, int times, std::function<void(int)> callback) {
  return engine_->timers().every(now(), ms, times, std::move(callback), this);
}

void Scene::cancelTimer(TimerId& id) {
  if (id) engine_->timers().cancel(id);
  id = 0;
}

void Scene::cancelAllTimers() {
  engine_->timers().cancelOwner(this);
}

TweenId Scene::to(const NodePtr& node, TweenSpec tween) {
  return engine_->tweens().to(node, std::move(tween), now());
}

TweenId Scene::from(const NodePtr& node, TweenSpec tween) {
  return engine_->tweens().from(node, std::move(tween), now());
}

// Tweens are given no owner here, so they are found by node: a tween on a node outside the view
// keeps running.
void Scene::cancelViewTweens() {
  if (view_) engine_->tweens().cancelWithin(view_.get());
}

}  // namespace engine
