// The tile puzzle, played as a child plays it: into it from the game menu, a level chosen in
// the selector, tiles dragged home one by one until the picture is whole, then the picture's
// character, and the next picture.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "engine/display/mesh.hpp"
#include "support/game_harness.hpp"

namespace {

using engine::Node;
using engine::Point;
using testing_support::GameHarness;
namespace fs = std::filesystem;

struct LevelGrid {
  int level, rows, columns;
  float pictureAlpha;
};
const LevelGrid kGrids[] = {{1, 2, 3, 0.2f}, {2, 3, 3, 0.1f}, {3, 3, 4, 0}, {4, 4, 6, 0}};

constexpr float kBoardLeft = 120, kBoardTop = 110;

struct MosaicosTest : ::testing::Test {
  std::unique_ptr<GameHarness> h;
  LevelGrid grid{};

  void start(std::string resources = WOMBALOO_RESOURCES, int width = 960) {
    h = std::make_unique<GameHarness>(testing_support::HarnessOptions{
        .width = width, .seed = 5, .startScene = "menujuego", .resources = resources});
    h->advance(100);
  }
  bool pictures() { return h->engine().resources().exists("escena1/puzzle1.jpg"); }

  // From the game menu into the tile puzzle of scene `escena`, up to the open selector.
  void enter(int escena) {
    game::nEscena = escena;
    h->tap(game::ANCHO / 2 - 200 + game::LEFT / 2, game::ALTO / 2);
    ASSERT_TRUE(h->advanceUntil([&] {
      return h->scene() == "mosaicos" && h->overlay() == "seleclevel" &&
             !h->engine().scenes().inTransition();
    }));
  }
  // Releases the level's button in the selector; the first picture starts at once.
  void choose(int level) {
    grid = kGrids[level - 1];
    Node* button = h->findFirst([level](const Node& n) {
      return std::string_view(n.typeName()) == "button" && n.getNumber("id") == level;
    });
    ASSERT_NE(button, nullptr);
    const Point p = h->centre(*button);
    h->tap(p.x, p.y);
    EXPECT_EQ(game::nivel, level);
  }
  double tileCount() const { return grid.rows * grid.columns; }
  // The preview, the grid, the shuffle: then the tiles can be dragged.
  void waitForPlay() { h->advance(3200 + 50 * tileCount() + 50); }

