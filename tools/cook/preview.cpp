/*
 * Reads an atlas, its page picture and a skeleton JSON into one figure, then poses and paints it
 * pixel by pixel on a canvas. Loading checks the order of the bones and the bone of every slot,
 * and drawing relies on both without testing them again. A draw copies the bones and slots,
 * applies the timelines to the copies, turns the bones into world matrices from parent to child,
 * and then fills one quad per visible slot. The figure itself stays constant, so times can be
 * drawn in any order and no state passes from one draw to the next.
 */
#include "cook/preview.hpp"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>

namespace cook {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr double kDeg = 3.14159265358979323846 / 180.0;

std::string trim(const std::string& s) {
  const auto b = s.find_first_not_of(" \t\r");
  if (b == std::string::npos) return {};
  return s.substr(b, s.find_last_not_of(" \t\r") - b + 1);
}

// Splits on commas and trims each item, so "12, 34" gives 12 and 34. An item that does not start
// with a number makes std::stoi throw; loadPreview catches that and adds the file and region.
std::vector<int> ints(const std::string& values) {
  std::vector<int> out;
  std::stringstream ss(values);
  std::string item;
  while (std::getline(ss, item, ',')) out.push_back(std::stoi(trim(item)));
  return out;
}

// The first numeric row is the local pose, which timelines change. The second is the world
// transform: (a, c) is where the bone's x axis points, (b, d) its y axis, and (wx, wy) its origin
// on the canvas. A parent of -1 marks a root.
struct Bone {
  std::string name;
  int parent = -1;
  double x = 0, y = 0, rotation = 0, scaleX = 1, scaleY = 1, shearX = 0, shearY = 0;
  double a = 1, b = 0, c = 0, d = 1, wx = 0, wy = 0;
};

// Value fraction at time fraction s for the curve stored on `key` (linear when absent).
double curveFraction(const json& key, double s) {
  if (!key.contains("curve")) return s;
  if (key["curve"].is_string()) return key["curve"] == "stepped" ? 0.0 : s;
  const double cx1 = key["curve"].get<double>(), cy1 = key.value("c2", 0.0);
  const double cx2 = key.value("c3", 1.0), cy2 = key.value("c4", 1.0);
  auto bez = [](double p, double p1, double p2) {
    const double q = 1 - p;
    return 3 * q * q * p * p1 + 3 * q * p * p * p2 + p * p * p;
  };
  // The curve gives time and value both as functions of a parameter p, so p is first found by
  // halving 0..1 until its time equals s, and the value is then read at that p. This needs time to
  // rise with p, which holds while cx1 and cx2 lie in 0..1. Forty halvings narrow p to about
  // 1e-12.
  double lo = 0, hi = 1;
  for (int i = 0; i < 40; ++i) {
    const double mid = (lo + hi) / 2;
    (bez(mid, cx1, cx2) < s ? lo : hi) = mid;
  }
  return bez((lo + hi) / 2, cy1, cy2);
}

// Interpolates field(s) of a timeline at time t; returns false before its first key.
bool sample(const json& keys, double t, const std::vector<std::pair<const char*, double>>& fields,
            std::vector<double>& out) {
  out.clear();
  if (!keys.is_array() || keys.empty()) return false;
  auto get = [&](const json& k, std::size_t f) {
    return k.value(fields[f].first, fields[f].second);
  };
  // Before its first key a timeline has no say, and the caller keeps the setup value.
  if (t < keys[0].value("time", 0.0)) return false;
  // Finds the last key at or before t. Keys must be sorted by time, since the search stops at the
  // first later one. Past the final key its value is held; time does not wrap round.
  std::size_t i = 0;
  while (i + 1 < keys.size() && keys[i + 1].value("time", 0.0) <= t) ++i;
  for (std::size_t f = 0; f < fields.size(); ++f) {
    if (i + 1 == keys.size()) {
      out.push_back(get(keys[i], f));
      continue;
    }
    const double t0 = keys[i].value("time", 0.0), t1 = keys[i + 1].value("time", 0.0);
    // Two keys at the same time would divide by zero, so the fraction is 0 there.
    const double s = t1 > t0 ? curveFraction(keys[i], (t - t0) / (t1 - t0)) : 0.0;
    double v0 = get(keys[i], f), v1 = get(keys[i + 1], f);
    // Angles turn the short way round. From 350 to 10 the difference is -340, which becomes +20,
    // so halfway gives 360 rather than 180. The result may leave 0..360, which does no harm to the
    // sines and cosines it ends up in.
    if (fields[f].first == std::string("angle")) {
      double diff = std::fmod(v1 - v0, 360.0);
      if (diff > 180) diff -= 360;
      if (diff < -180) diff += 360;
      v1 = v0 + diff;
    }
    out.push_back(v0 + (v1 - v0) * s);
  }
  return true;
}

// Straight-alpha "over" of one pixel.
void blendOver(std::uint8_t* d, const std::uint8_t* src) {
  if (src[3] == 0) return;
  if (src[3] == 255) {
    std::copy_n(src, 4, d);
    return;
  }
  // Source alpha is above 0 here, so oa is too and the division below is defined. Dividing by oa
  // keeps colours straight: a half-transparent 200 over an empty pixel stays 200 instead of
  // darkening to 100.
  const float sa = src[3] / 255.f, da = d[3] / 255.f, oa = sa + da * (1 - sa);
  for (int c = 0; c < 3; ++c)
    d[c] = static_cast<std::uint8_t>((src[c] * sa + d[c] * da * (1 - sa)) / oa + 0.5f);
  d[3] = static_cast<std::uint8_t>(oa * 255.f + 0.5f);
}

}  // namespace

