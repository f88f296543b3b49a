#include "engine/render/texture.hpp"

#include <SDL.h>

namespace engine {

Texture::Texture(SDL_Texture* texture, int width, int height, std::string path)
    : texture_(texture), width_(width), height_(height), path_(std::move(path)) {}

Texture::Texture(std::shared_ptr<SDL_Texture> page, int width, int height, std::string path,
                 float u0, float v0, float u1, float v1)
    : texture_(page.get()),
      page_(std::move(page)),
      width_(width),
      height_(height),
      path_(std::move(path)),
      u0_(u0),
      v0_(v0),
      u1_(u1),
      v1_(v1) {}

Texture::~Texture() {
  if (texture_ && !page_) SDL_DestroyTexture(texture_);
}

}  // namespace engine
