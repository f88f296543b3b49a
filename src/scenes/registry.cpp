#include <string>

#include "app/globals.hpp"
#include "scenes/scenes.hpp"
#include "scenes/themed_scenes.hpp"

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
  for (int n = 1; n <= nJuegos; ++n) scenes.add(themedSceneName(n), makePuzzle(n));
}

}  // namespace game
