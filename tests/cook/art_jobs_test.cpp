// The art sources in a folder tree get one job each, named and placed by the kind their file
// name shows; shared pieces, rig templates and sound recipes get none. Cooking the tree twice
// gives the same bytes.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "cook/driver.hpp"
#include "cook/job.hpp"

namespace fs = std::filesystem;

namespace {

// The two groups serve as frames when the file is named as a sheet; elsewhere the same text is an
// ordinary picture. Sharing one text shows that the name and folder decide the job, not the
// content.
const char* kSquare = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="16">
  <g id="frame1"><rect width="8" height="8" fill="#c33"/></g>
  <g id="frame2"><rect x="4" width="8" height="8" fill="#3c3"/></g>
</svg>)";

// The group ids must match the part names in the rig's slots, "body" and "head".
const char* kFigure = R"(<svg xmlns="http://www.w3.org/2000/svg" width="60" height="60">
  <g id="body"><rect x="10" y="20" width="40" height="30" fill="#36c" stroke="#222" stroke-width="4"/></g>
  <g id="head"><circle cx="40" cy="16" r="10" fill="#fc3"/></g>
</svg>)";

// A tile-puzzle landscape of 60 x 40 whose 24 tiles (4 rows of 6) each have their own colour.
std::string backdrop() {
  std::string svg = R"(<svg xmlns="http://www.w3.org/2000/svg" width="60" height="40">)";
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 6; ++c) {
      char rect[128];
      // Each channel stays within 0 to 255 and so fills two hex digits. The last tile, row 3 and
      // column 5, gets red 15 + 180 = 195, green 15 + 200 = 215 and blue 255 - 230 = 25. Blue
      // drops by 10 from tile to tile, which alone makes all 24 colours differ.
      std::snprintf(rect, sizeof rect,
                    R"(<rect x="%d" y="%d" width="10" height="10" fill="#%02x%02x%02x"/>)", c * 10,
                    r * 10, 15 + 60 * r, 15 + 40 * c, 255 - 10 * (6 * r + c));
      svg += rect;
    }
  return svg + "</svg>";
}

// Builds a small assets tree with sources of several kinds and files that must be passed over, and
// removes it after each test. Output and work folders sit beside the assets, under the same root.
class ArtTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id keeps test processes running side by side out of each other's folders.
    root_ = fs::temp_directory_path() / ("cook_art_" + std::to_string(::getpid()));
    fs::remove_all(root_);
    // The contact sheet lies outside the output folder, so a snapshot of the outputs does not
    // include it.
    paths_ = {root_ / "assets", root_ / "out", root_ / "work", root_ / "contact-sheet.png"};
    write("a.svg", kSquare);
    write("pics/b.jpg.svg", kSquare);
    write("pics/fly.sheet.svg", kSquare);
    write("_shared.svg", kSquare);
    write("sc/_backdrop.svg", backdrop());
    write("rigs/walker.json", R"({"animations": {}})");
    // This file and the one in the sound folder have the same ending as real sources; their folder
    // is what rules them out.
    write("rigs/lonely.svg", kSquare);
    write("sound/notes.svg", kSquare);
    write("notes.txt", "not a source");
    const std::string rig = R"({"root": [30, 50], "bones": [{"name": "body", "pivot": [30, 40]},
      {"name": "head", "parent": "body", "pivot": [40, 26]}],
      "slots": [{"part": "body", "bone": "body"}, {"part": "head", "bone": "head"}],
      "animations": {"reposo": {"duration": 1, "bones": {"head": {"rotate": [[0, 0], [0.5, 10], [1, 0]]}}}}})";
    write("sc/hero.figure/hero.svg", kFigure);
    // Dropping the closing brace of the shared rig lets one more key be added; the added text ends
    // with the brace that closes the object again.
    write("sc/hero.figure/rig.json",
          rig.substr(0, rig.size() - 1) + R"(, "silhouette": {"dx": 2, "dy": 8}})");
    write("sc/title.figure/title.svg", kFigure);
    write("sc/title.figure/rig.json", rig.substr(0, rig.size() - 1) + R"(, "layout": "flat"})");
    write(
        "sc/puzzle1.compose.json",
        R"({"background": "_backdrop.svg", "figure": "hero.figure", "x": 10, "y": 12, "scale": 0.5})");
  }
  void TearDown() override { fs::remove_all(root_); }
  // The stream is a temporary, so the file is flushed and closed by the end of the statement.
  void write(const std::string& rel, const std::string& text) {
    fs::create_directories((paths_.assets / rel).parent_path());
    std::ofstream(paths_.assets / rel) << text;
  }
  // Maps each output's path, relative to the output folder, to its bytes. Binary mode keeps the
  // bytes unchanged.
  std::map<std::string, std::string> snapshot() {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(paths_.out))
      if (e.is_regular_file()) {
        std::ifstream in(e.path(), std::ios::binary);
        files[fs::relative(e.path(), paths_.out).generic_string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
      }
    return files;
  }
  fs::path root_;
  cook::Paths paths_;
};

}  // namespace

