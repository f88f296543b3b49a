// The review page: every figure's setup pose beside its silhouette, and a few frames of its
// animations, all drawn from the cooked files by the reference rasteriser.
#pragma once

#include <filesystem>
#include <vector>

#include "cook/figure.hpp"

namespace cook {

// A figure whose files are missing or broken gets a row saying so; the sheet is still written.
void writeContactSheet(const std::vector<FigureFiles>& figures, const std::filesystem::path& out,
                       const std::filesystem::path& sheet, const std::filesystem::path& rigsDir);

}  // namespace cook