  std::vector<Node*> tiles() {
    return h->findAll([](const Node& n) { return n.getNumber("idn") > 0; });
  }
  Node* tile(int idn) {
    return h->findFirst([idn](const Node& n) { return n.getNumber("idn") == idn; });
  }
  Node* tileAt(float x, float y) {
    for (Node* t : tiles())
      if (std::abs(t->x - x) < 2 && std::abs(t->y - y) < 2) return t;
    return nullptr;
  }
  Node* picture() {
    return h->findFirst([](const Node& n) {
      auto* image = dynamic_cast<const engine::Image*>(&n);
      return std::string_view(n.typeName()) == "image" &&
             image->file().find("/puzzle") != std::string::npos &&
             image->file().find("b.jpg") == std::string::npos;
    });
  }
  std::string pictureFile() {
    Node* p = picture();
    return p ? static_cast<engine::Image*>(p)->file() : std::string();
  }
  float tileW() const { return 720.0f / grid.columns; }
  float tileH() const { return 500.0f / grid.rows; }
  Point home(const Node& t) {
    return {static_cast<float>(t.getNumber("xx0")), static_cast<float>(t.getNumber("yy0"))};
  }
  // Drags a tile by its middle so that its corner ends at `corner`, and lets it settle.
  void dragTo(Node& t, Point corner, bool settle = true) {
    const Point from{t.x + tileW() / 2, t.y + tileH() / 2};
    h->drag(from, {from.x + corner.x - t.x, from.y + corner.y - t.y}, 6);
    if (settle) h->advance(350);
  }
  // Every tile to its home cell, each dropped a little off its cell's corner.
  void solve() {
    const int n = static_cast<int>(tileCount());
    for (int idn = 1; idn <= n && h->overlay().empty(); ++idn) {
      Node* t = tile(idn);
      ASSERT_NE(t, nullptr) << idn;
      const Point target = home(*t);
      if (std::abs(t->x - target.x) < 2 && std::abs(t->y - target.y) < 2) continue;
      dragTo(*t, {target.x + 0.3f * tileW(), target.y - 0.2f * tileH()});
    }
  }
  std::vector<std::string> soundFiles() {
    std::vector<std::string> files;
    for (const auto& e : h->sounds()) files.push_back(e.file);
    return files;
  }
  static bool has(const std::vector<std::string>& files, const std::string& f) {
    return std::find(files.begin(), files.end(), f) != files.end();
  }
};

// The characters of scene 1, picture K belonging to the K-th.
const char* const kScene1[] = {"estegosaurio", "triceratops", "trex", "pterodactilo", "diplodocus"};

int pictureNumber(const std::string& file) {
  const auto at = file.find("/puzzle");
  return std::stoi(file.substr(at + 7));
}

struct MosaicosLevels : MosaicosTest, ::testing::WithParamInterface<LevelGrid> {};

TEST_P(MosaicosLevels, EveryTileDraggedHomeWinsAndTheCharacterComes) {
  start();
  if (!pictures()) GTEST_SKIP() << "no cooked pictures";
  enter(1);
  choose(GetParam().level);
  h->advance(100);
  const std::string file = pictureFile();
  ASSERT_FALSE(file.empty()) << "the whole picture shows first";
  EXPECT_EQ(file.rfind("escena1/puzzle", 0), 0u);
  EXPECT_TRUE(tiles().empty());
  waitForPlay();

  // The grid: rows x columns tiles, each a frame of one sheet of the picture, with its frame.
  const auto all = tiles();
  ASSERT_EQ(all.size(), static_cast<std::size_t>(tileCount()));
  for (Node* t : all) {
    auto& g = *static_cast<engine::Group*>(t);
    ASSERT_EQ(g.numChildren(), 2);
    auto* piece = dynamic_cast<engine::Sprite*>(g.children()[0].get());
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(piece->file(), file);
    EXPECT_EQ(piece->sequence(), "pieza" + std::to_string(static_cast<int>(t->getNumber("idn"))));
    EXPECT_FLOAT_EQ(piece->width(), tileW());
    EXPECT_FLOAT_EQ(piece->height(), tileH());
    auto* border = dynamic_cast<engine::Image*>(g.children()[1].get());
    ASSERT_NE(border, nullptr);
    EXPECT_EQ(border->file(), "images/bordemosaico.png");
    EXPECT_FLOAT_EQ(border->alpha, 0.85f);
    EXPECT_NEAR(border->xScale * 512, tileW(), 1e-3);
  }
  h->advance(400);
  ASSERT_NE(picture(), nullptr);
  EXPECT_NEAR(picture()->alpha, GetParam().pictureAlpha, 1e-4) << "the faint hint behind";

  // Solved by dragging; the last drop wins.
  h->sounds();
  solve();
  EXPECT_EQ(h->overlay(), "celebration");
  EXPECT_TRUE(h->engine().scenes().overlayModal());
  const auto heard = soundFiles();
  EXPECT_TRUE(has(heard, "mp3/aplausos1.mp3"));
  EXPECT_TRUE(has(heard, "mp3/win1.mp3"));
  EXPECT_TRUE(tiles().empty()) << "the whole picture shows at full strength";
  ASSERT_NE(picture(), nullptr);
  EXPECT_FLOAT_EQ(picture()->alpha, 1);

  // 2000 ms and a 300 ms fade later: the backdrop picture, the character and its voice.
  h->advance(2400);
  const int k = pictureNumber(file);
  const std::string name = kScene1[k - 1];
  EXPECT_EQ(picture(), nullptr);
  EXPECT_EQ(h->showing("escena1/puzzle" + std::to_string(k) + "b.jpg").size(), 1u);
  EXPECT_TRUE(has(soundFiles(), "mp3/" + name + ".mp3"));
  for (Node* figure : h->named(name)) {
    // Only when the figure runtime could load it: large, at the centre, in its action.
    auto* mesh = dynamic_cast<engine::MeshNode*>(figure);
    ASSERT_NE(mesh, nullptr);
    EXPECT_TRUE(mesh->visible);
    EXPECT_FLOAT_EQ(mesh->x, 480);
    EXPECT_FLOAT_EQ(mesh->y, 360);
    EXPECT_EQ(mesh->animation, "accion");
  }

  // 8000 ms and a 300 ms fade later the next picture, at the same level, without the selector.
  h->advance(8400);
  EXPECT_TRUE(h->named(name).empty());
  EXPECT_TRUE(h->showing("escena1/puzzle" + std::to_string(k) + "b.jpg").empty());
  EXPECT_NE(pictureFile(), file);
  EXPECT_NE(h->overlay(), "seleclevel");
  h->advance(3050);
  EXPECT_EQ(tiles().size(), static_cast<std::size_t>(tileCount()));
}

INSTANTIATE_TEST_SUITE_P(Levels, MosaicosLevels, ::testing::ValuesIn(kGrids), [](const auto& info) {
  return "Level" + std::to_string(info.param.level);
});

// Entered straight away: the board is empty and the level selector opens 100 ms later.
TEST_F(MosaicosTest, TheLevelSelectorOpensRightAfterComingIn) {
  h = std::make_unique<GameHarness>(
      testing_support::HarnessOptions{.seed = 5, .startScene = "mosaicos"});
  const auto lines = h->console();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "nPuzzles= 6"), lines.end()) << "the sea";
  EXPECT_EQ(game::nPuzzles, 6);
  h->advance(80);
  EXPECT_EQ(h->overlay(), "");
  h->advance(40);
  EXPECT_EQ(h->overlay(), "seleclevel");
  EXPECT_TRUE(h->engine().scenes().overlayModal());
  EXPECT_TRUE(tiles().empty());
  EXPECT_EQ(picture(), nullptr);
}

