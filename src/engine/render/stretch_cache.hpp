// Keeps stretched copies of pictures, so that a picture painted again at the same stretch (a
// scaled picture under moving things, repainted box by box every frame) is copied from them,
// not scaled again. A stretched rectangle's pixels (before they are tinted and blended) are
// determined by the picture's pixels, the part of it shown, the whole-pixel size it is
// stretched to and its mirroring: that is the key. What is kept is exactly what the painter's
// stretch produces, for the part of the rectangle that lies on the frame.
// - Holds at most its byte budget: the least recently used copies go first, and a copy larger
//   than a share of the budget is never kept. The memory of a copy let go for a new one is
//   used again (a stretch that grows a pixel at a time makes no new pages).
// - A stretch that changed lets its old copy go: making a copy of a picture's part at a new
//   size or mirroring lets go of those of the same part not used in this frame, and of those
//   of the picture used in neither this frame nor the last (a picture's scale tween changes its
//   size every few frames, and the part the canvas shows of one cut at the screen's edge with
//   it; a picture shown at several sizes at once keeps a copy for each).
// - A copy unused for kIdleFrames frames is let go, its memory too.
// - Everything is let go by clear(), when the pictures' generation moves (follow(): a picture
//   destroyed, or moved to a grown page), and when the cache is destroyed.
// The caller promises that a picture's pixels, found at one address, do not change while the
// generation stays (pictures are uploaded once; a page fills only its empty room).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/render/pixel_painter.hpp"

namespace engine {

// What a stretched rectangle's pixels are made from.
struct StretchKey {
  const std::uint32_t* pixels = nullptr;  // the picture's first pixel
  int pitch = 0;
  bool alpha = true;
  PixelBox part;              // of the picture
  int width = 0, height = 0;  // stretched to, in whole pixels
  bool flipX = false, flipY = false;
  bool samePicture(const StretchKey& o) const {
    return pixels == o.pixels && pitch == o.pitch && alpha == o.alpha;
  }
  // The same part of the same picture, whatever it is stretched to.
  bool samePart(const StretchKey& o) const {
    return samePicture(o) && part.x0 == o.part.x0 && part.y0 == o.part.y0 && part.x1 == o.part.x1 &&
           part.y1 == o.part.y1;
  }
  bool operator==(const StretchKey& o) const {
    return samePart(o) && width == o.width && height == o.height && flipX == o.flipX &&
           flipY == o.flipY;
  }
};

// A kept stretched copy: the pixels of `region` (within the stretched rectangle, whose
// top-left pixel is (0, 0)), rows `region` wide.
struct KeptStretch {
  StretchKey key;
  PixelBox region;
  std::unique_ptr<std::uint32_t[]> pixels;  // left unset until the painter fills them
  std::size_t capacity = 0;                 // words `pixels` has room for
  std::uint64_t lastUsed = 0;               // the frame it was last found or made in
  int pitch() const { return region.x1 - region.x0; }
  std::size_t bytes() const { return capacity * 4; }
  const std::uint32_t* at(int x, int y) const {
    return pixels.get() + static_cast<std::ptrdiff_t>(y - region.y0) * pitch() + (x - region.x0);
  }
};

class StretchCache {
 public:
  // A few stretched pictures of a scene fit, a screen's worth does not.
  static constexpr std::size_t kDefaultBudget = std::size_t{4} << 20;
  // No single copy takes more than this share of the budget.
  static constexpr std::size_t kLargestShare = 2;
  // A stretch that changed is seldom shown again (a scale tween goes on, and the canvas's part
  // of a picture cut at the screen's edge changes with it); one shown still is painted again
  // within a few frames, wherever something moves over it.
  static constexpr int kIdleFrames = 8;

  explicit StretchCache(std::size_t budget = kDefaultBudget) : budget_(budget) {}

  // Lets everything go when the pictures' generation is not the one last followed.
  void follow(std::uint64_t generation);
  // The copy of `key` that holds every pixel of `needed`, or null.
  const KeptStretch* find(const StretchKey& key, const PixelBox& needed);
  // Room for the copy of `key` over `region` (any older copy of it let go, and those of the
  // changed stretches above, then the least recently used ones until it fits), for the caller
  // to fill; null when it is too large to keep.
  KeptStretch* make(const StretchKey& key, const PixelBox& region);
  // One frame painted: copies unused for kIdleFrames are let go.
  void endFrame();
  void clear();

  std::size_t bytes() const { return bytes_; }
  std::size_t copies() const { return kept_.size(); }
  std::size_t budget() const { return budget_; }

 private:
  // Lets copy `i` go, its memory kept in `spare` when that is the larger.
  void drop(std::size_t i, std::unique_ptr<std::uint32_t[]>* spare = nullptr,
            std::size_t* spareWords = nullptr);

  std::size_t budget_;
  std::size_t bytes_ = 0;
  std::uint64_t frame_ = 0;
  std::uint64_t generation_ = 0;
  bool followed_ = false;
  std::vector<KeptStretch> kept_;  // few: searched in turn
};

}  // namespace engine
