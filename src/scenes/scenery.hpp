// The moving landscape of the silhouette puzzle scenes: one table of layers per scene
// (backgrounds, scenery figures, pictures, sprites, flying insects, bubbles, lights, stars, a
// flock), built bottom first, each with its motion, plus the movers run on every frame. It takes
// no touches and nothing in the game depends on it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/display/image.hpp"
#include "engine/display/sprite.hpp"
#include "engine/scene/scene.hpp"
#include "fx/character.hpp"
#include "scenes/puzzle_data.hpp"

namespace game {

enum class SceneryKind {
  Background,  // a picture centred on the content centre
  Skeleton,    // a scenery figure, appended to the record list
  Picture,     // a plain picture
  Sprite,      // a sprite cut from a sheet, its one sequence looping
  Insects,     // a group of sprites flying along wave-like paths, moved every frame
  Bubbles,     // an empty group; bubbles rise in it, a pair every 51 frames
  Lights,      // an empty group; lights rise in it, one every 51 frames
  Stars,       // twinkling stars scattered over the visible screen
  Flock,       // a group of birds flying across together
};

enum class Motion {
  None,
  Sway,
  DriftRight,
  DriftLeft,
  FlockFlight,
  Stretch,
  Rustle,
  Bulge,
  Twinkle
};

struct SpriteSheet {
  std::string file;  // in the scene folder
  float frameW = 0, frameH = 0;
  int frames = 1;
  std::string sequence;  // plays frames 1 to `frames` in `timeMs`, looping
  double timeMs = 0;
};

// One flying insect: x = homeX + reachX·sin(t/periodX), y = homeY + reachY·sin(t/periodY),
// t in ms since the scene was first loaded in the run.
struct Flier {
  SpriteSheet sheet;
  float homeX, homeY;
  float reachX, periodX, reachY, periodY;
  bool mirrored = false;
};

struct SceneryLayer {
  SceneryKind kind;
  std::string file;  // picture or sheet in the scene folder, or the figure's name
  LeftX x{0};
  float y = 0;
  float xScale = 1, yScale = 1;
  float anchorX = 0.5f, anchorY = 0.5f;
  float alpha = 1;
  Motion motion = Motion::None;
  bool widened = false;            // stretched horizontally to ANCHOt when narrower
  bool rightEdgeWhenWide = false;  // hangs from RIGHT on screens wider than 1480
  std::string animation = "animation";
  float speed = 1;  // a figure's speed factor
  SpriteSheet sheet;
  std::vector<Flier> fliers;
  int count = 0;  // stars
};

// The layers of themed scene n, bottom first (the table is in themed_scenes.cpp); throws
// std::out_of_range naming n when it has none.
const std::vector<SceneryLayer>& sceneryLayers(int n);

// The scenery of one scene. The time base and the frame counters belong to the scene and carry
// over from one visit to the next; everything else belongs to the view of the visit.
class Scenery {
 public:
  // Builds every layer of scene n into `view`, from the folder `folder`, starting their motions.
  void build(engine::Scene& scene, engine::Group& view, int n, const std::string& folder,
             const CharacterVariant& variant, RecordList& records);
  // The insects fly above the silhouettes.
  void bringInsectsToFront();
  // The movers of one frame: insects, bubbles and lights.
  void update(double nowMs);

 private:
  // The motions, each repeating by itself until the scene's tweens are cancelled.
  void sway(const engine::NodePtr& node);
  void driftRight(const engine::NodePtr& node);
  void driftLeft(const engine::NodePtr& node);
  void flockFlight(const engine::NodePtr& node);
  void stretch(const engine::NodePtr& node);
  void rustle(const engine::NodePtr& node);
  void bulge(const std::shared_ptr<engine::Image>& image);
  void twinkle(const engine::NodePtr& node);

  void startMotion(Motion motion, const engine::NodePtr& node);
  void releaseBubble(float x0);
  void releaseLight(float x0);

  engine::Scene* scene_ = nullptr;
  std::optional<double> firstLoadMs_;
  int bubbleFrames_ = 0, lightFrames_ = 0;
  // This visit's movers.
  struct FlierNode {
    std::weak_ptr<engine::Sprite> sprite;
    Flier path;
  };
  std::weak_ptr<engine::Group> insects_;
  std::vector<FlierNode> fliers_;
  std::weak_ptr<engine::Group> bubbles_, lights_;
  std::string lightFile_;
};

}  // namespace game