TEST_F(MosaicosTest, TilesIgnoreTouchesUntilPlayBegins) {
  start();
  if (!pictures()) GTEST_SKIP() << "no cooked pictures";
  enter(1);
  choose(1);
  h->advance(3010);  // the grid is there, the shuffle not yet
  Node* t = tile(1);
  ASSERT_NE(t, nullptr);
  h->drag({t->x + 100, t->y + 100}, {t->x + 340, t->y + 100}, 3);
  EXPECT_FLOAT_EQ(t->x, kBoardLeft);
  EXPECT_FALSE(t->getBool("isFocus"));
}

// The drop rules at level 1: tiles of 240 by 250 in two rows of three.
TEST_F(MosaicosTest, DropsSnapSwapOrGoBack) {
  start();
  if (!pictures()) GTEST_SKIP() << "no cooked pictures";
  enter(1);
  choose(1);
  waitForPlay();
  auto positions = [&] {
    std::map<int, Point> at;
    for (Node* t : tiles()) at[static_cast<int>(t->getNumber("idn"))] = {t->x, t->y};
    return at;
  };
  auto othersStayed = [&](const std::map<int, Point>& before, int moved) {
    for (auto& [idn, p] : positions()) {
      if (idn == moved) continue;
      EXPECT_FLOAT_EQ(p.x, before.at(idn).x) << idn;
      EXPECT_FLOAT_EQ(p.y, before.at(idn).y) << idn;
    }
  };

  // Inside its own cell: back into it, nothing else moves, and the check still runs.
  Node* a = tileAt(kBoardLeft + 240, kBoardTop);
  ASSERT_NE(a, nullptr);
  auto before = positions();
  h->sounds();
  a->set("colocada", !a->getBool("colocada"));
  dragTo(*a, {kBoardLeft + 240 + 100, kBoardTop + 110});
  EXPECT_FLOAT_EQ(a->x, kBoardLeft + 240);
  EXPECT_FLOAT_EQ(a->y, kBoardTop);
  othersStayed(before, -1);
  EXPECT_EQ(a->getBool("colocada"), home(*a).x == a->x && home(*a).y == a->y);
  const auto heard = soundFiles();
  EXPECT_TRUE(has(heard, "mp3/switch.mp3"));
  EXPECT_TRUE(has(heard, "mp3/coloca3.mp3"));

  // Onto another cell: the two tiles exchange cells, both settling over 300 ms.
  a = tileAt(kBoardLeft, kBoardTop);
  Node* b = tileAt(kBoardLeft + 480, kBoardTop + 250);
  ASSERT_TRUE(a && b);
  dragTo(*a, {kBoardLeft + 480 - 70, kBoardTop + 250 + 60}, false);
  h->advance(100);
  EXPECT_GT(std::abs(b->x - kBoardLeft) + std::abs(b->y - kBoardTop), 2) << "still moving";
  h->advance(250);
  EXPECT_FLOAT_EQ(a->x, kBoardLeft + 480);
  EXPECT_FLOAT_EQ(a->y, kBoardTop + 250);
  EXPECT_FLOAT_EQ(b->x, kBoardLeft);
  EXPECT_FLOAT_EQ(b->y, kBoardTop);

  // Half a tile or more beyond the left edge, or more than half below the bottom: back.
  for (Point corner :
       {Point{kBoardLeft - 120, kBoardTop + 250}, Point{kBoardLeft + 240, kBoardTop + 250 + 126}}) {
    a = tileAt(kBoardLeft + 240, kBoardTop + 250);
    ASSERT_NE(a, nullptr);
    before = positions();
    dragTo(*a, corner);
    EXPECT_FLOAT_EQ(a->x, kBoardLeft + 240);
    EXPECT_FLOAT_EQ(a->y, kBoardTop + 250);
    othersStayed(before, -1);
  }

  // Less than half a tile across the right and the top edge: it snaps to the corner cell.
  a = tileAt(kBoardLeft, kBoardTop + 250);
  b = tileAt(kBoardLeft + 480, kBoardTop);
  ASSERT_TRUE(a && b);
  dragTo(*a, {kBoardLeft + 480 + 119, kBoardTop - 124});
  EXPECT_FLOAT_EQ(a->x, kBoardLeft + 480);
  EXPECT_FLOAT_EQ(a->y, kBoardTop);
  EXPECT_FLOAT_EQ(b->x, kBoardLeft);
  EXPECT_FLOAT_EQ(b->y, kBoardTop + 250);
}

