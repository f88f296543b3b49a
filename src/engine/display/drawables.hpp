// The objects that draw something: images (with anchor, tint, a bulge fill effect and a
// four-corner distortion), sprites cut from sheets of frames, rectangles, circles, text, and
// meshes (the figures' batched triangles).
#pragma once

#include <string>
#include <vector>

#include "engine/core/color.hpp"
#include "engine/display/node.hpp"
#include "engine/render/texture.hpp"

namespace engine {

// Per-corner offsets of a distorted image, in its own units:
// corner 1 top-left, 2 bottom-left, 3 bottom-right, 4 top-right.
struct CornerOffsets {
  float x1 = 0, y1 = 0, x2 = 0, y2 = 0, x3 = 0, y3 = 0, x4 = 0, y4 = 0;
  bool any() const { return x1 || y1 || x2 || y2 || x3 || y3 || x4 || y4; }
};

class Image : public Node {
 public:
  Image(TexturePtr texture, std::string file);
  const TexturePtr& texture() const { return texture_; }
  const std::string& file() const { return file_; }
  float width() const { return width_; }
  float height() const { return height_; }
  // Anchor as a fraction of the size: (0.5, 0.5) is the centre, (0, 0) the top-left corner.
  float anchorX = 0.5f, anchorY = 0.5f;
  Color tint;  // multiplies the picture's colours
  // The bulge fill effect: off until enabled; intensity 1 shows the picture flat.
  bool bulge = false;
  float bulgeIntensity = 1;
  CornerOffsets corners;

  bool localBox(Box& box) const override;

 protected:
  Image(NodeKind kind, TexturePtr texture, std::string file);
  float width_ = 0, height_ = 0;

 private:
  TexturePtr texture_;
  std::string file_;
};

struct FrameRect {
  float x, y, w, h;
};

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
  void setSequence(const std::string& name);
  void play(double nowMs);
  void pause(double nowMs);
  const std::string& sequence() const { return sequences_[current_].name; }
  // Frame number within the sheet (from 1) shown at `nowMs`.
  int frameAt(double nowMs) const;
  const FrameRect* frameRect(double nowMs) const;

 private:
  ImageSheet sheet_;
  std::vector<SpriteSequence> sequences_;
  std::size_t current_ = 0;
  bool playing_ = false;
  double startMs_ = 0;
  int pausedFrame_ = 0;  // index within the sequence
};

class Rect : public Node {
 public:
  Rect(float width, float height) : Node(NodeKind::Rect), width(width), height(height) {}
  float width, height;
  Color fill;
  Color stroke{0, 0, 0, 0};
  float strokeWidth = 0;
  bool localBox(Box& box) const override;
};

class Circle : public Node {
 public:
  explicit Circle(float radius) : Node(NodeKind::Circle), radius(radius) {}
  float radius;
  Color fill;
  Color stroke{0, 0, 0, 0};
  float strokeWidth = 0;
  bool localBox(Box& box) const override;
  bool hit(Point content) const override;
};

class Text : public Node {
 public:
  Text(std::string text, std::string font, float size)
      : Node(NodeKind::Text), text(std::move(text)), font(std::move(font)), size(size) {}
  std::string text;
  std::string font;  // file relative to the resource folder
  float size;
  Color color;
  bool embossed = false;
  // Measured by the renderer the first time the text is drawn.
  float measuredWidth = 0, measuredHeight = 0;
  bool localBox(Box& box) const override;
};

struct MeshVertex {
  float x, y, u, v;
  unsigned char r, g, b, a;
};

// Triangles sharing one texture, drawn beneath the group's children: how a figure draws, as
// one batch. The figure's runtime refills the triangles every frame.
class MeshNode : public Group {
 public:
  MeshNode() : Group(NodeKind::Mesh) {}
  TexturePtr texture;
  std::vector<MeshVertex> vertices;
  std::vector<int> indices;
  std::string figure;     // the figure's name, for the automation tree
  std::string animation;  // its current animation on track 0
  bool localBox(Box& box) const override;
  bool hit(Point content) const override;
};

}  // namespace engine
