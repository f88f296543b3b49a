// What a parent sets in the options overlay: the grown-up gate in front of exit and rate, kiosk
// mode, the browser's missing rate button, and the music and sound-effects switches.
#include <gtest/gtest.h>

#include "app/user_settings.hpp"
#include "engine/widgets/button.hpp"
#include "scenes/gate.hpp"
#include "support/game_harness.hpp"

namespace {

using engine::TouchPhase;
using testing_support::GameHarness;
using testing_support::HarnessOptions;

// The three share one column, and the gate's button at y 360 lies between exit at 310 and rate at
// 440, so a finger lifted there is close to both of them. The tests press by position, so a change
// of layout must be followed here.
constexpr float kExitX = 480, kExitY = 310;  // the exit button's middle
constexpr float kRateX = 480, kRateY = 440;
constexpr float kGateX = 480, kGateY = 360;  // the gate's button, at the content's middle

struct ParentsTest : ::testing::Test {
  std::unique_ptr<GameHarness> h;
  // Call this before any helper below, since h is null until then. It replaces the caller's scene
  // and platform, waits for the intro, and opens the overlay with the back key. A failed assertion
  // here returns from open alone, not from the test that called it.
  void open(HarnessOptions options = {}) {
    h.reset();  // one game at a time: the globals are shared
    options.startScene = "intro";
    options.platform = "Android";
    // Without the reset above, the new game would be built before the assignment destroyed the old
    // one, and the two would overlap.
    h = std::make_unique<GameHarness>(options);
    h->advance(600);
    h->pressBack();
    h->advance(250);
    ASSERT_EQ(h->overlay(), "exitmenu");
    // Reading the sounds empties the record, so a test hears only what comes after the overlay
    // opened.
    h->sounds();
  }
  // One picture of the overlay stands for the whole set of resources. Without it the tests skip
  // instead of failing.
  bool cooked() { return h->engine().resources().exists("images/bexit.png"); }
  engine::Node* gate() { return h->named("gate").empty() ? nullptr : h->named("gate").front(); }
  int litDots() {
    int n = 0;
    for (auto* dot : h->named("gateDot")) n += dot->getBool("lit");
    return n;
  }
  bool left() { return h->engine().device().exitRequested; }
  std::size_t prompts() { return h->engine().device().ratingPrompts.size(); }
  // The cast holds because the predicate accepts only a Button. The result is null when no button
  // shows exactly this file, which the browser test relies on.
  engine::Button* button(const std::string& file) {
    return static_cast<engine::Button*>(h->findFirst([&](const engine::Node& n) {
      auto* b = dynamic_cast<const engine::Button*>(&n);
      return b && b->file() == file;
    }));
  }
};

// How a grown-up (or a child) tries the gate once it is up.
enum class Try { Hold3s, Hold2_9s, Tap, SecondFinger, TouchElsewhere };

// Two buttons times five tries make ten games. In the four failing tries the overlay must still be
// open at the end with nothing set off.
TEST_F(ParentsTest, GateAsksForAThreeSecondHoldBeforeExitOrRate) {
  struct Case {
    Try how;
    bool passes;
  };
  const std::vector<Case> cases = {{Try::Hold3s, true},
                                   {Try::Hold2_9s, false},
                                   {Try::Tap, false},
                                   {Try::SecondFinger, false},
                                   {Try::TouchElsewhere, false}};
  for (const bool rate : {false, true}) {
    for (const auto& c : cases) {
      const std::string what =
          std::string(rate ? "rate" : "exit") + ", try " + std::to_string(static_cast<int>(c.how));
      // A fresh game for every case, so that an exit request or a rating prompt from the case
      // before cannot count in this one.
      open({.parentalGate = true});
      if (!cooked()) GTEST_SKIP() << "no cooked resources";
      h->tap(rate ? kRateX : kExitX, rate ? kRateY : kExitY);
      ASSERT_TRUE(gate()) << what << ": the gate comes first";
      EXPECT_FALSE(left()) << what;
      EXPECT_EQ(prompts(), 0u) << what;
      EXPECT_EQ(litDots(), 0) << what;
      h->touch(TouchPhase::Began, kGateX, kGateY, 1);
      switch (c.how) {
        case Try::Hold3s:
          h->advance(1500);
          // 1500 ms is half of the three-second hold, so half of the dots are lit.
          EXPECT_EQ(litDots(), game::kGateDots / 2) << what << ": the ring fills as it is held";
          h->advance(1500);
          EXPECT_EQ(litDots(), game::kGateDots) << what;
          break;
        case Try::Hold2_9s:
          h->advance(2900);
          break;
        case Try::Tap:
          // One frame at 60 frames a second, about 16.7 ms.
          h->advance(1000.0 / 60);
          break;
        case Try::SecondFinger:
          // The first finger is down for 1000 + 2500 = 3500 ms in all, longer than the hold asks
          // for. Only the second touch, 20 units to the side, can explain why the gate does not
          // pass.
          h->advance(1000);
          h->touch(TouchPhase::Began, kGateX + 20, kGateY, 2);
          h->advance(2500);
          h->touch(TouchPhase::Ended, kGateX + 20, kGateY, 2);
          break;
        // The same 3500 ms, but the second finger lands far from the gate. It must spoil the hold
        // too.
        case Try::TouchElsewhere:
          h->advance(1000);
          h->touch(TouchPhase::Began, 100, 650, 2);
          h->advance(2500);
          h->touch(TouchPhase::Ended, 100, 650, 2);
          break;
      }
      // The first finger lifts last in every case, and the 300 ms after it give the gate time to
      // go before it is looked for.
      h->touch(TouchPhase::Ended, kGateX, kGateY, 1);
      h->advance(300);
      EXPECT_FALSE(gate()) << what << ": the gate has gone";
      if (rate) {
        EXPECT_EQ(prompts(), c.passes ? 1u : 0u) << what;
        // A passed gate asks for the rating and closes the overlay, while a failed one leads back
        // to it.
        EXPECT_EQ(h->overlay(), c.passes ? "" : "exitmenu") << what;
      } else {
        EXPECT_EQ(left(), c.passes) << what;
      }
      if (!c.passes) {
        // Nothing that lifted over the buttons beneath set them off.
        EXPECT_FALSE(left()) << what;
        EXPECT_EQ(prompts(), 0u) << what;
        EXPECT_EQ(h->overlay(), "exitmenu") << what;
      }
    }
  }
}

TEST_F(ParentsTest, WithoutTheGateExitAndRateActAtOnce) {
  open();
  if (!cooked()) GTEST_SKIP() << "no cooked resources";
  h->tap(kRateX, kRateY);
  EXPECT_FALSE(gate());
  EXPECT_EQ(prompts(), 1u);
  EXPECT_EQ(h->overlay(), "");
  // The rating closed the overlay, so exit needs a new game with the overlay open.
  open();
  h->tap(kExitX, kExitY);
  EXPECT_FALSE(gate());
  EXPECT_TRUE(left());
}

TEST_F(ParentsTest, KioskModeNeverLeaves) {
  // The gate is switched on as well, to show that kiosk mode takes precedence: neither button
  // brings it up.
  open({.parentalGate = true, .kiosk = true});
  if (!cooked()) GTEST_SKIP() << "no cooked resources";
  EXPECT_TRUE(h->engine().options().fullscreen && h->engine().options().fullscreenLocked);
  h->tap(kRateX, kRateY);
  EXPECT_EQ(prompts(), 0u);
  EXPECT_EQ(h->overlay(), "exitmenu") << "rate does nothing";
  EXPECT_FALSE(gate());
  h->tap(kExitX, kExitY);
  EXPECT_FALSE(gate()) << "nothing to guard: exit only closes";
  EXPECT_FALSE(left());
  EXPECT_EQ(h->overlay(), "");
  // The back key plays as usual: to the overlay on the main menu, to the menu elsewhere.
  h->advance(300);
  h->pressBack();
  h->advance(250);
  EXPECT_EQ(h->overlay(), "exitmenu");
  EXPECT_FALSE(left());
}

TEST_F(ParentsTest, InTheBrowserThereIsNoRateButton) {
  open();
  if (!cooked()) GTEST_SKIP() << "no cooked resources";
  EXPECT_TRUE(button("images/brate.png"));
  // The overlay is already built with its rate button, so the change is looked for after closing
  // it and opening it again.
  h->engine().device().browser = true;
  h->tap(100, 100);  // closes
  h->advance(300);
  h->pressBack();
  h->advance(250);
  ASSERT_EQ(h->overlay(), "exitmenu");
  EXPECT_FALSE(button("images/brate.png"));
  EXPECT_TRUE(button("images/bexit.png"));
}

TEST_F(ParentsTest, SwitchesSilenceMusicAndEffectsAtOnceAndAreKept) {
  const auto file = std::filesystem::path(::testing::TempDir()) / "parents_switches.json";
  // A file left by an earlier run could start with the switches off, and the test expects both on
  // at first.
  std::filesystem::remove(file);
  open({.settingsFile = file});
  if (!cooked()) GTEST_SKIP() << "no cooked resources";
  auto& audio = h->engine().audio();
  auto* music = button("images/bmusica.png");
  auto* effects = button("images/bsonido.png");
  ASSERT_TRUE(music && effects);
  EXPECT_TRUE(music->getBool("on") && effects->getBool("on"));
  // Clear of every other picture of the overlay.
  for (auto* sw : {music, effects}) {
    const auto box = sw->worldBounds();
    for (auto* other : h->findAll([&](const engine::Node& n) {
           return n.parent() == sw->parent() && &n != sw && n.typeName() != std::string("rect") &&
                  n.getString("name") != "musica" && n.getString("name") != "sonido";
         })) {
      const auto o = other->worldBounds();
      // Two boxes are apart when one ends before the other begins on either axis. Touching edges
      // pass: x from 0 to 10 beside x from 10 to 20 gives 10 <= 10.
      EXPECT_TRUE(box.x1 <= o.x0 || o.x1 <= box.x0 || box.y1 <= o.y0 || o.y1 <= box.y0)
          << sw->getString("name") << " covers a picture";
    }
  }
  const auto m = h->centre(*music);
  h->tap(m.x, m.y);
  EXPECT_FALSE(audio.musicOn());
  EXPECT_FALSE(music->getBool("on"));
  h->advance(100);
  // Halfway through a fade of 200 ms the level is about 0.5, and after the next 100 ms it must be
  // exactly 0. The switch itself turns off at once.
  EXPECT_NEAR(audio.musicLevel(), 0.5, 0.1) << "the music fades out";
  h->advance(100);
  EXPECT_EQ(audio.musicLevel(), 0);
  const auto e = h->centre(*effects);
  h->tap(e.x, e.y);
  EXPECT_FALSE(audio.effectsOn());
  h->sounds();
  h->tap(e.x, e.y);  // and back on
  EXPECT_TRUE(audio.effectsOn());
  // Three taps leave the effects off, so the file must hold the last state and not just the first
  // change.
  h->tap(e.x, e.y);  // off again
  ASSERT_TRUE(std::filesystem::exists(file));

  // The next run starts as this one was left.
  open({.settingsFile = file});
  // Opening again destroyed the first game, so audio, music and effects above now refer to things
  // that are gone. Everything from here on is fetched anew.
  EXPECT_FALSE(h->engine().audio().musicOn());
  EXPECT_FALSE(h->engine().audio().effectsOn());
  EXPECT_FALSE(button("images/bmusica.png")->getBool("on"));
  h->engine().audio().play("mp3/button.mp3");
  const auto heard = h->sounds();
  ASSERT_EQ(heard.size(), 1u);
  // A sound played with the effects off is still recorded, but marked silent, so the test counts
  // one entry and checks the mark.
  EXPECT_TRUE(heard[0].silent);
}

}  // namespace
