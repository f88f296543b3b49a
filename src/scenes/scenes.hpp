// Every scene of the game, made by name. The start-up registers them all with the scene
// manager; each scene lives in its own file.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "engine/scene/scene.hpp"
#include "engine/scene/scene_manager.hpp"

namespace game {

std::unique_ptr<engine::Scene> makeKivarn();       // the maker's word mark
std::unique_ptr<engine::Scene> makeSplash();       // the title
std::unique_ptr<engine::Scene> makeIntro();        // the main menu
std::unique_ptr<engine::Scene> makeExitMenu();     // the options overlay
std::unique_ptr<engine::Scene> makeMenuJuego();    // the game menu
std::unique_ptr<engine::Scene> makePuzzle(int n);  // the themed silhouette puzzles, 1 to nJuegos
std::unique_ptr<engine::Scene> makeMosaicos();     // the tile puzzle
std::unique_ptr<engine::Scene> makeSelecLevel();   // the tile puzzle's level selector
std::unique_ptr<engine::Scene> makeParejas();      // the memory game
std::unique_ptr<engine::Scene> makeCelebration();  // the reward overlay

// Registers every scene that this build has.
void registerScenes(engine::SceneManager& scenes);
// The names they are registered under, in that order.
std::vector<std::string> sceneNames();

}  // namespace game
