// A headless engine on the virtual clock for engine tests, with the test fixtures as its
// resource folder.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "engine/engine.hpp"

struct EngineFixture : ::testing::Test {
  std::unique_ptr<engine::Engine> engine;
  void SetUp() override { start(960, 720); }
  void start(int w, int h) {
    engine.reset();
    engine::EngineOptions o;
    o.headless = true;
    o.width = w;
    o.height = h;
    o.resources = WOMBALOO_FIXTURES;
    o.keepConsole = true;
    engine = std::make_unique<engine::Engine>(o);
  }
  void frames(int n) {
    for (int i = 0; i < n; ++i) engine->advanceFrame();
  }
  void advance(double ms) {
    const double target = engine->now() + ms;
    while (engine->now() < target - 1e-9) engine->advanceFrame();
  }
};
