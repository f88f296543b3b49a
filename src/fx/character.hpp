// Bringing animated figures in and keeping them moving. `loadCharacter` turns a figure's three
// files into a CharacterRecord placed in a display group, hidden until the driver's first
// frame; `CharacterDriver::update` moves every record of a scene on by the time since the frame
// before, times the record's speed factor, which slowly falls toward 0.8 where asked.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/display/mesh.hpp"
#include "engine/skeleton/figure.hpp"

namespace engine {
class Engine;
}

namespace game {

enum class FileLayout {
  Nested,  // F/N/N.atlas, F/N/N.png, F/N/N.json
  Flat,    // F/N.atlas, F/N.png, F/N.json (the title figure)
};

struct CharacterVariant {
  FileLayout layout = FileLayout::Nested;
  bool hiddenUntilFirstFrame = true;
  float actionMix = 0.4f;  // mix between "reposo" and "accion" both ways; 0 sets none
};

struct CharacterRecord {
  std::shared_ptr<engine::Figure> skeleton;
  // The display group: name, numSke, position and visibility live here.
  engine::MeshNode& group() const { return *skeleton->group(); }
  engine::Figure& state() const { return *skeleton; }
};

using RecordList = std::vector<CharacterRecord>;

// One figure to load, by name: `loadCharacter(engine, view, {.folder = "escena1", .name =
// "trex", .x = 480, .y = 360}, variant, records)`.
struct CharacterSpec {
  std::string folder;                // F: the figure's files are F/N/N.* or, flat, F/N.*
  std::string name;                  // N, also the name of its sound
  float x = 0, y = 0;                // where its root stands in the parent
  float xScale = 1, yScale = 1;      // the skeleton's size; a negative xScale mirrors it
  std::string animation = "reposo";  // the starting animation, looping
  float speed = 1;                   // the speed factor animSpeed
  std::string skin;                  // empty: the default skin
};

// Loads `figure` into `parent`, above what it holds, with the skeleton's scale (xScale,
// -yScale): its y-up world turns y-down on screen. `numSke` is the list's length plus one:
// append the record at once. nullopt when the files are missing or bad (reported on stderr);
// the game goes on without that figure.
std::optional<CharacterRecord> loadCharacter(engine::Engine& engine, engine::Group& parent,
                                             const CharacterSpec& figure,
                                             const CharacterVariant& variant,
                                             const RecordList& list);

// The per-frame driver of one scene. It keeps the time of the last frame it handled (0 before
// the first), which outlives the scene's visits.
class CharacterDriver {
 public:
  explicit CharacterDriver(bool decay) : decay_(decay) {}
  void update(RecordList& records, double nowMs);
  double previousSeconds() const { return previous_; }

 private:
  bool decay_;
  double previous_ = 0;
};

}  // namespace game
