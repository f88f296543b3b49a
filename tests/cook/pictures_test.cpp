// Pictures, sprite sheets and tile-puzzle pictures come out at their sizes, frames in order,
// figures where the composition puts them; broken sources are named in the error.
#include "cook/pictures.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "cook/image.hpp"

namespace fs = std::filesystem;

namespace {

// Cooks small sources written inside the tests and checks what comes out. A fixture test writes
// SVG and JSON text into a scratch folder and runs a cook function on it; the sheet, picture and
// composition tests then read the result back and sample pixels a little inside or outside an
// expected edge. Sources that must be refused are cooked in a try block so that the message can be
// checked too. TilePictures uses no fixture: it measures the pictures in WOMBALOO_RESOURCES, which
// have to be cooked before it runs.
class Pictures : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() / ("cook_pictures_" + std::to_string(::getpid()));
    // Clears what an aborted run with the same process id may have left, so that a check for an
    // absent file is not misled.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  // The temporary stream closes at the end of its statement, so the text is written out before the
  // path is returned. No folder is created here: a name such as box.figure/box.svg needs
  // create_directories first.
  fs::path write(const std::string& name, const std::string& text) {
    std::ofstream(dir_ / name) << text;
    return dir_ / name;
  }
  fs::path dir_;
};

const char* kFrames = R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="8">
  <g id="frame1"><rect width="10" height="8" fill="#f00"/></g>
  <g id="frame2"><rect width="10" height="8" fill="#0f0"/><rect x="8" width="40" height="8" fill="#f00"/></g>
  <g id="frame3"><rect x="2" y="2" width="4" height="4" fill="#00f"/></g>
</svg>)";

}  // namespace

TEST_F(Pictures, SheetLaysFramesLeftToRightEachInsideItsBox) {
  cook::cookSheet(write("fly.sheet.svg", kFrames), dir_ / "fly.png");
  const cook::Image sheet = cook::readImage(dir_ / "fly.png");
  ASSERT_EQ(sheet.width, 30);
  ASSERT_EQ(sheet.height, 8);
  EXPECT_EQ(sheet.at(5, 4)[0], 255);   // frame 1: red
  EXPECT_EQ(sheet.at(15, 4)[1], 255);  // frame 2: green
  // This is (1, 1) within frame 3, outside its blue square, so only red from frame 2's wide
  // rectangle could give it alpha.
  EXPECT_EQ(sheet.at(21, 1)[3], 0);    // frame 2's overflow does not spill into frame 3
  EXPECT_EQ(sheet.at(24, 4)[2], 255);  // frame 3: blue square at (2..6, 2..6)
}

// Both sides are odd, so rounding to even numbers would show. Point (15, 10) lies outside the
// black 5 x 5 square. JPEG is lossy, hence limits such as 240 and 40 instead of exact values.
TEST_F(Pictures, PicturesKeepTheirSizeAndJpegsAreFlattenedOnWhite) {
  const auto svg = write("p.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="21" height="13">
    <rect width="5" height="5" fill="#000"/></svg>)");
  cook::cookPicture(svg, dir_ / "p.png", false);
  cook::cookPicture(svg, dir_ / "p.jpg", true);
  const cook::Image png = cook::readImage(dir_ / "p.png"), jpg = cook::readImage(dir_ / "p.jpg");
  EXPECT_EQ(png.width, 21);
  EXPECT_EQ(png.height, 13);
  EXPECT_EQ(png.at(15, 10)[3], 0);
  EXPECT_EQ(jpg.width, 21);
  EXPECT_GT(jpg.at(15, 10)[0], 240);  // white where the SVG is clear
  EXPECT_LT(jpg.at(1, 1)[0], 40);
}

// Compares whole files, not pixels, so a difference in compression or metadata between two runs
// fails as well.
TEST_F(Pictures, SameSourceGivesTheSameBytes) {
  const auto svg = write("s.sheet.svg", kFrames);
  cook::cookSheet(svg, dir_ / "one.png");
  cook::cookSheet(svg, dir_ / "two.png");
  auto bytes = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  EXPECT_EQ(bytes(dir_ / "one.png"), bytes(dir_ / "two.png"));
}