TEST_F(ArtTree, EverySourceKindGetsItsJobAndOutputs) {
  const auto jobs = cook::artJobs(paths_);
  std::map<std::string, std::vector<std::string>> outputs;
  for (const auto& j : jobs) {
    auto& list = outputs[j.name];
    // An absolute output contains the process id and differs from run to run, so a fixed word
    // takes its place in the comparison.
    for (const auto& o : j.outputs)
      list.push_back(o.is_absolute() ? "<review>" : o.generic_string());
    // The contact sheet waits for stage 1 because stage 0 makes the other outputs.
    EXPECT_EQ(j.stage, j.name == "contact-sheet.png" ? 1 : 0) << j.name;
  }
  // The hero, which has a silhouette, gets a folder of its own and one more picture beside that
  // folder, while the flat layout puts the title's files straight into "sc". The composed puzzle
  // gives two pictures, and the two fonts are expected though the tree holds no source for them.
  const std::map<std::string, std::vector<std::string>> expected{
      {"a.png", {"a.png"}},
      {"pics/b.jpg", {"pics/b.jpg"}},
      {"pics/fly.png", {"pics/fly.png"}},
      {"sc/hero/hero",
       {"sc/hero/hero.atlas", "sc/hero/hero.json", "sc/hero/hero.png", "sc/hero.png"}},
      {"sc/title", {"sc/title.atlas", "sc/title.json", "sc/title.png"}},
      {"sc/puzzle1.jpg", {"sc/puzzle1.jpg", "sc/puzzle1b.jpg"}},
      {"font.otf", {"font.otf"}},
      {"title.otf", {"title.otf"}},
      {"contact-sheet.png", {"<review>"}},
  };
  EXPECT_EQ(outputs, expected);
}

TEST_F(ArtTree, CookingTwiceGivesTheSameBytes) {
  std::ostringstream log, errors;
  auto report = cook::runJobs(cook::artJobs(paths_), paths_, 2, log, errors);
  ASSERT_TRUE(report.failures.empty()) << errors.str();
  const auto first = snapshot();
  // Three pictures, four hero files, three title files, two puzzle pictures and two fonts make 14.
  EXPECT_EQ(first.size(), 14u);
  // With outputs and work files both gone, the second run has to cook everything again; otherwise
  // unchanged jobs would be skipped and the comparison would prove nothing.
  fs::remove_all(paths_.out);
  fs::remove_all(paths_.work);
  report = cook::runJobs(cook::artJobs(paths_), paths_, 2, log, errors);
  ASSERT_TRUE(report.failures.empty()) << errors.str();
  // Comparing inside EXPECT_TRUE keeps a failure from printing the binary contents of the files.
  EXPECT_TRUE(first == snapshot());
  EXPECT_TRUE(fs::exists(paths_.review));
}

TEST_F(ArtTree, AMissingAssetsFolderIsNamed) {
  // Cleaning up goes by the root folder, so it still works with this path changed.
  paths_.assets = root_ / "nowhere";
  try {
    cook::artJobs(paths_);
    FAIL() << "accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find("nowhere"), std::string::npos);
  }
}
