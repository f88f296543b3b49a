// A figure: a skeleton made from a texture atlas, its picture and a skeleton JSON file, drawn
// into its own display group as one batched mesh, with an animation state that mixes named
// animations. The three files are parsed once per path and shared by later figures.
#pragma once

#include <memory>
#include <string>

#include "engine/display/mesh.hpp"

namespace engine {

class Engine;

class Figure {
 public:
  // Null (with the file and the reason reported once on stderr) when a file is missing or bad.
  static std::shared_ptr<Figure> load(Engine& engine, const std::string& atlasFile,
                                      const std::string& imageFile, const std::string& jsonFile,
                                      const std::string& name);
  ~Figure();
  // Forgets the parsed files kept for later figures (for measuring cold loads).
  static void clearParsedCache();

  // The display group the figure draws into; position, scale and opacity of the group are
  // the game's; the skeleton's own scale (below) sizes and mirrors the figure.
  const std::shared_ptr<MeshNode>& group() const { return group_; }
  void setScale(float scaleX, float scaleY);
  float scaleX() const;
  float scaleY() const;
  bool setSkin(const std::string& name);

  void setDefaultMix(float seconds);
  void setMix(const std::string& from, const std::string& to, float seconds);
  float mix(const std::string& from, const std::string& to) const;
  // False when the figure has no animation of that name.
  bool setAnimation(int track, const std::string& name, bool loop);
  bool addAnimation(int track, const std::string& name, bool loop, float delaySeconds);
  bool hasAnimation(const std::string& name) const;
  std::string currentAnimation(int track = 0) const;

  // One frame: advance the state, apply it, pose the bones and rebuild the mesh.
  void update(float seconds);
  void apply();
  void updateWorldTransform();

  float animSpeed = 1;  // the game's speed factor

 private:
  struct Impl;
  explicit Figure(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
  std::shared_ptr<MeshNode> group_;
};

}  // namespace engine
