// The display tree: every object on screen is a Node; Groups hold children in drawing order
// (first = bottom). Parents own their children; everyone else refers to nodes with weak
// handles, so removing an object while a tween, timer or touch still names it is safe.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

#include "engine/core/geometry.hpp"

namespace engine {

class Group;
struct TouchEvent;

enum class NodeKind { Group, Image, Sprite, Rect, Circle, Text, Mesh, Button, ScrollView };
const char* nodeKindName(NodeKind kind);

// A field that the game stores on an object under its own name (shown by the automation tree).
using PropValue = std::variant<bool, double, std::string>;

class Node : public std::enable_shared_from_this<Node> {
 public:
  using TouchListener = std::function<bool(const TouchEvent&)>;  // true: handled

  explicit Node(NodeKind kind);
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  NodeKind kind() const { return kind_; }

  float x = 0, y = 0;
  float xScale = 1, yScale = 1;
  float rotation = 0;  // degrees, clockwise on screen
  float alpha = 1;
  bool visible = true;
  // Takes touches even while transparent (a transparent object normally lets them through).
  bool hitTestable = false;

  Group* parent() const { return parent_; }
  // Detaches from the parent; the node dies once nobody else holds it.
  void removeSelf();
  void toFront();
  void setScale(float s) { xScale = yScale = s; }

  void setTouchListener(TouchListener listener) { touchListener_ = std::move(listener); }
  void clearTouchListener() { touchListener_ = nullptr; }
  bool hasTouchListener() const { return static_cast<bool>(touchListener_); }
  bool deliverTouch(const TouchEvent& event);

  // Game fields.
  void set(const std::string& key, PropValue value) { props_[key] = std::move(value); }
  bool getBool(const std::string& key, bool fallback = false) const;
  double getNumber(const std::string& key, double fallback = 0) const;
  std::string getString(const std::string& key, const std::string& fallback = {}) const;
  const std::map<std::string, PropValue>& props() const { return props_; }

  Affine localTransform() const { return Affine::fromParts(x, y, rotation, xScale, yScale); }
  Affine worldTransform() const;
  // The object's own area in its local coordinates; false when it has none (groups).
  virtual bool localBox(Box& box) const;
  // Axis-aligned box in content units, children included.
  Box worldBounds() const;
  // Whether a point in content units lies on this object's own area.
  virtual bool hit(Point content) const;
  // Visible and not transparent, along the whole chain of parents.
  bool effectivelyVisible() const;

  static std::size_t liveCount();

  // Adds this object's box (and its children's), under `world`, to `out`.
  virtual void collectBounds(const Affine& world, Box& out) const;

 private:
  friend class Group;
  NodeKind kind_;
  Group* parent_ = nullptr;
  TouchListener touchListener_;
  std::map<std::string, PropValue> props_;
};

using NodePtr = std::shared_ptr<Node>;
using NodeRef = std::weak_ptr<Node>;

class Group : public Node {
 public:
  Group() : Node(NodeKind::Group) {}
  explicit Group(NodeKind kind) : Node(kind) {}
  ~Group() override;

  // Adds on top, or at `index` (0 = bottom).
  void insert(const NodePtr& child, int index = -1);
  template <class T>
  std::shared_ptr<T> add(std::shared_ptr<T> child) {
    insert(child);
    return child;
  }
  void remove(Node* child);
  void removeAll();
  int numChildren() const { return static_cast<int>(children_.size()); }
  const std::vector<NodePtr>& children() const { return children_; }
  int indexOf(const Node* child) const;
  void moveToFront(Node* child);

  void collectBounds(const Affine& world, Box& out) const override;

 private:
  std::vector<NodePtr> children_;
};

using GroupPtr = std::shared_ptr<Group>;

// Whether `node` lies inside `root` (or is it).
bool isWithin(const Node* node, const Node* root);

}  // namespace engine
