// A posable instance of SkeletonData: bones with local values (set by animations or by hand),
// slots with colours and attachments, a draw order, and the world transforms of the skeleton format
// computed by updateWorldTransform(). buildMesh() turns the current pose into triangles.
// Per frame: AnimationState::update(dt), apply(skeleton), updateWorldTransform(), buildMesh().
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "engine/skeleton/core/mesh.hpp"
#include "engine/skeleton/core/skeleton_data.hpp"

namespace engine::skeleton {

struct Bone {
  const BoneData* data = nullptr;
  // Local values (setup pose + animation); edit freely, then updateWorldTransform().
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
  // World transform: local point (px, py) -> (a px + b py + worldX, c px + d py + worldY).
  float a = 1, b = 0, c = 0, d = 1, worldX = 0, worldY = 0;
  bool active = true;  // false for skin-required bones the current skin does not list
};

struct Slot {
  const SlotData* data = nullptr;
  Color color;
  int attachment = -1;  // index into SkeletonData::attachments, -1 = none
};

class Skeleton {
 public:
  explicit Skeleton(std::shared_ptr<const SkeletonData> data);

  const SkeletonData& data() const { return *data_; }
  const std::shared_ptr<const SkeletonData>& sharedData() const { return data_; }

  std::vector<Bone>& bones() { return bones_; }
  const std::vector<Bone>& bones() const { return bones_; }
  std::vector<Slot>& slots() { return slots_; }
  const std::vector<Slot>& slots() const { return slots_; }
  // Slot indices, back to front. Animations rewrite it; keep it a permutation if you edit it.
  std::vector<int>& drawOrder() { return drawOrder_; }
  const std::vector<int>& drawOrder() const { return drawOrder_; }

  Bone* findBone(std::string_view name);  // null if absent
  Slot* findSlot(std::string_view name);

  void setToSetupPose();  // bones and slots
  void setBonesToSetupPose();
  void setSlotsToSetupPose();  // colours, setup attachments, draw order

  // Switches skin; false (and no change) if unknown. Slots showing an attachment of the old
  // skin get the new skin's attachment of the same key; with no previous skin, the setup
  // attachments are looked up in the new one. The default skin is always searched last.
  bool setSkin(std::string_view name);
  int skin() const { return skin_; }  // index into data().skins, -1 = none

  // Attachment lookup for a slot: current skin first, then the default skin. -1 if absent.
  int findAttachment(int slot, std::string_view key) const;
  // Shows attachment `key` on the slot (empty key = none). False if slot or key is unknown.
  bool setAttachment(std::string_view slot, std::string_view key);

  // Placement of the whole figure (applied through the root).
  void setPosition(float x, float y) { x_ = x, y_ = y; }
  void setScale(float sx, float sy) { scaleX_ = sx, scaleY_ = sy; }
  float x() const { return x_; }
  float y() const { return y_; }
  float scaleX() const { return scaleX_; }
  float scaleY() const { return scaleY_; }
  void setColor(Color c) { color_ = c; }  // tint multiplied into every vertex
  Color color() const { return color_; }

  void updateWorldTransform();

  // Clears `out` and fills it with one quad (4 vertices, 2 triangles) per visible region
  // attachment, in draw order, in world coordinates. Slots with alpha 0 are skipped.
  void buildMesh(Mesh& out) const;
  // Box around what buildMesh() would output.
  Bounds bounds() const;

 private:
  template <typename Visit>
  void forEachQuad(Visit visit) const;
  void updateActiveBones();

  std::shared_ptr<const SkeletonData> data_;
  std::vector<Bone> bones_;
  std::vector<Slot> slots_;
  std::vector<int> drawOrder_;
  int skin_ = -1;
  float x_ = 0, y_ = 0, scaleX_ = 1, scaleY_ = 1;
  Color color_;
};

}  // namespace engine::skeleton
