// Drives the game binary through its automation protocol, as a tester at the keyboard would:
// starts it with a pipe both ways, sends one command per line and reads one answer per line,
// and helps to find things in the display tree by their game fields, files and types.
#pragma once

#include <sys/types.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

namespace e2e {

using nlohmann::json;

struct Launch {
  int width = 960, height = 720;
  unsigned seed = 1;
  std::string resources = WOMBALOO_RESOURCES;
  std::vector<std::string> extraArgs;  // e.g. {"--scene", "puzzle3"}
};

struct Point {
  double x = 0, y = 0;
};

// One node of a `tree` answer (a copy, so it outlives the answer), with where its origin lies
// on the screen (content units).
struct Found {
  json node;
  Point origin;       // the node's own (x, y) after every parent's transform
  double alpha = 1;   // its own alpha times every parent's
  bool shown = true;  // it and every parent visible

  const json& operator*() const { return node; }
  const json* operator->() const { return &node; }
  Point centre() const;  // middle of its bounds
  double prop(const std::string& key, double otherwise = 0) const;
  std::string propText(const std::string& key) const;
  bool flag(const std::string& key) const;
};

using Match = std::function<bool(const json&)>;
Match withProp(const std::string& key, const json& value);
Match hasProp(const std::string& key);
Match withFile(const std::string& file);
Match withType(const std::string& type);
Match both(Match a, Match b);

// Every node under `root` (a tree answer's root) for which `match` holds, in drawing order.
std::vector<Found> findAll(const json& root, const Match& match);
std::optional<Found> findFirst(const json& root, const Match& match);

class AutomationClient {
 public:
  explicit AutomationClient(Launch launch = {});
  ~AutomationClient();
  AutomationClient(const AutomationClient&) = delete;
  AutomationClient& operator=(const AutomationClient&) = delete;

  // Sends one command and returns its answer; throws when the game has gone away.
  json send(const json& command);
  // Like send, but fails the running test when the answer is not ok.
  json ask(const json& command);

  double advance(double ms);  // returns the game time after it
  void touch(const std::string& phase, Point p, int id = 1);
  void tap(Point p, int id = 1);  // down, one frame, up
  // Down at `from`, `steps` moves a frame apart to `to`, then up there (unless `lift` is false).
  void drag(Point from, Point to, int steps = 8, int id = 1, bool lift = true);
  json key(const std::string& name, const std::string& phase);
  void pressBack();  // down and up
  json state();
  json tree();                          // the whole stage
  json tree(const std::string& scene);  // one scene's view, or "overlay"
  json sounds();                        // {"events": [...], "playing": [...]}
  std::vector<std::string> console();

  // Runs the game `stepMs` at a time until `done` holds; false after `limitMs` without it.
  bool advanceUntil(const std::function<bool()>& done, double limitMs = 20000,
                    double stepMs = 1000.0 / 60);
  bool waitForScene(const std::string& scene, double limitMs = 20000);      // and no transition
  bool waitForOverlay(const std::string& overlay, double limitMs = 20000);  // "" for none

  // Sends the game to the background once its time reaches `at` (inside whichever advance
  // crosses it) for `awayMs` of the world's time, checks that nothing moved, sounded or took
  // the back key meanwhile, and brings it back.
  void backgroundAt(double at, double awayMs = 5000);
  int backgroundsDone() const { return backgroundsDone_; }
  // Every sound heard so far, in order, each {"file", "time"}.
  const std::vector<json>& soundLog() const { return soundLog_; }

  // Ends the game with `quit` and returns its exit status (-1 when it did not exit cleanly).
  int quit();
  bool running() const { return pid_ > 0; }
  // Everything the game wrote on standard error so far.
  std::string errorOutput() const;
  const std::string& errorFile() const { return stderrPath_; }
  Launch launch() const { return launch_; }
  double now() const { return now_; }

 private:
  int reap(bool wait);
  void stayInBackground(double awayMs);
  json takeSounds();

  Launch launch_;
  pid_t pid_ = -1;
  int toGame_ = -1;
  void* fromGame_ = nullptr;  // FILE*
  std::string stderrPath_;
  double now_ = 0;
  int exitStatus_ = -1;
  std::vector<std::pair<double, double>> backgrounds_;  // (at, away ms), soonest first
  int backgroundsDone_ = 0;
  json heldEvents_ = json::array();  // heard before a background, not yet asked for
  std::vector<json> soundLog_;
};

}  // namespace e2e
