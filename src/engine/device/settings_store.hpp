// Where the game keeps a few settings between runs. On the desktop a small file, written whole
// to a temporary file beside it and then renamed over it, so that a write that fails (a full
// disk, a folder that cannot be written) leaves the old file as it was. A link is followed;
// anything but a file (a device, a pipe, a folder) is never written or replaced. In the browser the
// page's localStorage. A store with no place keeps nothing (headless runs and tests).
#pragma once

#include <filesystem>
#include <optional>
#include <string>

namespace engine {

class SettingsStore {
 public:
  // Nowhere: nothing is read, writes are dropped.
  SettingsStore() = default;
  // The file at `file`.
  static SettingsStore file(std::filesystem::path file);
  // The browser's localStorage under `key` (nowhere outside a browser).
  static SettingsStore browser(std::string key);
  // Where this platform keeps an app's settings: localStorage in a browser, defaultFile()
  // elsewhere.
  static SettingsStore usual(const std::string& app);
  // The usual file for the app's settings on this desktop: $XDG_CONFIG_HOME/<app>/settings.json
  // (~/.config/<app>/... without it) on Linux and the like; SDL's preferences folder elsewhere.
  // Empty when there is no such folder.
  static std::filesystem::path defaultFile(const std::string& app);

  // The stored text, or nullopt when nothing is stored (`why` is then empty) or it cannot be
  // read (`why` says what went wrong).
  std::optional<std::string> read(std::string& why) const;
  // Stores `text` whole; false with `why` when it could not, the old text kept.
  bool write(const std::string& text, std::string& why) const;
  // Where it is, for messages: a path, "localStorage[key]", or "" for nowhere.
  std::string where() const;

 private:
  enum class Kind { Nowhere, File, Browser } kind_ = Kind::Nowhere;
  std::filesystem::path file_;
  std::string key_;
};

}  // namespace engine