// A background whose 24 tiles (4 rows of 6) each have their own colour, all with red over 200.
std::string tiledBackground(int width, int height) {
  std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + std::to_string(width) +
                    "\" height=\"" + std::to_string(height) + "\">";
  // Integer division: a width that is no multiple of 6, or a height that is no multiple of 4,
  // would leave an uncovered strip. 120 x 80 gives tiles of 20 x 20.
  const int tw = width / cook::kTileColumns, th = height / cook::kTileRows;
  for (int r = 0; r < cook::kTileRows; ++r)
    for (int c = 0; c < cook::kTileColumns; ++c) {
      char rect[160];
      // Red falls to 255 - 50 = 205 in the last column, green to 135 in the last row and blue to
      // 15, so no channel goes below zero and each row and column pair has its own colour.
      std::snprintf(rect, sizeof rect,
                    "<rect x=\"%d\" y=\"%d\" width=\"%d\" height=\"%d\" fill=\"#%02x%02x%02x\"/>",
                    c * tw, r * th, tw, th, 255 - 10 * c, 255 - 40 * r, 255 - 48 * c);
      svg += rect;
    }
  return svg + "</svg>";
}

// A figure point p lands at (x, y) + scale * (p - root). The rectangle's corner (10, 20) goes to
// 60 + 2 * (10 - 20) = 40 and 50 + 2 * (20 - 30) = 30.
TEST_F(Pictures, CompositionPutsTheFigureRootAtItsPointAndScale) {
  write("bg.svg", tiledBackground(120, 80));
  fs::create_directories(dir_ / "box.figure");
  write("box.figure/box.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40">
    <g id="body"><rect x="10" y="20" width="20" height="10" fill="#000"/></g></svg>)");
  write("box.figure/rig.json",
        R"({"root": [20, 30], "slots": [{"part": "body", "bone": "root"}]})");
  // Root (bottom middle of the box) at (60, 50), scale 2: the box covers x 40..80, y 30..50.
  const auto compose =
      write("puzzle1.compose.json",
            R"({"background": "bg.svg", "figure": "box.figure", "x": 60, "y": 50, "scale": 2})");
  cook::cookCompose(compose, dir_ / "puzzle1.jpg", dir_ / "puzzle1b.jpg", dir_);
  const cook::Image with = cook::readImage(dir_ / "puzzle1.jpg");
  const cook::Image without = cook::readImage(dir_ / "puzzle1b.jpg");
  ASSERT_EQ(with.width, 120);
  ASSERT_EQ(with.height, 80);
  // The samples sit two or three pixels from the box's edges, on either side, so JPEG blur at the
  // edge does not decide the result.
  EXPECT_LT(with.at(42, 32)[0], 60);
  EXPECT_LT(with.at(77, 47)[0], 60);
  EXPECT_GT(with.at(37, 40)[0], 200);
  EXPECT_GT(with.at(60, 53)[0], 200);
  EXPECT_GT(without.at(60, 40)[0], 200);
}

TEST_F(Pictures, TilesThatLookAlikeAreFoundAndFailTheComposition) {
  cook::Image flat(720, 500);
  std::fill(flat.rgba.begin(), flat.rgba.end(), 200);
  // With all tiles equal, each unordered pair is reported once: 24 * 23 / 2 = 276.
  EXPECT_EQ(cook::lookalikeTiles(flat).size(), 24u * 23 / 2);
  // One small mark tells one tile from the rest, not two unmarked tiles apart.
  for (int y = 10; y < 110; ++y)
    for (int x = 10; x < 110; ++x) flat.at(x, y)[0] = 0;
  // The 100 x 100 mark fits inside tile 0, which is 120 x 125, and takes red from 200 to 0.
  // Averaged over the tile's three channels that is 2,000,000 / 45,000, about 44. The other 23
  // tiles stay equal and leave 253 pairs.
  const auto close = cook::lookalikeTiles(flat);
  EXPECT_EQ(close.size(), 23u * 22 / 2);
  for (const auto& p : close) EXPECT_NE(p.a, 0);

  write("plain.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="720" height="500">
    <rect width="720" height="500" fill="#bde"/></svg>)");
  fs::create_directories(dir_ / "dot.figure");
  write("dot.figure/dot.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="40" height="40">
    <g id="body"><circle cx="20" cy="20" r="15" fill="#f00"/></g></svg>)");
  write("dot.figure/rig.json",
        R"({"root": [20, 20], "slots": [{"part": "body", "bone": "root"}]})");
  // Point (360, 250) is the corner where four tiles meet, so at scale 1 each gets a quarter of the
  // dot, about 177 of its 15,000 pixels. That is too little to set them apart, and all 276 pairs
  // are still expected.
  const auto plain =
      write("puzzle2.compose.json",
            R"({"background": "plain.svg", "figure": "dot.figure", "x": 360, "y": 250})");
  try {
    cook::cookCompose(plain, dir_ / "puzzle2.jpg", dir_ / "puzzle2b.jpg", dir_);
    ADD_FAILURE() << "a plain picture was accepted";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(
        std::string(e.what()).find("puzzle2.compose.json: 276 pairs of its 24 tiles look alike"),
        std::string::npos)
        << e.what();
  }
  // The refusal has to come before the picture is written, so that a failed composition leaves no
  // output that looks finished.
  EXPECT_FALSE(fs::exists(dir_ / "puzzle2.jpg"));
}

