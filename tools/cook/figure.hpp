// Figures: a rig (rig.json, optionally built on a template from assets/rigs/) over an SVG drawn
// in its setup pose. The cook writes one atlas page of trimmed parts, the atlas text and the
// skeleton JSON (y up, root bone at the rig's root), and the silhouette aligned by the snap offset.
#pragma once

#include <cairo.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "cook/image.hpp"
#include "cook/svg.hpp"

namespace cook {

struct RigBone {
  std::string name, parent;
  double x = 0, y = 0;  // pivot, SVG units
};

struct RigSlot {
  std::string name, bone;
  std::vector<std::string> parts;  // the first is shown in the setup pose
};

struct Rig {
  std::filesystem::path file;  // rig.json, for messages
  double rootX = 0, rootY = 0;
  std::vector<RigBone> bones;                            // without the implicit root
  std::vector<RigSlot> slots;                            // back to front
  nlohmann::json animations = nlohmann::json::object();  // rig terms, template merged in
  bool flat = false;
  std::optional<std::string> templateName;
  std::optional<std::pair<double, double>> snap;  // silhouette dx, dy
};

// Where a figure folder F/N.figure lives and what it writes (relative to the resource folder).
struct FigureFiles {
  std::string name;                // N
  std::filesystem::path folder;    // assets/F/N.figure
  std::filesystem::path svg, rig;  // its N.svg and rig.json
  std::optional<std::filesystem::path> templateFile;
  std::filesystem::path atlas, json, png;  // outputs
  std::optional<std::filesystem::path> silhouette;
};

// Reads rig.json (and its template) and checks it; throws naming the file and the fault.
Rig loadRig(const std::filesystem::path& rigFile, const std::filesystem::path& rigsDir);
// Never throws: a broken rig still gets its job, whose run reports the fault.
FigureFiles figureFiles(const std::filesystem::path& figureFolder,
                        const std::filesystem::path& assets);

// Draws every part shown in the setup pose, back to front, in SVG units.
void drawSetupPose(cairo_t* cr, const Svg& svg, const Rig& rig);
// The setup pose's drawn extent in SVG units (whole pixels, grown by `margin`).
Rect setupBounds(const Svg& svg, const Rig& rig, int margin);

// The skeleton JSON for `rig`, with each part's picture box (SVG units, as packed).
struct PartBox {
  std::string part;
  Rect box;
};
nlohmann::ordered_json skeletonJson(const Rig& rig, const std::vector<PartBox>& parts,
                                    const std::string& hash);

void cookFigure(const FigureFiles& files, const std::filesystem::path& out,
                const std::filesystem::path& rigsDir);

inline constexpr std::uint8_t kSilhouetteColour[4] = {52, 40, 74, 255};

}  // namespace cook
