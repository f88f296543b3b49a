// Triangles sharing one texture, drawn beneath the group's children: how a figure draws, as
// one batch. The figure's runtime refills the triangles every frame.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/display/group.hpp"

namespace engine {

class Texture;

struct MeshVertex {
  float x, y, u, v;
  unsigned char r, g, b, a;
};

class MeshNode : public Group {
 public:
  MeshNode();
  ~MeshNode() override;
  const char* typeName() const override { return "skeleton"; }
  std::shared_ptr<Texture> texture;
  std::vector<MeshVertex> vertices;
  std::vector<int> indices;
  std::string figure;     // the figure's name, for the automation tree
  std::string animation;  // its current animation on track 0
  bool localBox(Box& box) const override;
  bool hit(Point content) const override;
  void draw(Canvas& canvas) const override;
  void describe(Fields& out, double nowMs) const override;
};

}  // namespace engine
