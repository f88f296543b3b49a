// The rules every figure in assets/ keeps so the game's scenes look right: characters (figures
// with a silhouette) have `reposo` (2 to 3 s) and `accion` (1 to 2 s); looping animations end
// where they start, so the loop shows no jump (attachment switches aside).
#include <gtest/gtest.h>

#include <filesystem>

#include "cook/figure.hpp"

namespace fs = std::filesystem;

namespace {

// Values of a key without its time and curve.
nlohmann::json values(const nlohmann::json& key) {
  nlohmann::json v = nlohmann::json::array();
  for (std::size_t i = 1; i < key.size(); ++i)
    if (!key[i].is_string() || i + 1 < key.size() || key.size() == 2) v.push_back(key[i]);
  return v;
}

}  // namespace

TEST(FigureRules, CharactersActAndEveryLoopEndsWhereItStarts) {
  const fs::path assets = fs::path(WOMBALOO_SOURCE_DIR) / "assets";
  int figures = 0;
  for (auto it = fs::recursive_directory_iterator(assets); it != fs::recursive_directory_iterator();
       ++it) {
    if (!it->is_directory() || it->path().extension() != ".figure") continue;
    it.disable_recursion_pending();
    const fs::path rigFile = it->path() / "rig.json";
    if (!fs::exists(rigFile)) continue;  // reported by the cook and by the pose check
    SCOPED_TRACE(rigFile.string());
    ++figures;
    const cook::Rig rig = cook::loadRig(rigFile, assets / "rigs");
    const auto& anims = rig.animations;
    if (rig.snap) {
      ASSERT_TRUE(anims.contains("reposo"));
      ASSERT_TRUE(anims.contains("accion"));
      EXPECT_GE(anims["reposo"]["duration"].get<double>(), 2.0);
      EXPECT_LE(anims["reposo"]["duration"].get<double>(), 3.0);
      EXPECT_GE(anims["accion"]["duration"].get<double>(), 1.0);
      EXPECT_LE(anims["accion"]["duration"].get<double>(), 2.0);
    }
    for (const char* loop : {"reposo", "animation"}) {
      if (!anims.contains(loop)) continue;
      for (const char* group : {"bones", "slots"}) {
        if (!anims[loop].contains(group)) continue;
        for (const auto& [name, timelines] : anims[loop][group].items())
          for (const auto& [kind, keys] : timelines.items()) {
            if (kind == "attachment")
              continue;  // switches are instant: a flicker may end on either
            EXPECT_EQ(values(keys.front()), values(keys.back()))
                << loop << " " << name << " " << kind;
          }
      }
    }
  }
  EXPECT_GT(figures, 0);
}
