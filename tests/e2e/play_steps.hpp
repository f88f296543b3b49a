// The steps of a child's road through the game, played through the automation protocol and
// checked on what the screen shows: the opening, choosing a slot of the main menu, a whole
// silhouette puzzle, the tile puzzle's first picture and the memory game's first board.
#pragma once

#include <set>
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

// Each step records test failures (gtest) and returns false when the road cannot go on. When
// lenient (a game played with damaged files), a step that cannot go on only returns false.
void setLenient(bool on);

bool openingToMenu(AutomationClient& game);
bool chooseSlot(AutomationClient& game, int slot);
// The next figure of the silhouette puzzle: waits for it to arrive and drags it to its place.
// `arrived` gets its name even when it cannot be placed; `snappedAt` the game time of its snap.
bool placeWaitingFigure(AutomationClient& game, int scene, std::string* arrived = nullptr,
                        double* snappedAt = nullptr);
// Every figure to its place, then the celebration, until it closes.
bool playSilhouettes(AutomationClient& game, int scene);
bool tapButton(AutomationClient& game, const std::string& view, const std::string& file);
// The level selector's button for `level`, then the first picture solved.
bool playTilePuzzle(AutomationClient& game, int level);
bool chooseLevel(AutomationClient& game, int level);
// The picture in play (or the next one) solved to its celebration; `picture` gets its file.
bool solvePicture(AutomationClient& game, std::string* picture = nullptr);
// One board of the memory game solved, and the next one dealt; `figures` gets the figure
// pictures that its cards showed.
bool playMemoryBoard(AutomationClient& game, std::set<std::string>* figures = nullptr);

double visibleLeft(AutomationClient& game);

}  // namespace e2e
