/*
 * Holds a skeleton's current pose and turns it into triangles or a bounding box. Local bone values
 * become world matrices in updateWorldTransform(), and both buildMesh() and bounds() place the
 * attachment quads with those matrices, so a change to a bone shows only after that call. Bones
 * and slots sit at the same indices as their setup data, and bones come parents first, which lets
 * one forward loop settle a hierarchy. The chosen skin decides which attachment a key stands for
 * and which optional bones are active.
 */
#include "engine/skeleton/core/skeleton.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace engine::skeleton {
namespace {

constexpr float kDegRad = std::numbers::pi_v<float> / 180;
constexpr float kRadDeg = 180 / std::numbers::pi_v<float>;

float cosDeg(float d) {
  return std::cos(d * kDegRad);
}
float sinDeg(float d) {
  return std::sin(d * kDegRad);
}

// Clamps before scaling, so out-of-range colours saturate instead of wrapping; 0.5 becomes 128.
std::uint8_t toByte(float v) {
  return static_cast<std::uint8_t>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f));
}

}  // namespace

// Bones and slots keep raw pointers into the shared data, which data_ keeps alive. Active flags
// must be set before the world pass, as that pass skips inactive bones.
Skeleton::Skeleton(std::shared_ptr<const SkeletonData> data) : data_(std::move(data)) {
  bones_.resize(data_->bones.size());
  for (std::size_t i = 0; i < bones_.size(); ++i) bones_[i].data = &data_->bones[i];
  slots_.resize(data_->slots.size());
  for (std::size_t i = 0; i < slots_.size(); ++i) slots_[i].data = &data_->slots[i];
  setToSetupPose();
  updateActiveBones();
  updateWorldTransform();
}

Bone* Skeleton::findBone(std::string_view name) {
  int i = data_->findBone(name);
  return i < 0 ? nullptr : &bones_[i];
}

Slot* Skeleton::findSlot(std::string_view name) {
  int i = data_->findSlot(name);
  return i < 0 ? nullptr : &slots_[i];
}

void Skeleton::setToSetupPose() {
  setBonesToSetupPose();
  setSlotsToSetupPose();
}

void Skeleton::setBonesToSetupPose() {
  for (Bone& b : bones_) {
    const BoneData& d = *b.data;
    b.x = d.x, b.y = d.y, b.rotation = d.rotation;
    b.scaleX = d.scaleX, b.scaleY = d.scaleY, b.shearX = d.shearX, b.shearY = d.shearY;
  }
}

// Also restores the draw order to slot order. Attachment names are resolved through the current
// skin, so the result depends on the skin set at the time; a name found nowhere leaves the slot
// empty.
void Skeleton::setSlotsToSetupPose() {
  drawOrder_.resize(slots_.size());
  for (std::size_t i = 0; i < slots_.size(); ++i) {
    Slot& s = slots_[i];
    drawOrder_[i] = static_cast<int>(i);
    s.color = s.data->color;
    s.attachment = s.data->attachmentName.empty()
                       ? -1
                       : findAttachment(static_cast<int>(i), s.data->attachmentName);
  }
}

// The current skin wins and the default skin fills its gaps. The inequality test avoids searching
// the same skin twice when the default one is current.
int Skeleton::findAttachment(int slot, std::string_view key) const {
  if (skin_ >= 0) {
    int a = data_->skins[skin_].find(slot, key);
    if (a >= 0) return a;
  }
  if (data_->defaultSkin >= 0 && data_->defaultSkin != skin_)
    return data_->skins[data_->defaultSkin].find(slot, key);
  return -1;
}

// An empty key empties the slot and succeeds, while an unknown key returns false and leaves the
// slot as it was.
bool Skeleton::setAttachment(std::string_view slotName, std::string_view key) {
  int slot = data_->findSlot(slotName);
  if (slot < 0) return false;
  if (key.empty()) {
    slots_[slot].attachment = -1;
    return true;
  }
  int a = findAttachment(slot, key);
  if (a < 0) return false;
  slots_[slot].attachment = a;
  return true;
}

// Swaps attachments by key and leaves bone and colour values alone. An unknown name changes
// nothing.
bool Skeleton::setSkin(std::string_view name) {
  const int next = data_->findSkin(name);
  if (next < 0) return false;
  if (next == skin_) return true;
  const Skin& newSkin = data_->skins[next];
  if (skin_ >= 0) {
    const Skin& old = data_->skins[skin_];
    for (std::size_t slot = 0; slot < slots_.size(); ++slot)
      for (auto& [key, index] : old.attachments[slot])
        if (slots_[slot].attachment == index) {
          // Only slots showing something from the old skin are switched; if the new skin lacks the
          // key, the old attachment stays.
          int a = newSkin.find(static_cast<int>(slot), key);
          if (a >= 0) slots_[slot].attachment = a;
        }
  } else {
    // With no previous skin there is nothing to match against, so each slot's setup attachment
    // name is tried in the new skin.
    for (std::size_t slot = 0; slot < slots_.size(); ++slot) {
      const std::string& key = slots_[slot].data->attachmentName;
      if (key.empty()) continue;
      int a = newSkin.find(static_cast<int>(slot), key);
      if (a >= 0) slots_[slot].attachment = a;
    }
  }
  skin_ = next;
  // Must follow the assignment, because it reads skin_ to find the bones to enable.
  updateActiveBones();
  return true;
}

