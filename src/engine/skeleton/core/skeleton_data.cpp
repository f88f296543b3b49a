/*
 * Turns skeleton JSON text plus an atlas into a SkeletonData, or into null and an error message.
 * parseSkeletonData() builds the JSON tree and hands it to a Parser, which fills the data section
 * by section: bones, slots, skins, then animations, since later sections name entries of earlier
 * ones. Small typed readers fetch single fields with a default and a check, and report bad input
 * through fail(). That throws a Failure, which parseSkeletonData() catches, so partly filled data
 * is dropped and does not reach the caller. The `where` strings passed down the calls grow into
 * the location shown in the message.
 */
#include "engine/skeleton/core/skeleton_data.hpp"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <numbers>

#include "engine/core/limits.hpp"

namespace engine::skeleton {
namespace {

using json = nlohmann::json;

// Default limit of number() in both directions, and the limit for curve arrays. It lies well
// inside float range, so narrowing a checked double cannot overflow.
constexpr double kMaxValue = 1e6;  // positions, angles, lengths, scales
// Key times above this are refused by readKeys(), but merely skipped by scanTimes().
constexpr double kMaxTime = 1e5;   // seconds

// Not derived from std::exception, so parseSkeletonData() needs a catch clause of its own for it.
struct Failure {
  std::string message;
};

// Joins place and problem as "where: what"; an empty `where`, used for top-level problems, leaves
// out the prefix. Being [[noreturn]], it lets callers go on without a return value or an else
// branch.
[[noreturn]] void fail(const std::string& where, const std::string& what) {
  throw Failure{where.empty() ? what : where + ": " + what};
}

std::string named(std::string_view s) {
  return "'" + std::string(s) + "'";
}

// Treats an explicit null like a missing key, so `"parent": null` reads as no parent. The pointer
// refers into the JSON tree and is valid only while that tree lives.
const json* member(const json& obj, const char* key) {
  auto it = obj.find(key);
  if (it == obj.end() || it->is_null()) return nullptr;
  return &*it;
}

// Refuses a list longer than the game's bound for it, before anything in it is read.
void atMost(std::size_t count, std::size_t bound, const std::string& where, const char* what) {
  // A count equal to the bound still passes.
  if (count > bound)
    fail(where, std::to_string(count) + " " + what + ", more than the " + std::to_string(bound) +
                    " a figure may have");
}

// Hands back its own argument, so the check can wrap an expression in place, as in object(keys[i],
// at). Pass something that outlives the use of the result.
const json& object(const json& j, const std::string& where) {
  if (!j.is_object()) fail(where, "expected an object");
  return j;
}

// Both limits are inclusive and are compared as double, before narrowing to float. A field of the
// wrong type is an error and does not fall back to `def`; `def` itself is not checked against the
// range.
float number(const json& obj, const char* key, float def, const std::string& where,
             double lo = -kMaxValue, double hi = kMaxValue) {
  const json* j = member(obj, key);
  if (!j) return def;
  if (!j->is_number()) fail(where, std::string(key) + " must be a number");
  double d = j->get<double>();
  if (!std::isfinite(d) || d < lo || d > hi)
    fail(where, std::string(key) + " = " + j->dump() + " is out of range");
  return static_cast<float>(d);
}

// The default stands in only for a missing or null field. A field that is present but empty yields
// the empty string, which matters where defaults are chained, as in readAttachment().
std::string string(const json& obj, const char* key, std::string_view def,
                   const std::string& where) {
  const json* j = member(obj, key);
  if (!j) return std::string(def);
  if (!j->is_string()) fail(where, std::string(key) + " must be a string");
  return j->get<std::string>();
}

// Accepts only JSON true and false; 0, 1 and quoted words are errors.
bool boolean(const json& obj, const char* key, bool def, const std::string& where) {
  const json* j = member(obj, key);
  if (!j) return def;
  if (!j->is_boolean()) fail(where, std::string(key) + " must be true or false");
  return j->get<bool>();
}

// Returns -1 for a character that is no hex digit, which color() turns into an error.
int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// RRGGBBAA (or RRGGBB, alpha 1).
Color color(const json& obj, const char* key, const std::string& where) {
  // A missing colour is opaque white, the default of Color, so it has no effect when multiplied.
  const json* j = member(obj, key);
  if (!j) return Color{};
  if (!j->is_string()) fail(where, std::string(key) + " must be a hex colour string");
  const std::string& s = j->get_ref<const std::string&>();
  if (s.size() != 8 && s.size() != 6)
    fail(where, std::string(key) + " " + named(s) + " is not RRGGBBAA");
  // Alpha is preset to 1 and keeps that value when the string has only six digits, because the
  // loop then runs three times.
  float c[4] = {1, 1, 1, 1};
  for (std::size_t i = 0; i < s.size() / 2; ++i) {
    int hi = hexDigit(s[2 * i]), lo = hexDigit(s[2 * i + 1]);
    if (hi < 0 || lo < 0) fail(where, std::string(key) + " " + named(s) + " is not RRGGBBAA");
    // Two digits make one channel from 0 to 1: "80" gives 8 * 16 + 0 = 128, and 128 / 255 is about
    // 0.502.
    c[i] = static_cast<float>(hi * 16 + lo) / 255.0f;
  }
  return Color{c[0], c[1], c[2], c[3]};
}

// Maps a string field to an enum through a table of pairs, whose length N is deduced from the
// array. Matching is case-sensitive, and a word outside the table rejects the whole skeleton
// instead of falling back to `def`.
template <typename Enum, std::size_t N>
Enum enumValue(const json& obj, const char* key, Enum def,
               const std::pair<std::string_view, Enum> (&names)[N], const std::string& where) {
  const json* j = member(obj, key);
  if (!j) return def;
  if (!j->is_string()) fail(where, std::string(key) + " must be a string");
  const std::string& s = j->get_ref<const std::string&>();
  for (auto& [name, value] : names)
    if (s == name) return value;
  // Needs no return after it, because fail() does not come back.
  fail(where, "unknown " + std::string(key) + " " + named(s));
}

constexpr std::pair<std::string_view, TransformMode> kTransformModes[] = {
    {"normal", TransformMode::Normal},
    {"onlyTranslation", TransformMode::OnlyTranslation},
    {"noRotationOrReflection", TransformMode::NoRotationOrReflection},
    {"noScale", TransformMode::NoScale},
    {"noScaleOrReflection", TransformMode::NoScaleOrReflection},
};

constexpr std::pair<std::string_view, BlendMode> kBlendModes[] = {
    {"normal", BlendMode::Normal},
    {"additive", BlendMode::Additive},
    {"multiply", BlendMode::Multiply},
    {"screen", BlendMode::Screen},
};

// Fills one SkeletonData from one JSON tree. It keeps references to the atlas and the data, so
// both must outlive it. A failure can leave the data half filled, and the caller must then discard
// it.
class Parser {
 public:
  Parser(const Atlas& atlas, SkeletonData& data) : atlas_(atlas), data_(data) {}

