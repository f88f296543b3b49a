// The celebration overlay over a small scene that counts the touches reaching it.
#include <gtest/gtest.h>

#include "engine/display/rect.hpp"
#include "support/game_harness.hpp"

namespace {

using engine::TouchPhase;
using testing_support::GameHarness;

// Its target is centred on x = 480 and 2000 wide, so it spans -520 to 1480 and the full height of
// 720: a touch that the overlay lets through on the screen cannot miss it.
class Beneath : public engine::Scene {
 public:
  int touches = 0;
  void create(engine::Group& view) override {
    auto target = std::make_shared<engine::Rect>(ANCHO_WIDE, 720);
    target->x = 480;
    target->y = 360;
    target->fill = {0, 0, 0, 1};
    target->setTouchListener([this](const engine::TouchEvent& e) {
      if (e.phase == TouchPhase::Began) ++touches;
      // The target claims every phase but counts Began alone, so one press and release adds one.
      return true;
    });
    view.insert(target);
  }
  static constexpr float ANCHO_WIDE = 2000;
};

struct CelebrationTest : ::testing::Test {
  GameHarness h{{.startScene = "nowhere"}};
  Beneath* beneath = nullptr;
  void SetUp() override {
    auto scene = std::make_unique<Beneath>();
    // The raw pointer is taken before the scene is moved into the scene manager, which owns it
    // from then on.
    beneath = scene.get();
    h.engine().scenes().add("beneath", std::move(scene));
    h.engine().scenes().add("other", std::make_unique<Beneath>());
    h.engine().scenes().gotoScene("beneath");
  }
  engine::Group* view() {
    auto* o = h.engine().scenes().overlay();
    return o ? o->view() : nullptr;
  }
  // Looks inside the overlay's view for images whose file name starts with the balloon prefix,
  // which keeps sparkles out of the result.
  std::vector<engine::Node*> balloons() {
    return h.findAll(
        [](const engine::Node& n) {
          auto* i = dynamic_cast<const engine::Image*>(&n);
          return i && i->file().rfind("images/globo", 0) == 0;
        },
        view());
  }
  int count(std::string_view type) {
    return static_cast<int>(
        h.findAll([type](const engine::Node& n) { return n.typeName() == type; }, view()).size());
  }
  bool resources() { return h.engine().resources().exists("images/globo1.png"); }
};

TEST_F(CelebrationTest, FillsItselfWhenShownAndClosesAfterSevenSeconds) {
  // Reading the sounds also empties the record, so this call discards whatever was played before
  // the overlay is shown.
  h.sounds();
  h.engine().scenes().showOverlay("celebration", false);
  ASSERT_EQ(h.overlay(), "celebration");
  std::vector<std::string> heard;
  for (const auto& e : h.sounds()) heard.push_back(e.file);
  if (resources()) {
    EXPECT_EQ(heard,
              (std::vector<std::string>{"mp3/win.mp3", "mp3/balloon_infla.mp3", "mp3/yeah.mp3"}));
    EXPECT_EQ(balloons().size(), 50u);
    // Each balloon starts below the screen, the later ones further down.
    auto b = balloons();
    // Balloon i starts at 720 + 100 + 30 * (i + 1): 850 for the first and 2320 for the fiftieth.
    EXPECT_NEAR(b[0]->y, 720 + 100 + 30, 0.01);
    EXPECT_NEAR(b[49]->y, 720 + 100 + 30 * 50, 0.01);
    EXPECT_FLOAT_EQ(b[0]->xScale, 1);
  }
  h.advance(20);
  if (resources()) {
    EXPECT_GE(count("image"), 51) << "a first sparkle";
    EXPECT_EQ(count("circle") + count("rect"), 1) << "a first confetti piece";
  }
  h.advance(3000);
  const int midway = static_cast<int>(view()->numChildren());
  // Besides the 50 balloons there must be more than 100 and fewer than 270 pieces: the upper bound
  // shows that old ones are removed as new ones arrive.
  EXPECT_GT(midway, 50 + 100) << "sparkles and confetti live a while";
  EXPECT_LT(midway, 50 + 110 + 160);
  // The 6983 is 419 frames of 1000/60 ms: the advances of 20, 3000 and 3940 are each rounded up to
  // whole frames, giving 2, 180 and 237.
  h.advance(3940);  // 6983: the frame before 7000
  EXPECT_EQ(h.overlay(), "celebration");
  h.advance(20);
  EXPECT_EQ(h.overlay(), "") << "7000 ms after it started";
  EXPECT_TRUE(h.engine().scenes().inTransition()) << "its 200 ms fade";
  h.advance(220);
  EXPECT_FALSE(h.engine().scenes().inTransition());
  EXPECT_EQ(h.engine().stage().numChildren(), 2) << "backdrop and the scene beneath: nothing left";
  // The timers that make sparkles and confetti must have ended with the overlay.
  EXPECT_EQ(h.engine().timers().size(), 0u);
}

TEST_F(CelebrationTest, WithAFadeItsTimeStartsWhenTheFadeIsOver) {
  h.engine().scenes().showOverlay("celebration", true, engine::Transition::fade(300));
  EXPECT_EQ(view()->numChildren(), 0) << "empty while it fades in";
  // The seven seconds count from the end of the 300 ms fade, so the overlay closes at 7300 and not
  // at 7000.
  h.advance(300 + 6980);  // 7283: the frame before 7300
  EXPECT_EQ(h.overlay(), "celebration");
  h.advance(20);
  EXPECT_EQ(h.overlay(), "");
}

TEST_F(CelebrationTest, ABalloonBurstsOnceWhenAFingerLiftsOnIt) {
  if (!resources()) GTEST_SKIP() << "no cooked resources";
  h.engine().scenes().showOverlay("celebration", false);
  h.advance(6000);  // the balloons have risen above the screen by now; bring one down
  auto* balloon = balloons()[10];
  // Without this the balloon's own rise would go on and carry it away from the place set below.
  h.engine().tweens().cancelTarget(balloon);
  balloon->x = 300;
  balloon->y = 300;
  // Balloons and other pieces may overlap this spot, and the touch has to reach this one first.
  balloon->toFront();
  // Empties the record so that the burst sound is the single entry found later.
  h.sounds();
  // Begins elsewhere, ends on the balloon: the touch belongs to where it began.
  h.touch(TouchPhase::Began, 900, 700);
  h.touch(TouchPhase::Ended, 300, 300);
  EXPECT_TRUE(balloon->visible);
  EXPECT_TRUE(h.sounds().empty());
  // Begins and ends on it: it bursts.
  h.touch(TouchPhase::Began, 305, 300);
  h.touch(TouchPhase::Ended, 300, 300);
  EXPECT_FALSE(balloon->visible);
  auto heard = h.sounds();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0].file, "mp3/balloon_explota.mp3");
  h.tap(300, 300);
  EXPECT_TRUE(h.sounds().empty()) << "a burst balloon never bursts again";
  // Begins on a balloon and ends elsewhere: nothing.
  auto* other = balloons()[11];
  h.engine().tweens().cancelTarget(other);
  other->x = 600;
  other->y = 300;
  other->toFront();
  h.touch(TouchPhase::Began, 600, 300);
  h.touch(TouchPhase::Ended, 100, 600);
  EXPECT_TRUE(other->visible);
}

