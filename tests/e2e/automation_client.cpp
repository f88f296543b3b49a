/*
 * Runs the game as a child process for end-to-end tests and talks to it in lines of JSON, one
 * command out and one answer back, over two pipes. Every command goes through send, which throws
 * when the game is gone; ask adds the expectation that the answer is ok, and touches, keys,
 * queries and waits are built on it. The client's clock, now_, follows the time in the answers,
 * and advance fits in any background trips that have been scheduled. The node searches work on the
 * tree the game returns, carrying position, alpha and visibility down from parent to child.
 */
#include "e2e/automation_client.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

extern char** environ;

namespace e2e {

namespace {

struct Affine {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;  // x' = a x + c y + tx, y' = b x + d y + ty
  // Combines the parent's transform with the node's own, the node's being applied first. Fields
  // that are absent count as no change. Under a parent at x = 10 scaled by 2, a child at x = 5
  // lands at 2 * 5 + 10 = 20.
  Affine then(const json& n) const {
    const double r = n.value("rotation", 0.0) * M_PI / 180.0;
    const double sx = n.value("xScale", 1.0), sy = n.value("yScale", 1.0);
    const double x = n.value("x", 0.0), y = n.value("y", 0.0);
    // local = T(x, y) R(r) S(sx, sy)
    const double la = std::cos(r) * sx, lb = std::sin(r) * sx, lc = -std::sin(r) * sy,
                 ld = std::cos(r) * sy;
    Affine out;
    out.a = a * la + c * lb;
    out.b = b * la + d * lb;
    out.c = a * lc + c * ld;
    out.d = b * lc + d * ld;
    out.tx = a * x + c * y + tx;
    out.ty = b * x + d * y + ty;
    return out;
  }
};

// Visits a parent before its children. Alpha multiplies on the way down, so 0.5 inside 0.5 gives
// 0.25, and a hidden parent hides everything below it. Hidden nodes are still collected, with
// `shown` false, so callers must check it.
void walk(const json& node, const Affine& parent, double alpha, bool shown, const Match& match,
          std::vector<Found>& out) {
  const Affine world = parent.then(node);
  alpha *= node.value("alpha", 1.0);
  shown = shown && node.value("visible", true);
  if (match(node)) out.push_back(Found{node, {world.tx, world.ty}, alpha, shown});
  if (node.contains("children"))
    for (const auto& c : node["children"]) walk(c, world, alpha, shown, match, out);
}

// The process id separates test processes running together, and the counter separates several
// clients within one.
std::string uniqueErrorPath() {
  static std::atomic<int> counter{0};
  return ::testing::TempDir() + "/wombaloo_stderr_" + std::to_string(getpid()) + "_" +
         std::to_string(counter++) + ".txt";
}

}  // namespace

// `bounds` holds two opposite corners, x at 0 and 2 and y at 1 and 3, so [10, 20, 30, 60] gives
// (20, 40). The node must have bounds.
Point Found::centre() const {
  const auto& b = node["bounds"];
  return {(b[0].get<double>() + b[2].get<double>()) / 2,
          (b[1].get<double>() + b[3].get<double>()) / 2};
}

// Booleans read as 1 or 0. A missing property, or one of another type such as text, gives
// `otherwise`.
double Found::prop(const std::string& key, double otherwise) const {
  if (!node.contains("props") || !node["props"].contains(key)) return otherwise;
  const auto& v = node["props"][key];
  if (v.is_number()) return v.get<double>();
  if (v.is_boolean()) return v.get<bool>() ? 1 : 0;
  return otherwise;
}

// Text comes back without quotes and any other value as its JSON, so 3 gives "3". A missing
// property and an empty text look the same.
std::string Found::propText(const std::string& key) const {
  if (!node.contains("props") || !node["props"].contains(key)) return "";
  const auto& v = node["props"][key];
  return v.is_string() ? v.get<std::string>() : v.dump();
}

bool Found::flag(const std::string& key) const {
  return prop(key, 0) != 0;
}

// The key and value are captured by copy, so the matcher can outlive the arguments it was made
// from.
Match withProp(const std::string& key, const json& value) {
  return [key, value](const json& n) {
    if (!n.contains("props") || !n["props"].contains(key)) return false;
    const json& v = n["props"][key];
    // Compared as doubles, so an integer 2 in the tree matches 2.0 in the test.
    if (v.is_number() && value.is_number()) return v.get<double>() == value.get<double>();
    return v == value;
  };
}

Match hasProp(const std::string& key) {
  return [key](const json& n) { return n.contains("props") && n["props"].contains(key); };
}

Match withFile(const std::string& file) {
  return [file](const json& n) { return n.contains("file") && n["file"] == file; };
}

Match withType(const std::string& type) {
  return [type](const json& n) { return n.value("type", "") == type; };
}

Match both(Match a, Match b) {
  return [a, b](const json& n) { return a(n) && b(n); };
}

std::vector<Found> findAll(const json& root, const Match& match) {
  std::vector<Found> out;
  walk(root, Affine{}, 1.0, true, match, out);
  return out;
}

// First in the order of the walk, parents before children, and possibly a hidden node.
std::optional<Found> findFirst(const json& root, const Match& match) {
  auto all = findAll(root, match);
  if (all.empty()) return std::nullopt;
  return all.front();
}

AutomationClient::AutomationClient(Launch launch) : launch_(std::move(launch)) {
  // A game that dies mid-command must fail the test, not kill it with SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  stderrPath_ = uniqueErrorPath();

  std::vector<std::string> args = {
      WOMBALOO_BINARY,
      "--headless",
      "--automation",
      "--seed",
      std::to_string(launch_.seed),
      "--size",
      std::to_string(launch_.width) + "x" + std::to_string(launch_.height),
      "--resources",
      launch_.resources};
  args.insert(args.end(), launch_.extraArgs.begin(), launch_.extraArgs.end());
  // Points into the strings of `args`, so it is filled only once that list is complete: adding to
  // `args` later could move the strings. `envp` below depends on `env` in the same way.
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);

