// The list of themed scenes and the per-scene tables that hang off it: every table has exactly
// one row for every scene, every scene is registered under its name, and a number that names
// no scene is an error that says which.
#include "scenes/themed_scenes.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "app/globals.hpp"
#include "scenes/puzzle_data.hpp"
#include "scenes/scenery.hpp"
#include "support/game_harness.hpp"

namespace {

using ::testing::HasSubstr;
using ::testing::IsEmpty;

TEST(ThemedScenes, EveryTableHasOneRowForEveryScene) {
  EXPECT_THAT(game::themedTableFaults(), IsEmpty());
  for (int n = 1; n <= game::nJuegos; ++n) {
    EXPECT_EQ(game::puzzleData(n).number, n);
    EXPECT_EQ(game::puzzleData(n).folder, "escena" + std::to_string(n));
    EXPECT_FALSE(game::sceneryLayers(n).empty()) << "scene " << n;
  }
}

// A row pasted under the wrong scene shows in the main menu: the two characters of a slot are
// characters of that slot's own scene.
TEST(ThemedScenes, EachSlotShowsTwoOfItsScenesOwnCharacters) {
  for (int n = 1; n <= game::nJuegos; ++n) {
    const auto& characters = game::puzzleData(n).characters;
    for (const game::SlotCharacter& c : game::themedScene(n).slot) {
      const bool own =
          std::any_of(characters.begin(), characters.end(),
                      [&](const game::PuzzleCharacter& p) { return p.name == c.name; });
      EXPECT_TRUE(own) << c.name << " in slot " << n;
    }
  }
}

TEST(ThemedScenes, ANumberThatNamesNoSceneIsAnErrorThatSaysWhich) {
  for (int n : {0, -1, game::nJuegos + 1}) {
    const std::string number = std::to_string(n);
    for (auto lookUp : {+[](int k) { game::themedScene(k); }, +[](int k) { game::puzzleData(k); },
                        +[](int k) { game::sceneryLayers(k); }}) {
      try {
        lookUp(n);
        ADD_FAILURE() << "scene " << n << " was found";
      } catch (const std::out_of_range& e) {
        EXPECT_THAT(e.what(), HasSubstr("scene " + number));
      }
    }
  }
}

TEST(ThemedScenes, OnlyTheSceneNamesThemselvesHaveNumbers) {
  EXPECT_EQ(game::themedSceneNumber("puzzle1"), 1);
  EXPECT_EQ(game::themedSceneNumber(game::themedSceneName(game::nJuegos)), game::nJuegos);
  for (const char* name : {"puzzle0", "puzzle", "puzzle03", "puzzle1x", "Puzzle1", "intro", ""})
    EXPECT_EQ(game::themedSceneNumber(name), std::nullopt) << name;
  EXPECT_EQ(game::themedSceneNumber(game::themedSceneName(game::nJuegos + 1)), std::nullopt);
}

TEST(ThemedScenes, EverySceneIsRegisteredAndTheMenuHasASlotForEach) {
  testing_support::GameHarness h({.startScene = "intro"});
  auto& scenes = h.engine().scenes();
  for (int n = 1; n <= game::nJuegos; ++n)
    EXPECT_NE(scenes.find(game::themedSceneName(n)), nullptr) << n;
  EXPECT_EQ(scenes.find(game::themedSceneName(game::nJuegos + 1)), nullptr);
  h.advance(100);
  const auto slots = h.findAll([](const engine::Node& node) { return node.props().count("id"); });
  EXPECT_EQ(slots.size(), static_cast<std::size_t>(game::nJuegos));
}

// `--scene puzzleN` chooses scene N, like a tap on its slot.
TEST(ThemedScenes, StartingInAThemedSceneChoosesIt) {
  testing_support::GameHarness h({.startScene = game::themedSceneName(game::nJuegos)});
  EXPECT_EQ(game::nEscena, game::nJuegos);
  EXPECT_EQ(h.scene(), game::themedSceneName(game::nJuegos));
}

}  // namespace