  // The order of sections is a requirement: slots look up bones, skins look up slots and size
  // their tables by the slot count, and animations look up bones and slots. Reading a section
  // earlier would make valid names appear unknown.
  void parse(const json& root) {
    object(root, "top level");
    if (const json* s = member(root, "skeleton")) readSkeleton(*s);
    const json* bones = member(root, "bones");
    // At least one bone is required, while slots, skins and animations may be absent.
    if (!bones || !bones->is_array() || bones->empty()) fail("", "bones must be a non-empty array");
    atMost(bones->size(), limits::kMaxBones, "", "bones");
    for (std::size_t i = 0; i < bones->size(); ++i) readBone((*bones)[i], i);
    if (const json* slots = member(root, "slots")) {
      if (!slots->is_array()) fail("", "slots must be an array");
      atMost(slots->size(), limits::kMaxSlots, "", "slots");
      for (std::size_t i = 0; i < slots->size(); ++i) readSlot((*slots)[i], i);
    }
    if (const json* skins = member(root, "skins")) readSkins(*skins);
    // Can only be looked up once the skins are registered; stays -1 if no skin has that name.
    data_.defaultSkin = data_.findSkin("default");
    if (const json* animations = member(root, "animations")) {
      if (!animations->is_object()) fail("", "animations must be an object");
      atMost(animations->size(), limits::kMaxAnimations, "", "animations");
      for (auto& [name, value] : animations->items()) readAnimation(name, value);
    }
  }

