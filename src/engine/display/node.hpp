// The display tree: every object on screen is a Node. A node draws itself by describing its
// triangles to a Canvas, says whether those cover its box with opaque pixels, reports its own
// kind and fields for the automation tree, and lists its children (only groups have any).
// Parents own their children; everyone else refers to nodes with weak handles, so removing an
// object while a tween, timer or touch still names it is safe.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "engine/core/geometry.hpp"

namespace engine {

class Canvas;
class Group;
class Node;
struct TouchEvent;

using NodePtr = std::shared_ptr<Node>;
using NodeRef = std::weak_ptr<Node>;

// A field that the game stores on an object under its own name (shown by the automation tree).
using PropValue = std::variant<bool, double, std::string>;
// Kind-specific fields of an object as the automation tree shows them.
using FieldValue = std::variant<bool, int, double, std::string>;
using Fields = std::vector<std::pair<std::string, FieldValue>>;

// Values beyond position, scale, rotation and opacity that a tween can drive: the bulge
// intensity and the four corner offsets of a distorted picture.
enum class EffectValue { Intensity, X1, Y1, X2, Y2, X3, Y3, X4, Y4 };

class Node : public std::enable_shared_from_this<Node> {
 public:
  using TouchListener = std::function<bool(const TouchEvent&)>;  // true: handled

  Node();
  virtual ~Node();
  Node(const Node&) = delete;
  Node& operator=(const Node&) = delete;

  // The object's kind as the automation tree names it ("group", "image", "button", ...).
  virtual const char* typeName() const = 0;
  // Children in drawing order (first = bottom); empty for objects that hold none.
  virtual const std::vector<NodePtr>& children() const;
  // Whether the object can hold children at all (a group, even an empty one).
  virtual bool isContainer() const { return false; }
  // Appends what the object itself shows (not its children) to `canvas`, which carries the
  // object's transform to pixels, its opacity along the chain of parents and the time.
  virtual void draw(Canvas& canvas) const;
  // Whether what draw() paints covers the whole of localBox() with opaque pixels when the
  // object is fully opaque (so that nothing beneath that area needs painting).
  virtual bool opaque() const { return false; }
  // Kind-specific fields for the automation tree (a picture's file, a text's words, ...).
  virtual void describe(Fields& out, double nowMs) const;
  // The effect value a tween drives, or null when this kind has none.
  virtual float* effect(EffectValue which);

  float x = 0, y = 0;
  float xScale = 1, yScale = 1;
  float rotation = 0;  // degrees, clockwise on screen
  float alpha = 1;
  bool visible = true;
  // Takes touches even while transparent (a transparent object normally lets them through).
  bool hitTestable = false;
  // Stays above its siblings that do not: what is added on top of its parent, or brought to the
  // front, goes beneath it (a scene's corner buttons stay above the figures the child moves).
  bool staysOnTop = false;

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
  void collectBounds(const Affine& world, Box& out) const;

 private:
  friend class Group;
  Group* parent_ = nullptr;
  TouchListener touchListener_;
  std::map<std::string, PropValue> props_;
};

// Whether `node` lies inside `root` (or is it).
bool isWithin(const Node* node, const Node* root);

}  // namespace engine
