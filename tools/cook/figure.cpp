/*
 * Turns a figure's folder, a layered SVG and a rig.json, into an atlas page, its text index, a
 * skeleton JSON and, where asked for, a silhouette image. The rig is checked as it is read, with
 * any template merged last; the parts are then drawn, trimmed and packed, and their boxes place
 * the attachments in the skeleton. The silhouette comes at the end because it is drawn from the
 * atlas and skeleton files just written. Rig values are absolute SVG coordinates with y down, and
 * they become parent-relative with y up only when the skeleton JSON is built. Bad input is
 * reported by throwing an error that starts with the file's path.
 */
#include "cook/figure.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <stdexcept>

#include "cook/driver.hpp"
#include "cook/preview.hpp"
#include "cook/silhouette.hpp"

// Static copies of the single-file libraries: nothing else in the game links them.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#define STB_RECT_PACK_IMPLEMENTATION
#define STBRP_STATIC
#include <stb_rect_pack.h>
#pragma GCC diagnostic pop

namespace cook {
namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;

namespace {

// Being noreturn lets callers such as readJson and curveOf end on it without returning a value.
[[noreturn]] void fail(const fs::path& file, const std::string& what) {
  throw std::runtime_error(file.string() + ": " + what);
}

// Rethrows a parse error through fail, because the library's own message does not say which file
// was broken.
json readJson(const fs::path& file) {
  std::ifstream in(file);
  if (!in) fail(file, "file not found");
  try {
    return json::parse(in);
  } catch (const json::exception& e) {
    fail(file, std::string("broken JSON: ") + e.what());
  }
}

double number(const json& j, const fs::path& file, const std::string& where) {
  if (!j.is_number()) fail(file, where + ": expected a number");
  return j.get<double>();
}

// Exactly two numbers are accepted; a longer list is refused rather than cut short.
std::pair<double, double> point(const json& j, const fs::path& file, const std::string& where) {
  if (!j.is_array() || j.size() != 2) fail(file, where + ": expected [x, y]");
  return {number(j[0], file, where), number(j[1], file, where)};
}

std::string text(const json& j, const fs::path& file, const std::string& where) {
  if (!j.is_string()) fail(file, where + ": expected a name");
  return j.get<std::string>();
}

// Brings the template's timelines into the figure's animations, bone by bone (and slot by
// slot), where the figure has that bone and does not animate it itself.
void mergeTemplate(Rig& rig, const json& tmpl, const fs::path& tmplFile) {
  // A template without animations is allowed and changes nothing.
  if (!tmpl.contains("animations")) return;
  if (!tmpl["animations"].is_object()) fail(tmplFile, "\"animations\" must be an object");
  // The root is added by hand: readRig refuses a listed bone of that name, yet a template may
  // animate it.
  std::set<std::string> bones{"root"};
  for (const auto& b : rig.bones) bones.insert(b.name);
  std::map<std::string, const RigSlot*> slots;
  for (const auto& s : rig.slots) slots[s.name] = &s;

  for (const auto& [name, anim] : tmpl["animations"].items()) {
    // Works on a copy, which is stored back only if the checks further down let the animation in.
    json merged = rig.animations.contains(name) ? rig.animations[name] : json::object();
    bool added = false;
    if (anim.contains("bones") && anim["bones"].is_object())
      for (const auto& [bone, timelines] : anim["bones"].items()) {
        // The choice is made for a whole bone, not for each timeline: if the figure only rotates
        // "head" in this animation, the template's translate for "head" is left out too.
        if (!bones.count(bone) || (merged.contains("bones") && merged["bones"].contains(bone)))
          continue;
        merged["bones"][bone] = timelines;
        added = true;
      }
    if (anim.contains("slots") && anim["slots"].is_object())
      for (const auto& [slot, timelines] : anim["slots"].items()) {
        auto it = slots.find(slot);
        if (it == slots.end() || (merged.contains("slots") && merged["slots"].contains(slot)))
          continue;
        bool fits = true;  // a template blink only suits a slot that has the same parts
        if (timelines.contains("attachment") && timelines["attachment"].is_array())
          for (const auto& key : timelines["attachment"])
            if (key.is_array() && key.size() >= 2 && key[1].is_string()) {
              // If a key switches to "eye_shut" and the slot has only "eye", the slot's whole set
              // of template timelines is dropped, its colour keys included. A null key names no
              // part and so never rules a slot out.
              const auto& parts = it->second->parts;
              if (std::find(parts.begin(), parts.end(), key[1].get<std::string>()) == parts.end())
                fits = false;
            }
        if (!fits) continue;
        merged["slots"][slot] = timelines;
        added = true;
      }
    // A template animation of which nothing fits is not added, unless the figure has one of that
    // name itself.
    if (!added && !rig.animations.contains(name)) continue;
    // The figure's own duration wins. The template's is taken only when the figure gives none, and
    // animationJson refuses an animation that ends up without one.
    if (!merged.contains("duration") && anim.contains("duration"))
      merged["duration"] = anim["duration"];
    rig.animations[name] = merged;
  }
}

}  // namespace

namespace {
Rig readRig(const fs::path& rigFile, const fs::path& rigsDir);
}

// Adds the file's path to type errors the library throws from inside readRig. Errors raised by
// fail are not json exceptions, so they pass through unchanged and are not prefixed twice.
Rig loadRig(const fs::path& rigFile, const fs::path& rigsDir) {
  try {
    return readRig(rigFile, rigsDir);
  } catch (const json::exception& e) {  // a value of the wrong kind somewhere in the rig
    fail(rigFile, std::string("malformed rig: ") + e.what());
  }
}

namespace {

// Reads in a fixed order: bones first, because slots are checked against them, and the template
// last, because merging needs the finished bones, slots and animations.
Rig readRig(const fs::path& rigFile, const fs::path& rigsDir) {
  const json j = readJson(rigFile);
  Rig rig;
  rig.file = rigFile;
  if (!j.is_object()) fail(rigFile, "expected an object");
  if (!j.contains("root")) fail(rigFile, "missing \"root\"");
  std::tie(rig.rootX, rig.rootY) = point(j["root"], rigFile, "root");

  std::map<std::string, const RigBone*> known;
  if (j.contains("bones")) {
    if (!j["bones"].is_array()) fail(rigFile, "\"bones\" must be a list");
    // Reserving the full count keeps the pointers held in known valid while bones are appended; a
    // reallocation would leave them dangling.
    rig.bones.reserve(j["bones"].size());
    for (const auto& b : j["bones"]) {
      RigBone bone;
      // A missing name arrives as null, which text refuses with the same message as a value of the
      // wrong kind.
      bone.name = text(b.value("name", json()), rigFile, "bone name");
      const std::string where = "bone '" + bone.name + "'";
      bone.parent = b.contains("parent") ? text(b["parent"], rigFile, where + " parent") : "root";
      if (!b.contains("pivot")) fail(rigFile, where + ": missing \"pivot\"");
      std::tie(bone.x, bone.y) = point(b["pivot"], rigFile, where + " pivot");
      if (bone.name == "root" || known.count(bone.name)) fail(rigFile, where + ": named twice");
      // Requiring parents first rules out cycles, a bone that is its own parent included. It also
      // means rig.bones can be written out in this order with each parent ahead of its children.
      if (bone.parent != "root" && !known.count(bone.parent))
        fail(rigFile, where + ": parent '" + bone.parent + "' is not listed before it");
      rig.bones.push_back(bone);
      known[bone.name] = &rig.bones.back();
    }
  }
  if (!j.contains("slots") || !j["slots"].is_array() || j["slots"].empty())
    fail(rigFile, "\"slots\" must list the parts");
  std::set<std::string> slotNames, partNames;
  // List order is drawing order: drawSetupPose paints the slots one after another, so later ones
  // cover earlier ones.
  for (const auto& s : j["slots"]) {
    RigSlot slot;
    // A slot has two forms. {"part": "body"} makes a slot named "body" with that single part;
    // {"slot": "eye", "parts": ["open", "shut"]} names the slot itself and gives it alternatives,
    // the first of which is shown in the setup pose.
    if (s.contains("part")) {
      slot.name = text(s["part"], rigFile, "slot part");
      slot.parts = {slot.name};
    } else {
      slot.name = text(s.value("slot", json()), rigFile, "slot name");
      if (!s.contains("parts") || !s["parts"].is_array() || s["parts"].empty())
        fail(rigFile, "slot '" + slot.name + "': \"parts\" must list its parts");
      for (const auto& p : s["parts"])
        slot.parts.push_back(text(p, rigFile, "slot '" + slot.name + "' part"));
    }
    slot.bone = text(s.value("bone", json()), rigFile, "slot '" + slot.name + "' bone");
    if (slot.bone != "root" && !known.count(slot.bone))
      fail(rigFile, "slot '" + slot.name + "': no bone '" + slot.bone + "'");
    if (!slotNames.insert(slot.name).second)
      fail(rigFile, "slot '" + slot.name + "' is listed twice");
    // Part names must be unique across the whole rig, and within one slot too, because
    // skeletonJson finds each part's box by name alone.
    for (const auto& p : slot.parts)
      if (!partNames.insert(p).second) fail(rigFile, "part '" + p + "' is used by two slots");
    rig.slots.push_back(std::move(slot));
  }
  if (j.contains("animations")) {
    if (!j["animations"].is_object()) fail(rigFile, "\"animations\" must be an object");
    rig.animations = j["animations"];
  }
  if (j.contains("layout")) {
    const std::string layout = text(j["layout"], rigFile, "layout");
    if (layout != "nested" && layout != "flat")
      fail(rigFile, "layout must be \"nested\" or \"flat\", not \"" + layout + "\"");
    rig.flat = layout == "flat";
  }
  if (j.contains("silhouette")) {
    const auto& s = j["silhouette"];
    if (!s.is_object() || !s.contains("dx") || !s.contains("dy"))
      fail(rigFile, "\"silhouette\" needs \"dx\" and \"dy\"");
    // Kept in SVG units with y down. The silhouette's centre is later placed at the root minus
    // this pair, so a dx of 10 puts it 10 units left of the root.
    rig.snap = std::make_pair(number(s["dx"], rigFile, "silhouette dx"),
                              number(s["dy"], rigFile, "silhouette dy"));
  }
  if (j.contains("template")) {
    rig.templateName = text(j["template"], rigFile, "template");
    const fs::path tmplFile = rigsDir / (*rig.templateName + ".json");
    if (!fs::exists(tmplFile))
      fail(rigFile, "template '" + *rig.templateName + "' not found (" + tmplFile.string() + ")");
    // Runs only now, when the figure's own animations are in place, since those take precedence
    // over the template's.
    mergeTemplate(rig, readJson(tmplFile), tmplFile);
  }
  return rig;
}

}  // namespace

// Works out every path of a figure without judging its rig. With assets/dino/trex.figure the
// nested layout gives dino/trex/trex.atlas and its siblings, with the silhouette at dino/trex.png;
// the flat one gives dino/trex.atlas. Output paths are relative, to be joined to the output
// folder, while the input paths keep the folder as it was passed in.
FigureFiles figureFiles(const fs::path& folder, const fs::path& assets) {
  FigureFiles f;
  f.folder = folder;
  f.name = folder.stem().string();  // "trex.figure" -> "trex"
  f.svg = folder / (f.name + ".svg");
  f.rig = folder / "rig.json";
  const fs::path scene = fs::relative(folder.parent_path(), assets);
  bool flat = false, silhouette = false;
  try {
    // Parsing with exceptions off yields a discarded value for broken or missing JSON, which is
    // not an object, so the defaults stay. The catch below covers a value of the wrong kind, such
    // as a numeric layout. Either way loadRig reports the fault later, with a proper message.
    const json j = json::parse(std::ifstream(f.rig), nullptr, false);
    if (j.is_object()) {
      flat = j.value("layout", std::string()) == "flat";
      silhouette = j.contains("silhouette");
      if (j.contains("template") && j["template"].is_string())
        f.templateFile = assets / "rigs" / (j["template"].get<std::string>() + ".json");
    }
  } catch (...) {
  }
  // A figure lying directly in the assets folder has the scene ".", which lexically_normal removes
  // from the paths.
  const fs::path base = flat ? scene : scene / f.name;
  f.atlas = (base / (f.name + ".atlas")).lexically_normal();
  f.json = (base / (f.name + ".json")).lexically_normal();
  f.png = (base / (f.name + ".png")).lexically_normal();
  // In the flat layout this path is already the atlas page's, so no silhouette is set there: one
  // image would overwrite the other.
  if (silhouette && !flat) f.silhouette = (scene / (f.name + ".png")).lexically_normal();
  return f;
}

// Draws the first part of each slot, the same part skeletonJson names as the slot's attachment, so
// this drawing and the skeleton's setup pose agree.
void drawSetupPose(cairo_t* cr, const Svg& svg, const Rig& rig) {
  for (const auto& slot : rig.slots) svg.drawLayer(cr, slot.parts.front());
}

// Rounds outwards to whole units before adding the margin: ink from 10.4 to 20.2 with a margin of
// 4 gives x = 6 and a width of 25 - 6 = 19. A slot whose first part has no ink is passed over; if
// none has any, x1 stays below x0 and the call fails.
Rect setupBounds(const Svg& svg, const Rig& rig, int margin) {
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (const auto& slot : rig.slots)
    if (auto b = svg.inkBounds(slot.parts.front())) {
      x0 = std::min(x0, b->x);
      y0 = std::min(y0, b->y);
      x1 = std::max(x1, b->x + b->w);
      y1 = std::max(y1, b->y + b->h);
    }
  if (x1 < x0) fail(svg.path(), "the setup pose draws nothing");
  const int ix = static_cast<int>(std::floor(x0)) - margin;
  const int iy = static_cast<int>(std::floor(y0)) - margin;
  return {ix, iy, static_cast<int>(std::ceil(x1)) + margin - ix,
          static_cast<int>(std::ceil(y1)) + margin - iy};
}

namespace {

ordered_json curveOf(const std::string& ease, const fs::path& file, const std::string& where) {
  if (ease == "smooth") return ordered_json::array({0.25, 0.0, 0.75, 1.0});
  // Null stands for no curve entry at all: timeline writes only arrays and strings.
  if (ease == "linear") return nullptr;
  if (ease == "stepped") return "stepped";
  fail(file, where + ": unknown curve \"" + ease + "\" (smooth, linear or stepped)");
}

// Converts one timeline of [time, values..., ease?] keys. `convert` maps the rig's values (SVG
// terms) to the skeleton's fields.
ordered_json timeline(const json& keys, std::size_t valueCount, double duration,
                      const fs::path& file, const std::string& where,
                      const std::function<void(const json& values, ordered_json& key)>& convert) {
  if (!keys.is_array() || keys.empty()) fail(file, where + ": expected a list of keys");
  ordered_json out = ordered_json::array();
  double last = -1;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const json& k = keys[i];
    const std::string at = where + " key " + std::to_string(i + 1);
    // The curve name is optional, so a key with two values has three or four entries.
    if (!k.is_array() || (k.size() != valueCount + 1 && k.size() != valueCount + 2))
      fail(file, at + ": expected [time, " + std::to_string(valueCount) + " value(s), curve?]");
    const double t = number(k[0], file, at + " time");
    // Equal times are allowed; only a step backwards is refused.
    if (t < last) fail(file, at + ": keys must be in time order");
    // The small tolerance accepts a last key that misses the duration only by floating-point
    // rounding.
    if (t < 0 || t > duration + 1e-9)
      fail(file, at + ": time " + std::to_string(t) + " lies outside 0 .. duration");
    last = t;
    ordered_json key;
    key["time"] = t;
    // Passes on the values alone: from [0.5, 10, 20, "linear"] with a valueCount of 2, convert
    // receives [10, 20].
    convert(json(std::vector<json>(k.begin() + 1, k.begin() + 1 + valueCount)), key);
    std::string ease = "smooth";
    if (k.size() == valueCount + 2) ease = text(k.back(), file, at + " curve");
    // A curve describes the way to the next key, so the last key gets none.
    if (i + 1 < keys.size()) {
      ordered_json curve = curveOf(ease, file, at);
      if (curve.is_array()) {
        key["curve"] = curve[0];
        key["c2"] = curve[1];
        key["c3"] = curve[2];
        key["c4"] = curve[3];
      } else if (curve.is_string()) {
        key["curve"] = curve;
      }
    }
    out.push_back(std::move(key));
  }
  return out;
}

// Checks one animation against the rig and converts it. Names are checked again here although
// mergeTemplate only brings in ones that fit, because the figure's own animations have not been
// compared with its bones and slots before this point.
ordered_json animationJson(const std::string& name, const json& anim, const Rig& rig) {
  const fs::path& file = rig.file;
  const std::string where = "animation '" + name + "'";
  if (!anim.is_object()) fail(file, where + ": expected an object");
  if (!anim.contains("duration")) fail(file, where + ": missing \"duration\"");
  const double duration = number(anim["duration"], file, where + " duration");
  if (duration <= 0) fail(file, where + ": duration must be positive");
  std::set<std::string> bones{"root"};
  for (const auto& b : rig.bones) bones.insert(b.name);
  std::map<std::string, const RigSlot*> slots;
  for (const auto& s : rig.slots) slots[s.name] = &s;

  ordered_json out = ordered_json::object();
  // Follows the latest key over all bones and slots. With a duration of 2 and a last key at 1.5,
  // the end of this function adds a drawOrder entry at time 2; with a key at 2 it adds nothing.
  double lastKey = 0;
  auto track = [&](const ordered_json& keys) {
    for (const auto& k : keys) lastKey = std::max(lastKey, k["time"].get<double>());
  };
  // Checked for both groups up front, because the loops below call items() and would otherwise
  // walk over a list or a plain value.
  for (const char* group : {"bones", "slots"})
    if (anim.contains(group) && !anim[group].is_object())
      fail(file, where + ": \"" + group + "\" must be an object");
  if (anim.contains("bones")) {
    for (const auto& [bone, timelines] : anim["bones"].items()) {
      const std::string at = where + " bone '" + bone + "'";
      if (!bones.count(bone)) fail(file, at + ": no such bone");
      if (!timelines.is_object()) fail(file, at + ": expected an object of timelines");
      ordered_json tl = ordered_json::object();
      for (const auto& [kind, keys] : timelines.items()) {
        ordered_json converted;
        // SVG angles turn clockwise on a y-down screen; skeleton angles turn counter-clockwise
        // in y-up space, which the flipped display shows clockwise again: so they negate (as
        // 0 - a, which writes no "-0.0").
        if (kind == "rotate")
          converted = timeline(keys, 1, duration, file, at + " rotate",
                               [&](const json& v, ordered_json& k) {
                                 k["angle"] = 0.0 - number(v[0], file, at + " rotate angle");
                               });
        else if (kind == "translate")
          converted = timeline(keys, 2, duration, file, at + " translate",
                               [&](const json& v, ordered_json& k) {
                                 k["x"] = number(v[0], file, at + " translate x");
                                 // Only y changes sign, as x runs the same way in both systems: a
                                 // move of [5, -10], up on the SVG page, becomes x = 5, y = 10.
                                 k["y"] = 0.0 - number(v[1], file, at + " translate y");
                               });
        else if (kind == "scale")
          converted =
              timeline(keys, 2, duration, file, at + " scale", [&](const json& v, ordered_json& k) {
                k["x"] = number(v[0], file, at + " scale x");
                k["y"] = number(v[1], file, at + " scale y");
              });
        else
          fail(file, at + ": unknown timeline \"" + kind + "\" (rotate, translate or scale)");
        // Must come before the move on the next line, which leaves converted without its keys.
        track(converted);
        tl[kind] = std::move(converted);
      }
      out["bones"][bone] = std::move(tl);
    }
  }
  if (anim.contains("slots")) {
    for (const auto& [slot, timelines] : anim["slots"].items()) {
      const std::string at = where + " slot '" + slot + "'";
      auto it = slots.find(slot);
      if (it == slots.end()) fail(file, at + ": no such slot");
      if (!timelines.is_object()) fail(file, at + ": expected an object of timelines");
      ordered_json tl = ordered_json::object();
      for (const auto& [kind, keys] : timelines.items()) {
        ordered_json converted;
        if (kind == "attachment") {
          converted = timeline(keys, 1, duration, file, at + " attachment",
                               [&](const json& v, ordered_json& k) {
                                 // A null key leaves the slot showing nothing from that time on.
                                 if (v[0].is_null()) {
                                   k["name"] = nullptr;
                                   return;
                                 }
                                 const std::string part = text(v[0], file, at + " attachment");
                                 const auto& parts = it->second->parts;
                                 // Only parts of this slot may be named, since skeletonJson lists
                                 // attachments slot by slot and another slot's part would not be
                                 // found here.
                                 if (std::find(parts.begin(), parts.end(), part) == parts.end())
                                   fail(file, at + ": '" + part + "' is not one of its parts");
                                 k["name"] = part;
                               });
          for (auto& k : converted) {  // switches are instant: curves mean nothing here
            k.erase("curve");
            k.erase("c2");
            k.erase("c3");
            k.erase("c4");
          }
        } else if (kind == "color") {
          converted =
              timeline(keys, 1, duration, file, at + " color", [&](const json& v, ordered_json& k) {
                const std::string c = text(v[0], file, at + " color");
                // Eight hex digits with no leading sign: "ff000080" is red at about half alpha.
                if (c.size() != 8 ||
                    c.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos)
                  fail(file, at + ": colour must be RRGGBBAA");
                k["color"] = c;
              });
        } else {
          fail(file, at + ": unknown timeline \"" + kind + "\" (attachment or color)");
        }
        track(converted);
        tl[kind] = std::move(converted);
      }
      out["slots"][slot] = std::move(tl);
    }
  }
  // The runtime takes an animation's length from its last key; a key that changes nothing
  // makes it last the rig's full duration.
  if (lastKey < duration - 1e-9)
    out["drawOrder"] = ordered_json::array({ordered_json{{"time", duration}}});
  return out;
}

}  // namespace

