// A picture uploaded to the renderer, shared by every object that shows it. A small picture
// may live in a region of a shared page (so that many pictures draw in one batch): `mapU` and
// `mapV` turn fractions of the picture into fractions of the texture it lives in.
#pragma once

#include <memory>
#include <string>

struct SDL_Texture;

namespace engine {

class Texture {
 public:
  // Owns `texture` outright.
  Texture(SDL_Texture* texture, int width, int height, std::string path);
  // Lives in the region (u0, v0)-(u1, v1) of a shared page kept alive by `page`.
  Texture(std::shared_ptr<SDL_Texture> page, int width, int height, std::string path, float u0,
          float v0, float u1, float v1);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  SDL_Texture* sdl() const { return texture_; }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& path() const { return path_; }
  std::size_t bytes() const { return static_cast<std::size_t>(width_) * height_ * 4; }
  float mapU(float u) const { return u0_ + u * (u1_ - u0_); }
  float mapV(float v) const { return v0_ + v * (v1_ - v0_); }
  bool shared() const { return page_ != nullptr; }

 private:
  SDL_Texture* texture_;
  std::shared_ptr<SDL_Texture> page_;
  int width_, height_;
  std::string path_;
  float u0_ = 0, v0_ = 0, u1_ = 1, v1_ = 1;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace engine
