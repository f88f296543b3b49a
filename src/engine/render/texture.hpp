// A picture uploaded to the renderer. Shared by every object that shows it; freed with the last.
#pragma once

#include <memory>
#include <string>

struct SDL_Texture;

namespace engine {

class Texture {
 public:
  Texture(SDL_Texture* texture, int width, int height, std::string path);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  SDL_Texture* sdl() const { return texture_; }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& path() const { return path_; }
  std::size_t bytes() const { return static_cast<std::size_t>(width_) * height_ * 4; }

 private:
  SDL_Texture* texture_;
  int width_, height_;
  std::string path_;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace engine
