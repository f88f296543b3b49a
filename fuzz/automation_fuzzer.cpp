// libFuzzer target: the automation protocol, one line in and one answer out, with the whole
// game running in this process. Every input is one command line (up to its first newline),
// handed to the same running game, so that later lines meet the scenes, touches and overlays
// that earlier ones led to. Every answer must be one JSON object with a true or false "ok",
// and an error answer must say why in a short message. When a line ends the game (`quit`, or
// the options overlay's exit), the game goes on answering, or a fresh one starts.
//
// Environment: WOMBALOO_RESOURCES, the cooked resource folder (default: the build's). The game
// runs on a 320 x 240 screen with advances of at most a second, so that each input stays
// cheap; screenshots go to a scratch folder.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "app/app.hpp"
#include "engine/automation/automation.hpp"
#include "engine/core/limits.hpp"

namespace {

struct Game {
  std::unique_ptr<game::App> app;
  std::unique_ptr<engine::Automation> automation;
};

std::unique_ptr<engine::Automation> protocolFor(game::App& app, const std::string& shots) {
  auto automation =
      std::make_unique<engine::Automation>(app.engine(), [&app] { return app.globals(); });
  automation->setScreenshotFolder(shots);
  automation->setAdvanceLimit(1000);
  return automation;
}

Game& running() {
  static Game g;
  static const std::string shots = [] {
    char folder[] = "/tmp/wombaloo_fuzz_shots_XXXXXX";
    return std::string(mkdtemp(folder) ? folder : "/tmp");
  }();
  if (g.app && !g.app->engine().quitRequested()) {
    // After `quit` the same game answers a new protocol: starting a game costs far more.
    if (g.automation->quitRequested()) g.automation = protocolFor(*g.app, shots);
    return g;
  }
  g.automation.reset();
  g.app.reset();
  game::LaunchOptions o;
  o.engine.headless = true;
  o.engine.width = 320;
  o.engine.height = 240;
  o.engine.mute = true;
  const char* resources = std::getenv("WOMBALOO_RESOURCES");
  o.engine.resources = resources ? resources : WOMBALOO_RESOURCES;
  o.seed = 1;
  o.automation = true;
  g.app = std::make_unique<game::App>(o);
  g.app->start();
  g.automation = protocolFor(*g.app, shots);
  return g;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  input = input.substr(0, input.find('\n'));
  const std::string answer = running().automation->handle(std::string(input));
  const auto reply = nlohmann::json::parse(answer, nullptr, false);
  if (reply.is_discarded() || !reply.is_object() || !reply.contains("ok") ||
      !reply["ok"].is_boolean())
    std::abort();  // not one JSON object with "ok"
  if (!reply["ok"].get<bool>()) {
    if (!reply.contains("error") || !reply["error"].is_string()) std::abort();
    const auto& why = reply["error"].get_ref<const std::string&>();
    if (why.empty() || why.size() > engine::limits::kMaxErrorBytes + 64) std::abort();
  }
  return 0;
}
