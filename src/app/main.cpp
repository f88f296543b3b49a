// Wombaloo: a puzzle game for young children.
#ifndef __EMSCRIPTEN__
#include <iostream>
#endif

#include "app/app.hpp"
#include "engine/automation/automation.hpp"
#include "engine/core/say.hpp"
#include "engine/platform/web.hpp"

int main(int argc, char** argv) {
  int exitCode = 0;
  auto options = game::parseCommandLine(argc, argv, exitCode);
  if (!options) return exitCode;
  try {
    game::App app(*options);
    // In the browser the resource folder arrives in groups: each screen waits for its own.
    engine::web::fetchInGroups(app.engine(), game::resourceGroupOf, game::firstScreenGroupOf);
    app.start();
#ifndef __EMSCRIPTEN__
    // (A page has no standard input: it asks its questions through wombaloo_automation().)
    if (options->automation) {
      engine::Automation automation(app.engine(), [&app] { return app.globals(); });
      automation.setScreenshotFolder(options->automationScreenshots);
      automation.run(std::cin, std::cout);
      return 0;
    }
#endif
    engine::web::exposeAutomation(app.engine(), [&app] { return app.globals(); });
    app.engine().runWindowLoop();
  } catch (const std::exception& e) {
    engine::sayError(std::string("wombaloo: ") + e.what() + "\n");
    return 1;
  }
  return 0;
}
