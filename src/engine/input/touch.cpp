#include "engine/input/touch.hpp"

#include <set>

namespace engine {

const char* touchPhaseName(TouchPhase phase) {
  switch (phase) {
    case TouchPhase::Began:
      return "began";
    case TouchPhase::Moved:
      return "moved";
    case TouchPhase::Ended:
      return "ended";
    case TouchPhase::Cancelled:
      return "cancelled";
  }
  return "began";
}

void TouchDispatcher::setFocus(const NodePtr& node, int touchId) {
  if (node) {
    focus_[touchId] = node;
  } else {
    focus_.erase(touchId);
  }
}

void TouchDispatcher::releaseFocus(int touchId) {
  focus_.erase(touchId);
}

void TouchDispatcher::releaseFocusOf(const Node* node) {
  std::erase_if(focus_, [node](const auto& entry) { return entry.second.lock().get() == node; });
}

NodePtr TouchDispatcher::focus(int touchId) const {
  auto it = focus_.find(touchId);
  return it == focus_.end() ? nullptr : it->second.lock();
}

std::vector<int> TouchDispatcher::downTouches() const {
  std::vector<int> ids;
  for (const auto& [id, start] : starts_) ids.push_back(id);
  return ids;
}

namespace {

bool canTakeHits(const Node& node) {
  return node.visible && (node.alpha > 0 || node.hitTestable);
}

// Objects whose own area is under the point, topmost first.
void collectHits(const NodePtr& node, Point p, std::vector<Node*>& hits) {
  if (!canTakeHits(*node)) return;
  const auto& children = node->children();
  for (auto it = children.rbegin(); it != children.rend(); ++it) collectHits(*it, p, hits);
  if (node->hit(p)) hits.push_back(node.get());
}

}  // namespace

bool TouchDispatcher::deliverToHits(TouchEvent& event, Group* root) {
  std::vector<Node*> hits;
  NodePtr rootPtr = std::static_pointer_cast<Node>(root->shared_from_this());
  collectHits(rootPtr, {event.x, event.y}, hits);
  // Each hit object, then its parents, each listener at most once; keep them alive meanwhile.
  std::set<const Node*> asked;
  std::vector<NodePtr> chain;
  for (Node* hit : hits) {
    for (Node* n = hit; n; n = n->parent()) {
      chain.push_back(n->shared_from_this());
      if (n == root) break;
    }
  }
  for (const NodePtr& n : chain) {
    if (!n->hasTouchListener() || !asked.insert(n.get()).second) continue;
    if (!isWithin(n.get(), root)) continue;  // removed by an earlier listener
    event.target = n.get();
    if (n->deliverTouch(event)) return true;
  }
  return false;
}

bool TouchDispatcher::dispatch(TouchPhase phase, float x, float y, int touchId,
                               const std::vector<Layer>& layers, const Node* stage) {
  if (phase == TouchPhase::Began) starts_[touchId] = {x, y};
  const Point start = starts_.count(touchId) ? starts_[touchId] : Point{x, y};
  TouchEvent event{phase, x, y, start.x, start.y, touchId, nullptr};
  const bool last = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;

  bool handled = false;
  NodePtr focused = focus(touchId);
  if (focused && !isWithin(focused.get(), stage)) {
    releaseFocus(touchId);  // its object left the screen
    focused = nullptr;
  }
  if (focused) {
    event.target = focused.get();
    focused->deliverTouch(event);
    handled = true;
  } else {
    for (const Layer& layer : layers) {
      if (!layer.root) continue;
      if (deliverToHits(event, layer.root) || layer.modal) {
        handled = true;
        break;
      }
    }
  }
  if (last) {
    starts_.erase(touchId);
    focus_.erase(touchId);
  }
  return handled;
}

}  // namespace engine
