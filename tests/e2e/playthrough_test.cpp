// Plays the whole game through the game binary's automation protocol, one themed scene per
// test case, on a 4:3 and a 16:9 screen: the opening, the main menu's slot, the silhouette
// puzzle to its celebration, the tile puzzle's first picture, the memory game's first board,
// and home again. Everything is found on screen through the display tree.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iostream>

#include "e2e/automation_client.hpp"
#include "e2e/play_steps.hpp"

namespace {

using namespace e2e;

struct Road {
  int scene;
  int width, height;
};

std::string roadName(const ::testing::TestParamInfo<Road>& info) {
  return "puzzle" + std::to_string(info.param.scene) + "_" + std::to_string(info.param.width) +
         "x" + std::to_string(info.param.height);
}

// The scene's tile-puzzle pictures that the resource list names but the cook has not made yet.
std::vector<std::string> missingPictures(int scene) {
  std::vector<std::string> missing;
  std::ifstream list(std::string(WOMBALOO_SOURCE_DIR) + "/assets/resources.txt");
  const std::string prefix = "escena" + std::to_string(scene) + "/puzzle";
  std::string line;
  while (std::getline(list, line)) {
    const std::string file = line.substr(0, line.find(' '));
    if (file.rfind(prefix, 0) == 0 &&
        !std::filesystem::exists(std::string(WOMBALOO_RESOURCES) + "/" + file))
      missing.push_back(file);
  }
  return missing;
}

class PlayThrough : public ::testing::TestWithParam<Road> {};

TEST_P(PlayThrough, EveryGameOfTheSceneToItsEnd) {
  const Road road = GetParam();
  AutomationClient game(
      {.width = road.width, .height = road.height, .seed = static_cast<unsigned>(10 + road.scene)});
  const std::string puzzle = "puzzle" + std::to_string(road.scene);

  ASSERT_TRUE(openingToMenu(game));
  EXPECT_EQ(visibleLeft(game), road.width == 960 ? 0 : -160);

  // The silhouette puzzle, then on to the game menu by its puzzle button.
  ASSERT_TRUE(chooseSlot(game, road.scene));
  ASSERT_TRUE(playSilhouettes(game, road.scene));
  ASSERT_TRUE(tapButton(game, puzzle, "images/bpuzzle.png"));
  ASSERT_TRUE(game.waitForScene("menujuego", 2000)) << game.state()["scene"];
  EXPECT_EQ(game.state()["globals"]["nEscena"], road.scene);

  // The tile puzzle at six tiles, when the scene's pictures have been painted.
  ASSERT_TRUE(tapButton(game, "menujuego", "images/bpuzzles.png"));
  const auto unpainted = missingPictures(road.scene);
  if (unpainted.empty()) {
    ASSERT_TRUE(playTilePuzzle(game, 1));
    ASSERT_TRUE(game.waitForOverlay("", 9000));
  } else {
    std::cout << "[   NOTE   ] " << puzzle << ": the tile puzzle is not played, "
              << unpainted.size() << " of its pictures are not in the resources yet, e.g. "
              << unpainted.front() << "\n";
    ASSERT_TRUE(game.waitForScene("mosaicos", 2000));
  }

  // The back key leads to the main menu; the same slot, then the memory game.
  game.pressBack();
  ASSERT_TRUE(game.waitForScene("intro", 2000)) << game.state()["scene"];
  game.advance(1600);
  ASSERT_TRUE(chooseSlot(game, road.scene));
  ASSERT_TRUE(game.waitForScene(puzzle, 2000));
  ASSERT_TRUE(tapButton(game, puzzle, "images/bpuzzle.png"));
  ASSERT_TRUE(game.waitForScene("menujuego", 2000)) << game.state()["scene"];
  ASSERT_TRUE(tapButton(game, "menujuego", "images/bmemoria.png"));
  ASSERT_TRUE(playMemoryBoard(game));

  // Home again.
  ASSERT_TRUE(tapButton(game, "parejas", "images/bhome.png"));
  ASSERT_TRUE(game.waitForScene("intro", 2000)) << game.state()["scene"];
  EXPECT_TRUE(game.state()["globals"]["MainMenu"].get<bool>());
  EXPECT_EQ(game.quit(), 0);
}

std::vector<Road> allRoads() {
  std::vector<Road> roads;
  for (const auto& [w, h] : {std::pair{960, 720}, std::pair{1280, 720}})
    for (int scene = 1; scene <= 7; ++scene) roads.push_back({scene, w, h});
  return roads;
}

INSTANTIATE_TEST_SUITE_P(Scenes, PlayThrough, ::testing::ValuesIn(allRoads()), roadName);

}  // namespace
