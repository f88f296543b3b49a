// Frame costs of the game's busiest moments (update plus draw-list building, no rasterising),
// and figure loads cold and warm. They need the cooked resources of the build.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "app/app.hpp"
#include "app/globals.hpp"
#include "engine/app/engine.hpp"
#include "engine/skeleton/figure.hpp"

namespace {

std::unique_ptr<game::App> startGame(const std::string& scene, std::uint32_t seed = 7) {
  game::resetGlobals();
  game::LaunchOptions o;
  o.engine.headless = true;
  o.engine.width = 1280;
  o.engine.height = 720;
  o.engine.resources = WOMBALOO_RESOURCES;
  o.seed = seed;
  o.startScene = scene;
  o.automation = true;  // console lines kept, not printed
  auto app = std::make_unique<game::App>(o);
  app->start();
  return app;
}

bool haveResources(benchmark::State& state) {
  if (std::filesystem::exists(std::string(WOMBALOO_RESOURCES) + "/escena1/trex/trex.json"))
    return true;
  state.SkipWithError("no cooked resources");
  return false;
}

void frameCost(benchmark::State& state, engine::Engine& e) {
  for (auto _ : state) {
    e.advanceFrame();
    benchmark::DoNotOptimize(e.buildDrawList().vertices.data());
  }
  state.counters["draw_calls"] = static_cast<double>(e.lastDrawCalls());
  state.counters["objects"] = static_cast<double>(engine::Node::liveCount());
}

// The main menu with its fourteen breathing characters.
void BM_MainMenuFrame(benchmark::State& state) {
  if (!haveResources(state)) return;
  auto app = startGame("intro");
  for (int i = 0; i < 200; ++i) app->engine().advanceFrame();
  frameCost(state, app->engine());
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond);

// The celebration's busiest stretch: about 100 sparkles, 150 confetti pieces and 50 balloons.
void BM_CelebrationBusiestFrame(benchmark::State& state) {
  if (!haveResources(state)) return;
  auto app = startGame("menujuego");
  auto& e = app->engine();
  e.scenes().showOverlay("celebration", false);
  for (int i = 0; i < 190; ++i) e.advanceFrame();  // 3.2 s in: every flight is under way
  std::size_t frames = 0;
  for (auto _ : state) {
    // Keep the overlay in its busiest moment: reopen it when it would close.
    if (++frames % 60 == 0) {
      state.PauseTiming();
      e.scenes().showOverlay("celebration", false);
      for (int i = 0; i < 190; ++i) e.advanceFrame();
      state.ResumeTiming();
    }
    e.advanceFrame();
    benchmark::DoNotOptimize(e.buildDrawList().vertices.data());
  }
  state.counters["draw_calls"] = static_cast<double>(e.lastDrawCalls());
  state.counters["objects"] = static_cast<double>(engine::Node::liveCount());
}
BENCHMARK(BM_CelebrationBusiestFrame)->Unit(benchmark::kMicrosecond);

// Each themed scene with its scenery running, then with the celebration over it.
void BM_ThemedSceneFrame(benchmark::State& state) {
  if (!haveResources(state)) return;
  const int n = static_cast<int>(state.range(0));
  auto app = startGame("puzzle" + std::to_string(n));
  auto& e = app->engine();
  for (int i = 0; i < 400; ++i) e.advanceFrame();
  if (state.range(1)) {
    e.scenes().showOverlay("celebration", false);
    for (int i = 0; i < 190; ++i) e.advanceFrame();
  }
  frameCost(state, e);
}
BENCHMARK(BM_ThemedSceneFrame)
    ->ArgsProduct({{1, 2, 3, 4, 5, 6, 7}, {0, 1}})
    ->ArgNames({"scene", "celebrating"})
    ->Unit(benchmark::kMicrosecond);

// Loading one character: cold parses its files and uploads its picture, warm reuses them.
void BM_FigureLoad(benchmark::State& state) {
  if (!haveResources(state)) return;
  auto app = startGame("nowhere");
  auto& e = app->engine();
  const bool cold = state.range(0) == 0;
  int i = 0;
  for (auto _ : state) {
    const std::string base = "escena1/trex/trex";
    if (cold) {
      state.PauseTiming();
      e.resources().clearCache();
      engine::Figure::clearParsedCache();
      state.ResumeTiming();
    }
    auto figure = engine::Figure::load(e, base + ".atlas", base + ".png", base + ".json", "trex");
    benchmark::DoNotOptimize(figure.get());
    ++i;
  }
}
BENCHMARK(BM_FigureLoad)->Arg(0)->Arg(1)->ArgNames({"warm"})->Unit(benchmark::kMicrosecond);

}  // namespace
