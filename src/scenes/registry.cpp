#include <string>

#include "scenes/scenes.hpp"

namespace game {

void registerScenes(engine::SceneManager& scenes) {
  scenes.add("kivarn", makeKivarn());
  scenes.add("splash", makeSplash());
  scenes.add("intro", makeIntro());
  scenes.add("exitmenu", makeExitMenu());
  scenes.add("menujuego", makeMenuJuego());
  scenes.add("mosaicos", makeMosaicos());
  scenes.add("seleclevel", makeSelecLevel());
  scenes.add("parejas", makeParejas());
  scenes.add("celebration", makeCelebration());
  for (int n = 1; n <= 7; ++n) scenes.add("puzzle" + std::to_string(n), makePuzzle(n));
}

}  // namespace game
