/*
 * Joins the page's script to one engine through three C functions, and makes scene changes wait
 * for the file groups the page fetches. exposeAutomation() has to run first: until it has stored
 * the engine and built the protocol handler, key and background calls do nothing and questions get
 * an error as their answer.
 */
#include "engine/platform/web.hpp"

#include <memory>
#include <set>
#include <string>

#include "engine/automation/automation.hpp"
#include "engine/engine.hpp"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>
#define WOMBALOO_EXPORT EMSCRIPTEN_KEEPALIVE
#else
#define WOMBALOO_EXPORT
#endif

namespace engine::web {

namespace {
// Not owned: the engine must outlive every later call from the page.
Engine* gEngine = nullptr;
std::unique_ptr<Automation> gAutomation;
// Holds the text behind the pointer wombaloo_automation() returns, since a local string would be
// gone before the caller read it.
std::string gAnswer;
}  // namespace

void exposeAutomation(Engine& engine, std::function<nlohmann::json()> globals) {
  gEngine = &engine;
  gAutomation = std::make_unique<Automation>(engine, std::move(globals));
}

#ifdef __EMSCRIPTEN__
// The page's loader, when there is one; without it every file was packaged beforehand.
EM_JS(int, wombaloo_group_ready, (const char* name), {
  const groups = Module["wombalooGroups"];
  return !groups || groups.ready(UTF8ToString(name)) ? 1 : 0;
});
EM_JS(void, wombaloo_group_wanted, (const char* name), {
  const groups = Module["wombalooGroups"];
  if (groups) groups.want(UTF8ToString(name));
});

void fetchInGroups(Engine& engine, GroupOf groupOf, GroupOf firstGroupOf) {
  engine.scenes().setArrivals({[groupOf](const std::string& scene) {
                                 return wombaloo_group_ready(groupOf(scene).c_str()) != 0;
                               },
                               [groupOf](const std::string& scene) {
                                 // The string from groupOf lives until the end of this full
                                 // expression, so its characters outlast the call. An empty scene
                                 // name goes on as an empty group, without asking groupOf.
                                 wombaloo_group_wanted(scene.empty() ? "" : groupOf(scene).c_str());
                               },
                               [firstGroupOf](const std::string& scene) {
                                 return wombaloo_group_ready(firstGroupOf(scene).c_str()) != 0;
                               }});
}
#else
void fetchInGroups(Engine&, GroupOf, GroupOf) {}
#endif

}  // namespace engine::web

using namespace engine::web;

extern "C" WOMBALOO_EXPORT void wombaloo_back() {
  if (!gEngine) return;
  gEngine->key("back", engine::KeyPhase::Down);
  gEngine->key("back", engine::KeyPhase::Up);
}

extern "C" WOMBALOO_EXPORT void wombaloo_background(int inBackground) {
  if (gEngine) gEngine->setBackground(engine::Background::App, inBackground != 0);
}

extern "C" WOMBALOO_EXPORT const char* wombaloo_automation(const char* json) {
  static const std::set<std::string> questions = {"state", "tree", "sounds", "console"};
  // Parsing without exceptions turns null or malformed text into a discarded value. That is no
  // object, so it passes the filter below and reaches handle(), as does a request whose cmd is
  // missing or no string. {"cmd": "state"} goes through too, while {"cmd": "tap"} is refused here.
  const nlohmann::json request = nlohmann::json::parse(json ? json : "", nullptr, false);
  if (!gAutomation) {
    gAnswer = R"({"ok": false, "error": "the game has not started"})";
  } else if (request.is_object() && request.contains("cmd") && request["cmd"].is_string() &&
             !questions.count(request["cmd"].get<std::string>())) {
    gAnswer = nlohmann::json{{"ok", false},
                             {"error",
                              "in the browser only state, tree, sounds and console are "
                              "answered"}}
                  .dump();
  } else {
    gAnswer = gAutomation->handle(json ? json : "");
  }
  return gAnswer.c_str();
}