// Every drop snaps: the tile of the top-left cell, let go three quarters of a tile beyond the
// left and the top edge, goes back to where its drag began rather than staying off the board.
TEST_F(MosaicosTest, TopLeftTileLetGoOffTheCornerGoesBack) {
  start();
  if (!pictures()) GTEST_SKIP() << "no cooked pictures";
  enter(1);
  choose(1);
  waitForPlay();
  Node* t = tile(1);
  ASSERT_NE(t, nullptr);
  const Point mark{t->x, t->y};
  dragTo(*t, {kBoardLeft - 180, kBoardTop - 187});
  EXPECT_FLOAT_EQ(t->x, mark.x);
  EXPECT_FLOAT_EQ(t->y, mark.y);
  // A little beyond both edges: the top-left cell.
  Node* corner = tileAt(kBoardLeft, kBoardTop);
  dragTo(*t, {kBoardLeft - 100, kBoardTop - 100});
  EXPECT_FLOAT_EQ(t->x, kBoardLeft);
  EXPECT_FLOAT_EQ(t->y, kBoardTop);
  if (corner != t) {
    EXPECT_FLOAT_EQ(corner->x, mark.x);
    EXPECT_FLOAT_EQ(corner->y, mark.y);
  }
}

// With three rows the last row's home is at y 443 but its cell snaps to 444: still placed.
TEST_F(MosaicosTest, ThreeRowsLastRowSnapsOneUnitBelowHomeAndCounts) {
  start();
  if (!pictures()) GTEST_SKIP() << "no cooked pictures";
  enter(1);
  choose(2);
  waitForPlay();
  Node* t = tile(8);  // row 3, column 2
  ASSERT_NE(t, nullptr);
  EXPECT_FLOAT_EQ(home(*t).y, 443);
  EXPECT_FLOAT_EQ(home(*t).x, 360);
  if (std::abs(t->x - 360) < 2 && std::abs(t->y - 443) < 2) {
    dragTo(*t, {600, 110});  // away first
  }
  dragTo(*t, {370, 450});
  EXPECT_FLOAT_EQ(t->x, 360);
  EXPECT_FLOAT_EQ(t->y, 444);
  EXPECT_TRUE(t->getBool("colocada"));
}

