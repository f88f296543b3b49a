// The reference reader refuses broken figure files with the file and the fault named, so the
// contact sheet and the checks never draw from half-read data.
#include "cook/preview.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "cook/image.hpp"

namespace fs = std::filesystem;

// Feeds pairs of atlas and skeleton text to cook::loadPreview and expects each to be refused. One
// half of a pair is well formed, so the error can only come from the other. Both files are
// overwritten for each case, and the message must hold the fault and the folder.
TEST(Preview, BrokenFigureFilesAreNamed) {
  const fs::path dir = fs::temp_directory_path() / ("cook_preview_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  // A real 8 x 8 page lets the region cases get past the page itself: a region at 4, 4 of size 8
  // reaches 12 and lies outside.
  cook::writePng(dir / "f.png", cook::Image(8, 8));
  const std::string goodAtlas =
      "f.png\nsize: 8,8\nbody\n  rotate: false\n  xy: 0, 0\n  size: 8, 8\n";
  const std::string goodJson =
      R"({"bones": [{"name": "root"}], "slots": [{"name": "body", "bone": "root"}], "skins": []})";
  struct Case {
    std::string atlas, json, message;
  };
  const Case cases[] = {
      {"", goodJson, "no page"},
      {"missing.png\nbody\n  xy: 0, 0\n  size: 8, 8\n", goodJson, "missing.png: cannot be read"},
      {"f.png\nbody\n  xy: 4, 4\n  size: 8, 8\n", goodJson, "region 'body' lies outside its page"},
      {"f.png\nbody\n  rotate: true\n", goodJson, "rotated regions"},
      {"f.png\nbody\n  xy: a, b\n", goodJson, "region 'body'"},
      {goodAtlas, "{", "broken JSON"},
      {goodAtlas, R"({"slots": [], "skins": []})", "no bones"},
      {goodAtlas,
       R"({"bones": [{"name": "arm", "parent": "root"}, {"name": "root"}], "slots": [], "skins": []})",
       "bone 'arm' comes before its parent"},
      {goodAtlas, R"({"bones": [{"name": "root", "x": "left"}], "slots": [], "skins": []})",
       "is not a number"},
      {goodAtlas,
       R"({"bones": [{"name": "root"}], "slots": [{"name": "s", "bone": "leg"}], "skins": []})",
       "a known bone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.atlas + " | " + c.json);
    std::ofstream(dir / "f.atlas") << c.atlas;
    std::ofstream(dir / "f.json") << c.json;
    try {
      cook::loadPreview(dir / "f.atlas", dir / "f.json");
      ADD_FAILURE() << "accepted";
    } catch (const std::exception& e) {
      // Catching std::exception also takes in errors thrown by a library, but a bare one without
      // the expected text and path still fails here.
      EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
      EXPECT_NE(std::string(e.what()).find(dir.string()), std::string::npos) << e.what();
    }
  }
  // f.json is still there from the last case, so the absent atlas alone must cause the throw.
  EXPECT_THROW(cook::loadPreview(dir / "none.atlas", dir / "f.json"), std::runtime_error);
  fs::remove_all(dir);
}