 private:
  // Width, height and fps take 0 as their lower limit, while x and y may be negative. If the
  // section is absent, the defaults of SkeletonData stay.
  void readSkeleton(const json& s) {
    const std::string where = "skeleton";
    object(s, where);
    data_.hash = string(s, "hash", "", where);
    data_.x = number(s, "x", 0, where);
    data_.y = number(s, "y", 0, where);
    data_.width = number(s, "width", 0, where, 0);
    data_.height = number(s, "height", 0, where, 0);
    data_.fps = number(s, "fps", 30, where, 0);
  }

  // `where` starts as "bones[2]" and gains the name once it is known, so later messages read
  // "bones[2] 'arm': ...".
  void readBone(const json& j, std::size_t i) {
    std::string where = "bones[" + std::to_string(i) + "]";
    object(j, where);
    BoneData bone;
    bone.index = static_cast<int>(i);
    // Checked separately because string() would quietly return its default for a missing name.
    if (!member(j, "name")) fail(where, "name is required");
    bone.name = string(j, "name", "", where);
    where += " " + named(bone.name);
    // Duplicates are tested by lookup here, since the name is not registered until the end of the
    // method.
    if (data_.findBone(bone.name) >= 0) fail(where, "duplicate bone name");
    if (member(j, "parent")) {
      std::string parent = string(j, "parent", "", where);
      // Only bones read so far can be found, so a parent's index is lower than its child's. This
      // rules out cycles and lets a single forward pass over the list meet parents first.
      bone.parent = data_.findBone(parent);
      if (bone.parent < 0)
        fail(where, "parent " + named(parent) + " is unknown or comes after its child");
    } else if (i > 0) {
      // Extra roots are allowed; they are placed like the root.
    }
    bone.length = number(j, "length", 0, where);
    bone.x = number(j, "x", 0, where);
    bone.y = number(j, "y", 0, where);
    bone.rotation = number(j, "rotation", 0, where);
    bone.scaleX = number(j, "scaleX", 1, where);
    bone.scaleY = number(j, "scaleY", 1, where);
    bone.shearX = number(j, "shearX", 0, where);
    bone.shearY = number(j, "shearY", 0, where);
    // If both keys are present, "transform" wins and "inherit" is not read.
    const char* modeKey =
        member(j, "transform") ? "transform" : "inherit";  // files use either name
    bone.transformMode = enumValue(j, modeKey, TransformMode::Normal, kTransformModes, where);
    bone.skinRequired = boolean(j, "skin", false, where);
    // Known by name only now, so that no bone can be its own parent.
    data_.boneIndex.emplace(bone.name, bone.index);
    // The move must follow the index entry above, which still needs bone.name. One push per call
    // keeps a bone's place in the list equal to bone.index.
    data_.bones.push_back(std::move(bone));
  }

  // Must run after all bones are read, because the slot's bone is resolved to an index here.
  void readSlot(const json& j, std::size_t i) {
    std::string where = "slots[" + std::to_string(i) + "]";
    object(j, where);
    SlotData slot;
    slot.index = static_cast<int>(i);
    if (!member(j, "name")) fail(where, "name is required");
    slot.name = string(j, "name", "", where);
    where += " " + named(slot.name);
    // Tests for a duplicate and registers the name in one step. Unlike a bone, a slot refers to no
    // other slot, so registering it early does no harm.
    if (!data_.slotIndex.emplace(slot.name, slot.index).second) fail(where, "duplicate slot name");
    if (!member(j, "bone")) fail(where, "bone is required");
    std::string bone = string(j, "bone", "", where);
    slot.bone = data_.findBone(bone);
    if (slot.bone < 0) fail(where, "unknown bone " + named(bone));
    slot.color = color(j, "color", where);
    // Kept as a key without checking that it exists, because the skins holding the attachments are
    // read later.
    slot.attachmentName = string(j, "attachment", "", where);
    slot.blend = enumValue(j, "blend", BlendMode::Normal, kBlendModes, where);
    data_.slots.push_back(std::move(slot));
  }

