// Touches: each finger (or the mouse) is a touch with an id, going through the phases began,
// moved, ended or cancelled. A touch belongs to the object where it began: its beginning goes to
// the topmost object under the finger that listens, then on down to the next ones until one
// takes it (its listener answers true), and every later phase goes to that object alone,
// wherever the finger is. Nothing else ever hears of that touch, so an object acts on a release
// only when it saw the touch begin.
//
// The object holding a touch may ask to follow the finger (take its focus): it then gets the
// end of the touch wherever the finger lifts. Without the focus, an end away from the object
// reaches it as cancelled: a tap counts only where it is let go on the object it began on. An
// object may hand a touch it holds to another (a scroll view takes over a drag begun on one of
// its children) or let it go, after which the rest of the touch reaches nobody.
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

// What happened to a touch, for tests that watch the rules from outside: one phase delivered
// to an object (taken: its listener answered true, or it holds the touch), or the touch handed
// from one object to another.
struct TouchReport {
  enum class What { Delivered, HandedOver };
  What what;
  int id;
  TouchPhase phase;
  const Node* node;  // the object it was delivered or handed to
  bool taken = false;
  const Node* from = nullptr;  // for a hand-over: the object that held it before
};

class TouchDispatcher {
 public:
  // Layers to hit test, topmost first. A modal layer swallows touches that miss its objects. A
  // layer that is not live (an overlay fading out) acts on nothing: touches that land on it, or
  // anywhere when it is modal, go no further. Later phases reach an object only while it lies in
  // a live layer, so a scene that is leaving, or an overlay that is closing, takes no more
  // touches.
  struct Layer {
    Group* root;
    bool modal;
    bool live = true;
  };

  // The object takes the touch and follows the finger (the touch is handed to it).
  void setFocus(const NodePtr& node, int touchId);
  // The holder lets the touch go: its remaining phases reach nobody.
  void releaseFocus(int touchId);
  // Lets go every touch held by `node` or by an object inside it.
  void releaseFocusOf(const Node* node);
  // The object holding the touch, if any.
  NodePtr holder(int touchId) const;
  bool isDown(int touchId) const { return down_.count(touchId) > 0; }
  std::vector<int> downTouches() const;

  // Delivers one phase of a touch; true when some object handled it (or a modal layer
  // swallowed it).
  bool dispatch(TouchPhase phase, float x, float y, int touchId, const std::vector<Layer>& layers);

  void setObserver(std::function<void(const TouchReport&)> observer) {
    observer_ = std::move(observer);
  }

 private:
  struct Down {
    Point start;
    NodeRef holder;
    bool follows = false;  // the holder has the focus
    bool letGo = false;    // the holder let it go
  };
  NodePtr deliverToHits(TouchEvent& event, Group* root);
  void report(const TouchReport& r) const {
    if (observer_) observer_(r);
  }
  std::map<int, Down> down_;
  std::function<void(const TouchReport&)> observer_;
};

}  // namespace engine
