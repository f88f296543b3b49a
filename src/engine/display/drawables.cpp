/*
 * Gives the drawable nodes their local boxes and hit tests, and works out which sheet frame a
 * sprite shows. Sprite playback keeps no running counter: play() stores a start time, frameAt()
 * derives the frame from the time passed since then, and pause() turns that back into an offset
 * for the next play(). Callers must therefore pass times from the same clock to all of them.
 */
#include "engine/display/drawables.hpp"

#include <cmath>

namespace engine {

Image::Image(TexturePtr texture, std::string file)
    : Image(NodeKind::Image, std::move(texture), std::move(file)) {}

Image::Image(NodeKind kind, TexturePtr texture, std::string file)
    : Node(kind), texture_(std::move(texture)), file_(std::move(file)) {
  if (texture_) {
    width_ = static_cast<float>(texture_->width());
    height_ = static_cast<float>(texture_->height());
  }
}

bool Image::localBox(Box& box) const {
  if (width_ <= 0 || height_ <= 0) return false;
  box = Box{};
  // The anchor is the fraction of the size lying left of and above the origin: 0.5 with a width of
  // 100 spans -50 to 50.
  box.add({-anchorX * width_, -anchorY * height_});
  box.add({(1 - anchorX) * width_, (1 - anchorY) * height_});
  return true;
}

ImageSheet ImageSheet::row(TexturePtr texture, std::string file, float frameW, float frameH,
                           int count) {
  return grid(std::move(texture), std::move(file), frameW, frameH, count, 1);
}

ImageSheet ImageSheet::grid(TexturePtr texture, std::string file, float frameW, float frameH,
                            int columns, int rows) {
  ImageSheet sheet{std::move(texture), std::move(file), {}};
  // Frames are stored row by row, so with 4 columns the fifth frame is the first of the second
  // row.
  for (int r = 0; r < rows; ++r)
    for (int c = 0; c < columns; ++c)
      sheet.frames.push_back({c * frameW, r * frameH, frameW, frameH});
  return sheet;
}

Sprite::Sprite(ImageSheet sheet, std::vector<SpriteSequence> sequences)
    : Image(NodeKind::Sprite, sheet.texture, sheet.file),
      sheet_(std::move(sheet)),
      sequences_(std::move(sequences)) {
  // Playback indexes sequences_ without a check, so the list must not stay empty.
  if (sequences_.empty())
    sequences_.push_back({"default", 1, static_cast<int>(sheet_.frames.size()), 0, true});
  if (!sheet_.frames.empty() && texture()) {
    // A sprite is as large as one frame, not as the whole sheet texture that the Image constructor
    // measured.
    width_ = sheet_.frames[0].w;
    height_ = sheet_.frames[0].h;
  } else {
    width_ = height_ = 0;
  }
}

void Sprite::setSequence(const std::string& name) {
  // The first match wins, and an unknown name leaves the current sequence running.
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
  // Backdates the start so that playback resumes at the paused frame. With 4 frames in 400 ms,
  // paused at offset 2 and resumed at 1000, the start is 800, and frameAt(1000) gives offset 2
  // again.
  startMs_ = nowMs - pausedFrame_ * perFrame;
}

void Sprite::pause(double nowMs) {
  if (!playing_) return;
  const auto& s = sequences_[current_];
  // Must run before playing_ is cleared, since frameAt() would otherwise return the old paused
  // offset.
  pausedFrame_ = frameAt(nowMs) - s.start;
  playing_ = false;
}

int Sprite::frameAt(double nowMs) const {
  const auto& s = sequences_[current_];
  int index = pausedFrame_;
  if (playing_ && s.count > 1 && s.timeMs > 0) {
    const double perFrame = s.timeMs / s.count;
    const auto step = static_cast<long long>(std::floor((nowMs - startMs_) / perFrame));
    // Adding the count before the second modulo keeps a time before the start in range: step -1 of
    // 4 gives 3. Without looping, the last frame is held.
    index = s.loop
                ? static_cast<int>(((step % s.count) + s.count) % s.count)
                : static_cast<int>(std::min<long long>(std::max<long long>(step, 0), s.count - 1));
  }
  return s.start + index;
}

const FrameRect* Sprite::frameRect(double nowMs) const {
  // Frame numbers count from 1, the vector from 0. A number outside the sheet yields null, which
  // callers must handle.
  const int frame = frameAt(nowMs) - 1;
  if (frame < 0 || frame >= static_cast<int>(sheet_.frames.size())) return nullptr;
  return &sheet_.frames[frame];
}

bool Rect::localBox(Box& box) const {
  box = Box{};
  // Half of a visible stroke lies outside the edge, so a width of 100 with a stroke of 4 measures
  // 104.
  const float half = strokeWidth > 0 && stroke.a > 0 ? strokeWidth / 2 : 0;
  box.add({-width / 2 - half, -height / 2 - half});
  box.add({width / 2 + half, height / 2 + half});
  return width > 0 && height > 0;
}

bool Circle::localBox(Box& box) const {
  const float r = radius + (strokeWidth > 0 && stroke.a > 0 ? strokeWidth / 2 : 0);
  box = Box{};
  box.add({-r, -r});
  box.add({r, r});
  return radius > 0;
}

bool Circle::hit(Point content) const {
  Affine inverse;
  if (!worldTransform().invert(inverse)) return false;
  const Point p = inverse.apply(content);
  const float r = radius + (strokeWidth > 0 && stroke.a > 0 ? strokeWidth / 2 : 0);
  return p.x * p.x + p.y * p.y <= r * r;
}

bool Text::localBox(Box& box) const {
  // Until a measured size is set, it is estimated from the byte count: size 20 with 5 bytes gives
  // 60 by 24.
  const float w = measuredWidth > 0 ? measuredWidth : size * 0.6f * static_cast<float>(text.size());
  const float h = measuredHeight > 0 ? measuredHeight : size * 1.2f;
  box = Box{};
  box.add({-w / 2, -h / 2});
  box.add({w / 2, h / 2});
  return !text.empty();
}

bool MeshNode::localBox(Box& box) const {
  if (vertices.empty()) return false;
  box = Box{};
  for (const auto& v : vertices) box.add({v.x, v.y});
  return true;
}

bool MeshNode::hit(Point content) const {
  Affine inverse;
  if (vertices.empty() || !worldTransform().invert(inverse)) return false;
  const Point p = inverse.apply(content);
  // The sign tells on which side of the line from a to b the point c lies; 0 means on the line.
  auto side = [](Point a, Point b, Point c) {
    return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
  };
  for (std::size_t i = 0; i + 2 < indices.size(); i += 3) {
    const auto n = vertices.size();
    const auto i0 = static_cast<std::size_t>(indices[i]),
               i1 = static_cast<std::size_t>(indices[i + 1]),
               i2 = static_cast<std::size_t>(indices[i + 2]);
    // A triangle naming a vertex that does not exist is skipped rather than read out of bounds.
    if (i0 >= n || i1 >= n || i2 >= n) continue;
    const Point a{vertices[i0].x, vertices[i0].y}, b{vertices[i1].x, vertices[i1].y},
        c{vertices[i2].x, vertices[i2].y};
    const float d1 = side(a, b, p), d2 = side(b, c, p), d3 = side(c, a, p);
    const bool hasNeg = d1 < 0 || d2 < 0 || d3<0, hasPos = d1> 0 || d2 > 0 || d3 > 0;
    // Inside means no two sides disagree in sign, so both winding orders work and points on an
    // edge count as hits.
    if (!(hasNeg && hasPos)) return true;
  }
  return false;
}

}  // namespace engine