  // Accepts two layouts, an array of objects with a name and an object keyed by skin name. Both go
  // through addSkin() and readSkinAttachments(), but only the array layout can list bones.
  void readSkins(const json& skins) {
    // Covers both layouts; a value of another type goes on to the type error in the last branch.
    if (skins.is_structured()) atMost(skins.size(), limits::kMaxSkins, "", "skins");
    if (skins.is_array()) {  // one file layout: a list of named skins
      for (std::size_t i = 0; i < skins.size(); ++i) {
        std::string where = "skins[" + std::to_string(i) + "]";
        const json& s = object(skins[i], where);
        std::string name = string(s, "name", "", where);
        if (name.empty()) fail(where, "name is required");
        // The reference points into data_.skins and holds only until the next addSkin(), so it
        // must not be kept beyond this pass of the loop.
        Skin& skin = addSkin(name, where);
        where = "skin " + named(name);
        if (const json* bones = member(s, "bones")) {
          if (!bones->is_array()) fail(where, "bones must be an array");
          for (const json& b : *bones) {
            if (!b.is_string()) fail(where, "bones must be names");
            int index = data_.findBone(b.get<std::string>());
            if (index < 0) fail(where, "unknown bone " + named(b.get<std::string>()));
            // Stored as indices, which is possible because the bones are complete by now.
            skin.bones.push_back(index);
          }
        }
        if (const json* a = member(s, "attachments")) readSkinAttachments(skin, *a, where);
      }
    } else if (skins.is_object()) {  // <= 3.7
      // nlohmann::json keeps object keys sorted, so skins in this layout are numbered by name
      // order, not by their order in the text.
      for (auto& [name, value] : skins.items()) {
        std::string where = "skin " + named(name);
        Skin& skin = addSkin(name, where);
        readSkinAttachments(skin, value, where);
      }
    } else {
      fail("", "skins must be an array or an object");
    }
  }

  // The new skin's index is the list size before the push. Its attachment table gets one entry per
  // slot, even for slots it does not mention, so indexing by slot number stays in range; slots
  // must therefore be read first.
  Skin& addSkin(const std::string& name, const std::string& where) {
    if (!data_.skinIndex.emplace(name, static_cast<int>(data_.skins.size())).second)
      fail(where, "duplicate skin " + named(name));
    Skin skin;
    skin.name = name;
    skin.attachments.resize(data_.slots.size());
    data_.skins.push_back(std::move(skin));
    return data_.skins.back();
  }

  // Walks slot name, then attachment key, then attachment, and records the resulting index under
  // that slot and key.
  void readSkinAttachments(Skin& skin, const json& slots, const std::string& where) {
    object(slots, where + " attachments");
    for (auto& [slotName, entries] : slots.items()) {
      int slot = data_.findSlot(slotName);
      if (slot < 0) fail(where, "unknown slot " + named(slotName));
      object(entries, where + " slot " + named(slotName));
      for (auto& [key, value] : entries.items()) {
        std::string at = where + " slot " + named(slotName) + " attachment " + named(key);
        int index = readAttachment(key, value, at);
        // Ignored attachment types leave no entry, so Skin::find() later reports them as absent.
        if (index >= 0) skin.attachments[slot][key] = index;
      }
    }
  }

  // Returns the index of the new region attachment, or -1 for an ignored attachment type.
  int readAttachment(const std::string& key, const json& j, const std::string& where) {
    object(j, where);
    // Tested before the other fields, so the contents of an ignored type are not checked. A
    // missing type means a region.
    if (string(j, "type", "region", where) != "region") return -1;
    RegionAttachment a;
    a.name = string(j, "name", key, where);
    // The defaults form a chain: the key stands in for the name and the name for the path. With
    // key "hand" and neither field given, the atlas region "hand" is used; with name "hand2"
    // alone, it is "hand2".
    a.path = string(j, "path", a.name, where);
    a.x = number(j, "x", 0, where);
    a.y = number(j, "y", 0, where);
    a.rotation = number(j, "rotation", 0, where);
    a.scaleX = number(j, "scaleX", 1, where);
    a.scaleY = number(j, "scaleY", 1, where);
    a.width = number(j, "width", 32, where, 0);
    a.height = number(j, "height", 32, where, 0);
    a.color = color(j, "color", where);
    const AtlasRegion* region = atlas_.findRegion(a.path);
    if (!region) fail(where, "region " + named(a.path) + " is not in the atlas");
    // The first region attachment fixes the page for the whole figure and supplies its alpha mode;
    // later ones must be on the same page.
    if (data_.atlasPage < 0) {
      data_.atlasPage = region->page;
      data_.premultipliedAlpha = atlas_.pages[region->page].premultipliedAlpha;
    } else if (data_.atlasPage != region->page) {
      fail(where, "region " + named(a.path) + " is on another atlas page (one page per figure)");
    }
    computeQuad(a, *region);
    // The + 1 counts the attachment about to be added, so the list can reach the bound but not
    // pass it. Ignored types do not count.
    atMost(data_.attachments.size() + 1, limits::kMaxAttachments, where, "attachments");
    data_.attachments.push_back(std::move(a));
    return static_cast<int>(data_.attachments.size()) - 1;
  }

