/*
 * Cuts a sheet into frames and works out which one to show from the time passed in. No frame
 * counter advances: play() sets a start time, frameAt() derives the frame from it, and frameRect()
 * and shownRegion() turn that into a region of the picture. Sequences count frames from 1, the
 * frames vector from 0.
 */
#include "engine/display/sprite.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

ImageSheet ImageSheet::row(TexturePtr texture, std::string file, float frameW, float frameH,
                           int count) {
  return grid(std::move(texture), std::move(file), frameW, frameH, count, 1);
}

ImageSheet ImageSheet::grid(TexturePtr texture, std::string file, float frameW, float frameH,
                            int columns, int rows) {
  ImageSheet sheet{std::move(texture), std::move(file), {}};
  // Row by row: with 4 columns, frame 6 is the second in the second row.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      sheet.frames.push_back({c * frameW, r * frameH, frameW, frameH});
  return sheet;
}

Sprite::Sprite(ImageSheet sheet, std::vector<SpriteSequence> sequences)
    : Image(sheet.texture, sheet.file), sheet_(std::move(sheet)), sequences_(std::move(sequences)) {
  // At least one sequence must exist, since the other methods index sequences_ with current_
  // unchecked.
  if (sequences_.empty())
    sequences_.push_back({"default", 1, static_cast<int>(sheet_.frames.size()), 0, true});
  if (!sheet_.frames.empty() && texture()) {
    width_ = sheet_.frames[0].w;
    height_ = sheet_.frames[0].h;
  } else {
    width_ = height_ = 0;
  }
}

void Sprite::setSequence(const std::string& name) {
  for (std::size_t i = 0; i < sequences_.size(); ++i) {
    if (sequences_[i].name == name) {
      current_ = i;
      pausedFrame_ = 0;
      return;
    }
  }
}

void Sprite::play(double nowMs) {
  if (playing_) return;
  playing_ = true;
  const auto& s = sequences_[current_];
  const double perFrame = s.count > 0 ? s.timeMs / s.count : 0;
  // Backdated so that playback resumes on the held frame: at 100 ms a frame, index 3 resumed at
  // 1000 starts from 700.
  startMs_ = nowMs - pausedFrame_ * perFrame;
}

void Sprite::pause(double nowMs) {
  if (!playing_) return;
  const auto& s = sequences_[current_];
  // Read while playing_ is still true; afterwards frameAt() would only return the old
  // pausedFrame_.
  pausedFrame_ = frameAt(nowMs) - s.start;
  playing_ = false;
}

int Sprite::frameAt(double nowMs) const {
  const auto& s = sequences_[current_];
  int index = pausedFrame_;
  if (playing_ && s.count > 1 && s.timeMs > 0) {
    const double perFrame = s.timeMs / s.count;
    const auto step = static_cast<long long>(std::floor((nowMs - startMs_) / perFrame));
    // The second modulo keeps a time before startMs_ in range: step -1 of 8 gives 7. Without
    // looping, the last frame holds.
    index = s.loop
                ? static_cast<int>(((step % s.count) + s.count) % s.count)
                : static_cast<int>(std::min<long long>(std::max<long long>(step, 0), s.count - 1));
  }
  return s.start + index;
}

const FrameRect* Sprite::frameRect(double nowMs) const {
  const int frame = frameAt(nowMs) - 1;
  if (frame < 0 || frame >= static_cast<int>(sheet_.frames.size())) return nullptr;
  return &sheet_.frames[frame];
}

bool Sprite::shownRegion(double nowMs, FrameRect& region) const {
  const FrameRect* f = frameRect(nowMs);
  if (!f) return false;
  region = *f;
  return true;
}

void Sprite::describe(Fields& out, double nowMs) const {
  Image::describe(out, nowMs);
  out.emplace_back("sequence", sequence());
  out.emplace_back("frame", frameAt(nowMs));
}

}  // namespace engine
