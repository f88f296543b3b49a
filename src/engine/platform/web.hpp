// The browser build's hooks for its page: the resource folder fetched in groups, the back
// gesture, and the automation protocol's questions for the page's tests. Natively these are
// plain functions that change nothing.
#pragma once

#include <functional>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

class Engine;

namespace web {

// Makes wombaloo_automation() answer for this engine; `globals` answers the game's globals.
void exposeAutomation(Engine& engine, std::function<nlohmann::json()> globals);

// In the browser the page fetches the resource folder in groups (web/loader.js): a scene is
// ready once the group `groupOf(scene)` names, and every group that one needs, is in the file
// system; a change to a scene that is not ready waits for it, and the page is asked to fetch its
// group first and, after a moment, to show its progress. A change may begin once the group
// `firstGroupOf(scene)` names is in (the files the scene's first screen draws, when that group
// is one that `groupOf(scene)` needs): its end then waits for the rest (SceneManager::Arrivals).
// Natively every file is always here.
using GroupOf = std::function<std::string(const std::string&)>;
void fetchInGroups(Engine& engine, GroupOf groupOf, GroupOf firstGroupOf);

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
