// The test-automation protocol: one JSON command per input line, exactly one JSON answer per
// command, in order. Time passes only through `advance`. Malformed lines get an error answer
// and change nothing.
#pragma once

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
  bool quitRequested() const { return quit_; }
  // Reads commands until the end of input or `quit`.
  void run(std::istream& in, std::ostream& out);

  nlohmann::json describe(const Node& node) const;

 private:
  nlohmann::json command(const nlohmann::json& request);
  Engine& engine_;
  std::function<nlohmann::json()> globals_;
  bool quit_ = false;
};

}  // namespace engine
