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

// Loads figure `name` from `folder` into `parent` at (x, y), with the skeleton's scale
// (xScale, -yScale), starting `animation` looping at speed factor `speed`. `numSke` is the
// list's length plus one: append the record at once. nullopt when the files are missing or bad
// (reported on stderr); the game goes on without that figure.
std::optional<CharacterRecord> loadCharacter(engine::Group& parent, const std::string& folder,
                                             const std::string& name, float x, float y,
                                             float xScale, float yScale,
                                             const std::string& animation, float speed,
                                             const CharacterVariant& variant,
                                             const RecordList& list, const std::string& skin = {});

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
