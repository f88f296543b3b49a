// The figure files the cook writes, read back by a runtime that follows the atlas and skeleton
// rules (skeleton scale (1, -1) at the rig's root), must redraw the SVG: the setup pose of every
// figure in assets/, and posed frames of a small fixture against the same SVG moved by hand.
// Every silhouette must lie under its figure at every frame of the idle loop, placed by the snap
// offset, keep most of the setup pose's shape and reach only a little past it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "cook/figure.hpp"
#include "cook/preview.hpp"
#include "cook/silhouette.hpp"
#include "cook/svg.hpp"

namespace fs = std::filesystem;

namespace {

struct Comparison {
  long onlyA = 0, onlyB = 0, both = 0, colourOff = 0;
  double iou() const { return both ? double(both) / double(both + onlyA + onlyB) : 0.0; }
};

Comparison compare(const cook::Image& a, const cook::Image& b) {
  Comparison c;
  for (int y = 0; y < std::min(a.height, b.height); ++y)
    for (int x = 0; x < std::min(a.width, b.width); ++x) {
      const bool inA = a.alpha(x, y) > 127, inB = b.alpha(x, y) > 127;
      if (inA && inB) {
        ++c.both;
        for (int k = 0; k < 3; ++k)
          if (std::abs(int(a.at(x, y)[k]) - int(b.at(x, y)[k])) > 60) {
            ++c.colourOff;
            break;
          }
      } else if (inA) {
        ++c.onlyA;
      } else if (inB) {
        ++c.onlyB;
      }
    }
  return c;
}

std::vector<fs::path> assetFigures() {
  std::vector<fs::path> out;
  const fs::path assets = fs::path(WOMBALOO_SOURCE_DIR) / "assets";
  for (auto it = fs::recursive_directory_iterator(assets); it != fs::recursive_directory_iterator();
       ++it)
    if (it->is_directory() && it->path().extension() == ".figure") {
      out.push_back(it->path());
      it.disable_recursion_pending();
    }
  std::sort(out.begin(), out.end());
  return out;
}

constexpr int kMargin = 40;  // room for parts that move past the SVG's edge

// `posed` holds the setup pose with the root at (root + kMargin). The silhouette, centred at
// root - snap, must hold at least `kept` of it and reach only a few pixels beyond.
void expectSilhouetteFits(const cook::Rig& rig, const cook::Image& posed, const fs::path& file,
                          double kept) {
  const cook::Image sil = cook::readImage(file);
  EXPECT_EQ(sil.width % 2, 0);
  EXPECT_EQ(sil.height % 2, 0);
  const double left = rig.rootX - rig.snap->first - sil.width / 2.0 + kMargin;
  const double top = rig.rootY - rig.snap->second - sil.height / 2.0 + kMargin;
  cook::Image placed(posed.width, posed.height);
  cook::drawOver(placed, sil, int(std::lround(left)), int(std::lround(top)));
  const Comparison s = compare(posed, placed);
  EXPECT_LE(s.onlyA, std::lround((1 - kept) * (s.onlyA + s.both)))
      << "pose pixels outside the silhouette";
  const std::uint8_t any[4] = {0, 0, 0, 255};
  const cook::Image grown = cook::grownMask(posed, 4, any, 127);
  EXPECT_EQ(compare(placed, grown).onlyA, 0) << "silhouette reaches far beyond the pose";
  EXPECT_GT(s.onlyB, 0) << "silhouette not grown";
}

}  // namespace