  // Computes the corners in bone space once, in the order trim offset, scale, rotation,
  // translation. Example for x with scale 1 and no rotation: width 50 and originalWidth 100 give
  // kx = 0.5; offsetX 10 and region width 60 then give x1 = -25 + 5 = -20 and x2 = -20 + 30 = 10.
  static void computeQuad(RegionAttachment& a, const AtlasRegion& r) {
    // Units per original atlas pixel. The test avoids a division by zero; with a factor of 0 the
    // quad collapses to no width.
    const float kx = r.originalWidth > 0 ? a.width / r.originalWidth : 0;
    const float ky = r.originalHeight > 0 ? a.height / r.originalHeight : 0;
    const float x1 = (-a.width / 2 + r.offsetX * kx) * a.scaleX;
    const float y1 = (-a.height / 2 + r.offsetY * ky) * a.scaleY;
    const float x2 = x1 + r.width * kx * a.scaleX;
    const float y2 = y1 + r.height * ky * a.scaleY;
    // Degrees to radians. A rotation of 90 takes the point (1, 0) to (0, 1), before x and y are
    // added.
    const float rad = a.rotation * std::numbers::pi_v<float> / 180;
    const float cs = std::cos(rad), sn = std::sin(rad);
    const float local[8] = {x1, y1, x1, y2, x2, y2, x2, y1};  // BL, TL, TR, BR
    for (int i = 0; i < 4; ++i) {
      float px = local[2 * i], py = local[2 * i + 1];
      a.corners[2 * i] = px * cs - py * sn + a.x;
      a.corners[2 * i + 1] = px * sn + py * cs + a.y;
    }
    // For a region stored rotated, the corners take the same four UV pairs shifted by one place:
    // top-left gets what bottom-left has otherwise, top-right gets top-left's, and so on round the
    // quad.
    if (r.rotate)
      a.uvs = {r.u2, r.v2, r.u, r.v2, r.u, r.v, r.u2, r.v};
    else
      a.uvs = {r.u, r.v2, r.u, r.v, r.u2, r.v, r.u2, r.v2};
  }

  // ---- animations ----

  void readCurve(const json& key, Timeline& t, const std::string& where) {
    // A missing curve and the word "linear" both leave this default unchanged.
    Curve c;
    const json* j = member(key, "curve");
    if (!j) {
    } else if (j->is_string()) {
      const std::string& s = j->get_ref<const std::string&>();
      if (s == "stepped")
        c.type = Curve::Type::Stepped;
      else if (s != "linear")
        fail(where, "unknown curve " + named(s));
    } else if (j->is_number()) {  // one file layout: the points in curve, c2, c3, c4
      // Absent points fall back to 0 for c2 and 1 for c3 and c4, so a lone "curve": 0.25 gives the
      // control points (0.25, 0) and (1, 1).
      c.type = Curve::Type::Bezier;
      c.cx1 = number(key, "curve", 0, where);
      c.cy1 = number(key, "c2", 0, where);
      c.cx2 = number(key, "c3", 1, where);
      c.cy2 = number(key, "c4", 1, where);
    } else if (j->is_array()) {  // <= 3.7: [cx1, cy1, cx2, cy2]
      if (j->size() != 4) fail(where, "curve array must hold 4 numbers");
      float v[4];
      for (std::size_t i = 0; i < 4; ++i) {
        const json& e = (*j)[i];
        // Checks type, finiteness and size as double before the values are narrowed to float
        // below.
        if (!e.is_number() || !std::isfinite(e.get<double>()) ||
            std::abs(e.get<double>()) > kMaxValue)
          fail(where, "curve array must hold 4 numbers");
        v[i] = e.get<float>();
      }
      c = Curve{Curve::Type::Bezier, v[0], v[1], v[2], v[3]};
    } else {
      fail(where, "curve must be \"stepped\", a number or an array");
    }
    // With both x values within 0 to 1, the curve's x cannot run backwards, so a point in time
    // maps to one value. The y values are left alone, so a curve may overshoot its end values.
    c.cx1 = std::clamp(c.cx1, 0.0f, 1.0f);
    c.cx2 = std::clamp(c.cx2, 0.0f, 1.0f);
    // Pushed for linear and stepped keys too, which keeps curves parallel to times.
    t.curves.push_back(c);
  }

