// RGBA pictures in memory (straight alpha, rows top to bottom) and their files: PNG and JPEG
// written with fixed settings and no timestamps, so the same pixels always give the same bytes.
#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace cook {

struct Rect {
  int x = 0, y = 0, w = 0, h = 0;
  bool empty() const { return w <= 0 || h <= 0; }
};

struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgba;  // width * height * 4

  Image() = default;
  Image(int w, int h) : width(w), height(h), rgba(static_cast<std::size_t>(w) * h * 4, 0) {}
  std::uint8_t* at(int x, int y) { return &rgba[(static_cast<std::size_t>(y) * width + x) * 4]; }
  const std::uint8_t* at(int x, int y) const {
    return &rgba[(static_cast<std::size_t>(y) * width + x) * 4];
  }
  std::uint8_t alpha(int x, int y) const {
    return (x < 0 || y < 0 || x >= width || y >= height) ? 0 : at(x, y)[3];
  }
};

// Throw std::runtime_error naming the file on failure.
void writePng(const std::filesystem::path& path, const Image& image);
void writeJpg(const std::filesystem::path& path, const Image& image, int quality);  // ignores alpha
Image readImage(const std::filesystem::path& path);

// The smallest rectangle holding every pixel with alpha above `threshold`; empty if none.
Rect opaqueBounds(const Image& image, std::uint8_t threshold = 0);
Image crop(const Image& image, Rect r);  // parts outside the image come out transparent
// Straight-alpha "over" of `src` onto `dst` with src's top-left at (x, y).
void drawOver(Image& dst, const Image& src, int x, int y);
Image flattenOnWhite(const Image& image);
// Every pixel within `radius` of a pixel whose alpha > threshold becomes `rgba`, the rest clear.
Image grownMask(const Image& image, int radius, const std::uint8_t rgba[4], std::uint8_t threshold);

}  // namespace cook
