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
  auto it = down_.find(touchId);
  if (it == down_.end()) return;  // not down: there is nothing to take
  Down& d = it->second;
  if (!node) {
    d.letGo = true;
    return;
  }
  const NodePtr before = d.holder.lock();
  d.holder = node;
  d.follows = true;
  d.letGo = false;
  if (before && before != node)
    report({TouchReport::What::HandedOver, touchId, TouchPhase::Moved, node.get(), true,
            before.get()});
}

void TouchDispatcher::releaseFocus(int touchId) {
  auto it = down_.find(touchId);
  if (it != down_.end()) it->second.letGo = true;
}

void TouchDispatcher::releaseFocusOf(const Node* node) {
  for (auto& [id, d] : down_) {
    const NodePtr h = d.holder.lock();
    if (h && isWithin(h.get(), node)) d.letGo = true;
  }
}

NodePtr TouchDispatcher::holder(int touchId) const {
  auto it = down_.find(touchId);
  return it == down_.end() || it->second.letGo ? nullptr : it->second.holder.lock();
}

std::vector<int> TouchDispatcher::downTouches() const {
  std::vector<int> ids;
  for (const auto& [id, d] : down_) ids.push_back(id);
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

// Whether the point lies on the object or on something inside it.
bool liesOn(const NodePtr& node, Point p) {
  std::vector<Node*> hits;
  collectHits(node, p, hits);
  return !hits.empty();
}

// Whether anything that listens for touches lies under the point.
bool listenerUnder(Group* root, Point p) {
  std::vector<Node*> hits;
  collectHits(std::static_pointer_cast<Node>(root->shared_from_this()), p, hits);
  for (Node* hit : hits)
    for (Node* n = hit; n; n = n->parent()) {
      if (n->hasTouchListener()) return true;
      if (n == root) break;
    }
  return false;
}

bool inLiveLayer(const Node* node, const std::vector<TouchDispatcher::Layer>& layers) {
  for (const auto& layer : layers)
    if (layer.root && layer.live && isWithin(node, layer.root)) return true;
  return false;
}

}  // namespace

NodePtr TouchDispatcher::deliverToHits(TouchEvent& event, Group* root) {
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
    const bool taken = n->deliverTouch(event);
    report({TouchReport::What::Delivered, event.id, event.phase, n.get(), taken});
    if (taken) return n;
  }
  return nullptr;
}

bool TouchDispatcher::dispatch(TouchPhase phase, float x, float y, int touchId,
                               const std::vector<Layer>& layers) {
  const Point p{x, y};
  if (phase == TouchPhase::Began) {
    // A new beginning for a finger still down ends the old touch: it reaches nobody more.
    down_[touchId] = Down{p};
    TouchEvent event{phase, x, y, x, y, touchId, nullptr};
    for (const Layer& layer : layers) {
      if (!layer.root) continue;
      if (!layer.live) {
        if (layer.modal || listenerUnder(layer.root, p)) return true;
        continue;
      }
      if (NodePtr taker = deliverToHits(event, layer.root)) {
        auto it = down_.find(touchId);
        // Unless its listener handed the touch on (or let it go), it is the taker's now.
        if (it != down_.end() && it->second.holder.expired() && !it->second.letGo)
          it->second.holder = taker;
        return true;
      }
      if (layer.modal) return true;
    }
    return false;
  }

  auto it = down_.find(touchId);
  if (it == down_.end()) return false;  // it never began: nobody's touch
  const bool last = phase == TouchPhase::Ended || phase == TouchPhase::Cancelled;
  const Down d = it->second;
  NodePtr holder = d.letGo ? nullptr : d.holder.lock();
  if (holder && !inLiveLayer(holder.get(), layers)) holder = nullptr;  // its scene is going
  if (holder) {
    TouchEvent event{phase, x, y, d.start.x, d.start.y, touchId, holder.get()};
    if (phase == TouchPhase::Ended && !d.follows && !liesOn(holder, p))
      event.phase = TouchPhase::Cancelled;  // let go away from it: not a tap on it
    // Reported first: the holder may hand the touch on while it runs.
    report({TouchReport::What::Delivered, touchId, event.phase, holder.get(), true});
    holder->deliverTouch(event);
  }
  if (last) down_.erase(touchId);
  return holder != nullptr;
}

}  // namespace engine
