/*
 * Draws one page with a row per figure: the setup pose, the silhouette with the pose laid faintly
 * over it, and up to four animation frames. Each row loads its own files, fits the pose to a cell
 * using the bounds stored in the skeleton, draws each cell as a separate image and lays it on the
 * page. The cells of a row share one scale and one root position, so poses can be compared across
 * it. An exception ends only its own row.
 */
#include "cook/contact_sheet.hpp"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "cook/preview.hpp"
#include "cook/svg.hpp"

namespace cook {
namespace fs = std::filesystem;

namespace {

constexpr int kCell = 280;
constexpr int kLabel = 18;

Image label(const std::string& text, int w) {
  return renderImage(w, kLabel, [&](cairo_t* cr) {
    cairo_set_source_rgb(cr, 0.15, 0.15, 0.2);
    cairo_select_font_face(cr, "sans-serif", CAIRO_FONT_SLANT_NORMAL, CAIRO_FONT_WEIGHT_BOLD);
    cairo_set_font_size(cr, 12);
    cairo_move_to(cr, 4, 13);
    cairo_show_text(cr, text.c_str());
  });
}

// Nearest-neighbour copy of `src` scaled by `scale`, its top-left at (x, y).
void drawScaled(Image& dst, const Image& src, double x, double y, double scale) {
  // At least one pixel each way: a 3-pixel side at scale 0.2 truncates to 0 and becomes 1. Below,
  // i / scale leads back to the source pixel, clamped to the last one in case the division rounds
  // past it.
  Image scaled(std::max(1, static_cast<int>(src.width * scale)),
               std::max(1, static_cast<int>(src.height * scale)));
  for (int j = 0; j < scaled.height; ++j)
    for (int i = 0; i < scaled.width; ++i)
      std::copy_n(src.at(std::min(src.width - 1, static_cast<int>(i / scale)),
                         std::min(src.height - 1, static_cast<int>(j / scale))),
                  4, scaled.at(i, j));
  drawOver(dst, scaled, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)));
}

// Overwrites pixels, alpha included, without blending; a rectangle that reaches outside the image
// is clipped to it.
void fill(Image& img, int x0, int y0, int w, int h, const std::uint8_t rgba[4]) {
  for (int y = std::max(0, y0); y < std::min(img.height, y0 + h); ++y)
    for (int x = std::max(0, x0); x < std::min(img.width, x0 + w); ++x)
      std::copy_n(rgba, 4, img.at(x, y));
}

}  // namespace

void writeContactSheet(const std::vector<FigureFiles>& figures, const fs::path& out,
                       const fs::path& sheet, const fs::path& rigsDir) {
  const int columns = 6;  // setup, silhouette, two of reposo, two of accion (or animation)
  Image page(columns * kCell,
             std::max<int>(1, static_cast<int>(figures.size())) * (kCell + kLabel));
  const std::uint8_t paper[4] = {236, 236, 228, 255}, cellPaper[4] = {250, 250, 246, 255};
  fill(page, 0, 0, page.width, page.height, paper);
  for (std::size_t row = 0; row < figures.size(); ++row) {
    const FigureFiles& f = figures[row];
    const int top = static_cast<int>(row) * (kCell + kLabel);
    try {
      const PreviewFigure fig = loadPreview(out / f.atlas, out / f.json);
      const auto& sk = fig.skeleton.at("skeleton");
      const double bx = sk.value("x", 0.0), by = sk.value("y", 0.0);
      const double bw = sk.value("width", 1.0), bh = sk.value("height", 1.0);
      // Leaves 12 pixels clear on each side and never enlarges: a pose 512 tall gets (280 - 24) /
      // 512 = 0.5. If its y is 0, the root then lands at 140 + 256 * 0.5 = 268, near the cell's
      // foot.
      const double scale = std::min(1.0, (kCell - 24) / std::max(bw, bh));
      // Skeleton x, y is the bottom-left of the pose: centre the pose in its cell.
      const double cx = kCell / 2.0 - (bx + bw / 2) * scale;
      const double cy = kCell / 2.0 + (by + bh / 2) * scale;

      std::vector<std::pair<std::string, double>> frames;
      const auto& anims = fig.skeleton.value("animations", nlohmann::json::object());
      for (const auto& [name, a] : anims.items()) {
        // Samples lie at 30% and 60% of the length. Four frames fill the last four columns, so a
        // third animation is not shown.
        const double d = previewDuration(fig, name);
        frames.push_back({name, d * 0.3});
        frames.push_back({name, d * 0.6});
        if (frames.size() >= 4) break;
      }
      std::string title = f.name;
      for (int c = 0; c < columns; ++c) {
        Image cell(kCell, kCell);
        fill(cell, 0, 0, kCell, kCell, cellPaper);
        if (c == 0) {
          drawPreview(fig, cell, cx, cy, scale, -scale);
        } else if (c == 1) {
          // Without a silhouette the bare page colour stays here. With one, loadRig has either
          // filled snap or thrown.
          if (!f.silhouette) continue;
          const Rig rig = loadRig(f.rig, rigsDir);
          const Image sil = readImage(out / *f.silhouette);
          // The silhouette's centre lies at root - snap; the figure stands at its root. The
          // pose goes on top, faint, to show how well they fit.
          drawScaled(cell, sil, cx - (rig.snap->first + sil.width / 2.0) * scale,
                     cy - (rig.snap->second + sil.height / 2.0) * scale, scale);
          // The pose gets an image of its own so that alpha is cut once, after its parts have
          // merged: 255 becomes 85.
          Image ghost(kCell, kCell);
          drawPreview(fig, ghost, cx, cy, scale, -scale);
          for (std::size_t i = 3; i < ghost.rgba.size(); i += 4) ghost.rgba[i] /= 3;
          drawOver(cell, ghost, 0, 0);
        } else if (static_cast<std::size_t>(c - 2) < frames.size()) {
          const auto& [name, t] = frames[c - 2];
          drawPreview(fig, cell, cx, cy, scale, -scale, name, t);
          drawOver(page, label(name + " " + std::to_string(t).substr(0, 4) + "s", kCell - 8),
                   c * kCell + 4, top + kCell);
        }
        drawOver(page, cell, c * kCell + 2, top + 2);
      }
      drawOver(page, label(title, kCell - 8), 4, top + kCell);
    } catch (const std::exception& e) {
      // Cells drawn before the exception stay on the page; the reason runs across the whole label
      // strip.
      drawOver(page, label(f.name + ": " + e.what(), page.width - 8), 4, top + kCell);
    }
  }
  // A figure that could not be shown already failed its own job; its row says why.
  writePng(sheet, page);
}

}  // namespace cook