PreviewFigure loadPreview(const fs::path& atlasFile, const fs::path& jsonFile) {
  PreviewFigure fig;
  std::ifstream atlas(atlasFile);
  if (!atlas) throw std::runtime_error(atlasFile.string() + ": file not found");
  std::string line, pageName, current;
  bool inPage = false;
  while (std::getline(atlas, line)) {
    line = trim(line);
    if (line.empty()) {
      if (inPage) break;  // one page is all the cook writes
      continue;
    }
    const auto colon = line.find(':');
    // The first line that is not blank names the page picture, which is looked for in the atlas's
    // own folder.
    if (!inPage) {
      pageName = line;
      inPage = true;
      continue;
    }
    // A line without a colon starts a region, and the "key: value" lines after it belong to that
    // region until the next such line.
    if (colon == std::string::npos) {
      current = line;
      fig.regions[current] = {};
      continue;
    }
    if (current.empty()) continue;  // page properties
    const std::string key = trim(line.substr(0, colon)), value = trim(line.substr(colon + 1));
    PreviewRegion& r = fig.regions[current];
    try {
      if (key == "rotate" && value != "false")
        throw std::runtime_error("rotated regions are not drawn by the preview");
      // Every other key is parsed as integers, even those not used below, so a word there is an
      // error. "rotate: false" must bypass ints, because std::stoi would throw on it.
      const std::vector<int> v = key == "rotate" ? std::vector<int>{} : ints(value);
      if (key == "xy" && v.size() == 2) r.x = v[0], r.y = v[1];
      if (key == "size" && v.size() == 2) r.w = v[0], r.h = v[1];
      if (key == "orig" && v.size() == 2) r.origW = v[0], r.origH = v[1];
      if (key == "offset" && v.size() == 2) r.offsetX = v[0], r.offsetY = v[1];
    } catch (const std::exception& e) {
      throw std::runtime_error(atlasFile.string() + ": region '" + current + "': " + e.what());
    }
  }
  if (pageName.empty()) throw std::runtime_error(atlasFile.string() + ": no page");
  fig.page = readImage(atlasFile.parent_path() / pageName);
  for (auto& [name, r] : fig.regions) {
    // A region that gives no original size counts as untrimmed. drawPreview divides by these
    // sizes.
    if (r.origW == 0) r.origW = r.w;
    if (r.origH == 0) r.origH = r.h;
    // Drawing reads the page at region coordinates without a bounds test of its own, so the
    // rectangle has to fit here.
    if (r.x < 0 || r.y < 0 || r.x + r.w > fig.page.width || r.y + r.h > fig.page.height)
      throw std::runtime_error(atlasFile.string() + ": region '" + name +
                               "' lies outside its page");
  }
  std::ifstream in(jsonFile);
  if (!in) throw std::runtime_error(jsonFile.string() + ": file not found");
  // With exceptions off, a syntax error yields a discarded value, which lets the error below name
  // the file.
  fig.skeleton = json::parse(in, nullptr, false);
  if (fig.skeleton.is_discarded() || !fig.skeleton.is_object())
    throw std::runtime_error(jsonFile.string() + ": broken JSON");
  // Check the structure once, so that drawing can rely on it.
  auto fault = [&](const std::string& what) {
    throw std::runtime_error(jsonFile.string() + ": " + what);
  };
  const json& sk = fig.skeleton;
  if (!sk.contains("bones") || !sk["bones"].is_array() || sk["bones"].empty()) fault("no bones");
  if (!sk.contains("slots") || !sk["slots"].is_array()) fault("no slots");
  if (!sk.contains("skins") || !sk["skins"].is_array()) fault("skins must be a list");
  // Names are added as the list is walked, so a parent is known only if it stands earlier.
  // drawPreview needs that order to compute all world matrices in one forward pass.
  std::set<std::string> bones;
  for (const auto& b : sk["bones"]) {
    if (!b.is_object() || !b.contains("name") || !b["name"].is_string())
      fault("a bone without a name");
    if (b.contains("parent") &&
        (!b["parent"].is_string() || !bones.count(b["parent"].get<std::string>())))
      fault("bone '" + b["name"].get<std::string>() + "' comes before its parent");
    for (const char* key : {"x", "y", "rotation", "scaleX", "scaleY", "shearX", "shearY"})
      if (b.contains(key) && !b[key].is_number())
        fault(std::string("bone field ") + key + " is not a number");
    bones.insert(b["name"].get<std::string>());
  }
  for (const auto& s : sk["slots"])
    if (!s.is_object() || !s.contains("name") || !s["name"].is_string() || !s.contains("bone") ||
        !s["bone"].is_string() || !bones.count(s["bone"].get<std::string>()))
      fault("a slot without a name or a known bone");
  return fig;
}

