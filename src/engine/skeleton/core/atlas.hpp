// Texture atlas text files: pages with their pixel size, regions with their
// place on the page and their UVs. Reads both the old positional and the 4.x keyed layout.
// Bad input is rejected with a message naming the line; the parser never reads out of bounds.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/skeleton/core/name_index.hpp"

namespace engine::skeleton {

enum class TextureFilter {
  Nearest,
  Linear,
  MipMap,
  MipMapNearestNearest,
  MipMapLinearNearest,
  MipMapNearestLinear,
  MipMapLinearLinear
};

struct AtlasPage {
  std::string name;  // image path as written, usually relative to the atlas file's folder
  int width = 0, height = 0;
  TextureFilter minFilter = TextureFilter::Nearest, magFilter = TextureFilter::Nearest;
  bool repeatX = false, repeatY = false;
  bool premultipliedAlpha = false;  // the page's `pma` line
};

struct AtlasRegion {
  std::string name;
  int page = 0;                               // index into Atlas::pages
  int x = 0, y = 0;                           // top-left pixel on the page (y down)
  int width = 0, height = 0;                  // packed (trimmed) size, unrotated orientation
  int originalWidth = 0, originalHeight = 0;  // size before trimming
  int offsetX = 0, offsetY = 0;               // pixels trimmed from the left and the bottom
  int degrees = 0;                            // 0 or 90 (90 = stored turned counter-clockwise)
  bool rotate = false;                        // degrees == 90
  int index = -1;                             // frame number, -1 = none
  float u = 0, v = 0, u2 = 0, v2 = 0;         // v = 0 is the page's top row
  // `split`, `pad` and unknown keys whose values are integers, in file order.
  std::vector<std::pair<std::string, std::vector<int>>> values;
};

struct Atlas {
  std::vector<AtlasPage> pages;
  std::vector<AtlasRegion> regions;  // sorted by index (-1 last) if any index != -1

  // Region names to the first region of that name (filled by the parser).
  NameIndex regionIndex;

  // Exact name match, first match wins; constant time. Null if absent.
  const AtlasRegion* findRegion(std::string_view name) const;
  const AtlasRegion* findRegion(std::string_view name, int index) const;
};

// Parses atlas text. More pages or regions than the game's bounds (engine/core/limits.hpp)
// are refused. On failure returns nullopt and sets `error` to "line N: what was wrong".
std::optional<Atlas> parseAtlas(std::string_view text, std::string& error);

}  // namespace engine::skeleton
