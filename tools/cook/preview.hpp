// A small reference reader and rasteriser for the figure files the cook writes: it poses a
// skeleton JSON (setup pose or an animation at a time) over its atlas page the way the game's
// runtime does, y-up world, and fills each part's quad nearest-neighbour into a picture.
#pragma once

#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "cook/image.hpp"

namespace cook {

struct PreviewRegion {
  int x = 0, y = 0, w = 0, h = 0, origW = 0, origH = 0, offsetX = 0, offsetY = 0;
};

struct PreviewFigure {
  Image page;
  std::map<std::string, PreviewRegion> regions;
  nlohmann::json skeleton;
};

// Throws naming the file if the atlas, its page or the skeleton JSON is missing or broken.
PreviewFigure loadPreview(const std::filesystem::path& atlas, const std::filesystem::path& json);

// Draws the figure with skeleton position (x, y) and scale (sx, sy); the game uses sy < 0 to
// turn the y-up skeleton into its y-down screen. An empty animation name means the setup pose.
void drawPreview(const PreviewFigure& figure, Image& canvas, double x, double y, double sx,
                 double sy, const std::string& animation = {}, double time = 0);

// The last key time of an animation (0 if it has none).
double previewDuration(const PreviewFigure& figure, const std::string& animation);

}  // namespace cook