void Skeleton::updateActiveBones() {
  for (Bone& b : bones_) b.active = !b.data->skinRequired;
  // Ancestors are enabled along with each listed bone, otherwise the last pass would switch the
  // bone off again under an inactive parent.
  if (skin_ >= 0)
    for (int index : data_->skins[skin_].bones)
      for (int i = index; i >= 0; i = bones_[i].data->parent) bones_[i].active = true;
  for (Bone& b : bones_)  // parents come first, so one pass settles every chain
    if (b.data->parent >= 0 && !bones_[b.data->parent].active) b.active = false;
}

// In each matrix a and c are the bone's x axis in world space, b and d its y axis. Inactive bones
// keep their previous world values.
void Skeleton::updateWorldTransform() {
  const float sx = scaleX_, sy = scaleY_;
  for (Bone& bone : bones_) {
    if (!bone.active) continue;
    // These are the directions of the two axes, with shear tilting each on its own. Without
    // rotation or shear and at scale 1 they are 0 and 90 degrees, giving the identity matrix.
    const float rx = bone.rotation + bone.shearX, ry = bone.rotation + 90 + bone.shearY;
    float la = cosDeg(rx) * bone.scaleX, lb = cosDeg(ry) * bone.scaleY;
    float lc = sinDeg(rx) * bone.scaleX, ld = sinDeg(ry) * bone.scaleY;
    if (bone.data->parent < 0) {
      // Skeleton scale and position enter at the root, and children receive them through the
      // parent's matrix.
      bone.a = la * sx, bone.b = lb * sx, bone.c = lc * sy, bone.d = ld * sy;
      bone.worldX = bone.x * sx + x_;
      bone.worldY = bone.y * sy + y_;
      continue;
    }
    const Bone& parent = bones_[bone.data->parent];
    float pa = parent.a, pb = parent.b, pc = parent.c, pd = parent.d;
    // The position follows the full parent matrix in every mode; the modes differ only in how the
    // axes are built.
    bone.worldX = pa * bone.x + pb * bone.y + parent.worldX;
    bone.worldY = pc * bone.x + pd * bone.y + parent.worldY;
    switch (bone.data->transformMode) {
      case TransformMode::Normal:
        bone.a = pa * la + pb * lc, bone.b = pa * lb + pb * ld;
        bone.c = pc * la + pd * lc, bone.d = pc * lb + pd * ld;
        continue;  // no skeleton scale: the parent already carries it
      case TransformMode::OnlyTranslation:
        // The parent's axes are ignored, so the skeleton scale they carry is missing and is
        // multiplied in after the switch.
        bone.a = la, bone.b = lb, bone.c = lc, bone.d = ld;
        break;
      case TransformMode::NoRotationOrReflection: {
        float s = pa * pa + pc * pc, prx;
        if (s > 0.0001f) {
          // Keeps the parent's x axis and rebuilds its y axis at a right angle, with the same
          // area; abs drops a reflection. At skeleton scale 1, a parent turned 90 degrees with
          // scale 2 has pa 0, pb -2, pc 2, pd 0, so s = 1 and prx = 90. An unrotated bone then
          // gets a = 2 and c = 0: the scale stays, the rotation goes.
          s = std::abs(pa * pd - pb * pc) / s;
          pb = pc * s;
          pd = pa * s;
          prx = std::atan2(pc, pa) * kRadDeg;
        } else {
          // The parent's x axis has almost no length, so dividing by its square is avoided and the
          // angle comes from the y axis.
          pa = 0, pc = 0;
          prx = 90 - std::atan2(pd, pb) * kRadDeg;
        }
        const float rx2 = rx - prx, ry2 = ry - prx;
        la = cosDeg(rx2) * bone.scaleX, lb = cosDeg(ry2) * bone.scaleY;
        lc = sinDeg(rx2) * bone.scaleX, ld = sinDeg(ry2) * bone.scaleY;
        bone.a = pa * la - pb * lc, bone.b = pa * lb - pb * ld;
        bone.c = pc * la + pd * lc, bone.d = pc * lb + pd * ld;
        break;
      }
      case TransformMode::NoScale:
      case TransformMode::NoScaleOrReflection: {
        const float cr = cosDeg(bone.rotation), sr = sinDeg(bone.rotation);
        // Dividing out the skeleton scale; a zero scale collapses the result anyway below.
        float za = (pa * cr + pb * sr) / (sx != 0 ? sx : 1);
        float zc = (pc * cr + pd * sr) / (sy != 0 ? sy : 1);
        float s = std::sqrt(za * za + zc * zc);
        // Normalises the bone's x axis to drop the parent's scale. A nearly zero axis is left
        // alone, as its inverse would blow up.
        if (s > 0.00001f) s = 1 / s;
        za *= s, zc *= s;
        s = std::sqrt(za * za + zc * zc);
        // Flips the y axis if the parent is mirrored beyond what the skeleton scale explains. With
        // scale -1, 1 a negative determinant is expected, so nothing flips.
        if (bone.data->transformMode == TransformMode::NoScale &&
            (pa * pd - pb * pc < 0) != ((sx < 0) != (sy < 0)))
          s = -s;
        const float r = std::numbers::pi_v<float> / 2 + std::atan2(zc, za);
        const float zb = std::cos(r) * s, zd = std::sin(r) * s;
        // Rotation is already in za and zc, so only shear and scale remain to be applied.
        la = cosDeg(bone.shearX) * bone.scaleX, lb = cosDeg(90 + bone.shearY) * bone.scaleY;
        lc = sinDeg(bone.shearX) * bone.scaleX, ld = sinDeg(90 + bone.shearY) * bone.scaleY;
        bone.a = za * la + zb * lc, bone.b = za * lb + zb * ld;
        bone.c = zc * la + zd * lc, bone.d = zc * lb + zd * ld;
        break;
      }
    }
    bone.a *= sx, bone.b *= sx, bone.c *= sy, bone.d *= sy;
  }
}

