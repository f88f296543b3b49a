// The grown-up gate: before the options overlay lets anything leave the game, it asks for what
// a small child does not do but a grown-up can without reading: press the big round button it
// shows and hold it for three seconds while the ring of dots around it fills, then let go.
// Letting go early, a touch anywhere else or a second finger cancels it, and nothing happens.
// Every finger that touched the gate stays with it until it lifts, so no lift lands on the
// buttons beneath.
#pragma once

#include <functional>
#include <memory>

#include "engine/display/group.hpp"
#include "engine/scene/scene.hpp"

namespace game {

constexpr double kGateHoldMs = 3000;
constexpr int kGateDots = 30;  // the ring: one dot lights per tenth of a second

// Shows the gate on top of `parent` (the overlay's view); `passed` runs when the finger lifts
// after a hold of kGateHoldMs. The gate goes away by itself, passed or cancelled.
// Its group's game field `name` is "gate", its button's "gateButton", each dot's "gateDot"
// with `lit` true or false.
std::shared_ptr<engine::Group> showGate(engine::Scene& owner, engine::Group& parent,
                                        std::function<void()> passed);

}  // namespace game