  // The dummy drivers let the game run without a display or sound device. Inherited values for the
  // two are dropped, so that each name appears only once.
  std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy"};
  for (char** e = environ; *e; ++e) {
    const std::string entry = *e;
    if (entry.rfind("SDL_VIDEODRIVER=", 0) != 0 && entry.rfind("SDL_AUDIODRIVER=", 0) != 0)
      env.push_back(entry);
  }
  std::vector<char*> envp;
  for (auto& e : env) envp.push_back(e.data());
  envp.push_back(nullptr);

  // `in` carries commands to the game's standard input and `out` brings answers from its standard
  // output.
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], 0);
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  // Errors go to a file, not a third pipe, because nobody reads them while the game runs and a
  // full pipe would block it.
  posix_spawn_file_actions_addopen(&actions, 2, stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                   0644);
  // Once duplicated, the original ends must be closed in the child. If it kept a write end of its
  // own input, it would never see that input end.
  for (int fd : {in[0], in[1], out[0], out[1]}) posix_spawn_file_actions_addclose(&actions, fd);
  const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent drops the child's ends as well. With out[1] still open here, reading an answer
  // would wait for ever after the game died instead of reporting the end.
  close(in[0]);
  close(out[1]);
  // posix_spawn returns the error number itself. The destructor does not run when a constructor
  // throws, so the remaining ends are closed by hand.
  if (rc != 0) {
    close(in[1]);
    close(out[0]);
    pid_ = -1;
    throw std::runtime_error(std::string("cannot start the game: ") + std::strerror(rc));
  }
  toGame_ = in[1];
  // The stream takes over the descriptor, so fclose in the destructor closes both.
  fromGame_ = fdopen(out[0], "r");
}

// Asks the game to quit first, swallowing exceptions because none may leave a destructor. If the
// process has still not been collected, it is killed and waited for, so that no zombie stays
// behind.
AutomationClient::~AutomationClient() {
  if (pid_ > 0) {
    try {
      quit();
    } catch (...) {
    }
  }
  if (pid_ > 0) {
    kill(pid_, SIGKILL);
    reap(true);
  }
  if (toGame_ >= 0) close(toGame_);
  if (fromGame_) std::fclose(static_cast<FILE*>(fromGame_));
  std::remove(stderrPath_.c_str());
}