TEST_F(MosaicosTest, AfterTheLastPictureTheSameOrderStartsAgain) {
  start();
  if (!pictures()) GTEST_SKIP() << "no cooked pictures";
  enter(1);
  choose(1);
  std::vector<int> seen;
  for (int round = 1; round <= 6; ++round) {
    h->advance(100);
    seen.push_back(pictureNumber(pictureFile()));
    if (round == 6) break;
    waitForPlay();
    solve();
    ASSERT_EQ(h->overlay(), "celebration") << "picture " << round;
    h->advance(2400 + 8400 - 100);
  }
  EXPECT_EQ(std::set<int>(seen.begin(), seen.begin() + 5), (std::set<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(seen[5], seen[0]);
}

TEST_F(MosaicosTest, EachVisitTakesTheChosenScenesPictures) {
  start();
  if (!pictures() || !h->engine().resources().exists("escena6/puzzle1.jpg"))
    GTEST_SKIP() << "no cooked pictures";
  h->console();
  enter(1);
  EXPECT_EQ(game::nPuzzles, 5);
  auto lines = h->console();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "nPuzzles= 5"), lines.end());
  choose(3);
  h->advance(100);
  EXPECT_EQ(pictureFile().rfind("escena1/", 0), 0u);

  // Home: a click and a zoom to the main menu; then the farm's puzzle, then the insects'.
  h->sounds();
  h->tap(game::LEFT + 60, game::ALTO - 60);
  EXPECT_TRUE(has(soundFiles(), "mp3/button.mp3"));
  ASSERT_TRUE(h->advanceUntil(
      [&] { return h->scene() == "intro" && !h->engine().scenes().inTransition(); }));
  h->engine().scenes().gotoScene("menujuego");
  h->advance(100);
  enter(2);
  EXPECT_EQ(game::nPuzzles, 7);
  lines = h->console();
  EXPECT_NE(std::find(lines.begin(), lines.end(), "nPuzzles= 7"), lines.end());
  EXPECT_TRUE(tiles().empty()) << "an empty board";
  h->tap(game::LEFT + 60, game::ALTO - 60);  // the selector is modal: this closes it
  h->advance(400);
  h->engine().scenes().gotoScene("menujuego");
  h->advance(100);
  enter(6);
  EXPECT_EQ(game::nivel, 3) << "the level chosen last is highlighted";
  choose(3);
  h->advance(100);
  EXPECT_EQ(pictureFile().rfind("escena6/puzzle", 0), 0u);
  waitForPlay();
  EXPECT_EQ(tiles().size(), 12u);
}

// A resource folder whose scene 1 has only its third picture.
fs::path resourcesWithOnlyPicture3() {
  const fs::path from = WOMBALOO_RESOURCES;
  const fs::path to =
      fs::temp_directory_path() / ("wombaloo_mosaicos_missing_" + std::to_string(getpid()));
  fs::remove_all(to);
  fs::create_directories(to / "escena1");
  for (const auto& entry : fs::directory_iterator(from))
    if (entry.path().filename() != "escena1")
      fs::create_directory_symlink(entry.path(), to / entry.path().filename());
  for (const auto& entry : fs::directory_iterator(from / "escena1")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("puzzle", 0) == 0 && name != "puzzle3.jpg") continue;
    if (entry.is_directory())
      fs::create_directory_symlink(entry.path(), to / "escena1" / name);
    else
      fs::create_symlink(entry.path(), to / "escena1" / name);
  }
  return to;
}

TEST_F(MosaicosTest, MissingPicturesAreSkippedAndTheGameGoesOn) {
  if (!fs::exists(fs::path(WOMBALOO_RESOURCES) / "escena1/puzzle3.jpg"))
    GTEST_SKIP() << "no cooked pictures";
  start(resourcesWithOnlyPicture3().string());
  enter(1);
  ::testing::internal::CaptureStderr();
  choose(1);
  h->advance(100);
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(pictureFile(), "escena1/puzzle3.jpg");
  EXPECT_NE(err.find("no picture"), std::string::npos) << err;
  waitForPlay();
  solve();
  EXPECT_EQ(h->overlay(), "celebration");
  // No backdrop, no second version: the character show still ends and the same picture is
  // the only one to follow.
  h->advance(2400 + 8400);
  EXPECT_EQ(pictureFile(), "escena1/puzzle3.jpg");
}

}  // namespace
