// Small pieces every screen uses: full-screen backgrounds centred on the content and widened
// to the visible width, the title colour, and the scenes' own click sound.
#pragma once

#include <memory>
#include <string>

#include "engine/engine.hpp"

namespace game {

// Red 0, green 74, blue 81: the main menu's title and the game menu's captions.
inline engine::Color titleColor() {
  return engine::Color::rgb255(0, 74, 81);
}

// A picture centred at (ANCHO/2, ALTO/2); when `widen` and narrower than ANCHOt, stretched
// horizontally to exactly ANCHOt (its height is kept).
std::shared_ptr<engine::Image> addBackground(engine::Engine& engine, engine::Group& view,
                                             const std::string& file, bool widen = true);

}  // namespace game