json AutomationClient::send(const json& command) {
  if (pid_ <= 0) throw std::runtime_error("the game is not running");
  std::string line = command.dump() + "\n";
  // WOMBALOO_AUTOMATION_RECORD=FILE keeps every command sent, one per line: the automation
  // fuzzer's seeds are a play-through recorded so (fuzz/corpus/automation.jsonl).
  if (const char* record = std::getenv("WOMBALOO_AUTOMATION_RECORD"))
    std::ofstream(record, std::ios::app) << line;
  const char* p = line.data();
  std::size_t left = line.size();
  // A pipe may take only part of a long command, so writing goes on from where it stopped; an
  // interrupted call is simply repeated.
  while (left > 0) {
    const ssize_t n = write(toGame_, p, left);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // Waits for the game to end so that its exit status is known before the message is put
      // together.
      reap(true);
      throw std::runtime_error("the game stopped reading (exit status " +
                               std::to_string(exitStatus_) + ")\n" + errorOutput());
    }
    p += n;
    left -= static_cast<std::size_t>(n);
  }
  std::string answer;
  auto* in = static_cast<FILE*>(fromGame_);
  char buffer[1 << 16];
  while (true) {
    if (!std::fgets(buffer, sizeof buffer, in)) {
      reap(true);
      throw std::runtime_error("the game ended while answering " + command.dump() +
                               " (exit status " + std::to_string(exitStatus_) + ")\n" +
                               errorOutput());
    }
    // An answer such as a whole tree can be longer than the buffer, so pieces are joined until the
    // newline that ends it.
    answer += buffer;
    if (!answer.empty() && answer.back() == '\n') break;
  }
  json parsed = json::parse(answer, nullptr, false);
  if (parsed.is_discarded()) throw std::runtime_error("an answer that is not JSON: " + answer);
  // Answers without a time leave the clock as it was.
  if (parsed.contains("time") && parsed["time"].is_number()) now_ = parsed["time"].get<double>();
  return parsed;
}

// A refused command marks the test as failed but does not stop it; the answer is returned either
// way.
json AutomationClient::ask(const json& command) {
  json a = send(command);
  EXPECT_TRUE(a.value("ok", false)) << command.dump() << " -> " << a.dump();
  return a;
}

// Splits the time at each scheduled trip. From 100 with ms = 50 and a trip at 120, it advances 20,
// goes to the background and back, then advances 30. Time away does not count. A trip exactly at
// the target waits for the next call.
double AutomationClient::advance(double ms) {
  const double target = now_ + ms;
  while (!backgrounds_.empty() && backgrounds_.front().first < target - 1e-9) {
    // A copy, since the entry is erased on the next line.
    const auto [at, away] = backgrounds_.front();
    backgrounds_.erase(backgrounds_.begin());
    if (at > now_) ask({{"cmd", "advance"}, {"ms", at - now_}});
    stayInBackground(away);
  }
  // Measured from the clock the game reported, so rounding in the pieces does not add up; the max
  // keeps the last piece from being negative.
  return ask({{"cmd", "advance"}, {"ms", std::max(0.0, target - now_)}})["time"].get<double>();
}

// `at` is a time on the game's clock, not a delay. Sorting lets advance look only at the front.
void AutomationClient::backgroundAt(double at, double awayMs) {
  backgrounds_.emplace_back(at, awayMs);
  std::sort(backgrounds_.begin(), backgrounds_.end());
}

// Sends the game away and back, and expects clock, frame, scene, overlay and tree to be unchanged.
// Sounds from before the trip are taken first and held for the next sounds(), so anything heard
// while away must have started there. It uses ask and never advance, which could start another
// trip inside this one.
void AutomationClient::stayInBackground(double awayMs) {
  const json sounds = takeSounds();  // kept: a loop over a part of a temporary reads freed memory
  for (const auto& e : sounds["events"]) heldEvents_.push_back(e);
  const json before = state();
  const json screen = tree();
  const json away = ask({{"cmd", "app"}, {"event", "background"}});
  EXPECT_EQ(away.value("paused", false), true);
  EXPECT_EQ(away["time"], before["time"]);
  const json ran = ask({{"cmd", "advance"}, {"ms", awayMs}});
  EXPECT_EQ(ran["frames"], 0) << "no frames in the background";
  EXPECT_EQ(ran["time"], before["time"]);
  const json heard = takeSounds();
  EXPECT_TRUE(heard["events"].empty()) << "a sound started in the background: " << heard.dump();
  for (const auto& stream : heard["playing"])
    EXPECT_EQ(stream.value("paused", false), true) << stream.dump();
  // The default of true makes an answer without "handled" fail too.
  EXPECT_EQ(key("back", "down").value("handled", true), false);
  EXPECT_EQ(key("back", "up").value("handled", true), false);
  const json still = state();
  EXPECT_EQ(still.value("paused", false), true);
  EXPECT_EQ(still["frame"], before["frame"]);
  EXPECT_EQ(still["scene"], before["scene"]);
  EXPECT_EQ(still["overlay"], before["overlay"]);
  EXPECT_TRUE(tree() == screen) << "something moved in the background";
  const json back = ask({{"cmd", "app"}, {"event", "foreground"}});
  EXPECT_EQ(back.value("paused", true), false);
  EXPECT_EQ(back["time"], before["time"]);
  ++backgroundsDone_;
}

void AutomationClient::touch(const std::string& phase, Point p, int id) {
  ask({{"cmd", "touch"}, {"phase", phase}, {"x", p.x}, {"y", p.y}, {"id", id}});
}

