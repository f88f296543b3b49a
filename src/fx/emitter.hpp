// The star emitter: one emission makes one picture near a point and sends it to a random point
// nearby while it turns, scales and fades; it removes itself when its flight is over. The kind
// of particle is described once in an emitter record and passed with every emission.
#pragma once

#include <string>

#include "engine/display/node.hpp"

namespace engine {
class Engine;
}

namespace game {

struct EmitterRecord {
  double radiusRange;       // reach: start within a quarter of it, end within all of it
  double particleRotation;  // largest final turn, degrees (at least 1)
  double initScale, endScale;
  double initAlpha, endAlpha;
  double particleDuration;  // ms
};

EmitterRecord createEmitter(double radiusRange, double particleRotation, double initScale,
                            double endScale, double initAlpha, double endAlpha,
                            double particleDuration);

// One particle of `image` into `group`, emitted from (x, y) in the group's coordinates.
void emit(engine::Engine& engine, const EmitterRecord& emitter, engine::Group& group, double x,
          double y, const std::string& image);

}  // namespace game
