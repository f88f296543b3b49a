// A group: an object that holds children in drawing order (first = bottom) and draws nothing
// of its own. Its transform and opacity apply to everything inside it.
#pragma once

#include <memory>
#include <vector>

#include "engine/display/node.hpp"

namespace engine {

class Group : public Node {
 public:
  ~Group() override;
  const char* typeName() const override { return "group"; }
  bool isContainer() const override { return true; }

  // Adds on top (beneath the children that stay on top, unless it is one of them), or at
  // `index` (0 = bottom).
  void insert(const NodePtr& child, int index = -1);
  template <class T>
  std::shared_ptr<T> add(std::shared_ptr<T> child) {
    insert(child);
    return child;
  }
  void remove(Node* child);
  void removeAll();
  int numChildren() const { return static_cast<int>(children_.size()); }
  const std::vector<NodePtr>& children() const override { return children_; }
  int indexOf(const Node* child) const;
  // To the top, beneath the children that stay on top unless it is one of them.
  void moveToFront(Node* child);

 private:
  // Where a child added on top goes.
  int topIndexFor(const Node& child) const;
  std::vector<NodePtr> children_;
};

using GroupPtr = std::shared_ptr<Group>;

}  // namespace engine
