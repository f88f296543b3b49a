/*
 * Creates a scene's backdrop through the engine, stretching it sideways only when it falls short.
 */
#include "scenes/common.hpp"

#include "app/globals.hpp"

namespace game {

std::shared_ptr<engine::Image> addBackground(engine::Engine& engine, engine::Group& view,
                                             const std::string& file, bool widen) {
  auto background = engine.newImage(view, file, ANCHO / 2, ALTO / 2);
  // Zero width is skipped to avoid dividing by it; 800 wide under an ANCHOt of 1000 gives xScale
  // 1.25.
  if (widen && background->width() > 0 && background->width() < ANCHOt)
    background->xScale = ANCHOt / background->width();
  return background;
}

}  // namespace game
