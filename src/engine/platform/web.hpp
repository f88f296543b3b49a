// The browser build's hooks for its page: the back gesture, and the automation protocol's
// questions for the page's tests. Natively these are plain functions that nothing calls.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>

namespace engine {

class Engine;

namespace web {

// Makes wombaloo_automation() answer for this engine; `globals` answers the game's globals.
void exposeAutomation(Engine& engine, std::function<nlohmann::json()> globals);

}  // namespace web
}  // namespace engine

extern "C" {
// The back key, pressed and let go, as Escape or Android's back key would (the page calls it for
// the browser's back gesture).
void wombaloo_back();
// The page hidden (1) or shown again (0): the game pauses and resumes as in any background.
void wombaloo_background(int inBackground);
// One command of the automation protocol, answered as its JSON line. In the browser the real
// clock runs the frames and real input reaches the game, so only the questions are taken:
// `state`, `tree`, `sounds` and `console`. The answer stays valid until the next call.
const char* wombaloo_automation(const char* json);
}
