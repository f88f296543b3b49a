// Plain pictures, sprite sheets and tile-puzzle compositions, each made from SVG sources at one
// SVG unit per pixel; each function throws std::runtime_error naming the file at fault.
#pragma once

#include <filesystem>
#include <vector>

namespace cook {

// P.svg -> P.png at the SVG's size; P.jpg.svg -> P.jpg flattened on white.
void cookPicture(const std::filesystem::path& svg, const std::filesystem::path& output, bool jpeg);
// One frame per group frame1..frameN, left to right; the SVG's size is one frame.
void cookSheet(const std::filesystem::path& svg, const std::filesystem::path& output);
// puzzleK.compose.json -> puzzleK.jpg (background + figure) and puzzleKb.jpg (background).
void cookCompose(const std::filesystem::path& compose, const std::filesystem::path& withFigure,
                 const std::filesystem::path& backgroundOnly, const std::filesystem::path& rigsDir);

// What a composition reads (for its stamp): itself, its background, the figure's sources.
std::vector<std::filesystem::path> composeInputs(const std::filesystem::path& compose,
                                                 const std::filesystem::path& rigsDir);

}  // namespace cook
