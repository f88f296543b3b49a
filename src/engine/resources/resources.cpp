#include "engine/resources/resources.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <fstream>
#include <iostream>
#include <sstream>

namespace engine {

Resources::Resources(std::filesystem::path root, std::size_t cacheBytes)
    : root_(std::move(root)), limit_(cacheBytes) {}

bool Resources::exists(const std::string& relative) const {
  std::error_code ec;
  return std::filesystem::is_regular_file(path(relative), ec);
}

void Resources::report(const std::string& relative, const std::string& what) {
  if (!reported_.insert(relative).second) return;
  std::cerr << "wombaloo: " << path(relative).string() << ": " << what << "\n";
}

TexturePtr Resources::texture(const std::string& relative) {
  if (auto it = textures_.find(relative); it != textures_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second.position);
    return it->second.texture;
  }
  if (reported_.count(relative)) return nullptr;
  if (!exists(relative)) {
    report(relative, "missing");
    return nullptr;
  }
  SDL_Surface* surface = IMG_Load(path(relative).string().c_str());
  if (!surface) {
    report(relative, std::string("cannot decode picture (") + IMG_GetError() + ")");
    return nullptr;
  }
  TexturePtr texture = textureFromSurface(surface, relative);
  SDL_FreeSurface(surface);
  if (!texture) {
    report(relative, std::string("cannot upload picture (") + SDL_GetError() + ")");
    return nullptr;
  }
  lru_.push_front(relative);
  textures_[relative] = {texture, lru_.begin()};
  bytes_ += texture->bytes();
  trim();
  return texture;
}

TexturePtr Resources::textureFromSurface(SDL_Surface* surface, const std::string& name) {
  if (!renderer_ || !surface) return nullptr;
  SDL_Texture* sdl = SDL_CreateTextureFromSurface(renderer_, surface);
  if (!sdl) return nullptr;
  SDL_SetTextureBlendMode(sdl, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(sdl, SDL_ScaleModeLinear);
  return std::make_shared<Texture>(sdl, surface->w, surface->h, name);
}

std::optional<std::string> Resources::readText(const std::string& relative) {
  std::ifstream in(path(relative), std::ios::binary);
  if (!in) {
    report(relative, "missing");
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Resources::trim() {
  // Only pictures nobody shows can go: dropping a shown one would not free it anyway.
  auto it = lru_.end();
  while (bytes_ > limit_ && it != lru_.begin()) {
    --it;
    auto entry = textures_.find(*it);
    if (entry != textures_.end() && entry->second.texture.use_count() == 1) {
      bytes_ -= entry->second.texture->bytes();
      textures_.erase(entry);
      it = lru_.erase(it);
    }
  }
}

void Resources::clearCache() {
  textures_.clear();
  lru_.clear();
  bytes_ = 0;
}

}  // namespace engine
