#include "engine/scene/scene_manager.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/display/rect.hpp"
#include "engine_fixture.hpp"

namespace {

using engine::ScenePhase;
using engine::Transition;

// Shared by all scenes, so that one vector shows how the events of two scenes interleave. SetUp
// empties it, since a global would otherwise carry entries from one test to the next.
std::vector<std::string> gLog;

// A scene that logs its events and, like the game's scenes, keeps state across visits.
class LoggingScene : public engine::Scene {
 public:
  // Counts create calls. The scene object outlives its view, so a second visit makes this 2
  // instead of starting again at 1.
  int visits = 0;
  int prepared = 0;
  // Replaced by a new object at each create, so a listener that a test puts on it lasts for one
  // visit only.
  std::shared_ptr<engine::Rect> button;
  int touches = 0;
  std::string calledOperation;
  void create(engine::Group& view) override {
    gLog.push_back(name() + ".create");
    ++visits;
    button = std::make_shared<engine::Rect>(100, 100);
    button->x = 480;
    button->y = 360;
    // Returning true for every phase claims the whole touch, while only Began is counted, so one
    // press and release adds 1 to touches.
    button->setTouchListener([this](const engine::TouchEvent& e) {
      if (e.phase == engine::TouchPhase::Began) ++touches;
      return true;
    });
    view.insert(button);
  }
  void show(ScenePhase p) override {
    gLog.push_back(name() + (p == ScenePhase::Will ? ".show1" : ".show2"));
  }
  void hide(ScenePhase p) override {
    gLog.push_back(name() + (p == ScenePhase::Will ? ".hide1" : ".hide2"));
  }
  void destroy() override { gLog.push_back(name() + ".destroy"); }
  void prepare() override { ++prepared; }
  bool call(const std::string& op) override {
    calledOperation = op;
    return true;
  }
};

// An overlay with a small object of its own in a corner.
class CornerOverlay : public LoggingScene {
 public:
  // The base create has to run first, because it makes the button that is then moved to the
  // corner, away from the spot the other scenes' buttons use.
  void create(engine::Group& view) override {
    LoggingScene::create(view);
    button->x = 50;
    button->y = 50;
  }
  // Calls back during the first hide phase, before any fade out has run. The check on parentScene
  // covers a hide with no scene beneath.
  void hide(ScenePhase p) override {
    LoggingScene::hide(p);
    if (p == ScenePhase::Will && parentScene()) parentScene()->call("iniciapuzzle");
  }
};

// Registers the scenes under "a", "b" and "over" without entering one, so each test chooses its
// own first change.
struct SceneManagerTest : EngineFixture {
  LoggingScene *a = nullptr, *b = nullptr;
  CornerOverlay* overlay = nullptr;
  void SetUp() override {
    EngineFixture::SetUp();
    gLog.clear();
    auto sa = std::make_unique<LoggingScene>();
    auto sb = std::make_unique<LoggingScene>();
    auto so = std::make_unique<CornerOverlay>();
    // The raw pointers are taken before the moves below, which leave the unique_ptrs empty. They
    // are for looking at the scenes, not for owning them.
    a = sa.get();
    b = sb.get();
    overlay = so.get();
    engine->scenes().add("a", std::move(sa));
    engine->scenes().add("b", std::move(sb));
    engine->scenes().add("over", std::move(so));
  }
  engine::SceneManager& scenes() { return engine->scenes(); }
};

TEST_F(SceneManagerTest, ChangeWithoutTransitionRunsEveryStepAtOnceInOrder) {
  scenes().gotoScene("a");
  gLog.clear();
  scenes().gotoScene("b");
  // The new scene is built before the old one is told to hide, and the old view is destroyed
  // before the new scene hears that it is fully shown.
  EXPECT_EQ(gLog, (std::vector<std::string>{"b.create", "a.hide1", "b.show1", "a.hide2",
                                            "a.destroy", "b.show2"}));
  EXPECT_EQ(scenes().currentName(), "b");
  EXPECT_EQ(scenes().previousName(), "a");
  EXPECT_EQ(a->view(), nullptr);
}

TEST_F(SceneManagerTest, FadeRunsTheSecondPhasesWhenItEnds) {
  scenes().gotoScene("a");
  gLog.clear();
  scenes().gotoScene("b", Transition::fade(300));
  EXPECT_EQ(gLog, (std::vector<std::string>{"b.create", "a.hide1", "b.show1"}));
  EXPECT_TRUE(scenes().inTransition());
  EXPECT_EQ(scenes().currentName(), "b");  // the arriving scene, during the change
  advance(100);
  // The two halves of the fade follow one another: 100 ms into 300 the leaving view is already
  // dimming while the arriving one is still fully clear.
  EXPECT_LT(a->view()->alpha, 1);
  EXPECT_FLOAT_EQ(b->view()->alpha, 0);
  // Brings the total to 350 ms, past the 300 ms fade, so the second phases and the destroy have
  // run by now.
  advance(250);
  EXPECT_EQ(gLog, (std::vector<std::string>{"b.create", "a.hide1", "b.show1", "a.hide2",
                                            "a.destroy", "b.show2"}));
  EXPECT_FLOAT_EQ(b->view()->alpha, 1);
  EXPECT_FALSE(scenes().inTransition());
}

TEST_F(SceneManagerTest, RecyclingRebuildsTheViewWhileSceneStateSurvives) {
  scenes().gotoScene("a");
  scenes().gotoScene("b");
  scenes().gotoScene("a");
  EXPECT_EQ(a->visits, 2);
  EXPECT_NE(a->view(), nullptr);
  EXPECT_EQ(b->view(), nullptr);
  // Three changes leave one view on the stage, so the views of scenes that were left are taken off
  // it and do not pile up.
  EXPECT_EQ(engine->stage().numChildren(), 1);
}

TEST_F(SceneManagerTest, UnknownSceneLeavesTheCurrentOneAsItIs) {
  scenes().gotoScene("a");
  gLog.clear();
  EXPECT_FALSE(scenes().gotoScene("nowhere"));
  EXPECT_TRUE(gLog.empty());
  EXPECT_EQ(scenes().currentName(), "a");
}

// A change keeps its fade whatever is asked for meanwhile: a change to another scene waits for
// it, one to the scene already arriving is the change being made.
TEST_F(SceneManagerTest, ChangeAskedForDuringAChangeWaitsForItsFade) {
  scenes().gotoScene("a");
  scenes().gotoScene("b", Transition::fade(300));
  advance(50);
  gLog.clear();
  // Asking for b while b is arriving adds nothing, but asking for a must wait, so neither call may
  // log an event yet.
  scenes().gotoScene("b", Transition::fade(300));
  scenes().gotoScene("a", Transition::fade(300));
  EXPECT_TRUE(gLog.empty());
  EXPECT_EQ(scenes().currentName(), "b");
  advance(230);  // 283 ms into the fade
  EXPECT_TRUE(gLog.empty());
  advance(10);
  // A single step both finishes the first change and starts the waiting one: the first three
  // events close a to b, the last three open b to a.
  EXPECT_EQ(gLog, (std::vector<std::string>{"a.hide2", "a.destroy", "b.show2", "a.create",
                                            "b.hide1", "a.show1"}));
  EXPECT_EQ(scenes().currentName(), "a");
  // The second fade gets its own full 300 ms from its start: 280 is too short for show2, and the
  // further 40 crosses the end.
  advance(280);
  EXPECT_EQ(gLog.back(), "a.show1");
  advance(40);
  EXPECT_EQ(gLog.back(), "a.show2");
  EXPECT_EQ(b->view(), nullptr);
  EXPECT_EQ(engine->stage().numChildren(), 1);
  // The latest asked for wins, and asking for the arriving scene drops the one waiting.
  scenes().gotoScene("b", Transition::fade(300));
  scenes().gotoScene("a", Transition::fade(300));
  scenes().gotoScene("b", Transition::fade(300));
  // Long enough for two 300 ms fades, so if the request for a had been kept, a would be the
  // current scene here.
  advance(700);
  EXPECT_EQ(scenes().currentName(), "b");
  EXPECT_FALSE(scenes().inTransition());
}

TEST_F(SceneManagerTest, OverlayAskedForDuringAChangeShowsOverTheSceneThatArrived) {
  scenes().gotoScene("a");
  scenes().gotoScene("b", Transition::fade(300));
  advance(100);
  gLog.clear();
  scenes().showOverlay("over", true, Transition::fade(200));
  EXPECT_TRUE(gLog.empty());
  EXPECT_EQ(scenes().overlay(), nullptr);
  // 100 + 210 passes the 300 ms of the change. The overlay's own 200 ms fade starts only now,
  // which is why show2 is not in the log yet.
  advance(210);  // the change is over: then the overlay begins
  EXPECT_EQ(gLog, (std::vector<std::string>{"a.hide2", "a.destroy", "b.show2", "over.create",
                                            "over.show1"}));
  EXPECT_EQ(overlay->parentScene(), b);
  advance(200);
  EXPECT_EQ(gLog.back(), "over.show2");
  // Hiding it while it waits drops it.
  scenes().hideOverlay();
  scenes().gotoScene("a", Transition::fade(300));
  scenes().showOverlay("over", true, Transition::fade(200));
  scenes().hideOverlay();
  // Covers the 300 ms change and the 200 ms overlay fade, so an overlay that was still waiting
  // would have appeared by now.
  advance(600);
  EXPECT_EQ(scenes().overlay(), nullptr);
  // So does a change waiting behind the first: the overlay would be over a scene going away.
  scenes().gotoScene("b", Transition::fade(300));
  scenes().showOverlay("over", true);
  scenes().gotoScene("a", Transition::fade(300));
  advance(700);
  EXPECT_EQ(scenes().currentName(), "a");
  EXPECT_EQ(scenes().overlay(), nullptr);
}

// An overlay's second show phase only ever comes at the end of its own fade.
TEST_F(SceneManagerTest, AViewLoadsOnlyAfterThePainterLetGoOfWhatItKeeps) {
  // A still scene is repainted only where it changes; a small overlay arriving over it would
  // be too, but its pictures load beside the scene's, so the painter lets go of its kept
  // frames first and paints the next frame whole.
  scenes().gotoScene("a");
  engine->render();
  engine->render();
  EXPECT_LT(engine->lastScreensPainted(), 0.5);
  scenes().showOverlay("over", true);
  engine->render();
  EXPECT_GE(engine->lastScreensPainted(), 1.0);
  engine->render();
  EXPECT_LT(engine->lastScreensPainted(), 0.5);
}

// An overlay's second show phase only ever comes at the end of its own fade.
TEST_F(SceneManagerTest, OverlayLeftBeforeItsFadeEndsNeverAppears) {
  scenes().gotoScene("a");
  gLog.clear();
  scenes().showOverlay("over", true, Transition::fade(200));
  advance(100);
  scenes().showOverlay("over", true, Transition::fade(200));  // shown again: built afresh
  // Showing it again takes the half-shown one down at once, without a fade, then builds it anew.
  // No show2 stands between the two creates, as the first fade was cut short.
  EXPECT_EQ(gLog, (std::vector<std::string>{"over.create", "over.show1", "over.hide1", "over.hide2",
                                            "over.destroy", "over.create", "over.show1"}));
  advance(100);
  gLog.clear();
  scenes().hideOverlay(Transition::fade(200));  // half faded in: it fades out from there
  EXPECT_EQ(gLog, (std::vector<std::string>{"over.hide1"}));
  EXPECT_NEAR(overlay->view()->alpha, 0.5, 0.1);
  // The fade out starts at about 0.5 and takes its full 200 ms, so half way through the alpha is
  // near 0.25. The wide tolerance leaves room for time moving in steps.
  advance(100);
  EXPECT_NEAR(overlay->view()->alpha, 0.25, 0.1);
  advance(120);
  EXPECT_EQ(gLog, (std::vector<std::string>{"over.hide1", "over.hide2", "over.destroy"}));
}

// The leaving scene takes no more touches, neither new ones nor the rest of one it held; an
// overlay that is closing still covers the scene beneath until it has gone.
TEST_F(SceneManagerTest, LeavingScenesAndClosingOverlaysTakeNoTouches) {
  scenes().gotoScene("a");
  int aPhases = 0;
  // Replaces the counting listener, so this test sees every phase a's button gets, not just Began.
  // The last argument of the touch calls below tells one finger's touch from another's.
  a->button->setTouchListener([&](const engine::TouchEvent&) {
    ++aPhases;
    return true;
  });
  engine->touch(engine::TouchPhase::Began, 480, 360, 1);
  EXPECT_EQ(aPhases, 1);
  scenes().gotoScene("b", Transition::fade(300));
  engine->touch(engine::TouchPhase::Moved, 485, 360, 1);
  engine->touch(engine::TouchPhase::Ended, 485, 360, 1);
  EXPECT_EQ(aPhases, 1) << "the rest of its touch";
  engine->touch(engine::TouchPhase::Began, 480, 360, 2);
  engine->touch(engine::TouchPhase::Ended, 480, 360, 2);
  EXPECT_EQ(aPhases, 1) << "a new touch";
  advance(400);
  EXPECT_EQ(b->touches, 0) << "what began during the fade's first half found b still clear";
  scenes().showOverlay("over", true);
  // The overlay is closing for the next 200 ms. Touch 3 lands on b's button beneath and touch 4 on
  // the overlay's own, and neither may be delivered.
  scenes().hideOverlay(Transition::fade(200));
  engine->touch(engine::TouchPhase::Began, 480, 360, 3);
  engine->touch(engine::TouchPhase::Ended, 480, 360, 3);
  engine->touch(engine::TouchPhase::Began, 50, 50, 4);
  engine->touch(engine::TouchPhase::Ended, 50, 50, 4);
  EXPECT_EQ(b->touches, 0);
  EXPECT_EQ(overlay->touches, 0);
  advance(250);
  engine->touch(engine::TouchPhase::Began, 480, 360, 5);
  EXPECT_EQ(b->touches, 1) << "once it has gone";
}

TEST_F(SceneManagerTest, ModalOverlaySwallowsTouchesThatMissItsObjects) {
  scenes().gotoScene("a");
  scenes().showOverlay("over", true);
  engine->touch(engine::TouchPhase::Began, 480, 360, 1);
  EXPECT_EQ(a->touches, 0);
  engine->touch(engine::TouchPhase::Ended, 480, 360, 1);
  engine->touch(engine::TouchPhase::Began, 50, 50, 1);
  EXPECT_EQ(overlay->touches, 1);
  EXPECT_EQ(scenes().overlay(), overlay);
  EXPECT_TRUE(scenes().overlayModal());
}

TEST_F(SceneManagerTest, NonModalOverlayLetsMissesThrough) {
  scenes().gotoScene("a");
  scenes().showOverlay("over", false);
  engine->touch(engine::TouchPhase::Began, 480, 360, 1);
  EXPECT_EQ(a->touches, 1);
  EXPECT_EQ(overlay->touches, 0);
}

TEST_F(SceneManagerTest, OverlayFadesInThenCallsTheSceneBeneathWhenHidden) {
  scenes().gotoScene("a");
  gLog.clear();
  scenes().showOverlay("over", true, Transition::fade(200));
  EXPECT_EQ(gLog, (std::vector<std::string>{"over.create", "over.show1"}));
  advance(250);
  EXPECT_EQ(gLog.back(), "over.show2");
  scenes().hideOverlay(Transition::fade(200));
  // The operation arrives within the hideOverlay call itself, because the overlay passes it on in
  // its first hide phase and does not wait for the fade.
  EXPECT_EQ(a->calledOperation, "iniciapuzzle");
  EXPECT_EQ(scenes().overlay(), nullptr);  // the scene beneath takes touches at once
  advance(250);
  EXPECT_EQ(gLog.back(), "over.destroy");
  EXPECT_EQ(overlay->view(), nullptr);
  scenes().showOverlay("over", true);
  EXPECT_EQ(overlay->visits, 2);  // built afresh
}

TEST_F(SceneManagerTest, OverlayIsHiddenWithTheSceneBeneath) {
  scenes().gotoScene("a");
  scenes().showOverlay("over", true);
  gLog.clear();
  scenes().gotoScene("b", Transition::fade(300));
  // Stops the test before the indexing below if the log is too short. The overlay goes first and
  // without a fade, although the change itself has one.
  ASSERT_GE(gLog.size(), 3u);
  EXPECT_EQ(gLog[0], "over.hide1");
  EXPECT_EQ(gLog[1], "over.hide2");
  EXPECT_EQ(gLog[2], "over.destroy");
  EXPECT_EQ(scenes().overlay(), nullptr);
  advance(400);
  EXPECT_EQ(engine->stage().numChildren(), 1);
}

TEST_F(SceneManagerTest, OwnTimersAndTweensAreTheScenesOwn) {
  scenes().gotoScene("a");
  scenes().gotoScene("b");
  scenes().gotoScene("a");
  int fired = 0;
  // Both timers are due at 100 ms, but cancelling a's must leave b's running, even though b is not
  // the current scene. So exactly one fires.
  a->after(100, [&] { ++fired; });
  b->after(100, [&] { ++fired; });
  a->cancelAllTimers();
  advance(200);
  EXPECT_EQ(fired, 1);
  auto inA = a->button;
  auto elsewhere = std::make_shared<engine::Group>();
  // Put directly on the stage, outside a's view. Both tweens are started through a, so only the
  // place of the target in the tree tells them apart when the view's tweens are cancelled.
  engine->stage().insert(elsewhere);
  a->to(inA, {.values = {{engine::TweenProp::X, 0}}, .timeMs = 1000});
  a->to(elsewhere, {.values = {{engine::TweenProp::X, 100}}, .timeMs = 100});
  a->cancelViewTweens();
  advance(200);
  // Still at the 480 that create gave it, since its tween was cancelled before any time passed,
  // while the other ran its 100 ms to the end.
  EXPECT_FLOAT_EQ(inA->x, 480);
  EXPECT_FLOAT_EQ(elsewhere->x, 100);
}

}  // namespace

