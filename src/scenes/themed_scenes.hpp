// The themed silhouette puzzle scenes (dinosaurs, farm, space, ...), listed once. Their number,
// their names, the scenes registered for them, `--scene puzzleN` and the main menu's slots all
// come from this list; each scene's data (puzzle_data.hpp) and scenery (scenery.hpp) have a
// row per scene in tables beside it, in themed_scenes.cpp.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace game {

// A character standing in a main-menu slot: its offset from the slot's centre and its scale
// (a negative horizontal scale mirrors it).
struct SlotCharacter {
  std::string_view name;
  float dx, dy;
  float xScale, yScale;
};

struct ThemedScene {
  std::string_view theme;             // for the reader: "dinosaurs", "farm", ...
  std::array<SlotCharacter, 2> slot;  // the two characters of its main-menu slot
};

// Scene N (from 1, in menu order) is "puzzle" N, with its files in the folder "escena" N.
const ThemedScene& themedScene(int n);  // throws std::out_of_range naming n when there is none
std::string themedSceneName(int n);     // "puzzle3"
std::string themedSceneFolder(int n);   // "escena3"
// The number of a themed scene's name: "puzzle3" is 3; nullopt for any other name.
std::optional<int> themedSceneNumber(std::string_view name);

// What is wrong with the per-scene tables: a scene without a row, a row for no scene or a
// second row for one, one line each. Empty when every table has one row for every scene.
std::vector<std::string> themedTableFaults();

}  // namespace game
