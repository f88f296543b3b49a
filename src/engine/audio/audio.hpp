// Sound: short sounds (decoded once per path, several at once) and streamed music (looping or
// once, with a fade-in; two or more streams at once, a looping second one decoded as it plays
// too, where the build has the MP3 decoder for it). In a window it plays through SDL_mixer;
// headless it decodes the same files but only records what was started, when, and whether it
// loops, so tests can listen on the virtual clock.
//
// Two switches a parent sets, music and effects, silence each apart: music fades out (or back
// in) over a moment on the game clock and keeps its place; effects stop at once and new ones
// are silent. In the background everything playing holds still and no effect starts.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

struct Mix_Chunk;
struct _Mix_Music;

namespace engine {

class Resources;

struct SoundEvent {
  std::string file;
  double time;
  bool loop;
  bool stream;
  bool silent = false;  // started while muted or while its switch was off
};

struct PlayingStream {
  std::string file;
  bool loop;
  bool paused = false;  // the game is in the background
  double volume = 1;    // the music switch's level now, 0 to 1
};

class Audio {
 public:
  enum class Mode { Play, Record };
  // Decoded sounds that are not playing stay for the next use up to this many bytes (about 6 s
  // of sound at 44.1 kHz stereo): the clicks, the celebration's and the last characters' voices.
  // Any other sound decodes again when next played (a voice of a second or two takes a few ms).
  static constexpr std::size_t kUnusedSoundBytes = 1u << 20;
  Audio(Resources& resources, Mode mode, std::function<double()> now);
  ~Audio();
  Audio(const Audio&) = delete;
  Audio& operator=(const Audio&) = delete;

  Mode mode() const { return mode_; }
  void setMuted(bool muted) { muted_ = muted; }

  // The music switch: off fades the music out over `fadeMs` and keeps it going unheard; on
  // fades it back in. Music started while it is off starts unheard.
  void setMusicOn(bool on, double fadeMs = 200);
  bool musicOn() const { return musicOn_; }
  double musicLevel() const;  // 0 to 1, following the fade
  // The effects switch: off stops the effects playing; those started later are silent.
  void setEffectsOn(bool on);
  bool effectsOn() const { return effectsOn_; }
  // Once a frame: the music's loudness follows its fade.
  void update();

  // The background: what plays holds still, no effect starts, until resume().
  void pause();
  void resume();
  bool paused() const { return paused_; }

  // Decodes a short sound ahead of its first use; false when it is missing or broken.
  bool load(const std::string& file);
  void play(const std::string& file, bool loop = false);
  void playStream(const std::string& file, bool loop, double fadeInMs = 0);
  void stopAll();
  // Frees decoded sounds that are not playing, least recently used first, beyond what is kept
  // for the next use; the scene manager calls it when a scene's view has gone.
  void releaseUnused();
  // Whether `file` is decoded and kept now (for tests of what is released).
  bool decoded(const std::string& file) const { return chunks_.count(file) > 0; }

  // Sounds started since the last call, oldest first.
  std::vector<SoundEvent> takeEvents();
  // Every sound started so far (kept for tests).
  const std::vector<SoundEvent>& history() const { return history_; }
  std::vector<PlayingStream> playingStreams();

 private:
  Mix_Chunk* chunk(const std::string& file);
  double streamLengthMs(const std::string& file);
  void record(const std::string& file, bool loop, bool stream, bool silent);
  void applyMusicVolume();
  // Plays a looping MP3 on `channel`, decoded as it plays: a silent chunk loops there and the
  // channel's effect fills it with the song. False (nothing started) where it cannot be.
  bool playDecodingAsItGoes(const std::string& file, int channel, int fadeMs);

  Resources& resources_;
  Mode mode_;
  std::function<double()> now_;
  bool open_ = false;
  bool muted_ = false;
  bool paused_ = false;
  bool musicOn_ = true, effectsOn_ = true;
  struct Fade {
    double from = 1, to = 1, start = 0, ms = 0;
  } musicFade_;
  int appliedMusicVolume_ = -1;
  struct CachedSound {
    Mix_Chunk* chunk;
    std::uint64_t lastUse;
  };
  std::map<std::string, CachedSound> chunks_;
  std::uint64_t uses_ = 0;
  std::map<std::string, double> lengths_;
  _Mix_Music* music_ = nullptr;
  Mix_Chunk* silence_ = nullptr;
  std::vector<unsigned char> silentBytes_;
  std::vector<SoundEvent> events_;
  std::vector<SoundEvent> history_;
  struct Stream {
    std::string file;
    bool loop;
    double start;
    double length;
  };
  std::vector<Stream> streams_;
};

}  // namespace engine
