// A picture uploaded to the renderer, shared by every object that shows it. A small picture
// may live in a region of a shared page (so that many pictures draw in one batch): `mapU` and
// `mapV` turn fractions of the picture into fractions of the texture it lives in, even after
// the page has grown. A picture knows whether every one of its pixels is opaque, so that it
// can be drawn without blending.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct SDL_Texture;

namespace engine {

// A shared page of small pictures, filled shelf by shelf; it grows as it fills.
struct TexturePage {
  std::shared_ptr<SDL_Texture> texture;
  int size = 0;  // square, in pixels
  int shelfX = 0, shelfY = 0, shelfHeight = 0;
  ~TexturePage();
};

class Texture {
 public:
  // Owns `texture` outright.
  Texture(SDL_Texture* texture, int width, int height, std::string path, bool opaque);
  // Lives at (x, y) on `page`, which it keeps alive.
  Texture(std::shared_ptr<TexturePage> page, int width, int height, std::string path, int x, int y,
          bool opaque);
  ~Texture();
  Texture(const Texture&) = delete;
  Texture& operator=(const Texture&) = delete;

  SDL_Texture* sdl() const { return page_ ? page_->texture.get() : texture_; }
  int width() const { return width_; }
  int height() const { return height_; }
  const std::string& path() const { return path_; }
  // Every pixel fully opaque (known when it was loaded).
  bool opaque() const { return opaque_; }
  std::size_t bytes() const { return static_cast<std::size_t>(width_) * height_ * 4; }
  float mapU(float u) const { return page_ ? (x_ + u * width_) / page_->size : u; }
  float mapV(float v) const { return page_ ? (y_ + v * height_) / page_->size : v; }
  bool shared() const { return page_ != nullptr; }

  // Where a picture is wholly clear: a grid of square cells of `kCell` pixels, each marked
  // when it and the pixel round it show nothing (so that leaving it out changes no pixel, even
  // where filtering reads across its edge). Empty when no cell is clear.
  static constexpr int kCell = 32;
  void setClearCells(std::vector<bool> clear, int columns);
  bool hasClearCells() const { return !clearCells_.empty(); }
  // Whether the cell at (column, row) is clear; cells outside the grid are not.
  bool clearCell(int column, int row) const;
  // Whether every cell that the region (x0, y0)-(x1, y1), in the picture's pixels, touches is
  // clear.
  bool clearRegion(float x0, float y0, float x1, float y1) const;

  // Moves on whenever a texture's pixels may have gone or moved (a texture destroyed, a page
  // grown), so that pictures composed from textures know when to compose again.
  static std::uint64_t generation();
  static void changed();

 private:
  SDL_Texture* texture_ = nullptr;
  std::shared_ptr<TexturePage> page_;
  int width_, height_;
  std::string path_;
  int x_ = 0, y_ = 0;
  bool opaque_;
  std::vector<bool> clearCells_;
  int cellColumns_ = 0;
};

using TexturePtr = std::shared_ptr<Texture>;

}  // namespace engine
