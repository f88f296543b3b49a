// Touches: each finger (or the mouse) is a touch with an id, going through the phases began,
// moved, ended or cancelled. A touch goes to the topmost object under the finger that listens,
// then on down to the next ones until one handles it. An object may take the focus of a touch,
// after which that touch's later phases go to it alone, wherever the finger is.
#pragma once

#include <functional>
#include <map>
#include <vector>

#include "engine/display/group.hpp"

namespace engine {

enum class TouchPhase { Began, Moved, Ended, Cancelled };
const char* touchPhaseName(TouchPhase phase);

struct TouchEvent {
  TouchPhase phase;
  float x, y;            // content units
  float xStart, yStart;  // where this touch began
  int id;
  Node* target = nullptr;  // the object receiving the event
};

class TouchDispatcher {
 public:
  // Layers to hit test, topmost first; a modal layer swallows touches that miss its objects.
  struct Layer {
    Group* root;
    bool modal;
  };

  void setFocus(const NodePtr& node, int touchId);
  void releaseFocus(int touchId);
  void releaseFocusOf(const Node* node);
  NodePtr focus(int touchId) const;
  bool isDown(int touchId) const { return starts_.count(touchId) > 0; }
  std::vector<int> downTouches() const;

  // Delivers one phase of a touch; true when some object handled it.
  bool dispatch(TouchPhase phase, float x, float y, int touchId, const std::vector<Layer>& layers,
                const Node* stage);

 private:
  bool deliverToHits(TouchEvent& event, Group* root);
  std::map<int, NodeRef> focus_;
  std::map<int, Point> starts_;
};

}  // namespace engine
