// Plain pictures, sprite sheets and tile-puzzle compositions, each made from SVG sources at one
// SVG unit per pixel; each function throws std::runtime_error naming the file at fault.
#pragma once

#include <filesystem>
#include <vector>

#include "cook/image.hpp"

namespace cook {

// P.svg -> P.png at the SVG's size; P.jpg.svg -> P.jpg flattened on white.
void cookPicture(const std::filesystem::path& svg, const std::filesystem::path& output, bool jpeg);
// One frame per group frame1..frameN, left to right; the SVG's size is one frame.
void cookSheet(const std::filesystem::path& svg, const std::filesystem::path& output);
// puzzleK.compose.json -> puzzleK.jpg (background + figure) and puzzleKb.jpg (background).
void cookCompose(const std::filesystem::path& compose, const std::filesystem::path& withFigure,
                 const std::filesystem::path& backgroundOnly, const std::filesystem::path& rigsDir);

// Tile-puzzle pictures must be busy enough that every tile of the hardest grid (4 rows of 6,
// each 120 x 125 of the 720 x 500 picture) can be told from every other: no two tiles may differ
// by less than this mean absolute difference per colour channel (0..255).
inline constexpr int kTileRows = 4, kTileColumns = 6;
inline constexpr double kLeastTileDifference = 8;

struct TilePair {
  int a = 0, b = 0;  // tiles numbered row by row from 0 at the top left
  double difference = 0;
};
// Every pair of tiles closer than kLeastTileDifference, closest first.
std::vector<TilePair> lookalikeTiles(const Image& picture);

// What a composition reads (for its stamp): itself, its background, the figure's sources.
std::vector<std::filesystem::path> composeInputs(const std::filesystem::path& compose,
                                                 const std::filesystem::path& rigsDir);

}  // namespace cook