  // Reads the keys array: time (non-decreasing), curve, then `values` for each key.
  template <typename ReadValues>
  void readKeys(const json& keys, Timeline& t, const std::string& where, ReadValues readValues) {
    // Shared by the timeline readers. Each key adds one time and one curve, and readValues must
    // append that key's own values, so that the lists stay aligned by key index.
    if (!keys.is_array()) fail(where, "expected an array of keys");
    atMost(keys.size(), limits::kMaxKeysPerTimeline, where, "keys");
    for (std::size_t i = 0; i < keys.size(); ++i) {
      std::string at = where + " key " + std::to_string(i);
      const json& k = object(keys[i], at);
      float time = number(k, "time", 0, at, 0, kMaxTime);
      // Equal times are allowed, a step back is not. As a missing time reads as 0, it is accepted
      // only while the keys before it are also at 0.
      if (!t.times.empty() && time < t.times.back()) fail(at, "keys are not in time order");
      t.times.push_back(time);
      readCurve(k, t, at);
      readValues(k, at);
    }
    // The last time is the largest because the order was checked above; an empty list adds
    // nothing.
    duration_ = std::max(duration_, t.times.empty() ? 0.0f : t.times.back());
  }

  void readAnimation(const std::string& name, const json& j) {
    const std::string where = "animation " + named(name);
    object(j, where);
    Animation anim;
    anim.name = name;
    // The index is the list size before the push at the end of this method, so nothing in between
    // may add an animation.
    if (!data_.animationIndex.emplace(name, static_cast<int>(data_.animations.size())).second)
      fail(where, "duplicate animation");
    // Starts afresh for each animation; otherwise a short one would inherit the length of a longer
    // one read before it.
    duration_ = 0;
    if (const json* bones = member(j, "bones")) {
      object(*bones, where + " bones");
      for (auto& [boneName, timelines] : bones->items()) {
        int bone = data_.findBone(boneName);
        std::string at = where + " bone " + named(boneName);
        if (bone < 0) fail(at, "unknown bone");
        object(timelines, at);
        for (auto& [type, keys] : timelines.items()) readBoneTimeline(anim, bone, type, keys, at);
      }
    }
    if (const json* slots = member(j, "slots")) {
      object(*slots, where + " slots");
      for (auto& [slotName, timelines] : slots->items()) {
        int slot = data_.findSlot(slotName);
        std::string at = where + " slot " + named(slotName);
        if (slot < 0) fail(at, "unknown slot");
        object(timelines, at);
        for (auto& [type, keys] : timelines.items()) readSlotTimeline(anim, slot, type, keys, at);
      }
    }
    const json* order = member(j, "drawOrder");
    // The lower-case spelling is read only when the first one is absent.
    if (!order) order = member(j, "draworder");
    if (order) readDrawOrder(anim, *order, where + " drawOrder");
    // Ignored timelines still count towards the duration, as in the reference readers.
    for (const char* ignored : {"events", "deform", "ik", "transform", "path"})
      if (const json* x = member(j, ignored)) scanTimes(*x, 0);
    // Counts the timelines actually kept; unknown types and empty key lists add none.
    atMost(anim.timelines.size(), limits::kMaxTimelinesPerAnimation, where, "timelines");
    // Taken only after the timelines and the scan above, which both raise duration_.
    anim.duration = duration_;
    data_.animations.push_back(std::move(anim));
  }