TEST(FigurePose, EveryCookedFigureRedrawsItsSvgAndFitsItsSilhouette) {
  const fs::path assets = fs::path(WOMBALOO_SOURCE_DIR) / "assets";
  const fs::path out = WOMBALOO_RESOURCES;
  const auto figures = assetFigures();
  ASSERT_FALSE(figures.empty());
  for (const auto& folder : figures) {
    SCOPED_TRACE(folder.string());
    const cook::FigureFiles files = cook::figureFiles(folder, assets);
    if (!fs::exists(out / files.json)) {
      ADD_FAILURE() << "not cooked: " << (out / files.json);
      continue;
    }
    const cook::Rig rig = cook::loadRig(files.rig, assets / "rigs");
    // The SVG as authored, less the parts that the setup pose does not show (closed eyes...).
    std::string hidden;
    for (const auto& slot : rig.slots)
      for (std::size_t i = 1; i < slot.parts.size(); ++i)
        hidden += "#" + slot.parts[i] + " { display: none; }\n";
    const cook::Svg svg(files.svg, hidden);
    const cook::PreviewFigure fig = cook::loadPreview(out / files.atlas, out / files.json);
    const int w = int(std::ceil(svg.width())) + 2 * kMargin;
    const int h = int(std::ceil(svg.height())) + 2 * kMargin;

    cook::Image posed(w, h);
    cook::drawPreview(fig, posed, rig.rootX + kMargin, rig.rootY + kMargin, 1, -1);
    const cook::Image whole = cook::renderImage(w, h, [&](cairo_t* cr) {
      cairo_translate(cr, kMargin, kMargin);
      svg.drawWhole(cr);
    });
    const Comparison c = compare(posed, whole);
    EXPECT_GT(c.both, 1000);
    EXPECT_LE(c.onlyA + c.onlyB, c.both / 500)
        << "pose-only " << c.onlyA << ", svg-only " << c.onlyB;

    if (!files.silhouette) continue;
    ASSERT_TRUE(rig.snap);
    // The idle loop moves, and the silhouette is what all of its frames cover: most of the pose.
    expectSilhouetteFits(rig, posed, out / *files.silhouette, 0.88);
    const cook::Image sil = cook::readImage(out / *files.silhouette);
    const cook::CoverCheck cover = cook::checkCover(fig, sil, sil.width / 2.0 + rig.snap->first,
                                                    sil.height / 2.0 + rig.snap->second);
    std::printf("%-28s idle frames %3zu, silhouette pixels bare outside the ring at worst: %ld\n",
                files.json.parent_path().generic_string().c_str(), cook::idleFrames(fig).size(),
                cover.worstBare);
    EXPECT_LE(cover.worstBare, cook::kMostBarePixels) << "at " << cover.worstTime << " s";
  }
}

namespace {

struct Frame {
  double time;
  double bodyDx, bodyDy, armDeg, handDeg, handSx, handSy;
  const char* lamp;
};

// The fixture's accion in SVG terms, worked out by hand from its keys.
constexpr Frame kFrames[] = {
    {0.0, 0, 0, 0, 0, 1, 1, "lamp_on"},
    {0.5, 5, -10, 15, -22.5, 1.25, 0.75, "lamp_off"},  // linear, linear, smooth (symmetric)
    {1.0, 10, -20, 30, -45, 1.5, 0.5, "lamp_off"},
    {1.5, 5, -10, 30, -22.5, 1.25, 0.75, "lamp_off"},  // the arm's key is stepped
};

class FixtureFigure : public ::testing::Test {
 protected:
  void SetUp() override {
    out_ = fs::temp_directory_path() / ("cook_pose_" + std::to_string(::getpid()));
    fs::remove_all(out_);
    files_ = cook::figureFiles(fs::path(WOMBALOO_SOURCE_DIR) / "tests/cook/fixtures/arm.figure",
                               fs::path(WOMBALOO_SOURCE_DIR) / "tests/cook/fixtures");
    for (const auto& f : {files_.atlas, files_.json})
      fs::create_directories((out_ / f).parent_path());
    if (files_.silhouette) fs::create_directories((out_ / *files_.silhouette).parent_path());
    cook::cookFigure(files_, out_, fs::path(WOMBALOO_SOURCE_DIR) / "assets/rigs");
  }
  void TearDown() override { fs::remove_all(out_); }
  fs::path out_;
  cook::FigureFiles files_;
};

}  // namespace

TEST_F(FixtureFigure, PosedFramesMatchTheSvgMovedByTheSameAmounts) {
  const cook::Svg svg(files_.svg);
  const cook::Rig rig = cook::loadRig(files_.rig, {});
  const cook::PreviewFigure fig = cook::loadPreview(out_ / files_.atlas, out_ / files_.json);
  const int w = 200 + 2 * kMargin, h = 160 + 2 * kMargin;
  for (const Frame& f : kFrames) {
    SCOPED_TRACE("t = " + std::to_string(f.time));
    cook::Image posed(w, h);
    cook::drawPreview(fig, posed, rig.rootX + kMargin, rig.rootY + kMargin, 1, -1, "accion",
                      f.time);
    const double rad = 3.14159265358979 / 180;
    const cook::Image expected = cook::renderImage(w, h, [&](cairo_t* cr) {
      cairo_translate(cr, kMargin + f.bodyDx, kMargin + f.bodyDy);
      svg.drawLayer(cr, "body");
      svg.drawLayer(cr, f.lamp);
      cairo_translate(cr, 100, 78);
      cairo_rotate(cr, f.armDeg * rad);
      cairo_translate(cr, -100, -78);
      svg.drawLayer(cr, "arm");
      cairo_translate(cr, 150, 78);
      cairo_rotate(cr, f.handDeg * rad);
      cairo_scale(cr, f.handSx, f.handSy);
      cairo_translate(cr, -150, -78);
      svg.drawLayer(cr, "hand");
    });
    const Comparison c = compare(posed, expected);
    EXPECT_GT(c.iou(), 0.97) << "pose-only " << c.onlyA << ", svg-only " << c.onlyB;
    EXPECT_LT(c.colourOff, c.both / 50) << "parts drawn upside down or the wrong attachment";
  }
}

