/*
 * Keeps pixel buffers in an unordered vector under a byte budget. A painter first calls follow(),
 * tries find(), and on a miss fills the buffer that make() returns. endFrame() advances the frame
 * count against which both make() and endFrame() judge age.
 */
#include "engine/render/stretch_cache.hpp"

#include <algorithm>
#include <utility>

namespace engine {

void StretchCache::follow(std::uint64_t generation) {
  if (followed_ && generation == generation_) return;
  clear();
  generation_ = generation;
  followed_ = true;
}

const KeptStretch* StretchCache::find(const StretchKey& key, const PixelBox& needed) {
  for (KeptStretch& k : kept_)
    if (k.key == key && k.region.contains(needed)) {
      k.lastUsed = frame_;
      return &k;
    }
  return nullptr;
}

// The pointer holds only until the next make(), endFrame() or clear(), since the vector may grow
// or drop() may move its elements.
KeptStretch* StretchCache::make(const StretchKey& key, const PixelBox& region) {
  if (region.empty()) return nullptr;
  const std::size_t words = static_cast<std::size_t>(region.area());
  const std::size_t largest = budget_ / kLargestShare / 4;
  if (words > largest) return nullptr;
  std::unique_ptr<std::uint32_t[]> spare;
  std::size_t spareWords = 0;
  for (std::size_t i = 0; i < kept_.size();)
    if (kept_[i].key == key || (kept_[i].key.samePart(key) && kept_[i].lastUsed < frame_) ||
        (kept_[i].key.samePicture(key) && kept_[i].lastUsed + 1 < frame_))
      drop(i, &spare, &spareWords);
    else
      ++i;
  // Memory let go is used again when it is not much larger; new memory has a little room to
  // grow into.
  auto reusable = [&] { return spareWords >= words && spareWords <= 2 * words; };
  // Asked anew after each drop, as the spare may have become usable: for 1000 words, a spare of
  // 1000 to 2000 is taken whole, otherwise 1125 are allocated.
  auto needed = [&] { return reusable() ? spareWords : std::min(words + words / 8, largest); };
  while (bytes_ + needed() * 4 > budget_ && !kept_.empty()) {
    std::size_t oldest = 0;
    for (std::size_t i = 1; i < kept_.size(); ++i)
      if (kept_[i].lastUsed < kept_[oldest].lastUsed) oldest = i;
    drop(oldest, &spare, &spareWords);
  }
  if (!reusable()) {
    spareWords = needed();
    // Left unset, as the painter fills it (the browser build's library has no
    // make_unique_for_overwrite).
    spare.reset(new std::uint32_t[spareWords]);
  }
  KeptStretch& k = kept_.emplace_back();
  k.key = key;
  k.region = region;
  k.pixels = std::move(spare);
  k.capacity = spareWords;
  k.lastUsed = frame_;
  // Counts capacity, not the region's area, so drop() subtracts the same amount.
  bytes_ += k.bytes();
  return &k;
}

void StretchCache::endFrame() {
  ++frame_;
  // A copy last used in frame 10 goes when frame 18 ends: 19 - 10 exceeds 8.
  for (std::size_t i = 0; i < kept_.size();)
    if (frame_ - kept_[i].lastUsed > static_cast<std::uint64_t>(kIdleFrames))
      drop(i);
    else
      ++i;
}

void StretchCache::clear() {
  std::vector<KeptStretch>().swap(kept_);
  bytes_ = 0;
}

void StretchCache::drop(std::size_t i, std::unique_ptr<std::uint32_t[]>* spare,
                        std::size_t* spareWords) {
  KeptStretch& k = kept_[i];
  bytes_ -= k.bytes();
  if (spare && k.capacity > *spareWords) {
    *spare = std::move(k.pixels);
    *spareWords = k.capacity;
  }
  // The last copy fills the gap, so callers look at index `i` again instead of advancing.
  if (i + 1 != kept_.size()) k = std::move(kept_.back());
  kept_.pop_back();
}

}  // namespace engine