// Places bones and parts relative to their parents. The parts list must hold a box for each part
// of each slot, since a missing one makes boxes.at throw. With the root at (100, 200), a bone at
// pivot (110, 150) below it is written as x = 10, y = 50.
ordered_json skeletonJson(const Rig& rig, const std::vector<PartBox>& parts,
                          const std::string& hash) {
  std::map<std::string, std::pair<double, double>> pivot{{"root", {rig.rootX, rig.rootY}}};
  for (const auto& b : rig.bones) pivot[b.name] = {b.x, b.y};

  // The bounds cover every part, including alternatives the setup pose does not show. For a root
  // at (100, 200) and a single box at (80, 120) sized 40 by 60, they are x = -20, y = 20, width 40
  // and height 60.
  double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
  for (const auto& p : parts) {
    // y up from the root: SVG y grows downwards.
    x0 = std::min(x0, p.box.x - rig.rootX);
    x1 = std::max(x1, p.box.x + p.box.w - rig.rootX);
    y0 = std::min(y0, rig.rootY - (p.box.y + p.box.h));
    y1 = std::max(y1, rig.rootY - p.box.y);
  }
  ordered_json j;
  j["skeleton"] = {{"hash", hash},     {"x", x0},           {"y", y0},
                   {"width", x1 - x0}, {"height", y1 - y0}, {"fps", 30}};
  // The root is written without a position and so sits at the origin; its SVG pivot is used only
  // to subtract.
  ordered_json bones = ordered_json::array({ordered_json{{"name", "root"}}});
  for (const auto& b : rig.bones) {
    // The lookup cannot fail for a rig from loadRig, where each parent is the root or a bone
    // listed earlier.
    const auto [px, py] = pivot.at(b.parent);
    bones.push_back({{"name", b.name}, {"parent", b.parent}, {"x", b.x - px}, {"y", py - b.y}});
  }
  j["bones"] = std::move(bones);
  ordered_json slots = ordered_json::array();
  ordered_json attachments = ordered_json::object();
  std::map<std::string, Rect> boxes;
  for (const auto& p : parts) boxes[p.part] = p.box;
  for (const auto& s : rig.slots) {
    slots.push_back({{"name", s.name}, {"bone", s.bone}, {"attachment", s.parts.front()}});
    const auto [bx, by] = pivot.at(s.bone);
    for (const auto& part : s.parts) {
      // An attachment is placed by its centre. The box at (80, 120) sized 40 by 60, on a root at
      // (100, 200), gives x = 80 + 20 - 100 = 0 and y = 200 - (120 + 30) = 50.
      const Rect& r = boxes.at(part);
      attachments[s.name][part] = {{"x", r.x + r.w / 2.0 - bx},
                                   {"y", by - (r.y + r.h / 2.0)},
                                   {"width", r.w},
                                   {"height", r.h}};
    }
  }
  j["slots"] = std::move(slots);
  j["skins"] = ordered_json::array(
      {ordered_json{{"name", "default"}, {"attachments", std::move(attachments)}}});
  ordered_json anims = ordered_json::object();
  // Type errors from inside animationJson gain the rig's path here; those already raised by fail
  // go through untouched.
  try {
    for (const auto& [name, anim] : rig.animations.items())
      anims[name] = animationJson(name, anim, rig);
  } catch (const json::exception& e) {
    fail(rig.file, std::string("malformed animation: ") + e.what());
  }
  j["animations"] = std::move(anims);
  return j;
}