TEST_F(CelebrationTest, NonModalLetsMissesThroughAndModalSwallowsThem) {
  h.engine().scenes().showOverlay("celebration", false);
  // No frame has passed since the overlay was shown, so the balloons are still below the screen
  // and this touch misses them.
  h.touch(TouchPhase::Began, 480, 700);
  h.touch(TouchPhase::Ended, 480, 700);
  EXPECT_EQ(beneath->touches, 1);
  h.engine().scenes().hideOverlay();
  h.engine().scenes().showOverlay("celebration", true);
  h.touch(TouchPhase::Began, 480, 700);
  h.touch(TouchPhase::Ended, 480, 700);
  // The count stays at the 1 left by the first half: the modal overlay kept the second press from
  // the scene.
  EXPECT_EQ(beneath->touches, 1);
}

TEST_F(CelebrationTest, LeavingTheSceneBeneathRemovesItAndStopsItsTimers) {
  h.engine().scenes().showOverlay("celebration", false);
  h.advance(1000);
  h.engine().scenes().gotoScene("other", engine::Transition::fade(300));
  EXPECT_EQ(h.overlay(), "");
  EXPECT_EQ(h.engine().timers().size(), 0u) << "no sparkle or confetti after it is gone";
  // Lets the 300 ms fade finish, so that the scene being left is gone before the live nodes are
  // counted.
  h.advance(400);
  const auto objects = engine::Node::liveCount();
  // Longer than the overlay's whole seven seconds, so anything left running would have had time to
  // add or remove nodes.
  h.advance(8000);
  EXPECT_EQ(engine::Node::liveCount(), objects);
  // Shown again: it starts from an empty view.
  h.engine().scenes().showOverlay("celebration", false, engine::Transition::fade(100));
  EXPECT_EQ(view()->numChildren(), 0);
}

}  // namespace
