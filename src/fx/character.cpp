#include "fx/character.hpp"

#include "engine/engine.hpp"

namespace game {

std::optional<CharacterRecord> loadCharacter(engine::Group& parent, const std::string& folder,
                                             const std::string& name, float x, float y,
                                             float xScale, float yScale,
                                             const std::string& animation, float speed,
                                             const CharacterVariant& variant,
                                             const RecordList& list, const std::string& skin) {
  auto& e = engine::Engine::current();
  // 1-3. The three files, then a skeleton drawn into a new display group.
  const std::string base =
      variant.layout == FileLayout::Nested ? folder + "/" + name + "/" + name : folder + "/" + name;
  auto figure = engine::Figure::load(e, base + ".atlas", base + ".png", base + ".json", name);
  if (!figure) return std::nullopt;
  // 4. The size and mirroring live in the skeleton; its y-up world turns y-down on screen.
  figure->setScale(xScale, -yScale);
  // 5, 6. Placed, with its speed factor, above what the parent holds.
  auto& group = *figure->group();
  group.x = x;
  group.y = y;
  figure->animSpeed = speed;
  parent.insert(figure->group());
  // 7. Skin.
  if (!skin.empty() && !figure->setSkin(skin))
    e.resources().report(base + ".json", "no skin named " + skin);
  // 8. Mixes: half a second between any two animations.
  figure->setDefaultMix(0.5f);
  // 9, 10. Hidden until the driver first moves it; named for its sound.
  if (variant.hiddenUntilFirstFrame) group.visible = false;
  group.set("name", name);
  // 11. Idle and action blend into each other, except for the bush.
  if (name != "arbusto" && variant.actionMix > 0) {
    figure->setMix("reposo", "accion", variant.actionMix);
    figure->setMix("accion", "reposo", variant.actionMix);
  }
  // 12. The starting animation loops.
  if (!figure->setAnimation(0, animation, true))
    e.resources().report(base + ".json", "no animation named " + animation);
  // 13. Its place in the scene's record list.
  group.set("numSke", static_cast<double>(list.size() + 1));
  figure->apply();
  figure->updateWorldTransform();
  return CharacterRecord{figure};
}

void CharacterDriver::update(RecordList& records, double nowMs) {
  const double now = nowMs / 1000.0;
  const double step = now - previous_;
  previous_ = now;
  for (auto& record : records) {
    auto& figure = record.state();
    record.group().visible = true;
    figure.update(static_cast<float>(step * figure.animSpeed));
    figure.apply();
    figure.updateWorldTransform();
    // Per frame, not per second: figures slow down until just below 0.8.
    if (decay_ && figure.animSpeed > 0.8f) figure.animSpeed *= 0.9991f;
  }
}

}  // namespace game
