// Skeleton data parsed from the 3.8 skeleton JSON: bones, slots, skins with
// region attachments resolved against an Atlas, and animations. Immutable once parsed and
// shared by every Skeleton posed from it. Unknown keys, meshes, constraints and events are
// ignored; anything malformed is rejected with a message and no data.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/skeleton/core/animation.hpp"
#include "engine/skeleton/core/atlas.hpp"
#include "engine/skeleton/core/name_index.hpp"

namespace engine::skeleton {

struct Color {
  float r = 1, g = 1, b = 1, a = 1;
};

enum class TransformMode {
  Normal,
  OnlyTranslation,
  NoRotationOrReflection,
  NoScale,
  NoScaleOrReflection
};
enum class BlendMode { Normal, Additive, Multiply, Screen };

struct BoneData {
  std::string name;
  int index = 0;
  int parent = -1;  // always an earlier bone
  float length = 0, x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
  TransformMode transformMode = TransformMode::Normal;
  bool skinRequired = false;  // active only if the current skin lists it
};

struct SlotData {
  std::string name;
  int index = 0;
  int bone = 0;
  Color color;
  std::string attachmentName;  // setup attachment key; empty = none
  BlendMode blend = BlendMode::Normal;
};

// A region attachment with its quad precomputed: corners in bone space and
// their UVs, both in the order bottom-left, top-left, top-right, bottom-right (x, y pairs).
struct RegionAttachment {
  std::string name, path;
  float x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, width = 32, height = 32;
  Color color;
  std::array<float, 8> corners{};
  std::array<float, 8> uvs{};
};

struct Skin {
  std::string name;
  // Per slot index: attachment key -> index into SkeletonData::attachments.
  std::vector<NameIndex> attachments;
  std::vector<int> bones;  // bone indices this skin activates (for skinRequired bones)

  int find(int slot, std::string_view key) const;  // -1 if absent
};

struct SkeletonData {
  std::string hash;
  float x = 0, y = 0, width = 0, height = 0;  // setup-pose bounds from the editor
  float fps = 30;
  std::vector<BoneData> bones;  // parents before children; bones[0] is the root
  std::vector<SlotData> slots;  // setup draw order, back to front
  std::vector<RegionAttachment> attachments;
  std::vector<Skin> skins;
  int defaultSkin = -1;  // index into skins, -1 if none
  std::vector<Animation> animations;
  int atlasPage = -1;               // the one atlas page every attachment is on (-1: none)
  bool premultipliedAlpha = false;  // that page's `pma`

  // Names to indices into the lists above, filled by the parser.
  NameIndex boneIndex, slotIndex, skinIndex, animationIndex;

  int findBone(std::string_view name) const;  // -1 if absent
  int findSlot(std::string_view name) const;
  int findSkin(std::string_view name) const;
  const Animation* findAnimation(std::string_view name) const;  // null if absent
};

// Parses skeleton JSON, resolving region attachments by `path` in `atlas` (which need not
// outlive the result). All region attachments must lie on one atlas page. Counts beyond the
// game's bounds (engine/core/limits.hpp) are refused. On failure returns
// null and sets `error` to what was wrong and where (e.g. "bones[2] 'arm': parent 'x' ...").
std::shared_ptr<const SkeletonData> parseSkeletonData(std::string_view json, const Atlas& atlas,
                                                      std::string& error);

}  // namespace engine::skeleton
