/*
 * Holds the pixel work and the file reading and writing behind the cook's pictures. Both writers
 * encode into a byte vector in memory and hand it to one shared file writer, while reading decodes
 * to four channels whatever the file holds. The pixel functions keep no state between calls: apart
 * from drawOver, which blends into its destination, they return a new value and leave their input
 * alone. Bounds are checked pixel by pixel, so rectangles, offsets and discs may hang over an
 * edge.
 */
#include "cook/image.hpp"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>

// Static copies of the single-file libraries: nothing else in the game links them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STB_IMAGE_WRITE_STATIC
#include <stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#define STB_IMAGE_STATIC
#include <stb_image.h>
#pragma GCC diagnostic pop

namespace cook {
namespace {

// The encoder may deliver a picture in many pieces, so each call adds to the end of the vector
// passed as `context`.
void appendBytes(void* context, void* data, int size) {
  auto* out = static_cast<std::vector<unsigned char>*>(context);
  const auto* p = static_cast<const unsigned char*>(data);
  out->insert(out->end(), p, p + size);
}

void writeFile(const std::filesystem::path& path, const std::vector<unsigned char>& bytes) {
  std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen(path.c_str(), "wb"), &std::fclose);
  if (!f) throw std::runtime_error(path.string() + ": cannot be written");
  if (std::fwrite(bytes.data(), 1, bytes.size(), f.get()) != bytes.size())
    throw std::runtime_error(path.string() + ": write failed");
}

}  // namespace

// Encoding finishes before the file is opened, because opening with "wb" empties it: a failed
// encode leaves an earlier output as it was.
void writePng(const std::filesystem::path& path, const Image& image) {
  if (image.width <= 0 || image.height <= 0)
    throw std::runtime_error(path.string() + ": empty picture");
  std::vector<unsigned char> bytes;
  if (!stbi_write_png_to_func(appendBytes, &bytes, image.width, image.height, 4, image.rgba.data(),
                              image.width * 4))
    throw std::runtime_error(path.string() + ": PNG encoding failed");
  writeFile(path, bytes);
}

void writeJpg(const std::filesystem::path& path, const Image& image, int quality) {
  if (image.width <= 0 || image.height <= 0)
    throw std::runtime_error(path.string() + ": empty picture");
  // Colour bytes are copied unblended, so a clear pixel shows whatever colour it stores; callers
  // with transparency flatten first.
  std::vector<unsigned char> rgb(static_cast<std::size_t>(image.width) * image.height * 3);
  for (std::size_t i = 0, n = rgb.size() / 3; i < n; ++i)
    for (int c = 0; c < 3; ++c) rgb[i * 3 + c] = image.rgba[i * 4 + c];
  std::vector<unsigned char> bytes;
  if (!stbi_write_jpg_to_func(appendBytes, &bytes, image.width, image.height, 3, rgb.data(),
                              quality))
    throw std::runtime_error(path.string() + ": JPEG encoding failed");
  writeFile(path, bytes);
}

Image readImage(const std::filesystem::path& path) {
  int w = 0, h = 0, n = 0;
  // The final 4 asks for RGBA output, which makes the buffer exactly width * height * 4 bytes, the
  // size copied below; `n` only receives the file's own channel count.
  std::unique_ptr<unsigned char, void (*)(void*)> data(stbi_load(path.c_str(), &w, &h, &n, 4),
                                                       &stbi_image_free);
  if (!data)
    throw std::runtime_error(path.string() + ": cannot be read as a picture (" +
                             (stbi_failure_reason() ? stbi_failure_reason() : "?") + ")");
  Image image(w, h);
  std::copy(data.get(), data.get() + image.rgba.size(), image.rgba.begin());
  return image;
}

Rect opaqueBounds(const Image& image, std::uint8_t threshold) {
  // The box starts inside out, so the first matching pixel sets all four sides, and x1 still at -1
  // means none matched.
  int x0 = image.width, y0 = image.height, x1 = -1, y1 = -1;
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x)
      if (image.at(x, y)[3] > threshold) {
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
      }
  if (x1 < 0) return {};
  // Both ends are inclusive, hence the + 1: columns 3 to 7 give a width of 5.
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

Image crop(const Image& image, Rect r) {
  Image out(r.w, r.h);
  for (int y = 0; y < r.h; ++y)
    for (int x = 0; x < r.w; ++x) {
      const int sx = r.x + x, sy = r.y + y;
      // `out` starts all zero, so a skipped pixel stays transparent. With r.x = -2, the first two
      // columns are clear and the third is source column 0.
      if (sx < 0 || sy < 0 || sx >= image.width || sy >= image.height) continue;
      std::copy_n(image.at(sx, sy), 4, out.at(x, y));
    }
  return out;
}

void drawOver(Image& dst, const Image& src, int ox, int oy) {
  for (int y = 0; y < src.height; ++y) {
    const int dy = oy + y;
    if (dy < 0 || dy >= dst.height) continue;
    for (int x = 0; x < src.width; ++x) {
      const int dx = ox + x;
      if (dx < 0 || dx >= dst.width) continue;
      const std::uint8_t* s = src.at(x, y);
      // Besides saving work, this keeps `oa` above zero for the division below when the
      // destination is clear too.
      if (s[3] == 0) continue;
      std::uint8_t* d = dst.at(dx, dy);
      const float sa = s[3] / 255.f, da = d[3] / 255.f;
      const float oa = sa + da * (1 - sa);
      // Colours are weighted by their alpha, then divided by the combined alpha to stay straight.
      // Source 200 at alpha 128 over an opaque 100 gives about 150.2, stored as 150.
      for (int c = 0; c < 3; ++c)
        d[c] = static_cast<std::uint8_t>((s[c] * sa + d[c] * da * (1 - sa)) / oa + 0.5f);
      d[3] = static_cast<std::uint8_t>(oa * 255.f + 0.5f);
    }
  }
}

Image flattenOnWhite(const Image& image) {
  Image out(image.width, image.height);
  for (std::size_t i = 0; i < image.rgba.size(); i += 4) {
    const int a = image.rgba[i + 3];
    // The weights add up to 255, so opaque pixels keep their exact colour and clear ones become
    // pure white; black at alpha 128 becomes 127.
    for (int c = 0; c < 3; ++c)
      out.rgba[i + c] = static_cast<std::uint8_t>((image.rgba[i + c] * a + 255 * (255 - a)) / 255);
    out.rgba[i + 3] = 255;
  }
  return out;
}

Image grownMask(const Image& image, int radius, const std::uint8_t rgba[4],
                std::uint8_t threshold) {
  Image out(image.width, image.height);
  // The disc's offsets are worked out once and reused for each pixel. Radius 0 gives just the
  // pixel itself, radius 1 adds its four direct neighbours but no diagonals.
  std::vector<std::pair<int, int>> disc;
  for (int dy = -radius; dy <= radius; ++dy)
    for (int dx = -radius; dx <= radius; ++dx)
      if (dx * dx + dy * dy <= radius * radius) disc.emplace_back(dx, dy);
  for (int y = 0; y < image.height; ++y)
    for (int x = 0; x < image.width; ++x) {
      // The test reads the source and never `out`, so pixels already grown don't grow again.
      if (image.at(x, y)[3] <= threshold) continue;
      for (auto [dx, dy] : disc) {
        const int px = x + dx, py = y + dy;
        if (px < 0 || py < 0 || px >= image.width || py >= image.height) continue;
        std::copy_n(rgba, 4, out.at(px, py));
      }
    }
  return out;
}

}  // namespace cook