// Writes the page, the atlas text and the skeleton in turn, then the silhouette if there is one. A
// failure part of the way leaves the files already written in place, so callers should treat the
// outputs as good only when this returns.
void cookFigure(const FigureFiles& files, const fs::path& out, const fs::path& rigsDir) {
  const Rig rig = loadRig(files.rig, rigsDir);
  const Svg svg(files.svg);

  struct Part {
    std::string id;
    // The atlas text gives this box's size as the image's size, so the two must stay equal.
    Rect box;  // SVG units
    Image image;
    int pageX = 0, pageY = 0;
  };
  std::vector<Part> parts;
  for (const auto& slot : rig.slots)
    for (const auto& id : slot.parts) {
      const auto ink = svg.inkBounds(id);
      if (!ink) fail(files.svg, "part '" + id + "' draws nothing");
      // Whole units, rounded outwards, plus 3 on each side: ink from 10.4 to 30.4 starts at 7 and
      // is 34 - 7 = 27 wide. The margin leaves room for the 2-pixel border kept after trimming.
      const int x0 = static_cast<int>(std::floor(ink->x)) - 3;
      const int y0 = static_cast<int>(std::floor(ink->y)) - 3;
      const int w = static_cast<int>(std::ceil(ink->x + ink->w)) + 3 - x0;
      const int h = static_cast<int>(std::ceil(ink->y + ink->h)) + 3 - y0;
      Image full = renderImage(w, h, [&](cairo_t* cr) {
        // Only a shift and no scaling, so one atlas pixel is one SVG unit and pixel sizes can
        // serve as skeleton sizes.
        cairo_translate(cr, -x0, -y0);
        svg.drawLayer(cr, id);
      });
      // Trims to the pixels really drawn. The second emptiness check is needed because a part can
      // have ink bounds and still leave no opaque pixel.
      Rect kept = opaqueBounds(full);
      if (kept.empty()) fail(files.svg, "part '" + id + "' draws nothing");
      // The 2-pixel border keeps neighbours on the page apart, so that linear filtering at a
      // part's edge blends with clear pixels and not with the next part.
      kept = {kept.x - 2, kept.y - 2, kept.w + 4, kept.h + 4};
      // The trimmed box is measured inside the temporary image; adding x0 and y0 takes it back to
      // SVG coordinates.
      parts.push_back({id, {x0 + kept.x, y0 + kept.y, kept.w, kept.h}, crop(full, kept)});
    }

  // Pack: try a few page widths around the square root of the area and keep the smallest page.
  long area = 0;
  int widest = 0;
  for (const auto& p : parts) {
    area += static_cast<long>(p.image.width) * p.image.height;
    widest = std::max(widest, p.image.width);
  }
  int bestW = 0, bestH = 0;
  std::vector<stbrp_rect> best;
  for (double f : {1.0, 1.15, 1.3, 1.5, 1.8}) {
    // The extra tenth allows for gaps. For an area of 10000 the first try is ceil(sqrt(11000)) =
    // 105 wide and the one at 1.5 is 158. No try is narrower than the widest part, which could not
    // be placed otherwise.
    const int pageW = std::max(widest, static_cast<int>(std::ceil(std::sqrt(area * 1.1) * f)));
    const int limit = 1 << 14;
    // As many nodes as the page is wide, the number the packer needs to work without running out.
    // They must outlive the pack call, as the context points into them.
    std::vector<stbrp_node> nodes(pageW);
    stbrp_context ctx;
    stbrp_init_target(&ctx, pageW, limit, nodes.data(), pageW);
    std::vector<stbrp_rect> rects(parts.size());
    // The id carries the index into parts, which is how a placed rectangle finds its part again.
    for (std::size_t i = 0; i < parts.size(); ++i)
      rects[i] = {static_cast<int>(i), parts[i].image.width, parts[i].image.height, 0, 0, 0};
    // A zero result means at least one rectangle was not placed, so this width is given up.
    if (!stbrp_pack_rects(&ctx, rects.data(), static_cast<int>(rects.size()))) continue;
    // The page is cut to the space really used rather than to pageW and limit, and candidates are
    // compared by that size. On a tie the earlier try stays.
    int usedW = 0, usedH = 0;
    for (const auto& r : rects) {
      usedW = std::max(usedW, r.x + r.w);
      usedH = std::max(usedH, r.y + r.h);
    }
    if (best.empty() || static_cast<long>(usedW) * usedH < static_cast<long>(bestW) * bestH) {
      best = rects;
      bestW = usedW;
      bestH = usedH;
    }
  }
  if (best.empty()) fail(files.svg, "the parts do not fit one atlas page");
  Image page(bestW, bestH);
  for (const auto& r : best) {
    // The position is stored in the part as well as used for drawing, because the atlas text below
    // is written in the order of parts.
    Part& p = parts[r.id];
    p.pageX = r.x;
    p.pageY = r.y;
    drawOver(page, p.image, r.x, r.y);
  }
  writePng(out / files.png, page);

  std::ostringstream atlas;
  // Only the file name is written, since the page lies in the same folder as the atlas.
  atlas << files.png.filename().string() << "\nsize: " << bestW << "," << bestH
        << "\nformat: RGBA8888\nfilter: Linear,Linear\nrepeat: none\n";
  for (const auto& p : parts)
    atlas << p.id << "\n  rotate: false\n  xy: " << p.pageX << ", " << p.pageY
          << "\n  size: " << p.box.w << ", " << p.box.h << "\n  orig: " << p.box.w << ", "
          << p.box.h << "\n  offset: 0, 0\n  index: -1\n";
  {
    // The inner block closes the stream, so the text has left the buffer before loadPreview opens
    // the file further down.
    std::ofstream f(out / files.atlas, std::ios::binary);
    if (!(f << atlas.str())) fail(out / files.atlas, "cannot be written");
  }

  std::vector<PartBox> boxes;
  for (const auto& p : parts) boxes.push_back({p.id, p.box});
  // The hash covers the atlas text, that is the part names, positions and sizes, and goes into the
  // skeleton's header.
  const std::string atlasText = atlas.str();
  const std::uint64_t h = hashBytes(atlasText.data(), atlasText.size(), kHashSeed);
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016llx", static_cast<unsigned long long>(h));
  const ordered_json skeleton = skeletonJson(rig, boxes, hash);
  {
    std::ofstream f(out / files.json, std::ios::binary);
    if (!(f << skeleton.dump(1) << '\n')) fail(out / files.json, "cannot be written");
  }

  // The path is set only for a nested rig with a silhouette entry, and the offset is needed to
  // place it, so both are tested.
  if (files.silhouette && rig.snap) {
    // Centred on root - snap, big enough for the grown pose on every side of that centre.
    const double cx = rig.rootX - rig.snap->first, cy = rig.rootY - rig.snap->second;
    const Rect b = setupBounds(svg, rig, 4);
    // Takes the longer side from the centre and uses it both ways. With the root at 100, a dx of
    // 10 and bounds from 40 to 150, the centre is 90, halfW is max(50, 60) = 60 and the image is
    // 120 wide.
    const int halfW = static_cast<int>(std::ceil(std::max(cx - b.x, b.x + b.w - cx)));
    const int halfH = static_cast<int>(std::ceil(std::max(cy - b.y, b.y + b.h - cy)));
    // The root's place inside the image: in the same example 100 - (90 - 60) = 70, which is 10
    // right of the middle at 60, just as the offset asks.
    const double rootX = rig.rootX - (cx - halfW), rootY = rig.rootY - (cy - halfH);
    // Drawn from the files just written, as the game will pose them.
    const PreviewFigure posed = loadPreview(out / files.atlas, out / files.json);
    const Image cover = coverMask(posed, 2 * halfW, 2 * halfH, rootX, rootY, idleFrames(posed), 8);
    const Image silhouette = grownMask(cover, kSilhouetteGrowth, kSilhouetteColour, 8);
    // Compares the posed figure with the grown mask before anything is written, so a figure with
    // too many bare pixels fails without a new silhouette. A negative worstTime stands for the
    // setup pose in the message.
    const CoverCheck check = checkCover(posed, silhouette, rootX, rootY);
    if (check.worstBare > kMostBarePixels)
      fail(files.rig,
           "the placed figure leaves " + std::to_string(check.worstBare) +
               " pixels of its silhouette bare at " +
               (check.worstTime < 0 ? std::string("its setup pose")
                                    : "reposo " + std::to_string(check.worstTime) + " s") +
               " (at most " + std::to_string(kMostBarePixels) + ")");
    writePng(out / *files.silhouette, silhouette);
  }
}

}  // namespace cook
