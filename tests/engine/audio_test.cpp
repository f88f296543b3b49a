#include "engine/audio/audio.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>

#include "engine/resources/resources.hpp"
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

namespace {

// A cooked MP3 knows its own length; a copy cut in half is named, and still plays what it has.
TEST_F(AudioTest, CutOffMp3IsNamedOnce) {
  const std::filesystem::path whole = std::filesystem::path(WOMBALOO_RESOURCES) / "mp3/trex.mp3";
  if (!std::filesystem::exists(whole)) GTEST_SKIP() << "no cooked resources";
  const auto folder = std::filesystem::path(::testing::TempDir()) / "cut_sounds";
  std::filesystem::create_directories(folder / "mp3");
  std::filesystem::copy_file(whole, folder / "mp3/whole.mp3",
                             std::filesystem::copy_options::overwrite_existing);
  {
    std::ifstream in(whole, std::ios::binary);
    std::string bytes((std::istreambuf_iterator<char>(in)), {});
    std::ofstream(folder / "mp3/cut.mp3", std::ios::binary) << bytes.substr(0, bytes.size() / 2);
  }
  engine::Resources resources(folder);
  engine::Audio audio(resources, engine::Audio::Mode::Record, [] { return 0.0; });
  ::testing::internal::CaptureStderr();
  audio.play("mp3/whole.mp3");
  audio.play("mp3/cut.mp3");
  audio.play("mp3/cut.mp3");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("whole.mp3"), std::string::npos) << err;
  EXPECT_NE(err.find("cut.mp3: sound is cut off"), std::string::npos) << err;
  EXPECT_EQ(err.find("cut.mp3"), err.rfind("cut.mp3")) << "named once: " << err;
  EXPECT_EQ(audio.takeEvents().size(), 3u);
}

}  // namespace

namespace {

// A WAV of `seconds` of a quiet tone, 44.1 kHz mono, 16 bits.
void writeTone(const std::filesystem::path& file, double seconds) {
  const std::uint32_t frames = static_cast<std::uint32_t>(seconds * 44100);
  const std::uint32_t data = frames * 2;
  std::ofstream out(file, std::ios::binary);
  auto u32 = [&](std::uint32_t v) { out.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](std::uint16_t v) { out.write(reinterpret_cast<const char*>(&v), 2); };
  out << "RIFF";
  u32(36 + data);
  out << "WAVEfmt ";
  u32(16);
  u16(1);  // PCM
  u16(1);  // mono
  u32(44100);
  u32(44100 * 2);
  u16(2);
  u16(16);
  out << "data";
  u32(data);
  for (std::uint32_t i = 0; i < frames; ++i) u16(static_cast<std::uint16_t>((i % 100) * 40));
}

// Sounds that are not playing are kept, most recently used first, while they fit the budget;
// a sound still playing is never freed, however old, and goes once it has stopped.
TEST_F(AudioTest, IdleSoundsBeyondTheBudgetGoOldestFirstAndAPlayingOneNeverGoes) {
  const auto folder = std::filesystem::path(::testing::TempDir()) / "released_sounds";
  std::filesystem::create_directories(folder);
  // Each decodes (to 44.1 kHz stereo, 4 bytes a frame) to 40 % of the budget: two fit, not three.
  const double seconds = 0.4 * engine::Audio::kUnusedSoundBytes / 4 / 44100;
  for (const char* name : {"a.wav", "b.wav", "c.wav", "d.wav"}) writeTone(folder / name, seconds);
  engine::Resources resources(folder);
  engine::Audio audio(resources, engine::Audio::Mode::Play, [] { return 0.0; });
  if (audio.mode() != engine::Audio::Mode::Play) GTEST_SKIP() << "no sound device";

  audio.play("a.wav", true);  // the oldest, and playing on
  for (const char* name : {"b.wav", "c.wav", "d.wav"}) ASSERT_TRUE(audio.load(name)) << name;
  audio.releaseUnused();
  EXPECT_TRUE(audio.decoded("a.wav")) << "playing";
  EXPECT_FALSE(audio.decoded("b.wav")) << "the least recently used idle one";
  EXPECT_TRUE(audio.decoded("c.wav"));
  EXPECT_TRUE(audio.decoded("d.wav"));

  audio.play("c.wav");  // used again: now the most recent
  audio.stopAll();
  ASSERT_TRUE(audio.load("b.wav"));  // decodes again when asked for
  audio.releaseUnused();
  EXPECT_FALSE(audio.decoded("a.wav")) << "stopped, and the oldest";
  EXPECT_FALSE(audio.decoded("d.wav"));
  EXPECT_TRUE(audio.decoded("b.wav"));
  EXPECT_TRUE(audio.decoded("c.wav"));
}

}  // namespace

namespace {

// A second song at once plays on a music channel as it decodes, not decoded whole first (a
// song of 40 s is 7 MB decoded); it stops with the others.
TEST_F(AudioTest, ASecondLoopingSongIsDecodedAsItPlays) {
  const std::filesystem::path folder = WOMBALOO_RESOURCES;
  if (!std::filesystem::exists(folder / "mp3/selva.mp3") ||
      !std::filesystem::exists(folder / "mp3/jungla.mp3"))
    GTEST_SKIP() << "no cooked resources";
  engine::Resources resources(folder);
  engine::Audio audio(resources, engine::Audio::Mode::Play, [] { return 0.0; });
  if (audio.mode() != engine::Audio::Mode::Play) GTEST_SKIP() << "no sound device";
  audio.playStream("mp3/selva.mp3", true, 500);
  audio.playStream("mp3/jungla.mp3", true, 500);
  EXPECT_FALSE(audio.decoded("mp3/jungla.mp3"));
  EXPECT_EQ(audio.playingStreams().size(), 2u);
  audio.stopAll();
  EXPECT_TRUE(audio.playingStreams().empty());
}

}  // namespace
