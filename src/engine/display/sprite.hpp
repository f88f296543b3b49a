// A sprite: a picture cut from a sheet of equal frames, playing named sequences of them on the
// clock.
#pragma once

#include <string>
#include <vector>

#include "engine/display/image.hpp"

namespace engine {

// A sheet of frames cut from one picture: equal frames in one row, or a grid.
struct ImageSheet {
  TexturePtr texture;
  std::string file;
  std::vector<FrameRect> frames;
  static ImageSheet row(TexturePtr texture, std::string file, float frameW, float frameH,
                        int count);
  static ImageSheet grid(TexturePtr texture, std::string file, float frameW, float frameH,
                         int columns, int rows);
};

struct SpriteSequence {
  std::string name;
  int start = 1;  // first frame, counted from 1
  int count = 1;
  double timeMs = 0;  // for the whole sequence
  bool loop = true;
};

class Sprite : public Image {
 public:
  Sprite(ImageSheet sheet, std::vector<SpriteSequence> sequences);
  const char* typeName() const override { return "sprite"; }
  void setSequence(const std::string& name);
  void play(double nowMs);
  void pause(double nowMs);
  const std::string& sequence() const { return sequences_[current_].name; }
  // Frame number within the sheet (from 1) shown at `nowMs`.
  int frameAt(double nowMs) const;
  const FrameRect* frameRect(double nowMs) const;
  void describe(Fields& out, double nowMs) const override;

 protected:
  bool shownRegion(double nowMs, FrameRect& region) const override;

 private:
  ImageSheet sheet_;
  std::vector<SpriteSequence> sequences_;
  std::size_t current_ = 0;
  bool playing_ = false;
  double startMs_ = 0;
  int pausedFrame_ = 0;  // index within the sequence
};

}  // namespace engine
