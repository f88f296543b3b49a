/*
 * Records device requests in the object's fields as well as acting on them, so the state can be
 * read back afterwards.
 */
#include "engine/device/device.hpp"

#include <SDL.h>

namespace engine {

void Device::disableIdleTimer() {
  idleTimerDisabled = true;
  SDL_DisableScreenSaver();
}

void Device::showRatingPrompt(const std::string& iosStoreId,
                              const std::vector<std::string>& androidStores) {
  std::string line = "rating prompt: ";
  if (isIos()) {
    line += "app store id " + iosStoreId;
  } else {
    line += "stores";
    for (const auto& s : androidStores) line += " " + s;
  }
  ratingPrompts.push_back(line);
  // The callback may be unset; the line is already kept.
  if (console) console(line);
}

}  // namespace engine
