/*
 * Turns SVG drawings into the game's pictures: single images, strips of animation frames, and
 * scenes with a rigged figure placed on a background. Each cook function loads its sources,
 * renders through cairo at the SVG's rounded size and writes PNG or JPEG, flattening onto white
 * before any JPEG. A scene is described by a small JSON file, which is read both when listing a
 * job's inputs and when cooking it. Scenes must also pass a check that no two of their tiles look
 * too much alike.
 */
#include "cook/pictures.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "cook/figure.hpp"
#include "cook/svg.hpp"

namespace cook {
namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// Rounds to the nearest whole pixel, halves away from zero, so 99.5 units become 100 pixels.
int pixels(double units) {
  return static_cast<int>(std::lround(units));
}

Image renderWhole(const Svg& svg) {
  return renderImage(pixels(svg.width()), pixels(svg.height()),
                     [&](cairo_t* cr) { svg.drawWhole(cr); });
}

struct Composition {
  fs::path background, figure;
  double x = 0, y = 0, scale = 1;
};

// "background" and "figure" are required; "x", "y" and "scale" may be left out and then keep their
// defaults of 0, 0 and 1.
Composition readComposition(const fs::path& file) {
  std::ifstream in(file);
  if (!in) throw std::runtime_error(file.string() + ": file not found");
  // With exceptions turned off, a syntax error comes back as a discarded value, so the message
  // below can name the file.
  const json j = json::parse(in, nullptr, false);
  if (j.is_discarded() || !j.is_object()) throw std::runtime_error(file.string() + ": broken JSON");
  Composition c;
  auto need = [&](const char* key) -> const json& {
    if (!j.contains(key)) throw std::runtime_error(file.string() + ": missing \"" + key + "\"");
    return j[key];
  };
  const json& bg = need("background");
  const json& fig = need("figure");
  if (!bg.is_string() || !fig.is_string())
    throw std::runtime_error(file.string() + ": \"background\" and \"figure\" must be file names");
  // Names are resolved against the folder of the composition file, not the working directory.
  c.background = file.parent_path() / bg.get<std::string>();
  c.figure = file.parent_path() / fig.get<std::string>();
  for (auto [key, target] : {std::pair{"x", &c.x}, {"y", &c.y}, {"scale", &c.scale}}) {
    if (!j.contains(key)) continue;
    if (!j[key].is_number())
      throw std::runtime_error(file.string() + ": \"" + key + "\" must be a number");
    *target = j[key].get<double>();
  }
  return c;
}

}  // namespace

void cookPicture(const fs::path& svgFile, const fs::path& output, bool jpeg) {
  const Svg svg(svgFile);
  const Image image = renderWhole(svg);
  if (jpeg)
    writeJpg(output, flattenOnWhite(image), 90);
  else
    writePng(output, image);
}

void cookSheet(const fs::path& svgFile, const fs::path& output) {
  const Svg svg(svgFile);
  // Counting stops at the first missing number: with frame1, frame2 and frame4 the sheet has two
  // frames.
  int frames = 0;
  while (svg.has("frame" + std::to_string(frames + 1))) ++frames;
  if (frames == 0) throw std::runtime_error(svgFile.string() + ": no group with id 'frame1'");
  const int w = pixels(svg.width()), h = pixels(svg.height());
  const Image sheet = renderImage(w * frames, h, [&](cairo_t* cr) {
    for (int i = 0; i < frames; ++i) {
      // A cairo clip can only shrink, so without this save and the restore below the second frame
      // would be clipped to nothing.
      cairo_save(cr);
      cairo_rectangle(cr, i * w, 0, w, h);  // a frame never bleeds into its neighbour
      cairo_clip(cr);
      cairo_translate(cr, i * w, 0);
      svg.drawLayer(cr, "frame" + std::to_string(i + 1));
      cairo_restore(cr);
    }
  });
  writePng(output, sheet);
}