TEST_F(SceneManagerTest, EverySceneIsPreparedOnceBeforeTheFirstChange) {
  // Adding a scene does not prepare it. The first change does, and that includes the overlay,
  // which this test never shows.
  EXPECT_EQ(a->prepared + b->prepared + overlay->prepared, 0);
  scenes().gotoScene("a");
  scenes().gotoScene("b");
  advance(100);
  EXPECT_EQ(a->prepared, 1);
  EXPECT_EQ(b->prepared, 1);
  EXPECT_EQ(overlay->prepared, 1);
}

// Files that arrive later (the browser's resource groups): a scene whose files are not here is
// not prepared, and a change to it waits, the scene before it playing on.
struct ArrivalsTest : SceneManagerTest {
  // Names of the scenes whose files have arrived. A test inserts a name to make that scene's files
  // arrive.
  std::set<std::string> here = {"a"};
  // Records each notice about waiting: the name of the scene when a wait begins, and an empty
  // string when it ends.
  std::vector<std::string> waits;
  void SetUp() override {
    SceneManagerTest::SetUp();
    // Must be set before the first gotoScene, because that is when scenes are prepared, and b and
    // the overlay have to be held back.
    scenes().setArrivals({[this](const std::string& n) { return here.count(n) > 0; },
                          [this](const std::string& n) { waits.push_back(n); }});
    scenes().gotoScene("a");
  }
};

