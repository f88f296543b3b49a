// The background: no frame, timer, tween or sound moves while the game is away, and on return
// everything goes on where it stopped. The sound switches: music fades, effects fall silent.
#include <gtest/gtest.h>

#include "engine/display/circle.hpp"
#include "engine/display/rect.hpp"
#include "engine_fixture.hpp"

namespace {

using engine::Background;

struct BackgroundTest : EngineFixture {};

// A timer due 800 ms after `start` and a tween of 1000 ms begin together and run for 300 ms before
// the pause. That leaves 500 ms and 700 ms, so the 600 ms after the return must fire the timer,
// and 200 ms more must finish the tween.
TEST_F(BackgroundTest, TimersAndTweensResumeWhereTheyStopped) {
  std::vector<double> fired;
  advance(100);
  const double start = engine->now();
  engine->timers().after(start, 800, [&](int) { fired.push_back(engine->now()); });
  auto dot = std::make_shared<engine::Circle>(10);
  engine->stage().insert(dot);
  engine::TweenSpec spec;
  spec.timeMs = 1000;
  spec.values = {{engine::TweenProp::X, 1000}};
  engine->tweens().to(dot, spec, start);
  advance(300);
  const double pausedAt = engine->now();
  const float xAt = dot->x;

  engine->setBackground(Background::App, true);
  EXPECT_TRUE(engine->paused());
  frames(600);  // ten seconds' worth of frames asked for: none runs
  EXPECT_EQ(engine->now(), pausedAt);
  // The expected frame is the game time at 60 frames a second, rounded to the nearest: 400 ms
  // gives 24 + 0.5, cut down to 24.
  EXPECT_EQ(engine->clock().frame(), static_cast<long long>(pausedAt * 60 / 1000 + 0.5));
  EXPECT_EQ(dot->x, xAt);
  EXPECT_TRUE(fired.empty());

  engine->setBackground(Background::App, false);
  advance(600);
  ASSERT_EQ(fired.size(), 1u);
  // The first frame at or past its due time, as if the game had never been away.
  EXPECT_NEAR(fired[0], start + 800, 1000.0 / 60);
  // With the check above, the timer may be up to a frame late but not early; 1e-9 only absorbs
  // rounding.
  EXPECT_GE(fired[0], start + 800 - 1e-9);
  advance(200);
  EXPECT_FLOAT_EQ(dot->x, 1000);
}

TEST_F(BackgroundTest, EveryReasonMustEndBeforeTheGameComesBack) {
  struct Step {
    Background why;
    bool on;
    bool paused;
  };
  // Reasons are switches held side by side, not one shared flag or a count: ending FocusLost
  // leaves Minimised in force, Hidden set twice ends with one clearing, and clearing App, which
  // was not set, changes nothing.
  const std::vector<Step> steps = {
      {Background::FocusLost, true, true},  {Background::Minimised, true, true},
      {Background::FocusLost, false, true}, {Background::Minimised, false, false},
      {Background::Hidden, true, true},     {Background::Hidden, true, true},
      {Background::Hidden, false, false},   {Background::App, false, false},
  };
  for (std::size_t i = 0; i < steps.size(); ++i) {
    engine->setBackground(steps[i].why, steps[i].on);
    EXPECT_EQ(engine->paused(), steps[i].paused) << "step " << i;
  }
}

TEST_F(BackgroundTest, TouchesAndKeysWaitForTheGame) {
  int touches = 0, keys = 0;
  auto pad = std::make_shared<engine::Rect>(2000, 2000);
  // The comma counts the call and then returns true for "handled", so the result of `touch` or
  // `key` also tells whether a listener was reached.
  pad->setTouchListener([&](const engine::TouchEvent&) { return ++touches, true; });
  engine->stage().insert(pad);
  engine->addKeyListener([&](const engine::KeyEvent&) { return ++keys, true; });
  engine->setBackground(Background::App, true);
  EXPECT_FALSE(engine->touch(engine::TouchPhase::Began, 10, 10, 1));
  EXPECT_FALSE(engine->key("back", engine::KeyPhase::Down));
  EXPECT_FALSE(engine->key("back", engine::KeyPhase::Up));
  EXPECT_EQ(touches + keys, 0);
  engine->setBackground(Background::App, false);
  EXPECT_TRUE(engine->key("back", engine::KeyPhase::Down));
  // Exactly one: the presses made while away were dropped, not kept and delivered on return.
  EXPECT_EQ(keys, 1);
}

TEST_F(BackgroundTest, NoSoundStartsAndStreamsHoldStill) {
  auto& audio = engine->audio();
  // Of its 500 ms, 200 pass before the pause. The 120 frames asked for while away would outlast
  // the rest, so the stream survives only if it is held; the 350 ms after the return then finish
  // it.
  audio.playStream("sounds/tune2.wav", false);  // half a second, once
  advance(200);
  // Empties the record, so that the stream's own start is not taken for a sound started in the
  // background.
  audio.takeEvents();
  engine->setBackground(Background::App, true);
  audio.play("sounds/click.wav");
  EXPECT_TRUE(audio.takeEvents().empty()) << "nothing starts in the background";
  frames(120);
  auto playing = audio.playingStreams();
  ASSERT_EQ(playing.size(), 1u) << "still in the middle of its half second";
  EXPECT_TRUE(playing[0].paused);
  engine->setBackground(Background::App, false);
  EXPECT_FALSE(audio.playingStreams().at(0).paused);
  advance(350);
  EXPECT_TRUE(audio.playingStreams().empty());
}

TEST_F(BackgroundTest, MusicSwitchFadesOverAFifthOfASecondAndEffectsFallSilent) {
  auto& audio = engine->audio();
  audio.playStream("sounds/tune.wav", true);
  audio.setMusicOn(false);
  // The switch only begins the fade; the level moves with game time, so it is still full here and
  // half gone after 100 of the 200 ms.
  EXPECT_DOUBLE_EQ(audio.musicLevel(), 1);
  advance(100);
  EXPECT_NEAR(audio.musicLevel(), 0.5, 0.05);
  EXPECT_NEAR(audio.playingStreams().at(0).volume, 0.5, 0.05);
  advance(100);
  EXPECT_DOUBLE_EQ(audio.musicLevel(), 0);
  ASSERT_EQ(audio.playingStreams().size(), 1u) << "the music goes on, unheard";
  audio.playStream("sounds/tune2.wav", false);
  audio.setEffectsOn(false);
  audio.play("sounds/click.wav");
  audio.setEffectsOn(true);
  audio.play("sounds/click.wav");
  const auto events = audio.takeEvents();
  ASSERT_EQ(events.size(), 4u);
  // In order: the music started before its switch went off, the second stream after it, the click
  // with effects off, and the click with effects on again. A silenced sound is still recorded,
  // only marked silent, and the effects switch acts at once, without a fade.
  EXPECT_EQ(
      std::vector<bool>({events[0].silent, events[1].silent, events[2].silent, events[3].silent}),
      std::vector<bool>({false, true, true, false}));
  audio.setMusicOn(true);
  advance(200);
  EXPECT_DOUBLE_EQ(audio.musicLevel(), 1);
}

}  // namespace
