/*
 * Drives the engine from text commands, one JSON object per line, and answers each with one line
 * of JSON. `run` reads lines and passes them to `handle`, which parses and hands the object to
 * `command`; that one checks the fields, calls the engine and fills in the answer. Helpers report
 * a bad field by throwing, and `handle` turns the exception into an answer with `ok` false, so a
 * bad command does not end the loop. The quit command only sets a flag that `run` looks at before
 * its next read.
 */
#include "engine/automation/automation.hpp"

#include <cmath>
#include <iostream>
#include <stdexcept>

#include "engine/core/limits.hpp"
#include "engine/engine.hpp"
#include "engine/resources/files.hpp"

namespace engine {

using nlohmann::json;

namespace {

// A command that is refused; its message becomes the `error` text of the answer.
struct BadRequest : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Answers are written with any byte that is not UTF-8 replaced, so no answer fails to write.
std::string line(const json& answer) {
  // An indent of -1 writes no line breaks, and those inside strings are escaped, so an answer
  // always fills exactly one line.
  return answer.dump(-1, ' ', false, json::error_handler_t::replace);
}

// At most `limit` bytes of `text`, as printable ASCII: other bytes become \xNN, and what is
// left out is counted. Safe to put in any answer, whatever the input was.
std::string printable(std::string_view text, std::size_t limit) {
  std::string out;
  std::size_t i = 0;
  // The limit is tested before each byte is added, so an escape of four characters may run up to
  // three past it: with a limit of 5, "abcd" and a newline give the eight characters abcd\x0a.
  for (; i < text.size() && out.size() < limit; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The backslash is escaped as well, so a \xNN in the result always stands for a byte and never
    // for text that merely looked like one.
    if (c >= 0x20 && c < 0x7f && c != '\\') {
      out.push_back(static_cast<char>(c));
    } else {
      static constexpr char kHex[] = "0123456789abcdef";
      out += {'\\', 'x', kHex[c >> 4], kHex[c & 15]};
    }
  }
  if (i < text.size()) out += "... (" + std::to_string(text.size() - i) + " more bytes)";
  return out;
}

std::string tooLong(std::size_t length) {
  return "a command is at most " + std::to_string(limits::kMaxCommandBytes) +
         " bytes; this one has " + std::to_string(length);
}

// A piece of the command, quoted in an error answer.
std::string inQuotes(std::string_view text) {
  return "'" + printable(text, limits::kMaxQuotedBytes) + "'";
}

// Whole numbers and fractions are both accepted. The type is checked before `get`, because the
// library's own type error would be answered as "not valid JSON".
double number(const json& request, const char* key) {
  if (!request.contains(key) || !request[key].is_number())
    throw BadRequest(std::string("'") + key + "' must be a number");
  const double v = request[key].get<double>();
  if (!std::isfinite(v)) throw BadRequest(std::string("'") + key + "' must be finite");
  return v;
}

std::string text(const json& request, const char* key) {
  if (!request.contains(key) || !request[key].is_string())
    throw BadRequest(std::string("'") + key + "' must be a string");
  return request[key].get<std::string>();
}

json describeNode(const Node& node, const Affine& parentWorld, double nowMs) {
  // The transform is built up on the way down, so the bounds of a nested node come out in the same
  // coordinates as those of the topmost one.
  const Affine world = parentWorld * node.localTransform();
  json j;
  j["type"] = node.typeName();
  j["x"] = node.x;
  j["y"] = node.y;
  j["xScale"] = node.xScale;
  j["yScale"] = node.yScale;
  j["rotation"] = node.rotation;
  j["alpha"] = node.alpha;
  j["visible"] = node.visible;
  Box box;
  node.collectBounds(world, box);
  // A node that draws nothing still gets four numbers: a box of no size at its own origin.
  j["bounds"] = box.empty() ? json::array({world.tx, world.ty, world.tx, world.ty})
                            : json::array({box.x0, box.y0, box.x1, box.y1});
  if (!node.props().empty()) {
    json props = json::object();
    for (const auto& entry : node.props())
      std::visit([&](const auto& v) { props[entry.first] = v; }, entry.second);
    j["props"] = props;
  }
  Fields fields;
  // The node's own fields go beside the common keys above and replace one of the same name. The
  // props sit in an object of their own and cannot clash.
  node.describe(fields, nowMs);
  // (Not a structured binding: Emscripten's clang cannot capture one in a lambda.)
  for (const auto& field : fields)
    std::visit([&](const auto& v) { j[field.first] = v; }, field.second);
  if (node.isContainer()) {
    json children = json::array();
    for (const auto& c : node.children()) children.push_back(describeNode(*c, world, nowMs));
    j["children"] = children;
  }
  return j;
}

}  // namespace

Automation::Automation(Engine& engine, std::function<json()> globals)
    : engine_(engine), globals_(std::move(globals)), advanceLimit_(limits::kMaxAdvanceMs) {}

json Automation::describe(const Node& node) const {
  // Starting from the parent's world transform gives a node the same bounds whether it is
  // described alone or as part of the whole tree.
  const Affine parent = node.parent() ? node.parent()->worldTransform() : Affine{};
  return describeNode(node, parent, engine_.now());
}

std::string Automation::handle(const std::string& text) {
  json answer;
  // `json::exception` is itself a `std::exception`, so its handler has to stay first; otherwise
  // the "not valid JSON" wording would never be used. The length is checked before parsing, for
  // callers that do not come through `run`.
  try {
    if (text.size() > limits::kMaxCommandBytes) throw BadRequest(tooLong(text.size()));
    const json request = json::parse(text);
    if (!request.is_object()) throw BadRequest("a command is a JSON object");
    answer = command(request);
    answer["ok"] = true;
  } catch (const json::exception& e) {
    // The parser's message quotes what it read: kept short and printable.
    answer = {{"ok", false},
              {"error", "not valid JSON: " + printable(e.what(), limits::kMaxErrorBytes)}};
  } catch (const std::exception& e) {
    answer = {{"ok", false}, {"error", printable(e.what(), limits::kMaxErrorBytes)}};
  }
  return line(answer);
}

// Builds the answer without `ok`, which `handle` adds once this has returned normally.
json Automation::command(const json& request) {
  const std::string cmd = text(request, "cmd");
  json a = json::object();
  if (cmd == "advance") {
    const double ms = number(request, "ms");
    if (ms < 0) throw BadRequest("'ms' must not be negative");
    if (ms > advanceLimit_)
      throw BadRequest("'ms' is at most " + std::to_string(static_cast<long long>(advanceLimit_)) +
                       " (one advance; send more for longer)");
    // Only whole frames are run, so the time reached can pass the target: if a frame took 10 ms,
    // an advance of 25 would run three and report 30. The tiny tolerance keeps rounding in the
    // summed time from adding a frame. A quit request or a pause ends the loop early, still with
    // `ok` true, so the caller should read `time` and `frames` rather than assume the full span.
    const double target = engine_.now() + ms;
    long long frames = 0;
    while (engine_.now() < target - 1e-9 && !engine_.quitRequested() && !engine_.paused()) {
      engine_.advanceFrame();
      ++frames;
    }
    a["time"] = engine_.now();
    a["frames"] = frames;
  } else if (cmd == "touch") {
    const std::string phase = text(request, "phase");
    const float x = static_cast<float>(number(request, "x")),
                y = static_cast<float>(number(request, "y"));
    int id = 1;
    if (request.contains("id")) {
      const json& given = request["id"];
      if (!given.is_number_integer()) throw BadRequest("'id' must be a whole number");
      // Read at full width first: a large id must not wrap onto a small one.
      const bool inRange =
          given.is_number_unsigned()
              ? given.get<std::uint64_t>() <= std::uint64_t(limits::kMaxTouchId)
              : given.get<std::int64_t>() >= 0 && given.get<std::int64_t>() <= limits::kMaxTouchId;
      // Narrowed to a 32-bit int first, 4294967297 would have become 1, the default id, and been
      // taken for that touch.
      if (!inRange)
        throw BadRequest("'id' must be from 0 to " + std::to_string(limits::kMaxTouchId));
      id = static_cast<int>(given.get<std::int64_t>());
    }
    TouchPhase p;
    if (phase == "began")
      p = TouchPhase::Began;
    else if (phase == "moved")
      p = TouchPhase::Moved;
    else if (phase == "ended")
      p = TouchPhase::Ended;
    else if (phase == "cancelled")
      p = TouchPhase::Cancelled;
    else
      throw BadRequest("unknown touch phase " + inQuotes(phase));
    // Each id has to go through began, then any moves, then ended or cancelled. A step out of turn
    // is refused here, before the engine is told of it.
    const bool down = engine_.touches().isDown(id);
    if (p == TouchPhase::Began && down)
      throw BadRequest("touch " + std::to_string(id) + " is already down");
    if (p != TouchPhase::Began && !down)
      throw BadRequest("touch " + std::to_string(id) + " is not down");
    engine_.touch(p, x, y, id);
    a["time"] = engine_.now();
  } else if (cmd == "key") {
    const std::string name = text(request, "name");
    if (name.size() > limits::kMaxKeyNameBytes)
      throw BadRequest("a key name is at most " + std::to_string(limits::kMaxKeyNameBytes) +
                       " bytes");
    const std::string phase = text(request, "phase");
    if (phase != "down" && phase != "up") throw BadRequest("key phase must be 'down' or 'up'");
    a["handled"] = engine_.key(name, phase == "down" ? KeyPhase::Down : KeyPhase::Up);
    a["time"] = engine_.now();
  } else if (cmd == "state") {
    auto& scenes = engine_.scenes();
    a["time"] = engine_.now();
    a["frame"] = engine_.clock().frame();
    a["fps"] = engine_.clock().framesPerSecond();
    // A missing scene or overlay is written as null, so it cannot be mistaken for one with an
    // empty name.
    a["scene"] = scenes.current() ? json(scenes.currentName()) : json(nullptr);
    a["previous"] = scenes.previousName().empty() ? json(nullptr) : json(scenes.previousName());
    a["overlay"] = scenes.overlay() ? json(scenes.overlay()->name()) : json(nullptr);
    a["overlayModal"] = scenes.overlayModal();
    a["transition"] = scenes.inTransition();
    a["globals"] = globals_ ? globals_() : json::object();
    a["objects"] = Node::liveCount();
    a["paused"] = engine_.paused();
  } else if (cmd == "app") {
    // The same path as the platform's own background and foreground.
    const std::string event = text(request, "event");
    if (event != "background" && event != "foreground")
      throw BadRequest("app event must be 'background' or 'foreground'");
    engine_.setBackground(Background::App, event == "background");
    a["time"] = engine_.now();
    a["paused"] = engine_.paused();
  } else if (cmd == "tree") {
    const Node* root = &engine_.stage();
    if (request.contains("scene")) {
      const std::string which = text(request, "scene");
      // The word "overlay" is taken to mean the overlay now showing, so a scene of that name could
      // not be asked for here.
      Scene* s = which == "overlay" ? engine_.scenes().overlay() : engine_.scenes().find(which);
      // A scene can be known and yet have no view; both cases get the same answer.
      if (!s || !s->view()) throw BadRequest("no view for " + inQuotes(which));
      root = s->view();
    }
    a["root"] = describe(*root);
  } else if (cmd == "sounds") {
    json events = json::array();
    // Taking the events empties the list, so each sound is reported by one command only; a second
    // request straight after has no events but still lists the streams playing.
    for (const auto& e : engine_.audio().takeEvents()) {
      json entry = {{"file", e.file}, {"time", e.time}, {"loop", e.loop}, {"stream", e.stream}};
      // `silent`, `paused` and `volume` are written only when they differ from the usual, so an
      // absent key means heard, not paused and full volume.
      if (e.silent) entry["silent"] = true;
      events.push_back(entry);
    }
    json playing = json::array();
    for (const auto& s : engine_.audio().playingStreams()) {
      json entry = {{"file", s.file}, {"loop", s.loop}};
      if (s.paused) entry["paused"] = true;
      if (s.volume < 1) entry["volume"] = s.volume;
      playing.push_back(entry);
    }
    a["events"] = events;
    a["playing"] = playing;
  } else if (cmd == "console") {
    a["lines"] = engine_.takeConsole();
  } else if (cmd == "screenshot") {
    const std::string path = text(request, "path");
    // Gives no file for a path outside the screenshot folder, and nothing is written then.
    const auto file = files::below(screenshots_, path);
    if (!file)
      throw BadRequest("a screenshot is written only below " + inQuotes(screenshots_.string()) +
                       ", not to " + inQuotes(path));
    std::string why;
    if (!engine_.screenshot(*file, &why))
      throw BadRequest("could not write " + inQuotes(path) + ": " + why);
    a["width"] = engine_.metrics().pixelWidth;
    a["height"] = engine_.metrics().pixelHeight;
  } else if (cmd == "quit") {
    // The answer to this command is still written; `run` stops afterwards.
    quit_ = true;
  } else {
    throw BadRequest("unknown command " + inQuotes(cmd));
  }
  return a;
}

void Automation::run(std::istream& in, std::ostream& out) {
  // Lines are read up to one byte past the bound; the rest of a longer line is skipped
  // unread, so a line of any length costs no more memory than the bound.
  std::string text;
  while (!quit_ && in) {
    text.clear();
    std::size_t length = 0;
    int c;
    while ((c = in.get()) != std::char_traits<char>::eof() && c != '\n') {
      // `length` counts every byte while `text` stops growing at one past the bound. With a bound
      // of 4, a line of 7 bytes keeps 5 and is reported as having 7.
      if (length++ <= limits::kMaxCommandBytes) text.push_back(static_cast<char>(c));
    }
    // End of input ends the loop only when nothing was read before it, so a last line without a
    // newline is still answered.
    if (c == std::char_traits<char>::eof() && length == 0) break;
    // Blank lines get no answer, so a caller that pairs answers with commands must not count them.
    // The carriage return is listed for lines that end in CR LF.
    if (text.find_first_not_of(" \t\r") == std::string::npos) continue;
    // Each answer is flushed at once, since a caller on a pipe may wait for it before sending the
    // next command.
    if (length > limits::kMaxCommandBytes)
      out << line({{"ok", false}, {"error", tooLong(length)}}) << "\n" << std::flush;
    else
      out << handle(text) << "\n" << std::flush;
  }
}

}  // namespace engine
