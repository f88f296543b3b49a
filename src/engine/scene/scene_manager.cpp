#include "engine/scene/scene_manager.hpp"

#include <algorithm>
#include <iostream>

#include "engine/engine.hpp"

namespace engine {

SceneManager::SceneManager(Engine& engine) : engine_(engine) {}

SceneManager::~SceneManager() = default;

void SceneManager::add(const std::string& name, std::unique_ptr<Scene> scene) {
  scene->name_ = name;
  scene->engine_ = &engine_;
  scene->prepare();
  scenes_[name] = std::move(scene);
}

Scene* SceneManager::find(const std::string& name) const {
  auto it = scenes_.find(name);
  return it == scenes_.end() ? nullptr : it->second.get();
}

void SceneManager::buildView(Scene& scene, bool asOverlay) {
  auto view = std::make_shared<Group>();
  view->set("scene", scene.name());
  scene.view_ = view;
  Group& stage = engine_.stage();
  // Scene views go beneath any overlay view; overlays go on top.
  int index = -1;
  if (!asOverlay) {
    for (Scene* o : {overlay_, overlayFade_ ? overlayFade_->overlay : nullptr}) {
      if (o && o->view_) {
        const int i = stage.indexOf(o->view_.get());
        if (i >= 0 && (index < 0 || i < index)) index = i;
      }
    }
  }
  stage.insert(view, index);
  scene.create(*view);
}

void SceneManager::destroyView(Scene& scene) {
  if (!scene.view_) return;
  // A timer of a scene whose view is gone has nothing left to act on (one may have been set
  // by a touch on the view while it faded out, after the scene had cancelled its own).
  engine_.timers().cancelOwner(&scene);
  scene.destroy();
  GroupPtr view = std::move(scene.view_);
  scene.view_.reset();
  view->removeSelf();
  engine_.touches().releaseFocusOf(view.get());
}

void SceneManager::dropOverlayNow() {
  if (overlayFade_) finishOverlayFade();
  if (!overlay_) return;
  Scene* o = overlay_;
  overlay_ = nullptr;
  o->hide(ScenePhase::Will);
  o->hide(ScenePhase::Did);
  destroyView(*o);
  o->parent_ = nullptr;
}

bool SceneManager::gotoScene(const std::string& name, Transition transition) {
  Scene* arriving = find(name);
  if (!arriving) {
    std::cerr << "wombaloo: there is no scene named \"" << name << "\"; staying in \""
              << currentName() << "\"\n";
    return false;
  }
  if (change_) finishChange();
  if (arriving == current_) return true;
  dropOverlayNow();

  Scene* leaving = current_;
  if (!arriving->view_) buildView(*arriving, false);
  current_ = arriving;
  previous_ = leaving ? leaving->name() : std::string();

  const bool animated = transition.effect != Effect::None && transition.timeMs > 0;
  if (animated && transition.effect != Effect::CrossFade) arriving->view_->alpha = 0;
  if (leaving) leaving->hide(ScenePhase::Will);
  arriving->show(ScenePhase::Will);
  change_ = Change{leaving, arriving, transition, engine_.now()};
  if (!animated) finishChange();
  return true;
}

void SceneManager::applyChange(double p) {
  const Change& c = *change_;
  Group* out = c.leaving && c.leaving->view_ ? c.leaving->view_.get() : nullptr;
  Group* in = c.arriving->view_.get();
  const float cx = engine_.metrics().contentWidth / 2, cy = engine_.metrics().contentHeight / 2;
  auto zoom = [cx, cy](Group* g, float s) {
    g->xScale = g->yScale = std::max(s, 0.001f);
    g->x = cx * (1 - s);
    g->y = cy * (1 - s);
  };
  const float first = static_cast<float>(std::min(1.0, p * 2)),
              second = static_cast<float>(std::max(0.0, p * 2 - 1));
  switch (c.transition.effect) {
    case Effect::CrossFade:
      if (out) out->alpha = static_cast<float>(1 - p);
      in->alpha = static_cast<float>(p);
      break;
    case Effect::ZoomOutInFade:
      if (out) {
        out->alpha = 1 - first;
        zoom(out, 1 - first);
      }
      in->alpha = second;
      zoom(in, second);
      break;
    default:
      if (out) out->alpha = 1 - first;
      in->alpha = second;
      break;
  }
}

void SceneManager::finishChange() {
  if (!change_) return;
  Change c = *change_;
  change_.reset();
  if (Group* in = c.arriving->view_.get()) {
    in->alpha = 1;
    in->xScale = in->yScale = 1;
    in->x = in->y = 0;
  }
  if (c.leaving) {
    c.leaving->hide(ScenePhase::Did);
    if (c.leaving != current_) destroyView(*c.leaving);
  }
  c.arriving->show(ScenePhase::Did);
}

bool SceneManager::showOverlay(const std::string& name, bool modal, Transition transition) {
  Scene* o = find(name);
  if (!o) {
    std::cerr << "wombaloo: there is no overlay named \"" << name << "\"\n";
    return false;
  }
  if (change_) finishChange();
  dropOverlayNow();
  buildView(*o, true);
  o->parent_ = current_;
  overlay_ = o;
  overlayModal_ = modal;
  const bool animated = transition.effect != Effect::None && transition.timeMs > 0;
  if (animated) o->view_->alpha = 0;
  o->show(ScenePhase::Will);
  overlayFade_ = OverlayFade{o, true, transition, engine_.now()};
  if (!animated) finishOverlayFade();
  return true;
}

void SceneManager::hideOverlay(Transition transition) {
  if (overlayFade_) finishOverlayFade();
  if (!overlay_) return;
  Scene* o = overlay_;
  overlay_ = nullptr;  // the scene beneath takes touches again at once
  o->hide(ScenePhase::Will);
  overlayFade_ = OverlayFade{o, false, transition, engine_.now()};
  const bool animated = transition.effect != Effect::None && transition.timeMs > 0;
  if (!animated) finishOverlayFade();
}

void SceneManager::finishOverlayFade() {
  if (!overlayFade_) return;
  OverlayFade f = *overlayFade_;
  overlayFade_.reset();
  if (f.showing) {
    if (f.overlay->view_) f.overlay->view_->alpha = 1;
    f.overlay->show(ScenePhase::Did);
  } else {
    f.overlay->hide(ScenePhase::Did);
    destroyView(*f.overlay);
    f.overlay->parent_ = nullptr;
  }
}

void SceneManager::update(double now) {
  if (change_) {
    const double t = change_->transition.timeMs;
    const double p = t > 0 ? (now - change_->start) / t : 1;
    if (p >= 1 - 1e-9) {
      finishChange();
    } else {
      applyChange(std::max(0.0, p));
    }
  }
  if (overlayFade_) {
    const double t = overlayFade_->transition.timeMs;
    const double p = t > 0 ? (now - overlayFade_->start) / t : 1;
    if (p >= 1 - 1e-9) {
      finishOverlayFade();
    } else if (Group* v = overlayFade_->overlay->view_.get()) {
      v->alpha = static_cast<float>(overlayFade_->showing ? p : 1 - p);
    }
  }
}

std::vector<TouchDispatcher::Layer> SceneManager::touchLayers() const {
  std::vector<TouchDispatcher::Layer> layers;
  if (overlay_ && overlay_->view_) layers.push_back({overlay_->view_.get(), overlayModal_});
  // Scene views, topmost first (during a change both are on screen).
  const auto& children = engine_.stage().children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) {
    auto* g = dynamic_cast<Group*>(it->get());
    if (!g) continue;
    const bool isOverlayView = (overlay_ && overlay_->view_.get() == g) ||
                               (overlayFade_ && overlayFade_->overlay->view_.get() == g);
    if (isOverlayView) continue;
    if (!g->getString("scene").empty()) layers.push_back({g, false});
  }
  return layers;
}

void SceneManager::shutdown() {
  if (change_) finishChange();
  dropOverlayNow();
  if (current_) {
    current_->hide(ScenePhase::Will);
    current_->hide(ScenePhase::Did);
    destroyView(*current_);
    current_ = nullptr;
  }
}

}  // namespace engine