TEST_F(ArrivalsTest, AChangeWaitsForItsScenesFilesThenRunsAsAskedFor) {
  EXPECT_EQ(a->prepared, 1);
  EXPECT_EQ(b->prepared, 0);
  // True means the request was accepted, not that the change has begun: a stays current for as
  // long as b's files are missing.
  EXPECT_TRUE(scenes().gotoScene("b", Transition::fade(300)));
  EXPECT_EQ(scenes().currentName(), "a");
  EXPECT_EQ(scenes().awaited(), "b");
  advance(1000);
  EXPECT_EQ(scenes().currentName(), "a");
  EXPECT_EQ(b->visits, 0);
  // A whole second of waiting gives one notice, not one for each frame.
  EXPECT_EQ(waits, (std::vector<std::string>{"b"}));

  here.insert("b");
  // No new request is made: the manager looks again on the next frame, prepares b and starts the
  // change with the fade it was given.
  frames(1);
  EXPECT_EQ(b->prepared, 1);
  EXPECT_EQ(scenes().currentName(), "b");
  EXPECT_TRUE(scenes().inTransition());  // the fade it was asked for
  advance(350);
  EXPECT_FALSE(scenes().inTransition());
  EXPECT_EQ(a->view(), nullptr);
  EXPECT_EQ(waits, (std::vector<std::string>{"b", ""}));
  EXPECT_EQ(scenes().awaited(), "");
}