  // Searches a subtree for "time" numbers and raises duration_ to the largest. The depth limit
  // bounds the recursion. Times that are negative or too large are skipped without an error, since
  // the timelines themselves are not used.
  void scanTimes(const json& j, int depth) {
    if (depth > 6) return;
    if (j.is_object()) {
      if (const json* t = member(j, "time"); t && t->is_number()) {
        double d = t->get<double>();
        if (std::isfinite(d) && d >= 0 && d <= kMaxTime)
          duration_ = std::max(duration_, static_cast<float>(d));
      }
      for (const json& v : j) scanTimes(v, depth + 1);
    } else if (j.is_array()) {
      for (const json& v : j) scanTimes(v, depth + 1);
    }
  }

  // The type is settled before readKeys(), so an unknown type is left unread and does not lengthen
  // the animation. Only scale uses 1 for a missing x or y; the others use 0.
  void readBoneTimeline(Animation& anim, int bone, const std::string& type, const json& keys,
                        const std::string& where) {
    Timeline t;
    t.target = bone;
    float def = 0;
    if (type == "rotate")
      t.type = TimelineType::Rotate;
    else if (type == "translate")
      t.type = TimelineType::Translate;
    else if (type == "scale")
      t.type = TimelineType::Scale, def = 1;
    else if (type == "shear")
      t.type = TimelineType::Shear;
    else
      return;  // unknown (e.g. 4.x single-axis timelines)
    std::string at = where + " " + type;
    readKeys(keys, t, at, [&](const json& k, const std::string& kw) {
      // Rotate stores one float per key, the other types two, x before y. Code that reads t.values
      // must step by the same amount.
      if (t.type == TimelineType::Rotate) {
        t.values.push_back(number(k, "angle", 0, kw));
      } else {
        t.values.push_back(number(k, "x", def, kw));
        t.values.push_back(number(k, "y", def, kw));
      }
    });
    // A timeline with no keys is dropped, so those stored have at least one.
    if (t.keyCount() > 0) anim.timelines.push_back(std::move(t));
  }

  void readSlotTimeline(Animation& anim, int slot, const std::string& type, const json& keys,
                        const std::string& where) {
    Timeline t;
    t.target = slot;
    std::string at = where + " " + type;
    if (type == "attachment") {
      t.type = TimelineType::Attachment;
      readKeys(keys, t, at, [&](const json& k, const std::string& kw) {
        // A missing or null name is stored as nullopt, while an empty string is kept as a string.
        if (member(k, "name"))
          t.attachmentNames.emplace_back(string(k, "name", "", kw));
        else
          t.attachmentNames.emplace_back(std::nullopt);
      });
    } else if (type == "color" || type == "twoColor") {
      t.type = TimelineType::Color;
      const char* field = type == "color" ? "color" : "light";  // dark colours are ignored
      readKeys(keys, t, at, [&](const json& k, const std::string& kw) {
        Color c = color(k, field, kw);
        // Four floats per key, in the order r, g, b, a; a key without the field gives opaque
        // white.
        t.values.insert(t.values.end(), {c.r, c.g, c.b, c.a});
      });
    } else {
      return;
    }
    if (t.keyCount() > 0) anim.timelines.push_back(std::move(t));
  }

