/*
 * Keeps a group's ordered child list and its children's raw parent pointers in step. The list
 * holds shared pointers while the pointer back owns nothing, so a child that leaves has its parent
 * cleared. Adding on top and moving to the front share one rule for where the top is.
 */
#include "engine/display/group.hpp"

#include <algorithm>

namespace engine {

Group::~Group() {
  for (auto& child : children_) child->parent_ = nullptr;
}

void Group::insert(const NodePtr& child, int index) {
  if (!child || child.get() == this) return;
  NodePtr keep = child;  // survives its removal from the old parent
  if (keep->parent_) keep->parent_->remove(keep.get());
  keep->parent_ = this;
  // The range is checked after the removal: in a group of three, re-inserting a child at 2 finds
  // two left and goes to the top.
  if (index < 0 || index >= numChildren()) {
    index = topIndexFor(*keep);
    children_.insert(children_.begin() + index, std::move(keep));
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

int Group::topIndexFor(const Node& child) const {
  int i = numChildren();
  if (child.staysOnTop) return i;
  while (i > 0 && children_[i - 1]->staysOnTop) --i;
  return i;
}

void Group::moveToFront(Node* child) {
  const int i = indexOf(child);
  if (i < 0) return;
  NodePtr keep = std::move(children_[i]);
  // The slot was just moved from and is null, so it must go before topIndexFor reads the children.
  children_.erase(children_.begin() + i);
  children_.insert(children_.begin() + topIndexFor(*keep), std::move(keep));
}

}  // namespace engine
