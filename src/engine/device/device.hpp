// Device services the game asks for: which platform it runs on, the desktop simulator flag,
// the status bar, the idle timer, Android's sticky immersive mode, ending the app, the store's
// rating prompt (a console line on the desktop) and keeping the screen awake.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace engine {

class Device {
 public:
  std::string platformName = "Linux";
  std::string platformVersion = "";
  bool simulator = false;
  // Running in a web browser: there is no store to rate the app in.
#ifdef __EMSCRIPTEN__
  bool browser = true;
#else
  bool browser = false;
#endif
  bool statusBarHidden = false;
  bool idleTimerDisabled = false;
  bool multitouch = false;
  int immersiveRequests = 0;
  bool exitRequested = false;
  std::vector<std::string> ratingPrompts;           // what was asked of the store, for tests
  std::function<void(const std::string&)> console;  // where desktop stand-ins print

  bool isAndroid() const {
    return platformName == "Android";
  }
  bool isIos() const {
    return platformName == "iPhone OS" || platformName == "iOS";
  }
  void hideStatusBar() {
    statusBarHidden = true;
  }
  void disableIdleTimer();
  void enableMultitouch() {
    multitouch = true;
  }
  // Android only: system bars hidden, shown briefly by a swipe from the edge.
  void requestImmersive() {
    if (isAndroid()) ++immersiveRequests;
  }
  void requestExit() {
    exitRequested = true;
  }
  void showRatingPrompt(const std::string& iosStoreId,
                        const std::vector<std::string>& androidStores);
};

}  // namespace engine
