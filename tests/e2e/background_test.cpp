// The background through the automation protocol: the same game played twice with the same
// seed, once straight through and once sent to the background for five seconds at its busiest
// moments (a character swelling in, a character held by the finger mid-drag, the celebration,
// a mismatched pair of the memory game about to turn back). The second run must hear every
// sound at the same game time as the first and end on the same screen: every timer fired as if
// the game had never been away. While away nothing moves, nothing sounds, the back key does
// nothing (the client checks that at each stop).
#include <gtest/gtest.h>

#include <iostream>

#include "e2e/automation_client.hpp"
#include "e2e/play_steps.hpp"

namespace {

using namespace e2e;

constexpr double kFrame = 1000.0 / 60;

struct Play {
  std::vector<json> sounds;  // {"file", "time"}, in order
  json screen;               // the stage at the end
  std::vector<double> marks;
};

void finish(AutomationClient& game, Play& run, std::size_t stops) {
  game.advance(500);
  game.sounds();
  run.sounds = game.soundLog();
  run.screen = game.tree();
  EXPECT_EQ(game.backgroundsDone(), static_cast<int>(stops)) << "every stop was made";
  EXPECT_EQ(game.quit(), 0);
}

void expectSame(const Play& straight, const Play& paused) {
  ASSERT_EQ(paused.sounds.size(), straight.sounds.size());
  for (std::size_t i = 0; i < straight.sounds.size(); ++i)
    EXPECT_EQ(paused.sounds[i], straight.sounds[i]) << "sound " << i;
  EXPECT_EQ(paused.marks, straight.marks);
  std::cerr << straight.sounds.size() << " sounds, last at " << straight.sounds.back()["time"]
            << " ms\n";
  EXPECT_TRUE(paused.screen == straight.screen) << "the screens differ at the end";
}

// Scene 3 from its start: the first arrival, every character dragged home, the celebration.
// marks: when each character snapped, when the celebration began.
Play playPuzzle(const std::vector<double>& stops) {
  AutomationClient game({.seed = 7, .extraArgs = {"--scene", "puzzle3"}});
  for (double t : stops) game.backgroundAt(t);
  Play run;
  // 2200 ms: the first character is swelling in (from 2000 ms, for 800 ms, from 1.9 times its
  // size).
  game.advance(2200);
  const auto arriving = findAll(game.tree("puzzle3"), [](const json& n) {
    return n.contains("props") && n["props"].value("colocada", true) == false;
  });
  EXPECT_FALSE(arriving.empty()) << "a character is arriving";
  for (const auto& f : arriving) EXPECT_GT(f->at("xScale").get<double>(), 1.05);
  const auto scene = std::find_if(sceneCatalogue().begin(), sceneCatalogue().end(),
                                  [](const SceneFigures& s) { return s.scene == 3; });
  for (std::size_t i = 0; i < scene->places.size(); ++i) {
    double snapped = -1;
    EXPECT_TRUE(placeWaitingFigure(game, 3, nullptr, &snapped));
    run.marks.push_back(snapped);
  }
  EXPECT_TRUE(game.advanceUntil([&] { return game.state()["overlay"] == "celebration"; }, 6000));
  run.marks.push_back(game.now());
  EXPECT_TRUE(game.waitForOverlay("", 8000));
  finish(game, run, stops.size());
  return run;
}

TEST(Background, ArrivalDragAndCelebrationResumeOnTime) {
  const Play straight = playPuzzle({});
  ASSERT_GE(straight.marks.size(), 3u);
  const std::vector<double> stops = {
      2200,                            // the first character swelling in
      straight.marks[1] - 3 * kFrame,  // the second one under the finger, mid-drag
      straight.marks.back() + 2000,    // balloons and confetti
      straight.marks.back() + 6990,    // the celebration about to close itself
  };
  const Play paused = playPuzzle(stops);
  expectSame(straight, paused);
}

// The memory game's first board; marks: when the first mismatch was heard.
Play playMemory(unsigned seed, const std::vector<double>& stops) {
  AutomationClient game({.seed = seed, .extraArgs = {"--scene", "parejas"}});
  for (double t : stops) game.backgroundAt(t);
  Play run;
  EXPECT_TRUE(playMemoryBoard(game));
  game.sounds();
  for (const auto& s : game.soundLog())
    if (s["file"].get<std::string>().rfind("mp3/wrong", 0) == 0) {
      run.marks.push_back(s["time"].get<double>());
      break;
    }
  finish(game, run, stops.size());
  return run;
}

TEST(Background, MemoryMismatchTurnsBackOnTime) {
  // A seed whose first board has a mismatch (the cards turn back 1100 ms after it).
  for (unsigned seed = 1; seed < 20; ++seed) {
    const Play straight = playMemory(seed, {});
    if (straight.marks.empty()) continue;
    const double wrong = straight.marks[0];
    const Play paused = playMemory(seed, {wrong + 500, wrong + 1100 - kFrame / 2});
    expectSame(straight, paused);
    return;
  }
  FAIL() << "no seed gave a mismatch";
}

}  // namespace
