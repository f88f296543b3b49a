#include "engine/audio/audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <vector>

#include "engine/core/say.hpp"
#include "engine/resources/resources.hpp"

#if WOMBALOO_STREAM_MP3
#include <mpg123.h>

#include <cstring>
#include <memory>
#endif

namespace engine {

namespace {
constexpr int kChannels = 32;
// Channels 0 to 3 carry the second and later music streams, so the music switch can find
// them; effects play on the others.
constexpr int kMusicChannels = 4;

// An MP3 whose first frame carries an encoder's info tag knows its own length in bytes: a file
// shorter than that was cut off. Files without the tag are taken as they are.
bool isCutOffMp3(const std::filesystem::path& file) {
  if (file.extension() != ".mp3") return false;
  std::vector<unsigned char> head(4096);
  std::size_t got = 0;
  if (std::FILE* in = std::fopen(file.c_str(), "rb")) {
    got = std::fread(head.data(), 1, head.size(), in);
    std::fclose(in);
  }
  std::error_code ec;
  const auto size = std::filesystem::file_size(file, ec);
  if (ec || got < 10) return true;
  std::size_t at = 0;
  if (head[0] == 'I' && head[1] == 'D' && head[2] == '3')  // skip an ID3v2 tag
    at = 10 + ((head[6] & 0x7f) << 21 | (head[7] & 0x7f) << 14 | (head[8] & 0x7f) << 7 |
               (head[9] & 0x7f));
  if (at + 4 > got || head[at] != 0xFF || (head[at + 1] & 0xE0) != 0xE0) return at + 4 > size;
  const bool mpeg1 = (head[at + 1] & 0x18) == 0x18;
  const bool mono = (head[at + 3] & 0xC0) == 0xC0;
  const std::size_t sideInfo = mpeg1 ? (mono ? 17 : 32) : (mono ? 9 : 17);
  const std::size_t tag = at + 4 + sideInfo;
  if (tag + 16 > got) return false;
  const bool tagged = std::equal(head.begin() + static_cast<long>(tag),
                                 head.begin() + static_cast<long>(tag) + 4, "Xing") ||
                      std::equal(head.begin() + static_cast<long>(tag),
                                 head.begin() + static_cast<long>(tag) + 4, "Info");
  if (!tagged) return false;
  const unsigned flags = head[tag + 7];
  std::size_t field = tag + 8;
  if (flags & 1) field += 4;  // the frame count comes first
  if (!(flags & 2) || field + 4 > got) return false;
  const std::size_t bytes = static_cast<std::size_t>(head[field]) << 24 | head[field + 1] << 16 |
                            head[field + 2] << 8 | head[field + 3];
  return size - at < bytes;
}
}  // namespace

Audio::Audio(Resources& resources, Mode mode, std::function<double()> now)
    : resources_(resources), mode_(mode), now_(std::move(now)) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
      Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    sayError(std::string("wombaloo: no sound device (") + SDL_GetError() +
             "); sounds are recorded only\n");
    mode_ = Mode::Record;
    return;
  }
  Mix_Init(MIX_INIT_MP3);
  Mix_AllocateChannels(kChannels);
  Mix_ReserveChannels(kMusicChannels);
  open_ = true;
}

Audio::~Audio() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  if (music_) Mix_FreeMusic(music_);
  for (auto& [file, sound] : chunks_) Mix_FreeChunk(sound.chunk);
  if (silence_) Mix_FreeChunk(silence_);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* Audio::chunk(const std::string& file) {
  if (auto it = chunks_.find(file); it != chunks_.end()) {
    it->second.lastUse = ++uses_;
    return it->second.chunk;
  }
  if (!open_) {
    if (!resources_.exists(file)) resources_.report(file, "missing");
    return nullptr;
  }
  if (!resources_.exists(file)) {
    resources_.report(file, "missing");
    return nullptr;
  }
  Mix_Chunk* c = Mix_LoadWAV(resources_.path(file).string().c_str());
  if (!c) {
    resources_.report(file, std::string("cannot decode sound (") + Mix_GetError() + ")");
    return nullptr;
  }
  // What decodes of a cut-off sound still plays; the file is named all the same.
  if (isCutOffMp3(resources_.path(file))) resources_.report(file, "sound is cut off");
  releaseUnused();
  chunks_[file] = {c, ++uses_};
  return c;
}

