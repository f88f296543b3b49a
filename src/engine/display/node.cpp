/*
 * Supplies the behaviour display objects share: links to the parent, stored fields, transforms,
 * bounds and hit tests. Transforms and visibility are found by walking up the parent pointers,
 * bounds by recursing down through children(). Bounds and the default hit test both rest on
 * localBox(), so a kind that overrides it gets both; the base version reports no area.
 */
#include "engine/display/node.hpp"

#include "engine/display/group.hpp"

namespace engine {

namespace {
std::size_t gLiveNodes = 0;
}

Node::Node() {
  ++gLiveNodes;
}
Node::~Node() {
  --gLiveNodes;
}
std::size_t Node::liveCount() {
  return gLiveNodes;
}

void Node::removeSelf() {
  // The parent may hold the last reference, so this node can be destroyed during the call and must
  // not be touched after it.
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
  // A field stored under another type counts as absent: a bool or a string read here gives the
  // fallback, with no conversion.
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
  // Each parent multiplies on the left, so a point goes through the node's own transform first and
  // the topmost group's last.
  for (const Group* p = parent_; p; p = p->parent_) m = p->localTransform() * m;
  return m;
}

const std::vector<NodePtr>& Node::children() const {
  static const std::vector<NodePtr> none;
  return none;
}

void Node::draw(Canvas&) const {}

void Node::describe(Fields&, double) const {}

float* Node::effect(EffectValue) {
  return nullptr;
}

bool Node::localBox(Box&) const {
  return false;
}

void Node::collectBounds(const Affine& world, Box& out) const {
  Box local;
  if (localBox(local)) {
    // All four corners are needed, because under rotation any of them may become an extreme of the
    // upright box.
    out.add(world.apply({local.x0, local.y0}));
    out.add(world.apply({local.x1, local.y0}));
    out.add(world.apply({local.x0, local.y1}));
    out.add(world.apply({local.x1, local.y1}));
  }
  for (const auto& c : children()) {
    // Hidden children are left out along with all they hold, but the node the walk starts from is
    // measured even when hidden.
    if (!c->visible) continue;
    c->collectBounds(world * c->localTransform(), out);
  }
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
  // Taking the point into local units tests a rotated object against its true shape, not the
  // larger upright box around it.
  return local.contains(inverse.apply(content));
}

bool Node::effectivelyVisible() const {
  for (const Node* n = this; n; n = n->parent_) {
    if (!n->visible) return false;
  }
  return true;
}

bool isWithin(const Node* node, const Node* root) {
  for (const Node* n = node; n; n = n->parent()) {
    if (n == root) return true;
  }
  return false;
}

}  // namespace engine