// Compares each pair of tiles once, pixel by pixel, and returns those below the limit, closest
// first. Whole-number division sets the tile size, so leftover pixels at the right and bottom
// edges are not compared.
std::vector<TilePair> lookalikeTiles(const Image& picture) {
  const int tw = picture.width / kTileColumns, th = picture.height / kTileRows;
  std::vector<TilePair> close;
  const int n = kTileRows * kTileColumns;
  for (int a = 0; a < n; ++a)
    for (int b = a + 1; b < n; ++b) {
      // Tiles are numbered row by row: the remainder gives the column, the quotient the row.
      const int ax = a % kTileColumns * tw, ay = a / kTileColumns * th;
      const int bx = b % kTileColumns * tw, by = b / kTileColumns * th;
      long sum = 0;
      for (int y = 0; y < th; ++y)
        for (int x = 0; x < tw; ++x) {
          const std::uint8_t *p = picture.at(ax + x, ay + y), *q = picture.at(bx + x, by + y);
          for (int k = 0; k < 3; ++k) sum += std::abs(int(p[k]) - int(q[k]));
        }
      // The mean per colour channel, from 0 to 255: tiles that differ by 6 in red alone at every
      // pixel score 2.
      const double difference = static_cast<double>(sum) / (3.0 * tw * th);
      if (difference < kLeastTileDifference) close.push_back({a, b, difference});
    }
  std::sort(close.begin(), close.end(),
            [](const TilePair& l, const TilePair& r) { return l.difference < r.difference; });
  return close;
}

void cookCompose(const fs::path& compose, const fs::path& withFigure,
                 const fs::path& backgroundOnly, const fs::path& rigsDir) {
  const Composition c = readComposition(compose);
  const Svg background(c.background);
  // Only the drawing, rig and template paths of this result matter here; its output paths go
  // unused.
  const FigureFiles files = figureFiles(c.figure, c.figure.parent_path());
  const Rig rig = loadRig(files.rig, rigsDir);
  const Svg figure(files.svg);
  const Image bg = renderWhole(background);
  writeJpg(backgroundOnly, flattenOnWhite(bg), 90);
  const Image whole = renderImage(bg.width, bg.height, [&](cairo_t* cr) {
    background.drawWhole(cr);
    // Cairo applies the latest transform to points first: the rig's root moves to the origin, is
    // scaled there, then lands on (x, y). With root (50, 80), scale 2 and target (300, 400),
    // figure point (60, 80) is drawn at (320, 400). The background must be drawn before these
    // calls.
    cairo_translate(cr, c.x, c.y);
    cairo_scale(cr, c.scale, c.scale);
    cairo_translate(cr, -rig.rootX, -rig.rootY);
    drawSetupPose(cr, figure, rig);
  });
  const Image flat = flattenOnWhite(whole);
  // The check sees the flattened pixels before JPEG compression, and a failure throws before the
  // picture with the figure is written.
  const std::vector<TilePair> close = lookalikeTiles(flat);
  if (!close.empty()) {
    std::string pairs;
    for (const auto& p : close) {
      char text[64];
      std::snprintf(text, sizeof text, " %d~%d (%.1f)", p.a, p.b, p.difference);
      pairs += text;
    }
    throw std::runtime_error(compose.string() + ": " + std::to_string(close.size()) +
                             " pairs of its 24 tiles look alike (tile~tile (mean difference), "
                             "tiles row by row from 0):" +
                             pairs);
  }
  writeJpg(withFigure, flat, 90);
}

// Paths are added only once the composition has been read, so a broken one yields just its own
// file as input; editing that file is then enough to make the job run again.
std::vector<fs::path> composeInputs(const fs::path& compose, const fs::path& rigsDir) {
  std::vector<fs::path> inputs{compose};
  try {
    const Composition c = readComposition(compose);
    const FigureFiles files = figureFiles(c.figure, c.figure.parent_path());
    inputs.push_back(c.background);
    inputs.push_back(files.svg);
    inputs.push_back(files.rig);
    if (files.templateFile) inputs.push_back(rigsDir / files.templateFile->filename());
  } catch (const std::exception&) {
    // The job's run reports the fault.
  }
  return inputs;
}

}  // namespace cook
