#include "fx/emitter.hpp"

#include "engine/core/random.hpp"
#include "engine/engine.hpp"

namespace game {

EmitterRecord createEmitter(double radiusRange, double particleRotation, double initScale,
                            double endScale, double initAlpha, double endAlpha,
                            double particleDuration) {
  return {radiusRange, particleRotation, initScale,       endScale,
          initAlpha,   endAlpha,         particleDuration};
}

void emit(engine::Engine& eng, const EmitterRecord& e, engine::Group& group, double x, double y,
          const std::string& image) {
  auto& rnd = engine::random();
  const double r = e.radiusRange;
  // Start near the point, end anywhere in the square of side 2R around it, so a burst spreads.
  const int startX = rnd.between(x - r / 4, x + r / 4);
  const int startY = rnd.between(y - r / 4, y + r / 4);
  const int endX = rnd.between(x - r, x + r);
  const int endY = rnd.between(y - r, y + r);
  // No picture, no particle: a missing file has been reported already.
  auto texture = eng.resources().texture(image);
  if (!texture) return;
  auto particle = std::make_shared<engine::Image>(texture, image);
  particle->x = static_cast<float>(startX);
  particle->y = static_cast<float>(startY);
  group.insert(particle);
  const int turn = rnd.between(1, e.particleRotation);
  particle->alpha = static_cast<float>(e.initAlpha);
  particle->setScale(static_cast<float>(e.initScale));
  particle->rotation = 0;
  // One flight, then it removes itself: nobody keeps a handle to a particle.
  const float endScale = static_cast<float>(e.endScale);
  engine::NodeRef weak = particle;
  eng.tweens().to(particle,
                  {.values = {{engine::TweenProp::X, static_cast<float>(endX)},
                              {engine::TweenProp::Y, static_cast<float>(endY)},
                              {engine::TweenProp::Rotation, static_cast<float>(turn)},
                              {engine::TweenProp::XScale, endScale},
                              {engine::TweenProp::YScale, endScale},
                              {engine::TweenProp::Alpha, static_cast<float>(e.endAlpha)}},
                   .timeMs = e.particleDuration,
                   .easing = engine::easing::outQuad,
                   .onComplete =
                       [weak] {
                         if (auto p = weak.lock()) p->removeSelf();
                       }},
                  eng.now());
}

}  // namespace game
