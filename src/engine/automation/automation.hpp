// The test-automation protocol: one JSON command per input line, exactly one JSON answer per
// command, in order. Time passes only through `advance`. Malformed lines get an error answer
// and change nothing. Every cost has a bound (engine/core/limits.hpp): a line's length, the
// time one `advance` runs, touch ids; an error answer quotes at most a few bytes of what it
// was given; screenshots are written only below one folder.
#pragma once

#include <filesystem>
#include <functional>
#include <iosfwd>
#include <nlohmann/json.hpp>
#include <string>

namespace engine {

class Engine;
class Node;

class Automation {
 public:
  // `globals` answers the game's shared globals for `state`.
  Automation(Engine& engine, std::function<nlohmann::json()> globals);
  std::string handle(const std::string& line);
  // Screenshots go only below this folder (the working directory unless set); a relative
  // path is taken from it.
  void setScreenshotFolder(std::filesystem::path folder) { screenshots_ = std::move(folder); }
  // The longest `advance` taken, in ms (limits::kMaxAdvanceMs unless set lower).
  void setAdvanceLimit(double ms) { advanceLimit_ = ms; }
  bool quitRequested() const { return quit_; }
  // Reads commands until the end of input or `quit`.
  void run(std::istream& in, std::ostream& out);

  nlohmann::json describe(const Node& node) const;

 private:
  nlohmann::json command(const nlohmann::json& request);
  Engine& engine_;
  std::function<nlohmann::json()> globals_;
  bool quit_ = false;
  std::filesystem::path screenshots_ = ".";
  double advanceLimit_;
};

}  // namespace engine
