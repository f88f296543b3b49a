/*
 * Pairs each scene name with a function that makes the scene, so that registration and the list of
 * names come from the same table. Other scenes navigate by these names, such as "menujuego" or
 * "celebration", so a rename must be made there too.
 */
#include <functional>
#include <string>
#include <vector>

#include "app/globals.hpp"
#include "scenes/scenes.hpp"
#include "scenes/themed_scenes.hpp"

namespace game {

namespace {

struct SceneEntry {
  std::string name;
  std::function<std::unique_ptr<engine::Scene>()> make;
};

std::vector<SceneEntry> sceneTable() {
  std::vector<SceneEntry> table = {{"kivarn", makeKivarn},
                                   {"splash", makeSplash},
                                   {"intro", makeIntro},
                                   {"exitmenu", makeExitMenu},
                                   {"menujuego", makeMenuJuego},
                                   {"mosaicos", makeMosaicos},
                                   {"seleclevel", makeSelecLevel},
                                   {"parejas", makeParejas},
                                   {"celebration", makeCelebration}};
  // The lambda copies n, since the loop variable is gone when the maker runs.
  for (int n = 1; n <= nJuegos; ++n)
    table.push_back({themedSceneName(n), [n] { return makePuzzle(n); }});
  return table;
}

}  // namespace

void registerScenes(engine::SceneManager& scenes) {
  // Every scene object is made here, before its first visit.
  for (auto& entry : sceneTable()) scenes.add(entry.name, entry.make());
}

std::vector<std::string> sceneNames() {
  std::vector<std::string> names;
  // Reads the names without running a maker.
  for (const auto& entry : sceneTable()) names.push_back(entry.name);
  return names;
}

}  // namespace game
