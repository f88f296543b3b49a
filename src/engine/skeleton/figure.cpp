/*
 * Ties a parsed skeleton, its animation state and a mesh to the display group that shows them.
 * Loading takes the parsed data from a cache or builds it from the atlas and JSON texts; each
 * figure then gets its own skeleton, state and mesh over that shared, read-only data. A frame is
 * three calls in this order: update advances time, apply passes the state on to the skeleton, and
 * updateWorldTransform rebuilds the mesh and copies it into the group. Until that last call the
 * group keeps its former vertices, so a new pose, scale or skin does not show before it.
 */
#include "engine/skeleton/figure.hpp"

#include <map>

#include "engine/core/limits.hpp"
#include "engine/engine.hpp"
#include "engine/skeleton/core/animation_state.hpp"
#include "engine/skeleton/core/atlas.hpp"
#include "engine/skeleton/core/skeleton.hpp"
#include "engine/skeleton/core/skeleton_data.hpp"

namespace engine {

namespace {

// Parsed figures by skeleton file, kept for the next visit; bounded because a long play
// meets every figure of every scene.
struct ParsedFigure {
  std::shared_ptr<const skeleton::SkeletonData> data;
};
std::map<std::string, ParsedFigure>& parsedCache() {
  static std::map<std::string, ParsedFigure> cache;
  return cache;
}
constexpr std::size_t kParsedCacheEntries = 96;

}  // namespace

// Members are built in the order declared here, so stateData must stay above state, whose
// constructor takes it.
struct Figure::Impl {
  std::shared_ptr<const skeleton::SkeletonData> data;
  skeleton::Skeleton skeleton;
  skeleton::AnimationStateData stateData;
  skeleton::AnimationState state;
  TexturePtr texture;
  skeleton::Mesh mesh;

  Impl(std::shared_ptr<const skeleton::SkeletonData> d, TexturePtr t)
      : data(d), skeleton(d), stateData(d), state(stateData), texture(std::move(t)) {}
};

Figure::Figure(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {
  group_ = std::make_shared<MeshNode>();
  group_->texture = impl_->texture;
}

Figure::~Figure() = default;

void Figure::clearParsedCache() {
  parsedCache().clear();
}

std::shared_ptr<Figure> Figure::load(Engine& engine, const std::string& atlasFile,
                                     const std::string& imageFile, const std::string& jsonFile,
                                     const std::string& name) {
  Resources& resources = engine.resources();
  auto& cache = parsedCache();
  std::shared_ptr<const skeleton::SkeletonData> data;
  // The JSON path alone is the key. On a hit neither text file is read, and atlasFile plays no
  // part.
  if (auto it = cache.find(jsonFile); it != cache.end()) {
    data = it->second.data;
  } else {
    // Files larger than a figure may be are refused before they are parsed.
    auto atlasText = resources.readText(atlasFile, limits::kMaxAtlasFileBytes);
    if (!atlasText) return nullptr;
    std::string error;
    auto atlas = skeleton::parseAtlas(*atlasText, error);
    if (!atlas) {
      resources.report(atlasFile, "bad atlas: " + error);
      return nullptr;
    }
    auto json = resources.readText(jsonFile, limits::kMaxSkeletonFileBytes);
    if (!json) return nullptr;
    data = skeleton::parseSkeletonData(*json, *atlas, error);
    if (!data) {
      resources.report(jsonFile, "bad skeleton: " + error);
      return nullptr;
    }
    // A full cache is emptied whole: with 96 entries held, the 97th file ends up alone in it.
    // Living figures keep their data through their own shared pointers.
    if (cache.size() >= kParsedCacheEntries) cache.clear();
    cache[jsonFile] = {data};
  }
  // The picture is asked for on a hit as well as on a miss; if it is missing, the data parsed
  // above still stays cached.
  TexturePtr texture = resources.texture(imageFile);
  if (!texture) return nullptr;
  // The constructor is private, so make_shared could not reach it.
  auto figure = std::shared_ptr<Figure>(new Figure(std::make_unique<Impl>(data, texture)));
  figure->group_->figure = name;
  figure->impl_->skeleton.setToSetupPose();
  figure->impl_->skeleton.updateWorldTransform();
  figure->impl_->skeleton.buildMesh(figure->impl_->mesh);
  figure->updateWorldTransform();
  return figure;
}

void Figure::setScale(float scaleX, float scaleY) {
  impl_->skeleton.setScale(scaleX, scaleY);
}
float Figure::scaleX() const {
  return impl_->skeleton.scaleX();
}
float Figure::scaleY() const {
  return impl_->skeleton.scaleY();
}
bool Figure::setSkin(const std::string& name) {
  return impl_->skeleton.setSkin(name);
}

void Figure::setDefaultMix(float seconds) {
  impl_->stateData.setDefaultMix(seconds);
}
void Figure::setMix(const std::string& from, const std::string& to, float seconds) {
  impl_->stateData.setMix(from, to, seconds);
}
float Figure::mix(const std::string& from, const std::string& to) const {
  return impl_->stateData.getMix(from, to);
}

bool Figure::setAnimation(int track, const std::string& name, bool loop) {
  const bool ok = impl_->state.setAnimation(track, name, loop);
  // The group carries the name of track 0 only, and a refused name leaves the former one standing.
  if (ok && track == 0) group_->animation = name;
  return ok;
}

bool Figure::addAnimation(int track, const std::string& name, bool loop, float delaySeconds) {
  return impl_->state.addAnimation(track, name, loop, delaySeconds);
}

bool Figure::hasAnimation(const std::string& name) const {
  return impl_->data->findAnimation(name) != nullptr;
}

std::string Figure::currentAnimation(int track) const {
  return std::string(impl_->state.currentAnimationName(track));
}

void Figure::update(float seconds) {
  impl_->state.update(seconds);
  // Read back after each step, since an animation queued by addAnimation may have taken over track
  // 0 without a call to setAnimation.
  group_->animation = currentAnimation(0);
}

void Figure::apply() {
  impl_->state.apply(impl_->skeleton);
}

void Figure::updateWorldTransform() {
  impl_->skeleton.updateWorldTransform();
  impl_->skeleton.buildMesh(impl_->mesh);
  auto& out = group_->vertices;
  // Resizing in place lets the vector keep its storage from frame to frame while the mesh does not
  // grow.
  out.resize(impl_->mesh.vertices.size());
  for (std::size_t i = 0; i < out.size(); ++i) {
    const auto& v = impl_->mesh.vertices[i];
    out[i] = {v.x, v.y, v.u, v.v, v.r, v.g, v.b, v.a};
  }
  group_->indices = impl_->mesh.indices;
}

}  // namespace engine
