#include "engine/audio/audio.hpp"

#include <SDL.h>
#include <SDL_mixer.h>

#include <algorithm>
#include <iostream>

#include "engine/resources/resources.hpp"

namespace engine {

namespace {
constexpr std::size_t kChunkCacheBytes = 96u << 20;
}

Audio::Audio(Resources& resources, Mode mode, std::function<double()> now)
    : resources_(resources), mode_(mode), now_(std::move(now)) {
  if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0 ||
      Mix_OpenAudio(44100, MIX_DEFAULT_FORMAT, 2, 1024) != 0) {
    std::cerr << "wombaloo: no sound device (" << SDL_GetError() << "); sounds are recorded only\n";
    mode_ = Mode::Record;
    return;
  }
  Mix_Init(MIX_INIT_MP3);
  Mix_AllocateChannels(32);
  open_ = true;
}

Audio::~Audio() {
  if (!open_) return;
  Mix_HaltChannel(-1);
  Mix_HaltMusic();
  if (music_) Mix_FreeMusic(music_);
  for (auto& [file, c] : chunks_) Mix_FreeChunk(c);
  Mix_CloseAudio();
  Mix_Quit();
  SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

Mix_Chunk* Audio::chunk(const std::string& file) {
  if (auto it = chunks_.find(file); it != chunks_.end()) return it->second;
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
  // Bounded cache: drop sounds that are not playing when it grows too large.
  if (chunkBytes_ + c->alen > kChunkCacheBytes) {
    for (auto it = chunks_.begin(); it != chunks_.end();) {
      bool busy = false;
      for (int ch = 0; ch < Mix_AllocateChannels(-1); ++ch)
        if (Mix_Playing(ch) && Mix_GetChunk(ch) == it->second) busy = true;
      if (busy) {
        ++it;
        continue;
      }
      chunkBytes_ -= it->second->alen;
      Mix_FreeChunk(it->second);
      it = chunks_.erase(it);
    }
  }
  chunks_[file] = c;
  chunkBytes_ += c->alen;
  return c;
}

bool Audio::load(const std::string& file) {
  return chunk(file) != nullptr;
}

void Audio::record(const std::string& file, bool loop, bool stream) {
  SoundEvent e{file, now_(), loop, stream};
  events_.push_back(e);
  history_.push_back(std::move(e));
}

void Audio::play(const std::string& file, bool loop) {
  Mix_Chunk* c = chunk(file);
  if (!c) return;
  record(file, loop, false);
  if (mode_ == Mode::Play && !muted_) Mix_PlayChannel(-1, c, loop ? -1 : 0);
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
  record(file, loop, true);
  streams_.push_back({file, loop, now_(), length});
  if (mode_ != Mode::Play || muted_) return;
  // A song starting from silence fades in over a few ms at least, so it never clicks.
  const int fade = std::max(10, static_cast<int>(fadeInMs));
  if (!Mix_PlayingMusic()) {
    if (music_) Mix_FreeMusic(music_);
    music_ = Mix_LoadMUS(resources_.path(file).string().c_str());
    if (music_) Mix_FadeInMusic(music_, loop ? -1 : 1, fade);
    return;
  }
  // SDL_mixer streams one music at a time; further streams play decoded on a channel.
  if (Mix_Chunk* c = chunk(file)) Mix_FadeInChannel(-1, c, loop ? -1 : 0, fade);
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
  for (const auto& s : streams_) out.push_back({s.file, s.loop});
  return out;
}

}  // namespace engine
