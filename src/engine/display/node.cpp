#include "engine/display/node.hpp"

#include <algorithm>
#include <atomic>

namespace engine {

namespace {
std::size_t gLiveNodes = 0;
}

const char* nodeKindName(NodeKind kind) {
  switch (kind) {
    case NodeKind::Group:
      return "group";
    case NodeKind::Image:
      return "image";
    case NodeKind::Sprite:
      return "sprite";
    case NodeKind::Rect:
      return "rect";
    case NodeKind::Circle:
      return "circle";
    case NodeKind::Text:
      return "text";
    case NodeKind::Mesh:
      return "skeleton";
    case NodeKind::Button:
      return "button";
    case NodeKind::ScrollView:
      return "scrollview";
  }
  return "group";
}

Node::Node(NodeKind kind) : kind_(kind) {
  ++gLiveNodes;
}
Node::~Node() {
  --gLiveNodes;
}
std::size_t Node::liveCount() {
  return gLiveNodes;
}

void Node::removeSelf() {
  if (parent_) parent_->remove(this);
}

void Node::toFront() {
  if (parent_) parent_->moveToFront(this);
}

bool Node::deliverTouch(const TouchEvent& event) {
  if (!touchListener_) return false;
  // Keep the listener alive even if it removes itself while running.
  auto listener = touchListener_;
  return listener(event);
}

bool Node::getBool(const std::string& key, bool fallback) const {
  auto it = props_.find(key);
  if (it == props_.end()) return fallback;
  if (auto* b = std::get_if<bool>(&it->second)) return *b;
  return fallback;
}

double Node::getNumber(const std::string& key, double fallback) const {
  auto it = props_.find(key);
  if (it == props_.end()) return fallback;
  if (auto* d = std::get_if<double>(&it->second)) return *d;
  return fallback;
}

std::string Node::getString(const std::string& key, const std::string& fallback) const {
  auto it = props_.find(key);
  if (it == props_.end()) return fallback;
  if (auto* s = std::get_if<std::string>(&it->second)) return *s;
  return fallback;
}

Affine Node::worldTransform() const {
  Affine m = localTransform();
  for (const Group* p = parent_; p; p = p->parent_) m = p->localTransform() * m;
  return m;
}

bool Node::localBox(Box&) const {
  return false;
}

void Node::collectBounds(const Affine& world, Box& out) const {
  Box local;
  if (!localBox(local)) return;
  out.add(world.apply({local.x0, local.y0}));
  out.add(world.apply({local.x1, local.y0}));
  out.add(world.apply({local.x0, local.y1}));
  out.add(world.apply({local.x1, local.y1}));
}

Box Node::worldBounds() const {
  Box box;
  collectBounds(worldTransform(), box);
  return box;
}

bool Node::hit(Point content) const {
  Box local;
  if (!localBox(local)) return false;
  Affine inverse;
  if (!worldTransform().invert(inverse)) return false;
  return local.contains(inverse.apply(content));
}

bool Node::effectivelyVisible() const {
  for (const Node* n = this; n; n = n->parent_) {
    if (!n->visible) return false;
  }
  return true;
}

Group::~Group() {
  for (auto& child : children_) child->parent_ = nullptr;
}

void Group::insert(const NodePtr& child, int index) {
  if (!child || child.get() == this) return;
  NodePtr keep = child;  // survives its removal from the old parent
  if (keep->parent_) keep->parent_->remove(keep.get());
  keep->parent_ = this;
  if (index < 0 || index >= numChildren()) {
    children_.push_back(std::move(keep));
  } else {
    children_.insert(children_.begin() + index, std::move(keep));
  }
}

void Group::remove(Node* child) {
  auto it = std::find_if(children_.begin(), children_.end(),
                         [child](const NodePtr& c) { return c.get() == child; });
  if (it == children_.end()) return;
  NodePtr keep = std::move(*it);  // destroy after the vector is consistent again
  children_.erase(it);
  keep->parent_ = nullptr;
}

void Group::removeAll() {
  auto old = std::move(children_);
  children_.clear();
  for (auto& c : old) c->parent_ = nullptr;
}

int Group::indexOf(const Node* child) const {
  for (int i = 0; i < numChildren(); ++i)
    if (children_[i].get() == child) return i;
  return -1;
}

void Group::moveToFront(Node* child) {
  const int i = indexOf(child);
  if (i < 0 || i == numChildren() - 1) return;
  NodePtr keep = std::move(children_[i]);
  children_.erase(children_.begin() + i);
  children_.push_back(std::move(keep));
}

void Group::collectBounds(const Affine& world, Box& out) const {
  Node::collectBounds(world, out);
  for (const auto& c : children_) {
    if (!c->visible) continue;
    c->collectBounds(world * c->localTransform(), out);
  }
}

bool isWithin(const Node* node, const Node* root) {
  for (const Node* n = node; n; n = n->parent()) {
    if (n == root) return true;
  }
  return false;
}

}  // namespace engine