double previewDuration(const PreviewFigure& figure, const std::string& animation) {
  double end = 0;
  const json& anims = figure.skeleton.value("animations", json::object());
  if (!anims.contains(animation)) return 0;
  // Takes the largest "time" at any depth, so timelines of every type count: with rotate keys up
  // to 1.2 and an attachment key at 1.5 the result is 1.5. It is a std::function because the
  // lambda calls itself.
  std::function<void(const json&)> walk = [&](const json& j) {
    if (j.is_object()) {
      if (j.contains("time") && j["time"].is_number()) end = std::max(end, j["time"].get<double>());
      for (const auto& [k, v] : j.items()) walk(v);
    } else if (j.is_array()) {
      for (const auto& v : j) walk(v);
    }
  };
  walk(anims[animation]);
  return end;
}

void drawPreview(const PreviewFigure& fig, Image& canvas, double X, double Y, double sx, double sy,
                 const std::string& animation, double time) {
  const json& sk = fig.skeleton;
  std::vector<Bone> bones;
  std::map<std::string, int> index;
  for (const auto& b : sk.at("bones")) {
    Bone bone;
    bone.name = b.at("name");
    if (b.contains("parent")) bone.parent = index.at(b["parent"].get<std::string>());
    bone.x = b.value("x", 0.0);
    bone.y = b.value("y", 0.0);
    bone.rotation = b.value("rotation", 0.0);
    bone.scaleX = b.value("scaleX", 1.0);
    bone.scaleY = b.value("scaleY", 1.0);
    bone.shearX = b.value("shearX", 0.0);
    bone.shearY = b.value("shearY", 0.0);
    // Set before the push, so the number is the bone's position in the vector.
    index[bone.name] = static_cast<int>(bones.size());
    bones.push_back(bone);
  }
  struct Slot {
    std::string name;
    int bone;
    std::string attachment;
  };
  std::vector<Slot> slots;
  for (const auto& s : sk.at("slots"))
    slots.push_back({s.at("name"), index.at(s.at("bone").get<std::string>()),
                     s.contains("attachment") && s["attachment"].is_string()
                         ? s["attachment"].get<std::string>()
                         : std::string()});

  // Timelines are relative to the setup pose: rotation and translation add, scale multiplies. The
  // defaults passed to sample (0 and 1) therefore leave the pose alone where a key omits a field.
  // An unknown animation name throws from at().
  if (!animation.empty()) {
    const json& anim = sk.at("animations").at(animation);
    std::vector<double> v;
    if (anim.contains("bones"))
      for (const auto& [name, timelines] : anim["bones"].items()) {
        Bone& b = bones.at(index.at(name));
        if (timelines.contains("rotate") && sample(timelines["rotate"], time, {{"angle", 0}}, v))
          b.rotation += v[0];
        if (timelines.contains("translate") &&
            sample(timelines["translate"], time, {{"x", 0}, {"y", 0}}, v))
          b.x += v[0], b.y += v[1];
        if (timelines.contains("scale") &&
            sample(timelines["scale"], time, {{"x", 1}, {"y", 1}}, v))
          b.scaleX *= v[0], b.scaleY *= v[1];
      }
    if (anim.contains("slots"))
      for (const auto& [name, timelines] : anim["slots"].items()) {
        if (!timelines.contains("attachment")) continue;
        // Attachments switch rather than blend: the last key at or before the time wins, and
        // before the first key the setup attachment stays. A name that is not a string, such as
        // null, empties the slot, which is then not drawn.
        const json* last = nullptr;
        for (const auto& k : timelines["attachment"])
          if (k.value("time", 0.0) <= time) last = &k;
        if (!last) continue;
        for (auto& s : slots)
          if (s.name == name)
            s.attachment = (*last)["name"].is_string() ? (*last)["name"].get<std::string>() : "";
      }
  }

  for (auto& b : bones) {
    const double rx = (b.rotation + b.shearX) * kDeg, ry = (b.rotation + 90 + b.shearY) * kDeg;
    const double la = std::cos(rx) * b.scaleX, lb = std::cos(ry) * b.scaleY;
    const double lc = std::sin(rx) * b.scaleX, ld = std::sin(ry) * b.scaleY;
    // Only roots take the canvas scale and position; children inherit them through the parent's
    // matrix. With sy = -1 and Y = 100, a root at y = 10 lands on canvas row 90.
    if (b.parent < 0) {
      b.a = la * sx, b.b = lb * sx, b.c = lc * sy, b.d = ld * sy;
      b.wx = b.x * sx + X, b.wy = b.y * sy + Y;
      continue;
    }
    const Bone& p = bones[b.parent];
    // The bone's offset is measured along the parent's axes, so it goes through the parent's
    // matrix, which is already final because parents come first.
    b.wx = p.a * b.x + p.b * b.y + p.wx;
    b.wy = p.c * b.x + p.d * b.y + p.wy;
    b.a = p.a * la + p.b * lc;
    b.b = p.a * lb + p.b * ld;
    b.c = p.c * la + p.d * lc;
    b.d = p.c * lb + p.d * ld;
  }

  const json& skins = sk.at("skins");
  // Parts come from the skin called "default" alone; without one nothing is drawn.
  const json* attachments = nullptr;
  for (const auto& s : skins)
    if (s.value("name", "") == "default") attachments = &s.at("attachments");
  if (!attachments) return;

  // Slot order is paint order: later slots cover earlier ones.
  for (const auto& slot : slots) {
    if (slot.attachment.empty() || !attachments->contains(slot.name) ||
        !(*attachments)[slot.name].contains(slot.attachment))
      continue;
    const json& att = (*attachments)[slot.name][slot.attachment];
    const std::string path = att.value("path", att.value("name", slot.attachment));
    auto rit = fig.regions.find(path);
    if (rit == fig.regions.end()) continue;
    const PreviewRegion& r = rit->second;
    const double width = att.value("width", 32.0), height = att.value("height", 32.0);
    const double asx = att.value("scaleX", 1.0), asy = att.value("scaleY", 1.0);
    // Attachment units per pixel of the untrimmed picture. The quad covers just the trimmed part:
    // with width 50, origW 100, offsetX 10 and w 80, kx is 0.5 and the quad runs from -25 + 5 =
    // -20 to -20 + 40 = 20.
    const double kx = width / r.origW, ky = height / r.origH;
    const double x1 = (-width / 2 + r.offsetX * kx) * asx,
                 y1 = (-height / 2 + r.offsetY * ky) * asy;
    const double x2 = x1 + r.w * kx * asx, y2 = y1 + r.h * ky * asy;
    const double rot = att.value("rotation", 0.0) * kDeg, ax = att.value("x", 0.0),
                 ay = att.value("y", 0.0);
    const Bone& b = bones[slot.bone];
    auto toWorld = [&](double px, double py) {
      const double lx = px * std::cos(rot) - py * std::sin(rot) + ax;
      const double ly = px * std::sin(rot) + py * std::cos(rot) + ay;
      return std::pair{b.a * lx + b.b * ly + b.wx, b.c * lx + b.d * ly + b.wy};
    };
    const auto bl = toWorld(x1, y1), br = toWorld(x2, y1), tl = toWorld(x1, y2);
    // Canvas point = BL + s (BR - BL) + t (TL - BL); s runs along the region's columns, t up
    // its rows (the bottom-left corner samples the region's last row).
    const double ex = br.first - bl.first, ey = br.second - bl.second;
    const double fx = tl.first - bl.first, fy = tl.second - bl.second;
    // A quad squashed flat, for instance by a scale of 0, has no area and cannot be inverted, so
    // it is skipped.
    const double det = ex * fy - ey * fx;
    if (std::abs(det) < 1e-12) continue;
    const double minX = std::min({bl.first, br.first, tl.first, br.first + fx});
    const double maxX = std::max({bl.first, br.first, tl.first, br.first + fx});
    const double minY = std::min({bl.second, br.second, tl.second, br.second + fy});
    const double maxY = std::max({bl.second, br.second, tl.second, br.second + fy});
    // Clipping to the canvas keeps the writes in range; for a quad wholly outside, the loops do
    // not run.
    const int px0 = std::max(0, static_cast<int>(std::floor(minX)));
    const int px1 = std::min(canvas.width - 1, static_cast<int>(std::ceil(maxX)));
    const int py0 = std::max(0, static_cast<int>(std::floor(minY)));
    const int py1 = std::min(canvas.height - 1, static_cast<int>(std::ceil(maxY)));
    for (int py = py0; py <= py1; ++py)
      for (int px = px0; px <= px1; ++px) {
        const double qx = px + 0.5 - bl.first, qy = py + 0.5 - bl.second;
        // Solves the equation above for the pixel's centre. A mirrored quad flips the sign of both
        // numerator and det, so s and t still come out in 0..1 inside it.
        const double s = (qx * fy - qy * fx) / det, t = (ex * qy - ey * qx) / det;
        if (s < 0 || s >= 1 || t < 0 || t >= 1) continue;
        const int ix = r.x + std::min(r.w - 1, static_cast<int>(s * r.w));
        // Page rows run downwards while t runs up: for y = 10 and h = 20, t = 0 reads row 29 and t
        // = 0.99 reads row 10.
        const int iy = r.y + r.h - 1 - std::min(r.h - 1, static_cast<int>(t * r.h));
        blendOver(canvas.at(px, py), fig.page.at(ix, iy));
      }
  }
}

}  // namespace cook