// Calls visit(slot, attachment, world corners BL TL TR BR as x, y pairs) for each visible quad.
template <typename Visit>
void Skeleton::forEachQuad(Visit visit) const {
  // Visits slots in draw order, so quads land in the mesh in that order. Out-of-range slot and
  // attachment indices are skipped.
  for (int index : drawOrder_) {
    if (index < 0 || index >= static_cast<int>(slots_.size())) continue;
    const Slot& slot = slots_[index];
    if (slot.attachment < 0 || slot.attachment >= static_cast<int>(data_->attachments.size()))
      continue;
    const Bone& bone = bones_[slot.data->bone];
    if (!bone.active || slot.color.a <= 0) continue;
    const RegionAttachment& att = data_->attachments[slot.attachment];
    float world[8];
    for (int i = 0; i < 4; ++i) {
      const float px = att.corners[2 * i], py = att.corners[2 * i + 1];
      world[2 * i] = bone.a * px + bone.b * py + bone.worldX;
      world[2 * i + 1] = bone.c * px + bone.d * py + bone.worldY;
    }
    visit(slot, att, world);
  }
}

void Skeleton::buildMesh(Mesh& out) const {
  out.vertices.clear();
  out.indices.clear();
  const bool pma = data_->premultipliedAlpha;
  forEachQuad([&](const Slot& slot, const RegionAttachment& att, const float* world) {
    const float a = color_.a * slot.color.a * att.color.a;
    if (a <= 0) return;
    // On a premultiplied page the colour is scaled by alpha as well: full red at alpha 0.5 becomes
    // 128, 0, 0, 128 instead of 255, 0, 0, 128.
    const float m = pma ? a : 1;
    const std::uint8_t r = toByte(color_.r * slot.color.r * att.color.r * m);
    const std::uint8_t g = toByte(color_.g * slot.color.g * att.color.g * m);
    const std::uint8_t b = toByte(color_.b * slot.color.b * att.color.b * m);
    const std::uint8_t alpha = toByte(a);
    // Indices count from the quad's first vertex, so the second quad uses 4, 5, 6, 6, 7, 4.
    const int base = static_cast<int>(out.vertices.size());
    for (int i = 0; i < 4; ++i)
      out.vertices.push_back(
          {world[2 * i], world[2 * i + 1], att.uvs[2 * i], att.uvs[2 * i + 1], r, g, b, alpha});
    for (int i : {0, 1, 2, 2, 3, 0}) out.indices.push_back(base + i);  // BL-TL-TR, TR-BR-BL
  });
}

Bounds Skeleton::bounds() const {
  Bounds box;
  bool any = false;
  forEachQuad([&](const Slot& slot, const RegionAttachment& att, const float* world) {
    // The same alpha test as in buildMesh, so the box covers exactly the quads that are drawn.
    if (color_.a * slot.color.a * att.color.a <= 0) return;
    for (int i = 0; i < 4; ++i) {
      const float x = world[2 * i], y = world[2 * i + 1];
      if (!any) {
        // The first corner replaces the default box, whose 1 and 0 limits would otherwise mix into
        // the result. If no corner arrives, the box stays empty.
        box = {x, y, x, y};
        any = true;
      }
      box.minX = std::min(box.minX, x), box.maxX = std::max(box.maxX, x);
      box.minY = std::min(box.minY, y), box.maxY = std::max(box.maxY, y);
    }
  });
  return box;
}

}  // namespace engine::skeleton