// Every tile-puzzle picture the game shows, as cooked: its closest pair of tiles.
TEST(TilePictures, EveryPictureHasDistinctTiles) {
  int pictures = 0;
  for (const auto& e : fs::recursive_directory_iterator(fs::path(WOMBALOO_RESOURCES))) {
    const std::string name = e.path().filename().string();
    // Keeps names that start with "puzzle" and skips the second picture of a composition, the one
    // without the figure: puzzle1.jpg is measured, puzzle1b.jpg is not.
    if (name.rfind("puzzle", 0) != 0 || e.path().extension() != ".jpg" ||
        name.find("b.jpg") != std::string::npos)
      continue;
    const cook::Image picture = cook::readImage(e.path());
    double closest = 1e9;
    const int tw = picture.width / cook::kTileColumns, th = picture.height / cook::kTileRows;
    // Starting b at a + 1 visits each pair once. Tiles are numbered row by row, so tile 8 is
    // column 8 % 6 = 2, row 8 / 6 = 1. The literals 24 and 6 have to agree with kTileColumns and
    // kTileRows.
    for (int a = 0; a < 24; ++a)
      for (int b = a + 1; b < 24; ++b) {
        long sum = 0;
        for (int y = 0; y < th; ++y)
          for (int x = 0; x < tw; ++x)
            for (int k = 0; k < 3; ++k)
              sum += std::abs(int(picture.at(a % 6 * tw + x, a / 6 * th + y)[k]) -
                              int(picture.at(b % 6 * tw + x, b / 6 * th + y)[k]));
        // The mean difference per colour channel, from 0 to 255, which makes pictures of different
        // sizes comparable.
        closest = std::min(closest, double(sum) / (3.0 * tw * th));
      }
    std::printf("%-22s closest pair of tiles differs by %.1f\n",
                e.path().lexically_relative(WOMBALOO_RESOURCES).generic_string().c_str(), closest);
    EXPECT_GE(closest, cook::kLeastTileDifference) << e.path();
    ++pictures;
  }
  // An exact count, so a lost picture or a filter that matches nothing fails; it has to change
  // when a puzzle picture is added or removed.
  EXPECT_EQ(pictures, 38);
}

TEST_F(Pictures, BrokenSourcesAreNamed) {
  struct Case {
    std::string file, text, message;
  };
  // The ending of the file name picks the cook function below. In the last case neither the
  // background nor the figure exists, and the message must be about the background.
  const Case cases[] = {
      {"bad.svg", "<svg", "not a valid SVG"},
      {"nosize.svg",
       R"(<svg xmlns="http://www.w3.org/2000/svg"><rect width="4" height="4"/></svg>)",
       "needs a width and height"},
      {"noframes.sheet.svg", R"(<svg xmlns="http://www.w3.org/2000/svg" width="4" height="4"/>)",
       "no group with id 'frame1'"},
      {"p.compose.json", R"({"figure": "x.figure"})", "missing \"background\""},
      {"q.compose.json", R"({"background": "none.svg", "figure": "x.figure"})",
       "none.svg: file not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    const fs::path f = write(c.file, c.text);
    try {
      if (c.file.ends_with(".compose.json"))
        cook::cookCompose(f, dir_ / "o.jpg", dir_ / "ob.jpg", dir_);
      else if (c.file.ends_with(".sheet.svg"))
        cook::cookSheet(f, dir_ / "o.png");
      else
        cook::cookPicture(f, dir_ / "o.png", false);
      ADD_FAILURE() << "accepted";
    } catch (const std::runtime_error& e) {
      const std::string what = e.what();
      EXPECT_NE(what.find(c.message), std::string::npos) << what;
      // The folder is looked for instead of the case's own file name because the file at fault can
      // be another one, such as none.svg.
      EXPECT_NE(what.find(dir_.string()), std::string::npos) << what;
    }
  }
  EXPECT_THROW(cook::cookPicture(dir_ / "absent.svg", dir_ / "o.png", false), std::runtime_error);
}