TEST_F(ArrivalsTest, ALaterChangeTakesThePlaceOfTheWaitingOne) {
  scenes().gotoScene("b");
  // The scene asked for is already current, so nothing is rebuilt, but the request still cancels
  // the wait for b.
  scenes().gotoScene("a");
  EXPECT_EQ(scenes().awaited(), "");
  EXPECT_EQ(waits, (std::vector<std::string>{"b", ""}));
  here.insert("b");
  // The files of b turning up later must not revive the cancelled change.
  frames(2);
  EXPECT_EQ(scenes().currentName(), "a");
  EXPECT_EQ(b->visits, 0);
}

TEST_F(ArrivalsTest, AnOverlayWaitsTooAndHidingItForgetsIt) {
  scenes().showOverlay("over", true);
  EXPECT_EQ(scenes().overlay(), nullptr);
  EXPECT_EQ(scenes().awaited(), "over");
  scenes().hideOverlay();
  EXPECT_EQ(scenes().awaited(), "");
  scenes().showOverlay("over", true);
  here.insert("over");
  frames(1);
  ASSERT_NE(scenes().overlay(), nullptr);
  // The modal flag given with the request is kept through the wait and applied when the overlay
  // finally opens.
  EXPECT_TRUE(scenes().overlayModal());
  EXPECT_EQ(overlay->prepared, 1);
}

