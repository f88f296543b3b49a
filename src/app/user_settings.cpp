/*
 * Translates the parent's switches to JSON and back and keeps them in the store chosen at launch.
 * One table of names and members drives both directions, so reading and writing agree.
 * loadSettings takes its store as an argument; saveSettings uses the one handed over by
 * useSettingsStore, which therefore has to come first.
 */
#include "app/user_settings.hpp"

#include <nlohmann/json.hpp>

#include "engine/core/say.hpp"

namespace game {

UserSettings settings;
bool parentalGate = false, kioskMode = false;

namespace {

engine::SettingsStore gStore;

struct Field {
  const char* name;
  bool UserSettings::*value;
};
// The names are the stored keys: after a renaming, old values are ignored and the default applies.
constexpr Field kFields[] = {{"music", &UserSettings::music},
                             {"effects", &UserSettings::effects},
                             {"parentalGate", &UserSettings::parentalGate},
                             {"kiosk", &UserSettings::kiosk}};

}  // namespace

std::optional<UserSettings> parseSettings(const std::string& text, std::string& why) {
  const auto json = nlohmann::json::parse(text, nullptr, false);
  if (json.is_discarded()) {
    why = "is not valid JSON";
    return std::nullopt;
  }
  if (!json.is_object()) {
    why = "is not a JSON object";
    return std::nullopt;
  }
  // Starts from the defaults, so {"music": false} still leaves effects on.
  UserSettings out;
  for (const auto& field : kFields) {
    if (!json.contains(field.name)) continue;
    if (!json[field.name].is_boolean()) {
      why = std::string("has '") + field.name + "' that is not true or false";
      return std::nullopt;
    }
    out.*field.value = json[field.name].get<bool>();
  }
  return out;
}

std::string settingsText(const UserSettings& s) {
  nlohmann::json json = nlohmann::json::object();
  for (const auto& field : kFields) json[field.name] = s.*field.value;
  return json.dump(2) + "\n";
}

UserSettings loadSettings(const engine::SettingsStore& store) {
  std::string why;
  const auto text = store.read(why);
  if (!text) {
    // An empty `why` means the store named no problem, so the defaults apply silently.
    if (!why.empty())
      engine::sayError("wombaloo: settings " + store.where() + " " + why +
                       "; using the defaults\n");
    return {};
  }
  auto parsed = parseSettings(*text, why);
  if (!parsed) {
    engine::sayError("wombaloo: settings " + store.where() + " " + why + "; using the defaults\n");
    return {};
  }
  return *parsed;
}

void useSettingsStore(engine::SettingsStore store) {
  gStore = std::move(store);
}

bool saveSettings() {
  std::string why;
  if (gStore.write(settingsText(settings), why)) return true;
  engine::sayError("wombaloo: settings " + gStore.where() + " not kept: " + why + "\n");
  return false;
}

}  // namespace game
