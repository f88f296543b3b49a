// Confetti: one coloured circle or rectangle flies in a straight line from a launch point while
// it tumbles, turns and fades, and removes itself at the end of its flight.
#pragma once

#include "engine/display/node.hpp"

namespace engine {
class Engine;
}

namespace game {

void emitconfeti(engine::Engine& engine, engine::Group& group, double x, double y,
                 double startSpread, double travel, double lowestDirection, double highestDirection,
                 double startAlpha, double endAlpha, double finalRotation, double scale,
                 double durationMs);

}  // namespace game