void Audio::releaseUnused() {
  if (!open_) return;
  std::set<const Mix_Chunk*> playing;
  for (int channel = 0; channel < kChannels; ++channel)
    if (Mix_Playing(channel)) playing.insert(Mix_GetChunk(channel));
  std::vector<std::map<std::string, CachedSound>::iterator> idle;
  for (auto it = chunks_.begin(); it != chunks_.end(); ++it)
    if (!playing.count(it->second.chunk)) idle.push_back(it);
  // The most recently used first: they are the likeliest to be played again soon.
  std::sort(idle.begin(), idle.end(),
            [](const auto& a, const auto& b) { return a->second.lastUse > b->second.lastUse; });
  std::size_t kept = 0;
  for (auto it : idle) {
    if (kept + it->second.chunk->alen <= kUnusedSoundBytes) {
      kept += it->second.chunk->alen;
      continue;
    }
    Mix_FreeChunk(it->second.chunk);
    chunks_.erase(it);
  }
}

bool Audio::load(const std::string& file) {
  return chunk(file) != nullptr;
}

void Audio::record(const std::string& file, bool loop, bool stream, bool silent) {
  SoundEvent e{file, now_(), loop, stream, silent};
  events_.push_back(e);
  history_.push_back(std::move(e));
}

void Audio::play(const std::string& file, bool loop) {
  if (paused_) return;  // nothing starts in the background
  Mix_Chunk* c = chunk(file);
  if (!c) return;
  const bool silent = muted_ || !effectsOn_;
  record(file, loop, false, silent);
  if (mode_ == Mode::Play && !silent) Mix_PlayChannel(-1, c, loop ? -1 : 0);
}

double Audio::streamLengthMs(const std::string& file) {
  if (auto it = lengths_.find(file); it != lengths_.end()) return it->second;
  double length = -1;
  if (open_) {
    if (Mix_Music* m = Mix_LoadMUS(resources_.path(file).string().c_str())) {
      length = Mix_MusicDuration(m) * 1000.0;
      Mix_FreeMusic(m);
    }
  }
  lengths_[file] = length;
  return length;
}

void Audio::playStream(const std::string& file, bool loop, double fadeInMs) {
  if (!resources_.exists(file)) {
    resources_.report(file, "missing");
    return;
  }
  const double length = streamLengthMs(file);
  if (open_ && length < 0) {
    resources_.report(file, std::string("cannot decode music (") + Mix_GetError() + ")");
    return;
  }
  if (isCutOffMp3(resources_.path(file))) resources_.report(file, "music is cut off");
  record(file, loop, true, muted_ || musicLevel() <= 0);
  streams_.push_back({file, loop, now_(), length});
  if (mode_ != Mode::Play || muted_) return;
  applyMusicVolume();
  // A song starting from silence fades in over a few ms at least, so it never clicks.
  const int fade = std::max(10, static_cast<int>(fadeInMs));
  if (!Mix_PlayingMusic()) {
    if (music_) Mix_FreeMusic(music_);
    music_ = Mix_LoadMUS(resources_.path(file).string().c_str());
    if (music_) Mix_FadeInMusic(music_, loop ? -1 : 1, fade);
    if (paused_) Mix_PauseMusic();
    return;
  }
  // SDL_mixer streams one music at a time; further streams play on a music channel, decoded
  // as they play where that can be done (a looping song), else decoded whole.
  int channel = kMusicChannels - 1;
  for (int ch = 0; ch < kMusicChannels; ++ch)
    if (!Mix_Playing(ch)) {
      channel = ch;
      break;
    }
  if (!(loop && playDecodingAsItGoes(file, channel, fade))) {
    Mix_Chunk* c = chunk(file);
    if (!c) return;
    Mix_FadeInChannel(channel, c, loop ? -1 : 0, fade);
  }
  if (paused_) Mix_Pause(channel);
}

#if WOMBALOO_STREAM_MP3
namespace {
// A song decoded a little at a time on the mixer's thread. It stops where the file cannot be
// read any further (a song that yields nothing, even from its start, is not looped forever).
struct SongStream {
  mpg123_handle* handle = nullptr;
  ~SongStream() {
    if (!handle) return;
    mpg123_close(handle);
    mpg123_delete(handle);
  }
};

// The channel's effect: what the silent chunk would play becomes the next of the song.
void fillFromSong(int, void* buffer, int length, void* data) {
  auto* song = static_cast<SongStream*>(data);
  auto* out = static_cast<unsigned char*>(buffer);
  const auto want = static_cast<std::size_t>(length);
  std::size_t at = 0;
  bool fromStart = false;
  while (at < want) {
    std::size_t got = 0;
    const int r = mpg123_read(song->handle, out + at, want - at, &got);
    at += got;
    if (got > 0) fromStart = false;
    if (r == MPG123_OK || r == MPG123_NEW_FORMAT) continue;
    // The end (or a fault): round again from the start, once without anything read between.
    if (fromStart || mpg123_seek(song->handle, 0, SEEK_SET) < 0) break;
    fromStart = true;
  }
  std::memset(out + at, 0, want - at);
}

void songDone(int, void* data) {
  delete static_cast<SongStream*>(data);
}
}  // namespace

