#include "engine/render/stretch_cache.hpp"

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

KeptStretch* StretchCache::make(const StretchKey& key, const PixelBox& region) {
  if (region.empty()) return nullptr;
  const std::size_t bytes = static_cast<std::size_t>(region.area()) * 4;
  if (bytes > budget_ / kLargestShare) return nullptr;
  for (std::size_t i = 0; i < kept_.size();)
    if (kept_[i].key == key)
      drop(i);
    else
      ++i;
  while (bytes_ + bytes > budget_ && !kept_.empty()) {
    std::size_t oldest = 0;
    for (std::size_t i = 1; i < kept_.size(); ++i)
      if (kept_[i].lastUsed < kept_[oldest].lastUsed) oldest = i;
    drop(oldest);
  }
  KeptStretch& k = kept_.emplace_back();
  k.key = key;
  k.region = region;
  k.pixels =
      std::make_unique_for_overwrite<std::uint32_t[]>(static_cast<std::size_t>(region.area()));
  k.lastUsed = frame_;
  bytes_ += bytes;
  return &k;
}

void StretchCache::endFrame() {
  ++frame_;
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

void StretchCache::drop(std::size_t i) {
  bytes_ -= kept_[i].bytes();
  if (i + 1 != kept_.size()) kept_[i] = std::move(kept_.back());
  kept_.pop_back();
}

}  // namespace engine