  // Turns each key's offsets into a complete list, where order[place] is the slot drawn there.
  // Example with four slots and slot 0 moved by +2: order[2] = 0, the unlisted slots are 1, 2, 3,
  // and filling the gaps gives {1, 2, 0, 3}.
  void readDrawOrder(Animation& anim, const json& keys, const std::string& where) {
    Timeline t;
    t.type = TimelineType::DrawOrder;
    const int slotCount = static_cast<int>(data_.slots.size());
    readKeys(keys, t, where, [&](const json& k, const std::string& kw) {
      const json* offsets = member(k, "offsets");
      if (!offsets) {
        // An empty list marks setup order. An empty offsets array instead yields a full list that
        // spells the setup order out.
        t.drawOrders.emplace_back();  // setup order
        return;
      }
      if (!offsets->is_array()) fail(kw, "offsets must be an array");
      // Listed slots move `offset` places from their setup index; the others fill the gaps in
      // setup order (the reference algorithm, with every index checked).
      std::vector<int> order(slotCount, -1);
      // Unlisted slots in ascending order. `original` is the next setup index not yet dealt with.
      std::vector<int> unchanged;
      int original = 0;
      for (const json& o : *offsets) {
        object(o, kw + " offset");
        std::string slotName = string(o, "slot", "", kw);
        int slot = data_.findSlot(slotName);
        if (slot < 0) fail(kw, "unknown slot " + named(slotName));
        // `original` is one past the last listed slot, so this refuses both a descending order and
        // a slot listed twice.
        if (slot < original) fail(kw, "offsets are not in setup slot order");
        while (original != slot) unchanged.push_back(original++);
        const json* off = member(o, "offset");
        if (!off || !off->is_number_integer()) fail(kw, "offset must be an integer");
        long long target = original + off->get<long long>();
        // The range test comes first so that order[target] is read only with a valid index. The
        // last test refuses two slots sent to the same place.
        if (target < 0 || target >= slotCount || order[target] != -1)
          fail(kw, "slot " + named(slotName) + " offset moves it outside the draw order");
        order[target] = original++;
      }
      while (original < slotCount) unchanged.push_back(original++);
      // Fills from the back because pop_back() yields the highest remaining slot first, which
      // keeps the unlisted slots in setup order. There are as many gaps as unlisted slots, so each
      // gap gets one.
      for (int i = slotCount - 1; i >= 0; --i) {
        if (order[i] != -1) continue;
        if (unchanged.empty()) fail(kw, "inconsistent offsets");
        order[i] = unchanged.back();
        unchanged.pop_back();
      }
      t.drawOrders.push_back(std::move(order));
    });
    if (t.keyCount() > 0) anim.timelines.push_back(std::move(t));
  }

  const Atlas& atlas_;
  SkeletonData& data_;
  // Latest key time seen so far in the animation being read; raised by readKeys() and scanTimes().
  float duration_ = 0;
};

}  // namespace

// An out-of-range slot counts as absent, so callers may pass -1 from a failed lookup.
int Skin::find(int slot, std::string_view key) const {
  if (slot < 0 || slot >= static_cast<int>(attachments.size())) return -1;
  auto& map = attachments[slot];
  auto it = map.find(key);
  return it == map.end() ? -1 : it->second;
}

// The parser calls this while it is still filling the index, so during parsing it finds only bones
// registered so far.
int SkeletonData::findBone(std::string_view name) const {
  return lookUp(boneIndex, name);
}

int SkeletonData::findSlot(std::string_view name) const {
  return lookUp(slotIndex, name);
}

int SkeletonData::findSkin(std::string_view name) const {
  return lookUp(skinIndex, name);
}

// The pointer refers into `animations` and is valid only as long as this SkeletonData lives and
// that list is unchanged.
const Animation* SkeletonData::findAnimation(std::string_view name) const {
  const int i = lookUp(animationIndex, name);
  return i < 0 ? nullptr : &animations[static_cast<std::size_t>(i)];
}

// Converts exceptions derived from std::exception, and Failure, into a null result with a message,
// so callers test the pointer and need no try block for bad input.
std::shared_ptr<const SkeletonData> parseSkeletonData(std::string_view text, const Atlas& atlas,
                                                      std::string& error) {
  try {
    json root = json::parse(text.begin(), text.end());
    auto data = std::make_shared<SkeletonData>();
    Parser(atlas, *data).parse(root);
    // Removes a message left over from an earlier call, so the text is empty after success.
    error.clear();
    return data;
  } catch (const Failure& f) {
    error = f.message;
  } catch (const json::exception& e) {  // "parse error at line L, column C: ..."
    // The library puts a bracketed tag such as "[json.exception...] " before its text; the lines
    // below cut it off. This clause must precede the std::exception one, which would otherwise
    // catch the same object and keep the tag.
    std::string_view what = e.what();
    if (!what.empty() && what.front() == '[' && what.find("] ") != std::string_view::npos)
      what.remove_prefix(what.find("] ") + 2);
    // Copied into a string, because `what` only views text owned by the exception.
    error = std::string(what);
  } catch (const std::exception& e) {
    error = e.what();
  }
  return nullptr;
}

}  // namespace engine::skeleton
