#include "engine/scene/scene_manager.hpp"

#include <algorithm>
#include <utility>

#include "engine/core/say.hpp"
#include "engine/engine.hpp"
#include "engine/resources/memory.hpp"

namespace engine {

SceneManager::SceneManager(Engine& engine) : engine_(engine) {}

SceneManager::~SceneManager() = default;

void SceneManager::add(const std::string& name, std::unique_ptr<Scene> scene) {
  scene->name_ = name;
  scene->engine_ = &engine_;
  // Prepared before the first change, or once its files are here.
  unprepared_.push_back(scene.get());
  scenes_[name] = std::move(scene);
}

// Without a ready callback every scene counts as here, so nothing ever waits.
bool SceneManager::here(const std::string& name) const {
  return !arrivals_.ready || arrivals_.ready(name);
}

bool SceneManager::canBegin(const std::string& name) const {
  return arrivals_.begins ? arrivals_.begins(name) : here(name);
}

void SceneManager::setArrivals(Arrivals arrivals) {
  arrivals_ = std::move(arrivals);
}

// Each scene leaves the list before its prepare runs, so later calls, which come from update and
// from every granted request, don't prepare it again.
void SceneManager::prepareArrived() {
  for (auto it = unprepared_.begin(); it != unprepared_.end();) {
    if (here((*it)->name())) {
      Scene* scene = *it;
      it = unprepared_.erase(it);
      scene->prepare();
    } else {
      ++it;
    }
  }
}

// One slot serves scenes and overlays alike, so asking for an overlay also replaces a scene change
// that is still waiting. The callback hears only of the first wait: asking for A and then B, with
// neither here, reports A alone.
void SceneManager::startWaiting(const std::string& name, bool overlay, bool modal,
                                Transition transition) {
  const bool already = pending_.has_value();
  pending_ = Pending{name, overlay, modal, transition};
  if (!already && arrivals_.waiting) arrivals_.waiting(name);
}

void SceneManager::stopWaiting() {
  if (!pending_) return;
  pending_.reset();
  if (arrivals_.waiting) arrivals_.waiting("");
}

Scene* SceneManager::find(const std::string& name) const {
  auto it = scenes_.find(name);
  return it == scenes_.end() ? nullptr : it->second.get();
}

void SceneManager::buildView(Scene& scene, bool asOverlay) {
  // Its small pictures go on pages of their own, which can go with it.
  engine_.resources().packApart();
  // Its pictures load beside those still shown: the painter's kept frames go first, so that
  // the two scenes' pictures are not held on top of them.
  engine_.letGoOfKeptFrames();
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
  // The destroy hook runs while view_ is still set, so the scene can still reach its objects.
  scene.destroy();
  GroupPtr view = std::move(scene.view_);
  scene.view_.reset();
  view->removeSelf();
  engine_.touches().releaseFocusOf(view.get());
  // The view must be let go before the caches are trimmed, or its pictures would still count as
  // shown and stay.
  view.reset();
  // What only that view showed or played may go now, beyond what is kept for the next visit.
  engine_.resources().releaseUnused();
  engine_.audio().releaseUnused();
  memory::returnFreedPages();
}

// The scene beneath is read from parent_, so an overlay has to be reported before its parent_ is
// cleared.
void SceneManager::report(SceneReport::What what, const Scene& scene, double fadeMs) {
  if (!observer_) return;
  const std::string beneath = scene.parent_ ? scene.parent_->name() : std::string();
  observer_({what, scene.name(), beneath, engine_.now(), fadeMs});
}

void SceneManager::dropOverlayNow() {
  nextOverlay_.reset();
  // One fading out is gone now; one still fading in goes without ever having appeared.
  if (overlayFade_ && !overlayFade_->showing) finishOverlayFade();
  overlayFade_.reset();
  if (!overlay_) return;
  Scene* o = overlay_;
  overlay_ = nullptr;
  o->hide(ScenePhase::Will);
  o->hide(ScenePhase::Did);
  report(SceneReport::What::OverlayGone, *o);
  destroyView(*o);
  o->parent_ = nullptr;
}

bool SceneManager::gotoScene(const std::string& name, Transition transition) {
  Scene* arriving = find(name);
  if (!arriving) {
    sayError("wombaloo: there is no scene named \"" + name + "\"; staying in \"" + currentName() +
             "\"\n");
    return false;
  }
  if (!canBegin(name)) {
    startWaiting(name, false, false, transition);
    nextChange_.reset();
    return true;
  }
  stopWaiting();
  prepareArrived();
  if (change_) {
    // The change under way keeps its fade; this one waits for it.
    nextChange_.reset();
    if (arriving != change_->arriving) nextChange_ = Waiting{arriving, transition};
    return true;
  }
  if (arriving == current_) return true;
  startChange(arriving, transition);
  return true;
}

void SceneManager::startChange(Scene* arriving, Transition transition) {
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
  report(SceneReport::What::ChangeBegins, *arriving, animated ? transition.timeMs : 0);
  if (!animated) finishChangeWhenHere();
}

void SceneManager::finishChangeWhenHere() {
  if (!change_) return;
  const std::string& name = change_->arriving->name();
  if (!here(name)) {
    // The arrived screen stays as the change left it until the rest of the files are here.
    applyChange(1);
    if (!holding_ && !pending_ && arrivals_.waiting) arrivals_.waiting(name);
    holding_ = true;
    return;
  }
  if (std::exchange(holding_, false) && !pending_ && arrivals_.waiting) arrivals_.waiting("");
  finishChange();
}

void SceneManager::applyChange(double p) {
  const Change& c = *change_;
  Group* out = c.leaving && c.leaving->view_ ? c.leaving->view_.get() : nullptr;
  Group* in = c.arriving->view_.get();
  const float cx = engine_.metrics().contentWidth / 2, cy = engine_.metrics().contentHeight / 2;
  // Scales about the centre of the content: with cx 160 and s 0.5, x becomes 80, and the centre
  // stays at 80 + 0.5 * 160 = 160. The floor keeps the scale above zero.
  auto zoom = [cx, cy](Group* g, float s) {
    g->xScale = g->yScale = std::max(s, 0.001f);
    g->x = cx * (1 - s);
    g->y = cy * (1 - s);
  };
  // Splits the change in two halves, the old scene going in the first and the new one coming in
  // the second: p 0.25 gives first 0.5 and second 0, p 0.75 gives 1 and 0.5. CrossFade uses p
  // itself, so both overlap.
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
  // The last step drawn may have stopped short of p 1, so the arriving view is set to its resting
  // place here.
  if (Group* in = c.arriving->view_.get()) {
    in->alpha = 1;
    in->xScale = in->yScale = 1;
    in->x = in->y = 0;
  }
  if (c.leaving) {
    c.leaving->hide(ScenePhase::Did);
    // If hide(Did) made the leaving scene current again, its view is in use and must stay.
    if (c.leaving != current_) destroyView(*c.leaving);
  }
  report(SceneReport::What::Appeared, *c.arriving);
  c.arriving->show(ScenePhase::Did);
  // What was asked for during the change comes now: the next change, or else the overlay.
  if (change_) return;  // the scene that arrived has already moved on
  // The queue is emptied before the change starts, since a change without a fade comes straight
  // back into this function and would find the same request again. A queued change goes before a
  // queued overlay, which startChange then drops.
  if (auto next = std::exchange(nextChange_, std::nullopt)) {
    startChange(next->scene, next->transition);
    return;
  }
  if (auto next = std::exchange(nextOverlay_, std::nullopt); next && !overlay_)
    startOverlay(next->scene, next->modal, next->transition);
}

bool SceneManager::showOverlay(const std::string& name, bool modal, Transition transition) {
  Scene* o = find(name);
  if (!o) {
    sayError("wombaloo: there is no overlay named \"" + name + "\"\n");
    return false;
  }
  if (!canBegin(name)) {
    startWaiting(name, true, modal, transition);
    nextOverlay_.reset();
    return true;
  }
  stopWaiting();
  prepareArrived();
  if (change_) {
    nextOverlay_ = Waiting{o, transition, modal};  // it shows once the change is over
    return true;
  }
  startOverlay(o, modal, transition);
  return true;
}

void SceneManager::startOverlay(Scene* o, bool modal, Transition transition) {
  // Takes down any overlay still up, even this same one, so buildView never replaces a view that
  // is on the stage.
  dropOverlayNow();
  buildView(*o, true);
  // Set after create has run, so an overlay can use parentScene() from show(Will) on, not while
  // its view is built.
  o->parent_ = current_;
  overlay_ = o;
  overlayModal_ = modal;
  const bool animated = transition.effect != Effect::None && transition.timeMs > 0;
  if (animated) o->view_->alpha = 0;
  o->show(ScenePhase::Will);
  overlayFade_ = OverlayFade{o, true, transition, engine_.now(), modal};
  report(SceneReport::What::OverlayBegins, *o, animated ? transition.timeMs : 0);
  if (!animated) finishOverlayFade();
}

void SceneManager::hideOverlay(Transition transition) {
  // Only a waiting overlay is given up; a waiting scene change goes on.
  if (pending_ && pending_->overlay) stopWaiting();
  nextOverlay_.reset();
  // There is one fade slot, so an overlay already fading out is finished before another takes it.
  if (overlayFade_ && !overlayFade_->showing) finishOverlayFade();
  if (!overlay_) return;
  Scene* o = overlay_;
  // Still fading in: it goes without ever having appeared.
  overlayFade_.reset();
  overlay_ = nullptr;  // it acts on nothing more; it covers the scene beneath until it has gone
  o->hide(ScenePhase::Will);
  report(SceneReport::What::OverlayGone, *o);
  // The fade out starts from the alpha reached so far: an overlay hidden at 0.4 is at 0.2 halfway
  // out, with no jump to full.
  const float from = o->view_ ? o->view_->alpha : 1;
  overlayFade_ = OverlayFade{o, false, transition, engine_.now(), overlayModal_, from};
  const bool animated = transition.effect != Effect::None && transition.timeMs > 0;
  if (!animated) finishOverlayFade();
}

void SceneManager::finishOverlayFade() {
  if (!overlayFade_) return;
  OverlayFade f = *overlayFade_;
  overlayFade_.reset();
  if (f.showing) {
    if (f.overlay->view_) f.overlay->view_->alpha = 1;
    report(SceneReport::What::OverlayAppeared, *f.overlay);
    f.overlay->show(ScenePhase::Did);
  } else {
    f.overlay->hide(ScenePhase::Did);
    destroyView(*f.overlay);
    // Cleared last, so the hide and destroy hooks can still reach the scene beneath.
    f.overlay->parent_ = nullptr;
  }
}

void SceneManager::update(double now) {
  if (!unprepared_.empty()) prepareArrived();
  if (pending_ && canBegin(pending_->name)) {
    const Pending p = *pending_;
    if (p.overlay) {
      showOverlay(p.name, p.modal, p.transition);
    } else {
      gotoScene(p.name, p.transition);
    }
  }
  if (change_) {
    const double t = change_->transition.timeMs;
    const double p = t > 0 ? (now - change_->start) / t : 1;
    if (p >= 1 - 1e-9) {
      finishChangeWhenHere();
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
      v->alpha = static_cast<float>(overlayFade_->showing ? p : overlayFade_->fromAlpha * (1 - p));
    }
  }
}

// Lists the layers from the top down. The last flag is false only for an overlay on its way out,
// which keeps its modal setting until its view has gone.
std::vector<TouchDispatcher::Layer> SceneManager::touchLayers() const {
  std::vector<TouchDispatcher::Layer> layers;
  if (overlay_ && overlay_->view_) layers.push_back({overlay_->view_.get(), overlayModal_, true});
  if (overlayFade_ && !overlayFade_->showing && overlayFade_->overlay->view_)
    layers.push_back({overlayFade_->overlay->view_.get(), overlayFade_->modal, false});
  // During a change only the arriving scene: the leaving one takes no more touches.
  if (current_ && current_->view_) layers.push_back({current_->view_.get(), false, true});
  return layers;
}

// The queues are emptied first, or finishChange would start the next scene or overlay during the
// shutdown.
void SceneManager::shutdown() {
  pending_.reset();
  nextChange_.reset();
  nextOverlay_.reset();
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