TEST_F(FixtureFigure, WritesTheSkeletonInYUpTerms) {
  std::ifstream in(out_ / files_.json);
  const auto j = nlohmann::json::parse(in);
  ASSERT_EQ(j["bones"].size(), 4u);
  EXPECT_EQ(j["bones"][0], nlohmann::json({{"name", "root"}}));
  // body pivot (70, 95) over root (70, 130): 35 up.
  EXPECT_DOUBLE_EQ(j["bones"][1]["x"], 0);
  EXPECT_DOUBLE_EQ(j["bones"][1]["y"], 35);
  EXPECT_DOUBLE_EQ(j["bones"][2]["x"], 30);  // arm (100, 78) from body (70, 95)
  EXPECT_DOUBLE_EQ(j["bones"][2]["y"], 17);
  EXPECT_EQ(j["slots"][3],
            nlohmann::json({{"name", "lamp"}, {"bone", "body"}, {"attachment", "lamp_on"}}));

  const auto& anim = j["animations"]["accion"];
  const auto& arm = anim["bones"]["arm"]["rotate"];
  EXPECT_DOUBLE_EQ(arm[1]["angle"], -30);      // clockwise on screen is negative in y-up terms
  EXPECT_EQ(arm[0].contains("curve"), false);  // linear
  EXPECT_EQ(arm[1]["curve"], "stepped");
  EXPECT_FALSE(arm[2].contains("curve"));  // the last key has none
  const auto& body = anim["bones"]["body"]["translate"];
  EXPECT_DOUBLE_EQ(body[1]["x"], 10);
  EXPECT_DOUBLE_EQ(body[1]["y"], 20);  // 20 up on screen
  const auto& hand = anim["bones"]["hand"]["rotate"][0];
  EXPECT_DOUBLE_EQ(hand["curve"], 0.25);
  EXPECT_DOUBLE_EQ(hand["c2"], 0);
  EXPECT_DOUBLE_EQ(hand["c3"], 0.75);
  EXPECT_DOUBLE_EQ(hand["c4"], 1);
  EXPECT_EQ(anim["slots"]["lamp"]["attachment"][1],
            nlohmann::json({{"time", 0.5}, {"name", "lamp_off"}}));
}

TEST_F(FixtureFigure, SilhouetteHoldsTheSetupPosePlacedByTheSnapOffset) {
  const cook::Rig rig = cook::loadRig(files_.rig, {});
  ASSERT_TRUE(files_.silhouette && rig.snap);
  const cook::PreviewFigure fig = cook::loadPreview(out_ / files_.atlas, out_ / files_.json);
  cook::Image posed(200 + 2 * kMargin, 160 + 2 * kMargin);
  cook::drawPreview(fig, posed, rig.rootX + kMargin, rig.rootY + kMargin, 1, -1);
  expectSilhouetteFits(rig, posed, out_ / *files_.silhouette, 1.0);  // no idle loop: all of it
}

TEST_F(FixtureFigure, CoverCheckFindsASilhouetteLeftBareByTheIdleLoop) {
  const cook::Rig rig = cook::loadRig(files_.rig, {});
  cook::PreviewFigure fig = cook::loadPreview(out_ / files_.atlas, out_ / files_.json);
  const cook::Image sil = cook::readImage(out_ / *files_.silhouette);
  const double rootX = sil.width / 2.0 + rig.snap->first,
               rootY = sil.height / 2.0 + rig.snap->second;
  EXPECT_EQ(cook::checkCover(fig, sil, rootX, rootY).worstBare, 0);
  // Give it an idle loop that sways the arm: the setup pose's silhouette shows beside the arm.
  fig.skeleton["animations"]["reposo"] = fig.skeleton["animations"]["accion"];
  const std::vector<double> frames = cook::idleFrames(fig);
  EXPECT_EQ(frames.size(), 62u);  // the setup pose and 0, 1/30 .. 2 s
  const cook::CoverCheck bare = cook::checkCover(fig, sil, rootX, rootY);
  EXPECT_GT(bare.worstBare, cook::kMostBarePixels);
  EXPECT_GT(bare.worstTime, 0.5);
  EXPECT_LT(bare.worstTime, 1.5);
  // What every frame covers, grown by the ring, is covered at every frame.
  const cook::Image cover = cook::coverMask(fig, sil.width, sil.height, rootX, rootY, frames, 8);
  const cook::Image fitted =
      cook::grownMask(cover, cook::kSilhouetteGrowth, cook::kSilhouetteColour, 8);
  EXPECT_LE(cook::checkCover(fig, fitted, rootX, rootY).worstBare, 2);
}
