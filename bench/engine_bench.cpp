// Frame costs of the engine alone: 1,000 sprites with tweens running, updated and turned into
// a draw list (no rasterising), with the draw calls that list would make.
#include <benchmark/benchmark.h>

#include "engine/engine.hpp"

namespace {

engine::EngineOptions headless() {
  engine::EngineOptions o;
  o.headless = true;
  o.width = 1280;
  o.height = 720;
  o.resources = WOMBALOO_FIXTURES;
  o.keepConsole = true;
  return o;
}

void BM_ThousandSpritesWithTweens(benchmark::State& state) {
  engine::Engine e(headless());
  for (int i = 0; i < 1000; ++i) {
    auto sprite =
        e.newSprite(e.stage(), "pictures/sheet.png", 10, 10, 4, {{"run", 1, 4, 400, true}});
    sprite->x = static_cast<float>(i % 40 * 24);
    sprite->y = static_cast<float>(i / 40 * 28);
    sprite->play(0);
    e.tweens().to(sprite,
                  {.values = {{engine::TweenProp::Rotation, 360}, {engine::TweenProp::Alpha, 0.5f}},
                   .timeMs = 2000,
                   .easing = engine::easing::continuousLoop,
                   .iterations = 0},
                  0);
  }
  for (auto _ : state) {
    e.advanceFrame();
    benchmark::DoNotOptimize(e.buildDrawList().vertices.data());
  }
  state.counters["draw_calls"] = static_cast<double>(e.lastDrawCalls());
  state.counters["ms_per_frame"] = benchmark::Counter(
      1e-3, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ThousandSpritesWithTweens)->Unit(benchmark::kMicrosecond);

}  // namespace
