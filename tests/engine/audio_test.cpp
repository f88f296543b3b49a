#include "engine/audio/audio.hpp"

#include <gtest/gtest.h>

#include "engine_fixture.hpp"

namespace {

struct AudioTest : EngineFixture {};

TEST_F(AudioTest, RecorderKeepsWhatStartedWhenAndWhetherItLoops) {
  auto& audio = engine->audio();
  ASSERT_EQ(audio.mode(), engine::Audio::Mode::Record);
  advance(100);
  audio.play("sounds/click.wav");
  audio.playStream("sounds/tune.wav", true, 4000);
  audio.playStream("sounds/tune2.wav", false);
  const auto events = audio.takeEvents();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].file, "sounds/click.wav");
  EXPECT_FALSE(events[0].stream);
  EXPECT_NEAR(events[0].time, 100, 17);
  EXPECT_TRUE(events[1].stream);
  EXPECT_TRUE(events[1].loop);
  EXPECT_FALSE(events[2].loop);
  EXPECT_TRUE(audio.takeEvents().empty());
  auto playing = audio.playingStreams();
  ASSERT_EQ(playing.size(), 2u);  // two streams at once
  advance(2000);                  // the second one plays once and is half a second long
  playing = audio.playingStreams();
  ASSERT_EQ(playing.size(), 1u);
  EXPECT_EQ(playing[0].file, "sounds/tune.wav");
  audio.stopAll();
  EXPECT_TRUE(audio.playingStreams().empty());
}

TEST_F(AudioTest, MissingAndBrokenSoundsPlayNothingAndAreReportedOnce) {
  auto& audio = engine->audio();
  ::testing::internal::CaptureStderr();
  audio.play("sounds/absent.mp3");
  audio.play("sounds/absent.mp3");
  audio.play("sounds/broken.mp3");
  audio.playStream("sounds/broken.mp3", true);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_TRUE(audio.takeEvents().empty());
  EXPECT_EQ(err.find("absent.mp3"), err.rfind("absent.mp3")) << err;
  EXPECT_NE(err.find("broken.mp3"), std::string::npos) << err;
}

}  // namespace
