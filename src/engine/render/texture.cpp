/*
 * Answers which cells of a picture are clear and keeps one counter for all textures, moved on when
 * a page or a texture that owns its SDL texture is destroyed. StillLayers stores the counter with
 * its picture and drops the picture once the two differ.
 */
#include "engine/render/texture.hpp"

#include <SDL.h>

namespace engine {

namespace {
std::uint64_t gGeneration = 0;
}

std::uint64_t Texture::generation() {
  return gGeneration;
}

void Texture::changed() {
  ++gGeneration;
}

TexturePage::~TexturePage() {
  Texture::changed();
}

Texture::Texture(SDL_Texture* texture, int width, int height, std::string path, bool opaque)
    : texture_(texture), width_(width), height_(height), path_(std::move(path)), opaque_(opaque) {}

Texture::Texture(std::shared_ptr<TexturePage> page, int width, int height, std::string path, int x,
                 int y, bool opaque)
    : page_(std::move(page)),
      width_(width),
      height_(height),
      path_(std::move(path)),
      x_(x),
      y_(y),
      opaque_(opaque) {}

void Texture::setClearCells(std::vector<bool> clear, int columns) {
  clearCells_ = std::move(clear);
  cellColumns_ = columns;
}

bool Texture::clearCell(int column, int row) const {
  if (column < 0 || row < 0 || column >= cellColumns_) return false;
  const auto i = static_cast<std::size_t>(row) * cellColumns_ + column;
  return i < clearCells_.size() && clearCells_[i];
}

bool Texture::clearRegion(float x0, float y0, float x1, float y1) const {
  if (clearCells_.empty()) return false;
  // The far edges are exclusive: x1 = 64 ends in column 1, not 2. A region reaching past the grid
  // is not clear, since clearCell refuses cells outside it.
  const int c0 = static_cast<int>(x0) / kCell, c1 = static_cast<int>(x1 - 0.001f) / kCell;
  const int r0 = static_cast<int>(y0) / kCell, r1 = static_cast<int>(y1 - 0.001f) / kCell;
  for (int r = r0; r <= r1; ++r)
    for (int c = c0; c <= c1; ++c)
      if (!clearCell(c, r)) return false;
  return true;
}

Texture::~Texture() {
  if (texture_ && !page_) {
    SDL_DestroyTexture(texture_);
    changed();
  }
}

}  // namespace engine
