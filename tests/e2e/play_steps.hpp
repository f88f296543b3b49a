// The steps of a child's road through the game, played through the automation protocol and
// checked on what the screen shows: the opening, choosing a slot of the main menu, a whole
// silhouette puzzle, the tile puzzle's first picture and the memory game's first board.
#pragma once

#include <string>
#include <vector>

#include "e2e/automation_client.hpp"

namespace e2e {

// Where a figure's silhouette stands and where the placed figure stands relative to it, as the
// game's scene catalogue has them. x = base + weight × LEFT.
struct Place {
  std::string name;
  double x, leftWeight, y;
  double dx, dy;
};

struct SceneFigures {
  int scene;
  std::vector<Place> places;
};

const std::vector<SceneFigures>& sceneCatalogue();
const Place* placeOf(int scene, const std::string& name);

// Each step records test failures (gtest) and returns false when the road cannot go on.
bool openingToMenu(AutomationClient& game);
bool chooseSlot(AutomationClient& game, int slot);
bool playSilhouettes(AutomationClient& game, int scene);
bool tapButton(AutomationClient& game, const std::string& view, const std::string& file);
bool playTilePuzzle(AutomationClient& game, int level);
bool playMemoryBoard(AutomationClient& game);

double visibleLeft(AutomationClient& game);

}  // namespace e2e