// One frame at 60 Hz passes between touch and release, so the game runs with the finger down. A
// scheduled background trip can fall in that gap.
void AutomationClient::tap(Point p, int id) {
  touch("began", p, id);
  advance(1000.0 / 60);
  touch("ended", p, id);
}

// With 4 steps the finger moves to 1/4, 2/4, 3/4 and the end, one frame each. With `lift` false it
// stays down, and the caller must end the touch with the same id.
void AutomationClient::drag(Point from, Point to, int steps, int id, bool lift) {
  touch("began", from, id);
  for (int i = 1; i <= steps; ++i) {
    advance(1000.0 / 60);
    const double t = static_cast<double>(i) / steps;
    touch("moved", {from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t}, id);
  }
  if (lift) {
    advance(1000.0 / 60);
    touch("ended", to, id);
  }
}

json AutomationClient::key(const std::string& name, const std::string& phase) {
  return ask({{"cmd", "key"}, {"name", name}, {"phase", phase}});
}

void AutomationClient::pressBack() {
  key("back", "down");
  key("back", "up");
}

json AutomationClient::state() {
  return ask({{"cmd", "state"}});
}

json AutomationClient::tree() {
  return ask({{"cmd", "tree"}}).value("root", json::object());
}

json AutomationClient::tree(const std::string& scene) {
  return ask({{"cmd", "tree"}, {"scene", scene}}).value("root", json::object());
}

// Also copies the file and time of each event into soundLog_. Both sounds() and the background
// trip come through here, so held events are logged once.
json AutomationClient::takeSounds() {
  json a = ask({{"cmd", "sounds"}});
  for (const auto& e : a.value("events", json::array()))
    soundLog_.push_back({{"file", e.value("file", "")}, {"time", e.value("time", 0.0)}});
  return a;
}

// Held events go first because they are older, and are then cleared so that they are handed out
// only once.
json AutomationClient::sounds() {
  json a = takeSounds();
  if (!heldEvents_.empty()) {
    json events = heldEvents_;
    for (auto& e : a["events"]) events.push_back(e);
    a["events"] = events;
    heldEvents_ = json::array();
  }
  return a;
}

std::vector<std::string> AutomationClient::console() {
  return ask({{"cmd", "console"}})["lines"].get<std::vector<std::string>>();
}

// Tests the condition before moving, so one that already holds costs no time, and once more after
// the last step. Time moves in whole steps and can pass the limit: 100 with steps of 60 checks at
// 0, 60 and 120. The step must be above zero.
bool AutomationClient::advanceUntil(const std::function<bool()>& done, double limitMs,
                                    double stepMs) {
  const double limit = now_ + limitMs;
  while (!done()) {
    if (now_ >= limit) return false;
    advance(stepMs);
  }
  return true;
}

// The scene's name alone is not enough: the transition must have finished too.
bool AutomationClient::waitForScene(const std::string& scene, double limitMs) {
  return advanceUntil(
      [&] {
        const json s = state();
        return s["scene"] == scene && !s["transition"].get<bool>();
      },
      limitMs);
}

bool AutomationClient::waitForOverlay(const std::string& overlay, double limitMs) {
  return advanceUntil(
      [&] {
        const json s = state();
        // An empty name waits until no overlay is open.
        const bool match = overlay.empty() ? s["overlay"].is_null() : s["overlay"] == overlay;
        return match && !s["transition"].get<bool>();
      },
      limitMs);
}

// Waits without a time limit for the process to end. Setting toGame_ to -1 keeps the destructor
// from closing it again, and a second call returns the stored status.
int AutomationClient::quit() {
  if (pid_ <= 0) return exitStatus_;
  const json a = send({{"cmd", "quit"}});
  (void)a;
  close(toGame_);
  toGame_ = -1;
  return reap(true);
}

// Without `wait`, a game that is still running leaves pid_ and the stored status as they were.
int AutomationClient::reap(bool wait) {
  if (pid_ <= 0) return exitStatus_;
  int status = 0;
  pid_t r;
  do {
    r = waitpid(pid_, &status, wait ? 0 : WNOHANG);
  } while (r < 0 && errno == EINTR);
  if (r == pid_) {
    // A death by signal is reported as 128 plus its number, as shells do: SIGKILL, 9, gives 137.
    exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status)
                                    : (WIFSIGNALED(status) ? 128 + WTERMSIG(status) : -1);
    // Marks the process as collected. Its id may be reused by the system, so it must not be waited
    // for or killed again.
    pid_ = -1;
  }
  return exitStatus_;
}

// Reads the whole file afresh, so it can be called while the game is still running and gives what
// has been written so far.
std::string AutomationClient::errorOutput() const {
  std::ifstream in(stderrPath_);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

}  // namespace e2e