bool Audio::playDecodingAsItGoes(const std::string& file, int channel, int fadeMs) {
  if (file.size() < 4 || file.compare(file.size() - 4, 4, ".mp3") != 0) return false;
  int rate = 0, channels = 0;
  Uint16 format = 0;
  if (!Mix_QuerySpec(&rate, &format, &channels) || format != AUDIO_S16SYS || channels < 1 ||
      channels > 2)
    return false;
  if (!silence_) {
    // Four thousand frames of silence, looped: the channel's time, volume, fade and pause.
    silentBytes_.assign(static_cast<std::size_t>(4096) * channels * 2, 0);
    silence_ = Mix_QuickLoad_RAW(silentBytes_.data(), static_cast<Uint32>(silentBytes_.size()));
    if (!silence_) return false;
  }
  auto song = std::make_unique<SongStream>();
  int error = 0;
  song->handle = mpg123_new(nullptr, &error);
  if (!song->handle) return false;
  // Only the device's own rate and layout: a song that would need converting is decoded whole
  // and converted by SDL_mixer, as before.
  mpg123_format_none(song->handle);
  if (mpg123_format(song->handle, rate, channels == 1 ? MPG123_MONO : MPG123_STEREO,
                    MPG123_ENC_SIGNED_16) != MPG123_OK ||
      mpg123_open(song->handle, resources_.path(file).string().c_str()) != MPG123_OK)
    return false;
  long songRate = 0;
  int songChannels = 0, encoding = 0;
  if (mpg123_getformat(song->handle, &songRate, &songChannels, &encoding) != MPG123_OK ||
      songRate != rate || songChannels != channels || encoding != MPG123_ENC_SIGNED_16)
    return false;
  if (Mix_FadeInChannel(channel, silence_, -1, fadeMs) != channel) return false;
  // From here the mixer owns the song: it goes when the channel stops (songDone).
  if (Mix_RegisterEffect(channel, fillFromSong, songDone, song.get()) == 0) {
    Mix_HaltChannel(channel);
    return false;
  }
  song.release();
  return true;
}
#else
bool Audio::playDecodingAsItGoes(const std::string&, int, int) {
  return false;
}
#endif

double Audio::musicLevel() const {
  const Fade& f = musicFade_;
  if (f.ms <= 0) return f.to;
  const double t = std::clamp((now_() - f.start) / f.ms, 0.0, 1.0);
  return f.from + (f.to - f.from) * t;
}

void Audio::setMusicOn(bool on, double fadeMs) {
  if (on == musicOn_) return;
  musicOn_ = on;
  musicFade_ = {musicLevel(), on ? 1.0 : 0.0, now_(), fadeMs};
  applyMusicVolume();
}

void Audio::setEffectsOn(bool on) {
  effectsOn_ = on;
  if (on || !open_) return;
  for (int ch = kMusicChannels; ch < kChannels; ++ch) Mix_HaltChannel(ch);
}

void Audio::applyMusicVolume() {
  if (!open_) return;
  const int volume = static_cast<int>(std::lround(musicLevel() * MIX_MAX_VOLUME));
  if (volume == appliedMusicVolume_) return;
  appliedMusicVolume_ = volume;
  Mix_VolumeMusic(volume);
  for (int ch = 0; ch < kMusicChannels; ++ch) Mix_Volume(ch, volume);
}

void Audio::update() {
  applyMusicVolume();
}

void Audio::pause() {
  if (paused_) return;
  paused_ = true;
  if (!open_) return;
  Mix_Pause(-1);
  Mix_PauseMusic();
}

void Audio::resume() {
  if (!paused_) return;
  paused_ = false;
  if (!open_) return;
  Mix_Resume(-1);
  Mix_ResumeMusic();
}

void Audio::stopAll() {
  streams_.clear();
  if (!open_) return;
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
}

std::vector<SoundEvent> Audio::takeEvents() {
  auto out = std::move(events_);
  events_.clear();
  return out;
}

std::vector<PlayingStream> Audio::playingStreams() {
  const double now = now_();
  std::erase_if(streams_, [now](const Stream& s) {
    return !s.loop && s.length >= 0 && now >= s.start + s.length;
  });
  std::vector<PlayingStream> out;
  const double volume = musicLevel();
  for (const auto& s : streams_) out.push_back({s.file, s.loop, paused_, volume});
  return out;
}

}  // namespace engine
