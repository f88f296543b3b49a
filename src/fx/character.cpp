#include "fx/character.hpp"

#include "engine/engine.hpp"

namespace game {

std::optional<CharacterRecord> loadCharacter(engine::Engine& e, engine::Group& parent,
                                             const CharacterSpec& figure,
                                             const CharacterVariant& variant,
                                             const RecordList& list) {
  const std::string& name = figure.name;
  const std::string base = variant.layout == FileLayout::Nested
                               ? figure.folder + "/" + name + "/" + name
                               : figure.folder + "/" + name;
  auto skeleton = engine::Figure::load(e, base + ".atlas", base + ".png", base + ".json", name);
  if (!skeleton) return std::nullopt;
  // Size and mirroring live in the skeleton, so the scenes may tween the group's own scale.
  skeleton->setScale(figure.xScale, -figure.yScale);
  auto& group = *skeleton->group();
  group.x = figure.x;
  group.y = figure.y;
  skeleton->animSpeed = figure.speed;
  parent.insert(skeleton->group());
  if (!figure.skin.empty() && !skeleton->setSkin(figure.skin))
    e.resources().report(base + ".json", "no skin named " + figure.skin);
  skeleton->setDefaultMix(0.5f);
  // Hidden until the driver first moves it, so it never shows in its setup pose.
  if (variant.hiddenUntilFirstFrame) group.visible = false;
  group.set("name", name);  // the scenes find its sound by it
  // The bush never acts: it gets no blend between idle and action.
  if (name != "arbusto" && variant.actionMix > 0) {
    skeleton->setMix("reposo", "accion", variant.actionMix);
    skeleton->setMix("accion", "reposo", variant.actionMix);
  }
  if (!skeleton->setAnimation(0, figure.animation, true))
    e.resources().report(base + ".json", "no animation named " + figure.animation);
  group.set("numSke", static_cast<double>(list.size() + 1));
  skeleton->apply();
  skeleton->updateWorldTransform();
  return CharacterRecord{skeleton};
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
