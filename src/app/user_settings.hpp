// What a parent chooses and the game keeps between runs: the music and sound-effects switches,
// the grown-up gate and kiosk mode. Stored as a small JSON object; a missing, unreadable or
// malformed store means the defaults (named once on stderr), and only a whole, valid object is
// ever written back. The gate and kiosk mode can also be turned on for one run from the
// command line (or the page's address), which changes nothing stored.
#pragma once

#include <optional>
#include <string>

#include "engine/device/settings_store.hpp"

namespace game {

struct UserSettings {
  bool music = true;
  bool effects = true;
  bool parentalGate = false;  // exit and rate first ask for a three-second hold
  bool kiosk = false;         // full screen; nothing leaves the game
  bool operator==(const UserSettings&) const = default;
};

// The settings in `text`; nullopt with `why` when it is not a JSON object whose known fields
// are true or false (fields it does not know are left alone).
std::optional<UserSettings> parseSettings(const std::string& text, std::string& why);
std::string settingsText(const UserSettings& settings);

// The settings in `store`, or the defaults (named on stderr when the store had something that
// could not be used).
UserSettings loadSettings(const engine::SettingsStore& store);

// The running game's settings, and where they are kept.
extern UserSettings settings;
// For this run: the stored settings or the command line.
extern bool parentalGate, kioskMode;
void useSettingsStore(engine::SettingsStore store);
// Keeps `settings` for the next run; a failure is named on stderr and the old store stays.
bool saveSettings();

}  // namespace game
