// Skeleton core costs: one frame of 14 animated figures (advance, apply, world transforms,
// mesh) and the cold parse of one figure's atlas and JSON. The rig is synthetic, about the
// size of the game's figures: 20 bones, one region per bone, two animations with Bézier keys.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/skeleton/core/animation_state.hpp"
#include "engine/skeleton/core/atlas.hpp"
#include "engine/skeleton/core/skeleton.hpp"
#include "engine/skeleton/core/skeleton_data.hpp"

namespace {

using namespace engine::skeleton;

// The atlas lays regions out in an 8 by 8 grid of 64 px cells on a 512 px page, so more than 64
// bones would run off it.
constexpr int kBones = 20;
constexpr int kFigures = 14;

struct FigureText {
  std::string atlas, json;
};

// Bone i hangs from (i - 1) / 2 (a binary tree), so chains are a few levels deep.
FigureText makeFigure() {
  FigureText t;
  t.atlas = "figure.png\nsize: 512, 512\nformat: RGBA8888\nfilter: Linear, Linear\nrepeat: none\n";
  for (int i = 0; i < kBones; ++i) {
    const int x = (i % 8) * 64, y = (i / 8) * 64;
    // Every third region is stored rotated, so both layouts go through the parser and the mesh. A
    // 40x56 region fits its 64 px cell either way round. The 48x60 `orig` matches the attachment
    // size given in the skin below.
    t.atlas += "part" + std::to_string(i) + "\n  rotate: " + (i % 3 == 0 ? "true" : "false") +
               "\n  xy: " + std::to_string(x) + ", " + std::to_string(y) + "\n  size: 40, 56\n" +
               "  orig: 48, 60\n  offset: 4, 2\n  index: -1\n";
  }
  std::string bones, slots, attachments, idle, action;
  for (int i = 0; i < kBones; ++i) {
    const std::string n = std::to_string(i);
    const std::string sep = i ? "," : "";
    // Bone 0 is the root and names no parent. Since (i - 1) / 2 is less than i, a parent is listed
    // before its children: bone 5 hangs from bone 2. Rotations stay within -45 to 44 degrees: bone
    // 3 gets 111 % 90 - 45 = -24.
    bones += sep + "{\"name\":\"b" + n + "\"" +
             (i ? ",\"parent\":\"b" + std::to_string((i - 1) / 2) + "\"" : "") +
             ",\"length\":30,\"x\":" + std::to_string(i ? 20 + i : 0) +
             ",\"y\":" + std::to_string(i % 5) +
             ",\"rotation\":" + std::to_string((i * 37) % 90 - 45) + "}";
    // The attachment name has to match both the skin entry and the atlas region, all spelled
    // "part" and the bone's number.
    slots +=
        sep + "{\"name\":\"s" + n + "\",\"bone\":\"b" + n + "\",\"attachment\":\"part" + n + "\"}";
    attachments += sep + "\"s" + n + "\":{\"part" + n +
                   "\":{\"x\":10,\"rotation\":" + std::to_string(i * 10) +
                   ",\"width\":48,\"height\":60}}";
    const std::string curve = ",\"curve\":0.25,\"c2\":0.1,\"c3\":0.75,\"c4\":0.9";
    // Rotation and translation end at 1.5 s on the values they began with, so the loop closes
    // without a jump. The last key has no curve, as no interval follows it.
    idle += sep + "\"b" + n + "\":{\"rotate\":[{\"angle\":0" + curve +
            "},{\"time\":0.5,\"angle\":" + std::to_string(10 + i) + curve +
            "},{\"time\":1,\"angle\":-8" + curve +
            "},{\"time\":1.5,\"angle\":0}],\"translate\":[{\"x\":0" + curve +
            "},{\"time\":0.75,\"x\":3,\"y\":-2},{\"time\":1.5}],\"scale\":[{\"x\":1},{\"time\":0."
            "75,\"x\":1.05,\"y\":0.97},{\"time\":1.5}]}";
    action += sep + "\"b" + n + "\":{\"rotate\":[{\"angle\":0},{\"time\":0.3,\"angle\":-20" +
              curve + "},{\"time\":0.9,\"angle\":15},{\"time\":1.2,\"angle\":0}]}";
  }
  t.json = "{\"skeleton\":{\"hash\":\"bench\",\"width\":300,\"height\":300},\"bones\":[" + bones +
           "],\"slots\":[" + slots + "],\"skins\":[{\"name\":\"default\",\"attachments\":{" +
           attachments + "}}],\"animations\":{\"idle\":{\"bones\":{" + idle +
           "}},\"action\":{\"bones\":{" + action + "}}}}";
  return t;
}

// Built on first use and then shared, so putting the strings together stays out of the timed
// loops.
const FigureText& figureText() {
  static const FigureText text = makeFigure();
  return text;
}

std::shared_ptr<const SkeletonData> parseFigure() {
  std::string error;
  auto atlas = parseAtlas(figureText().atlas, error);
  if (!atlas) return nullptr;
  return parseSkeletonData(figureText().json, *atlas, error);
}

// What changes from frame to frame, one set per figure; the parsed data is shared by all of them.
struct Figure {
  Skeleton skeleton;
  AnimationState state;
  Mesh mesh;
  Figure(std::shared_ptr<const SkeletonData> data, const AnimationStateData& stateData)
      : skeleton(std::move(data)), state(stateData) {}
};

void frameOf14Figures(benchmark::State& bench, bool crossfading) {
  auto data = parseFigure();
  if (!data) {
    bench.SkipWithError("synthetic figure did not parse");
    return;
  }
  AnimationStateData stateData(data);
  stateData.setDefaultMix(0.3f);
  std::vector<std::unique_ptr<Figure>> figures;
  for (int i = 0; i < kFigures; ++i) {
    figures.push_back(std::make_unique<Figure>(data, stateData));
    figures.back()->skeleton.setScale(0.5f, -0.5f);
    figures.back()->state.setAnimation(0, "idle", true);
    // Figure 13 starts 1.3 s in, still inside the 1.5 s idle, so no two figures share a phase.
    figures.back()->state.update(0.1f * i);  // out of step, like a scene's figures
  }
  constexpr float dt = 1.0f / 60;
  int frame = 0;
  std::size_t vertices = 0;
  for (auto _ : bench) {
    // Twelve frames last 0.2 s, less than the 0.3 s mix, so each switch comes before the previous
    // fade has ended. Frame 0 starts "action", frame 12 "idle", frame 24 "action" again.
    if (crossfading && frame % 12 == 0)  // keep a crossfade running on every figure
      for (auto& f : figures) f->state.setAnimation(0, frame % 24 ? "idle" : "action", true);
    // The order matters: the clock moves, the pose is set from it, world transforms follow from
    // the pose, and the mesh is built from those. Swapped steps would draw a stale pose.
    for (auto& f : figures) {
      f->state.update(dt);
      f->state.apply(f->skeleton);
      f->skeleton.updateWorldTransform();
      f->skeleton.buildMesh(f->mesh);
      vertices += f->mesh.vertices.size();
    }
    ++frame;
  }
  benchmark::DoNotOptimize(vertices);
  // An item is one figure, so the item rate counts figures per second, while the time shown is for
  // a whole frame of 14.
  bench.SetItemsProcessed(bench.iterations() * kFigures);
}

void BM_SkeletonFrame14Figures(benchmark::State& bench) {
  frameOf14Figures(bench, false);
}
// Shares its loop with the plain benchmark, so the gap between the two is the cost of switching
// and mixing animations.
void BM_SkeletonFrame14FiguresCrossfading(benchmark::State& bench) {
  frameOf14Figures(bench, true);
}

void BM_SkeletonParseFigureCold(benchmark::State& bench) {
  const FigureText& text = figureText();
  for (auto _ : bench) {
    std::string error;
    auto atlas = parseAtlas(text.atlas, error);
    // A failed atlas leaves `data` null too, so the one check below covers both parses, with
    // `error` from whichever failed.
    auto data = atlas ? parseSkeletonData(text.json, *atlas, error) : nullptr;
    if (!data) {
      bench.SkipWithError(error.c_str());
      break;
    }
    benchmark::DoNotOptimize(data);
  }
  bench.SetBytesProcessed(bench.iterations() *
                          static_cast<std::int64_t>(text.atlas.size() + text.json.size()));
}

BENCHMARK(BM_SkeletonFrame14Figures);
BENCHMARK(BM_SkeletonFrame14FiguresCrossfading);
BENCHMARK(BM_SkeletonParseFigureCold);

}  // namespace
