#include <string>

#include "scenes/scenes.hpp"

namespace game {

// While the scenes are being written, a build may lack some of them: those are weak here and
// simply not registered (going to them prints a clear error).

void registerScenes(engine::SceneManager& scenes) {
  auto add = [&scenes](const std::string& name, std::unique_ptr<engine::Scene> (*make)()) {
    if (make) scenes.add(name, make());
  };
  add("kivarn", makeKivarn);
  add("splash", makeSplash);
  add("intro", makeIntro);
  add("exitmenu", makeExitMenu);
  add("menujuego", makeMenuJuego);
  add("mosaicos", makeMosaicos);
  add("seleclevel", makeSelecLevel);
  add("parejas", makeParejas);
  add("celebration", makeCelebration);
  if (makePuzzle)
    for (int n = 1; n <= 7; ++n) scenes.add("puzzle" + std::to_string(n), makePuzzle(n));
}

}  // namespace game
