/*
 * Sends touches through the engine's touch manager into a small tree of display objects and checks
 * who hears which phase. Boxes made by the fixture append "name:phase" to a shared log, and each
 * test compares that log with the expected order. A touch is known by its id from its beginning to
 * its end, so a test that begins the same id again normally ends it first. Clearing the log does
 * not end a touch.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/display/rect.hpp"
#include "engine_fixture.hpp"

namespace {

using engine::TouchPhase;

// Adds one group to the stage as the layer under test. Listeners made by box hold a pointer to the
// fixture and write to its log.
struct TouchTest : EngineFixture {
  std::shared_ptr<engine::Group> layer;
  std::vector<std::string> log;
  void SetUp() override {
    EngineFixture::SetUp();
    layer = std::make_shared<engine::Group>();
    layer->set("scene", std::string("test"));
    engine->stage().insert(layer);
  }
  // Makes a 100 x 100 box centred on (x, y), so one at 100 covers 50 to 150 on both axes. Later
  // boxes lie above earlier ones in the same parent. The handles flag is what the listener
  // returns: true takes the touch, false lets it pass to whatever is beneath.
  std::shared_ptr<engine::Rect> box(const std::string& name, float x, float y, bool handles,
                                    engine::Group* parent = nullptr) {
    auto r = std::make_shared<engine::Rect>(100, 100);
    r->x = x;
    r->y = y;
    // The name and the flag are captured by value because the listener outlives this call.
    r->setTouchListener([this, name, handles](const engine::TouchEvent& e) {
      log.push_back(name + ":" + engine::touchPhaseName(e.phase));
      return handles;
    });
    (parent ? *parent : *layer).insert(r);
    return r;
  }
  // Returns whether the touch was taken. The default id suits tests with one finger; a second
  // touch while the first is still down needs its own id.
  bool touch(TouchPhase p, float x, float y, int id = 1) {
    // The test layer is not a scene the manager knows: deliver to it directly.
    return engine->touches().dispatch(p, x, y, id, {{layer.get(), false}});
  }
};

TEST_F(TouchTest, TopmostListenerFirstThenDownUntilHandled) {
  box("bottom", 100, 100, true);
  box("middle", 120, 120, false);
  box("top", 140, 140, false);
  // The point lies in all three boxes: top covers 90 to 190, middle 70 to 170 and bottom 50 to
  // 150. The first two decline, so the touch gets down to bottom, which takes it.
  EXPECT_TRUE(touch(TouchPhase::Began, 130, 130));
  EXPECT_EQ(log, (std::vector<std::string>{"top:began", "middle:began", "bottom:began"}));
  log.clear();
  EXPECT_FALSE(touch(TouchPhase::Began, 185, 185, 2));  // only the top one is there
  EXPECT_EQ(log, (std::vector<std::string>{"top:began"}));
}

TEST_F(TouchTest, HiddenAndTransparentObjectsLetTouchesThrough) {
  box("under", 100, 100, true);
  auto hidden = box("hidden", 100, 100, true);
  auto clear = box("clear", 100, 100, true);
  hidden->visible = false;
  clear->alpha = 0;
  touch(TouchPhase::Began, 100, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"under:began"}));
  // Ends touch 1 so that the same id can begin again below.
  touch(TouchPhase::Ended, 100, 100);
  log.clear();
  // With hitTestable set, an object takes touches even at alpha 0, so clear now stands in front of
  // under.
  clear->hitTestable = true;
  touch(TouchPhase::Began, 100, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"clear:began"}));
}

TEST_F(TouchTest, GroupHearsTouchesOfItsChildren) {
  auto group = std::make_shared<engine::Group>();
  layer->insert(group);
  // The group has no box of its own: it is reached through its child, and after it, because the
  // child's listener returns false.
  group->setTouchListener([this](const engine::TouchEvent& e) {
    log.push_back(std::string("group:") + engine::touchPhaseName(e.phase));
    return true;
  });
  box("child", 300, 300, false, group.get());
  touch(TouchPhase::Began, 310, 310);
  EXPECT_EQ(log, (std::vector<std::string>{"child:began", "group:began"}));
}

TEST_F(TouchTest, FocusKeepsATouchOnOneObjectWhereverItGoes) {
  auto a = box("a", 100, 100, true);
  box("b", 400, 400, true);
  touch(TouchPhase::Began, 100, 100);
  // With the focus set, the end at (400, 400) arrives as "ended" although it is far outside a.
  // Without it, the same end would come as "cancelled", as the next test shows.
  engine->touches().setFocus(a, 1);
  touch(TouchPhase::Moved, 400, 400);
  touch(TouchPhase::Ended, 400, 400);
  EXPECT_EQ(log, (std::vector<std::string>{"a:began", "a:moved", "a:ended"}));
  EXPECT_FALSE(engine->touches().isDown(1));
  log.clear();
  touch(TouchPhase::Began, 400, 400);  // the focus went with the touch's end
  EXPECT_EQ(log, (std::vector<std::string>{"b:began"}));
}

// Every phase of a touch goes to the object that took its beginning and to nothing else; without
// the focus, letting go away from it is no tap on it.
TEST_F(TouchTest, ATouchBelongsToWhereItBegan) {
  box("a", 100, 100, true);
  box("b", 400, 400, true);
  touch(TouchPhase::Began, 100, 100);
  touch(TouchPhase::Moved, 400, 400);
  touch(TouchPhase::Moved, 110, 100);
  touch(TouchPhase::Ended, 110, 100);
  touch(TouchPhase::Began, 100, 100);
  // This end is outside a, which covers 50 to 150, so a hears "cancelled"; the earlier one at
  // (110, 100) was inside and came as "ended". Box b lies under the finger here and still hears
  // nothing.
  touch(TouchPhase::Ended, 400, 400);
  EXPECT_EQ(log, (std::vector<std::string>{"a:began", "a:moved", "a:moved", "a:ended", "a:began",
                                           "a:cancelled"}));
  log.clear();
  // Begun where nothing takes it, it reaches nobody, wherever it goes.
  touch(TouchPhase::Began, 700, 100);
  touch(TouchPhase::Moved, 400, 400);
  touch(TouchPhase::Ended, 400, 400);
  EXPECT_TRUE(log.empty());
  // A listener that lets a beginning pass does not hold the touch.
  box("passes", 700, 100, false);
  touch(TouchPhase::Began, 700, 100);
  touch(TouchPhase::Ended, 700, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"passes:began"}));
}

// A holder may hand its touch to another object, which then follows the finger; or let it go,
// after which nobody hears the rest.
TEST_F(TouchTest, HandedOnOrLetGo) {
  auto a = box("a", 100, 100, true);
  auto b = box("b", 400, 400, true);
  std::vector<engine::TouchReport> reports;
  engine->touches().setObserver([&](const engine::TouchReport& r) { reports.push_back(r); });
  touch(TouchPhase::Began, 100, 100);
  engine->touches().setFocus(b, 1);
  touch(TouchPhase::Moved, 700, 700);
  touch(TouchPhase::Ended, 700, 700);
  EXPECT_EQ(log, (std::vector<std::string>{"a:began", "b:moved", "b:ended"}));
  // The hand-over is reported as well as the three phases, and it comes second, between the
  // beginning and the move.
  ASSERT_EQ(reports.size(), 4u);
  EXPECT_EQ(reports[1].what, engine::TouchReport::What::HandedOver);
  EXPECT_EQ(reports[1].from, a.get());
  EXPECT_EQ(reports[1].node, b.get());
  log.clear();
  touch(TouchPhase::Began, 400, 400);
  // After the release the touch has no holder, so b misses the move and the end although both are
  // right on it.
  engine->touches().releaseFocus(1);
  touch(TouchPhase::Moved, 400, 400);
  touch(TouchPhase::Ended, 400, 400);
  EXPECT_EQ(log, (std::vector<std::string>{"b:began"}));
  EXPECT_FALSE(engine->touches().isDown(1));
  // A phase of a touch that never began is nobody's.
  EXPECT_FALSE(touch(TouchPhase::Ended, 400, 400, 9));
}

TEST_F(TouchTest, ALayerThatIsNotLiveCoversWhatIsBeneathAndActsOnNothing) {
  auto closing = std::make_shared<engine::Group>();
  engine->stage().insert(closing);
  box("beneath", 100, 100, true);
  box("beneath", 400, 400, true);
  box("closing", 100, 100, true, closing.get());
  // Lists the closing layer first, which puts it in front. The second value of an entry makes the
  // layer modal, and the third, false here, marks it as not live.
  auto dispatch = [&](TouchPhase p, float x, float y, bool modal) {
    return engine->touches().dispatch(p, x, y, 1,
                                      {{closing.get(), modal, false}, {layer.get(), false}});
  };
  // Counts as taken although no listener runs: the closing layer's box shields the one beneath it
  // at the same place.
  EXPECT_TRUE(dispatch(TouchPhase::Began, 100, 100, false));
  dispatch(TouchPhase::Ended, 100, 100, false);
  EXPECT_TRUE(log.empty()) << "it lands on the closing layer's object";
  // The closing layer has nothing at (400, 400), so without the modal flag the touch goes on to
  // the layer beneath.
  dispatch(TouchPhase::Began, 400, 400, false);
  dispatch(TouchPhase::Ended, 400, 400, false);
  EXPECT_EQ(log, (std::vector<std::string>{"beneath:began", "beneath:ended"}));
  log.clear();
  dispatch(TouchPhase::Began, 400, 400, true);
  dispatch(TouchPhase::Ended, 400, 400, true);
  EXPECT_TRUE(log.empty()) << "a modal one covers everything";
}

// An object that stays on top keeps its touches whatever is added or brought to the front later.
TEST_F(TouchTest, ObjectsThatStayOnTopStayAboveWhatComesLater) {
  auto button = box("button", 100, 100, true);
  button->staysOnTop = true;
  auto figure = box("figure", 120, 120, true);
  auto later = box("later", 80, 80, true);
  figure->toFront();
  // The order is now later, figure, button: toFront moves figure above later but not past the
  // button, which was inserted first.
  EXPECT_EQ(layer->indexOf(button.get()), 2);
  touch(TouchPhase::Began, 100, 100);
  touch(TouchPhase::Ended, 100, 100);
  EXPECT_EQ(log, (std::vector<std::string>{"button:began", "button:ended"}));
  // Put beneath explicitly, it is beneath.
  layer->insert(button, 0);
  log.clear();
  touch(TouchPhase::Began, 100, 100);
  // The order is now button, later, figure. The point (100, 100) is inside all three boxes, and
  // figure, covering 70 to 170, is the topmost.
  EXPECT_EQ(log, (std::vector<std::string>{"figure:began"}));
}

TEST_F(TouchTest, MultitouchKeepsEachTouchApart) {
  auto a = box("a", 100, 100, true);
  auto b = box("b", 400, 400, true);
  touch(TouchPhase::Began, 100, 100, 1);
  engine->touches().setFocus(a, 1);
  touch(TouchPhase::Began, 400, 400, 2);
  engine->touches().setFocus(b, 2);
  touch(TouchPhase::Moved, 700, 700, 1);
  touch(TouchPhase::Moved, 10, 10, 2);
  touch(TouchPhase::Ended, 700, 700, 1);
  EXPECT_EQ(log, (std::vector<std::string>{"a:began", "b:began", "a:moved", "b:moved", "a:ended"}));
  // Ending touch 1 leaves touch 2 down, still held by b.
  EXPECT_TRUE(engine->touches().isDown(2));
}

TEST_F(TouchTest, ListenerRemovingObjectsMidTouchIsSafe) {
  auto victim = box("victim", 100, 100, true);
  auto remover = std::make_shared<engine::Rect>(100, 100);
  remover->x = remover->y = 100;
  engine::NodeRef weak = victim;
  // The remover lies on top and returns false, so the dispatch would go on to the victim, which by
  // then has left the tree. Capturing by reference also keeps the listener from owning its own
  // object.
  remover->setTouchListener([&](const engine::TouchEvent&) {
    if (auto v = weak.lock()) v->removeSelf();
    remover->removeSelf();
    return false;
  });
  layer->insert(remover);
  // Drops the test's own reference, so that removal from the layer can destroy the victim in the
  // middle of the dispatch.
  victim.reset();
  touch(TouchPhase::Began, 100, 100);
  EXPECT_TRUE(log.empty());
  EXPECT_EQ(layer->numChildren(), 0);
}

TEST_F(TouchTest, RotatedAndScaledObjectsHitWhereTheyAreDrawn) {
  auto r = box("r", 500, 300, true);
  r->rotation = 45;
  r->xScale = 2;
  // The box is 200 long and 100 wide, turned by 45 degrees. This point is about 85 from the centre
  // along the long axis, within its half length of 100; an unturned, unscaled box would reach just
  // 50 each way and miss it.
  touch(TouchPhase::Began, 500 + 60, 300 + 60);  // along the stretched diagonal
  EXPECT_EQ(log.size(), 1u);
  log.clear();
  // About 99 from the centre across the long axis, where the half width is 50. It uses id 2
  // because touch 1 is still down.
  touch(TouchPhase::Began, 500 + 70, 300 - 70, 2);  // off the thin axis
  EXPECT_TRUE(log.empty());
}

}  // namespace