// A scene whose first screen needs fewer files than it shows (the word mark: its background
// first, its letters and jingle a moment later): the change begins with those, and its end holds
// the arrived screen, the scene's show(Did) waiting for the rest.
struct FirstScreenTest : SceneManagerTest {
  std::set<std::string> begun = {"a", "b"}, whole = {"a"};
  std::vector<std::string> waits;
  void SetUp() override {
    SceneManagerTest::SetUp();
    scenes().setArrivals({[this](const std::string& n) { return whole.count(n) > 0; },
                          [this](const std::string& n) { waits.push_back(n); },
                          [this](const std::string& n) { return begun.count(n) > 0; }});
    scenes().gotoScene("a");
    gLog.clear();
  }
};

TEST_F(FirstScreenTest, TheFadeEndsOnTheArrivedScreenAndItsSecondPhaseWaitsForTheRest) {
  for (const bool faded : {true, false}) {
    SCOPED_TRACE(faded ? "with a fade" : "at once");
    scenes().gotoScene("b", faded ? Transition::fade(300) : Transition{});
    EXPECT_EQ(scenes().currentName(), "b");  // begun with its first screen's files
    advance(1000);
    EXPECT_TRUE(scenes().inTransition());
    ASSERT_NE(b->view(), nullptr);
    EXPECT_FLOAT_EQ(b->view()->alpha, 1);  // the arrived screen, fully shown, holds
    ASSERT_NE(a->view(), nullptr);  // the scene it left, faded out, goes with the change's end
    EXPECT_FLOAT_EQ(a->view()->alpha, 0);
    EXPECT_EQ(gLog, (std::vector<std::string>{"b.create", "a.hide1", "b.show1"}));
    EXPECT_EQ(waits, (std::vector<std::string>{"b"}));  // told once, however long it takes

    whole.insert("b");
    frames(1);
    EXPECT_FALSE(scenes().inTransition());
    EXPECT_EQ(gLog, (std::vector<std::string>{"b.create", "a.hide1", "b.show1", "a.hide2",
                                              "a.destroy", "b.show2"}));
    EXPECT_EQ(waits, (std::vector<std::string>{"b", ""}));
    // Back to where it started, for the next round.
    scenes().gotoScene("a");
    whole.erase("b");
    gLog.clear();
    waits.clear();
  }
}

TEST_F(FirstScreenTest, ASceneAskedForDuringTheHoldComesOnceTheHeldOneHasArrived) {
  scenes().gotoScene("b", Transition::fade(300));
  advance(400);
  scenes().gotoScene("a", Transition::fade(300));
  advance(1000);
  EXPECT_EQ(scenes().currentName(), "b");
  EXPECT_EQ(b->visits, 1);
  whole.insert("b");
  frames(1);
  EXPECT_EQ(scenes().currentName(), "a");  // b's second phase ran, then the change to a began
  EXPECT_NE(std::find(gLog.begin(), gLog.end(), "b.show2"), gLog.end());
  advance(400);
  EXPECT_FALSE(scenes().inTransition());
  EXPECT_EQ(b->view(), nullptr);
}
