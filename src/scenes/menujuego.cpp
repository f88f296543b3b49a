// The game menu: the two mini-games built from the chosen scene's pictures, the tile puzzle
// and the memory game, and a home button back to the main menu. It has no music.
#include "app/globals.hpp"
#include "engine/widgets/button.hpp"
#include "scenes/common.hpp"
#include "scenes/scenes.hpp"

namespace game {

namespace {

const char* const kClick = "mp3/button.mp3";

class MenuJuego : public engine::Scene {
 public:
  void create(engine::Group& view) override {
    if (!clickLoaded_) clickLoaded_ = engine().audio().load(kClick);
    addBackground(engine(), view, "images/fondo.png");
    // On a wide screen each game moves outward by half of its side's extra band.
    const float puzzlesX = ANCHO / 2 - 200 + LEFT / 2;
    const float memoryX = ANCHO / 2 + 200 - LEFT / 2;
    engine::newButton(engine(), view, "images/bpuzzles.png", "", puzzlesX, ALTO / 2, [this] {
      engine().audio().play(kClick);
      engine().scenes().gotoScene("mosaicos", engine::Transition::fade(300));
    });
    engine().newImage(view, "images/bplay.png", puzzlesX, 586);
    caption(view, "PUZZLES", puzzlesX);
    engine::newButton(engine(), view, "images/bmemoria.png", "", memoryX, ALTO / 2, [this] {
      engine().audio().play(kClick);
      engine().scenes().gotoScene("parejas", engine::Transition::fade(300));
    });
    caption(view, "MEMORY", memoryX);
    engine().newImage(view, "images/bplay.png", memoryX, 586);
    engine::newButton(
        engine(), view, "images/bhome.png", "images/bhomep.png", 60 + LEFT, ALTO - 60,
        [this] { engine().scenes().gotoScene("intro", engine::Transition::fade(500)); });
  }

 private:
  void caption(engine::Group& view, const std::string& text, float x) {
    auto t = engine().newText(view, text, mfont, 60, x, 50);
    t->color = titleColor();
  }
  bool clickLoaded_ = false;
};

}  // namespace

std::unique_ptr<engine::Scene> makeMenuJuego() {
  return std::make_unique<MenuJuego>();
}

}  // namespace game
