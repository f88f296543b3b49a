// The memory game, played as a child plays it: into it from the game menu, cards turned two at
// a time, pairs found, mismatches waited out, boards solved one after another, leaving and
// coming back.
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <set>
#include <string>

#include "engine/display/image.hpp"
#include "engine/display/sprite.hpp"
#include "support/game_harness.hpp"

namespace {

using engine::Node;
using testing_support::GameHarness;
namespace fs = std::filesystem;

// Cards at each memory level, 1 to 21.
constexpr int kRows[] = {2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3};
constexpr int kColumns[] = {2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 6, 6, 6, 6, 6};

struct ParejasTest : ::testing::Test {
  std::unique_ptr<GameHarness> h;

  void start(int width = 960, int height = 720, std::string resources = WOMBALOO_RESOURCES) {
    h = std::make_unique<GameHarness>(testing_support::HarnessOptions{.width = width,
                                                                      .height = height,
                                                                      .seed = 5,
                                                                      .startScene = "menujuego",
                                                                      .resources = resources});
    h->advance(100);
  }
  bool pictures() { return h->engine().resources().exists("images/reves1.png"); }

  // From the game menu into the memory game of scene `escena`, up to its first board.
  void enter(int escena = 1) {
    game::nEscena = escena;
    h->tap(game::ANCHO / 2 + 200 - game::LEFT / 2, game::ALTO / 2);
    ASSERT_TRUE(h->advanceUntil(
        [&] { return h->scene() == "parejas" && !h->engine().scenes().inTransition(); }));
    h->sounds();
    waitForBoard();
  }
  // Until a board is dealt and its backs have popped in.
  void waitForBoard() {
    ASSERT_TRUE(h->advanceUntil([&] { return !faces().empty(); }, 15000));
    h->advance(50.0 * faces().size() + 550);
  }
  // Home to the main menu, then back through the game menu.
  void leaveAndComeBack(int escena = 1) {
    h->tap(game::LEFT + 48, game::ALTO - 48);
    ASSERT_TRUE(h->advanceUntil(
        [&] { return h->scene() == "intro" && !h->engine().scenes().inTransition(); }));
    h->engine().scenes().gotoScene("menujuego");
    h->advance(100);
    enter(escena);
  }

  engine::Group* view() { return h->engine().scenes().current()->view(); }
  std::vector<Node*> faces() {
    return h->findAll([](const Node& n) { return n.getNumber("figura") > 0; }, view());
  }
  std::vector<Node*> backs() {
    return h->findAll(
        [](const Node& n) {
          return n.getNumber("id") > 0 && n.props().count("figura") == 0 &&
                 (std::string_view(n.typeName()) == "image" ||
                  std::string_view(n.typeName()) == "rect");
        },
        view());
  }
  Node* face(int id) {
    for (Node* f : faces())
      if (f->getNumber("id") == id) return f;
    return nullptr;
  }
  engine::Image* back(int id) {
    for (Node* b : backs())
      if (b->getNumber("id") == id) return dynamic_cast<engine::Image*>(b);
    return nullptr;
  }
  void tapCard(int id) {
    Node* f = face(id);
    ASSERT_NE(f, nullptr) << id;
    h->tap(f->x, f->y);
  }
  // The cards by figure: each figure's two card numbers.
  std::map<int, std::vector<int>> pairs() {
    std::map<int, std::vector<int>> byFigure;
    for (Node* f : faces())
      byFigure[static_cast<int>(f->getNumber("figura"))].push_back(
          static_cast<int>(f->getNumber("id")));
    return byFigure;
  }
  // Two cards with different figures.
  std::pair<int, int> mismatch() {
    auto byFigure = pairs();
    auto it = byFigure.begin();
    const int a = it->second[0];
    ++it;
    return {a, it->second[0]};
  }

  struct Board {
    std::size_t cards;
    std::string backFile;
    std::set<int> figures;
    bool celebrated;
  };
  // Finds every pair, then waits for the next board.
  Board solveBoard() {
    Board board{faces().size(), backFile(), {}, false};
    for (auto& [figure, cards] : pairs()) {
      board.figures.insert(figure);
      EXPECT_EQ(cards.size(), 2u) << "figure " << figure;
      tapCard(cards[0]);
      tapCard(cards[1]);
    }
    h->advance(700);
    board.celebrated = h->overlay() == "celebration";
    EXPECT_TRUE(h->advanceUntil([&] { return faces().empty(); }, 9000));
    waitForBoard();
    return board;
  }
  std::string backFile() {
    auto all = backs();
    auto* image = all.empty() ? nullptr : dynamic_cast<engine::Image*>(all.front());
    return image ? image->file() : std::string();
  }
  std::vector<std::string> soundFiles() {
    std::vector<std::string> files;
    for (const auto& e : h->sounds()) files.push_back(e.file);
    return files;
  }
  std::size_t imagesStartingWith(const std::string& prefix) {
    return h
        ->findAll(
            [&](const Node& n) {
              auto* image = dynamic_cast<const engine::Image*>(&n);
              return image && image->file().rfind(prefix, 0) == 0;
            },
            view())
        .size();
  }
  static bool flat(const engine::Image& image) { return !image.corners.any(); }
};

struct Screen {
  int width, height;
  float left, top, visibleW, visibleH;
};

struct ParejasScreens : ParejasTest, ::testing::WithParamInterface<Screen> {};

// The first board of a run: two rows of two filling the visible screen, backs of style 2
// popping in one after another, each with a pop.
TEST_P(ParejasScreens, FirstBoardOfARunHasFourCardsOfTheSecondStyle) {
  const Screen s = GetParam();
  start(s.width, s.height);
  if (!pictures()) GTEST_SKIP() << "no cooked pictures";
  game::nEscena = 1;
  h->tap(game::ANCHO / 2 + 200 - game::LEFT / 2, game::ALTO / 2);
  ASSERT_TRUE(h->advanceUntil([&] { return h->scene() == "parejas"; }));
  h->sounds();
  ASSERT_TRUE(h->advanceUntil([&] { return !faces().empty(); }));
  h->advance(1000);
  std::vector<double> pops;
  for (const auto& e : h->sounds())
    if (e.file == "mp3/pop2.mp3") pops.push_back(e.time);
  ASSERT_EQ(pops.size(), 4u);
  for (int i = 1; i < 4; ++i) EXPECT_NEAR(pops[i] - pops[i - 1], 50, 17);

  ASSERT_EQ(backs().size(), 4u);
  ASSERT_EQ(faces().size(), 4u);
  const float scale = 1.4f - 6.0f / 18;
  for (int id = 1; id <= 4; ++id) {
    const int r = (id - 1) / 2 + 1, c = (id - 1) % 2 + 1;
    engine::Image* b = back(id);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->file(), "images/reves2.png");
    EXPECT_FLOAT_EQ(b->x, s.left + (c - 0.5f) * s.visibleW / 2) << id;
    EXPECT_FLOAT_EQ(b->y, s.top + (r - 0.5f) * s.visibleH / 2) << id;
    EXPECT_NEAR(b->xScale, scale, 1e-4);
    Node* f = face(id);
    EXPECT_FLOAT_EQ(f->x, b->x);
    EXPECT_FLOAT_EQ(f->alpha, 0) << "face down";
    EXPECT_NEAR(f->xScale, scale, 1e-4);
  }
  const auto byFigure = pairs();
  EXPECT_EQ(byFigure.size(), 2u);
  for (const auto& [figure, cards] : byFigure) {
    EXPECT_EQ(cards.size(), 2u);
    EXPECT_EQ(h->showing("figuras/1_" + std::to_string(figure) + ".png", view()).size(), 2u);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, ParejasScreens,
                         ::testing::Values(Screen{960, 720, 0, 0, 960, 720},
                                           Screen{1280, 720, -160, 0, 1280, 720},
                                           Screen{960, 768, 0, -24, 960, 768}),
                         [](const auto& info) {
                           return std::to_string(info.param.width) + "x" +
                                  std::to_string(info.param.height);
                         });

TEST_F(ParejasTest, ALevelChosenInTheTilePuzzleSetsTheFirstBoard) {
  start();
  if (!pictures()) GTEST_SKIP() << "no cooked pictures";
  game::nivel = 3;
  enter();
  ASSERT_EQ(faces().size(), 6u);
  std::set<float> xs, ys;
  for (Node* f : faces()) {
    xs.insert(f->x);
    ys.insert(f->y);
  }
  EXPECT_EQ(xs.size(), 3u);
  EXPECT_EQ(ys.size(), 2u);
}

// From memory level 4 the boards grow with every solved board and stop at 21: from 17 on
// every board has 18 cards with all nine figures. The back style goes round.
TEST_F(ParejasTest, BoardsGrowUpToTheTopLevelAndStayThere) {
  start();
  if (!pictures()) GTEST_SKIP() << "no cooked pictures";
  game::nivel = 4;
  enter();
  int style = 2;
  for (int level = 4; level <= 23; ++level) {
    const int l = std::min(level, 21);
    const Board board = solveBoard();
    EXPECT_EQ(board.cards, static_cast<std::size_t>(kRows[l - 1] * kColumns[l - 1]))
        << "memory level " << level;
    EXPECT_EQ(board.backFile, "images/reves" + std::to_string(style) + ".png") << level;
    if (l >= 17) {
      EXPECT_EQ(board.figures.size(), 9u) << level;
    }
    style = style % 4 + 1;
  }
  EXPECT_EQ(game::nivel, 4) << "a level above 3 is left as it is";
}

// Boards 4, 8 and 12 of the run get the celebration, also across visits; it raises the tile
// puzzle's level from 1 to 2 and from 2 to 3, no further. The others get a shower.
TEST_F(ParejasTest, EveryFourthBoardIsCelebratedAcrossVisits) {
  start();
  if (!pictures()) GTEST_SKIP() << "no cooked pictures";
  enter();
  const std::map<int, int> nivelAfter = {{4, 2}, {8, 3}, {12, 3}};
  int nivel = 1;
  for (int board = 1; board <= 12; ++board) {
    // The shower: sparkles all over the screen a moment after the board is solved.
    for (auto& [figure, cards] : pairs()) {
      tapCard(cards[0]);
      tapCard(cards[1]);
    }
    h->advance(900);
    const bool celebrated = h->overlay() == "celebration";
    EXPECT_EQ(celebrated, board % 4 == 0) << "board " << board;
    if (celebrated) {
      EXPECT_TRUE(h->engine().scenes().overlayModal());
    } else {
      EXPECT_GT(imagesStartingWith("brillo"), 0u) << "board " << board;
    }
    if (nivelAfter.count(board)) nivel = nivelAfter.at(board);
    EXPECT_EQ(game::nivel, nivel) << "board " << board;
    ASSERT_TRUE(h->advanceUntil([&] { return faces().empty(); }, 9000));
    waitForBoard();
    if (board == 3 || board == 6) leaveAndComeBack();
  }
}

// The screen's pixels as they are drawn now.
std::vector<Uint32> screenPixels(GameHarness& h) {
  // One file per process: other builds may run this test at the same moment.
  const fs::path file =
      fs::temp_directory_path() / ("wombaloo_parejas_screen_" + std::to_string(getpid()) + ".png");
  std::vector<Uint32> pixels;
  if (!h.engine().screenshot(file)) return pixels;
  SDL_Surface* loaded = IMG_Load(file.string().c_str());
  std::error_code ignored;
  fs::remove(file, ignored);
  if (!loaded) return pixels;
  SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0);
  SDL_FreeSurface(loaded);
  for (int y = 0; y < s->h; ++y) {
    const auto* row =
        reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(s->pixels) + y * s->pitch);
    pixels.insert(pixels.end(), row, row + s->w);
  }
  SDL_FreeSurface(s);
  return pixels;
}

// How many pixels `node` adds to the screen as it stands now.
int pixelsOf(GameHarness& h, Node& node) {
  const auto with = screenPixels(h);
  node.visible = false;
  const auto without = screenPixels(h);
  node.visible = true;
  if (with.empty() || with.size() != without.size()) return -1;
  int differing = 0;
  for (std::size_t i = 0; i < with.size(); ++i) differing += with[i] != without[i];
  return differing;
}

// Nothing of a card shows while it is edge-on: neither its face, folded, in the first 150 ms of
// a turn, nor its back, folded away for as long as the card is face up.
TEST_F(ParejasTest, ACardEdgeOnShowsNothing) {
  start();
  if (!pictures()) GTEST_SKIP() << "no cooked pictures";
  enter();
  const int a = mismatch().first;
  tapCard(a);
  h->advance(50);
  EXPECT_EQ(pixelsOf(*h, *face(a)), 0) << "the face before it opens";
  h->advance(350);
  EXPECT_EQ(pixelsOf(*h, *back(a)), 0) << "the folded back of a card face up";
  EXPECT_GT(pixelsOf(*h, *face(a)), 1000) << "the open face shows";
}

TEST_F(ParejasTest, AMismatchTurnsBackAfterAMomentAndAThirdCardWaits) {
  start();
  if (!pictures()) GTEST_SKIP() << "no cooked pictures";
  enter();
  const auto [a, b] = mismatch();
  int third = 0;
  for (Node* f : faces())
    if (f->getNumber("id") != a && f->getNumber("id") != b)
      third = static_cast<int>(f->getNumber("id"));
  const float scale = face(a)->xScale;
  tapCard(a);
  h->advance(300);
  EXPECT_FALSE(flat(*back(a))) << "its back stays folded while it is face up";
  EXPECT_FLOAT_EQ(face(a)->alpha, 1);
  h->sounds();
  tapCard(b);
  const double t = h->now();
  auto heard = soundFiles();
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[0], "mp3/click2.mp3");
  EXPECT_TRUE(heard[1] == "mp3/wrong5.mp3" || heard[1] == "mp3/wrong6.mp3" ||
              heard[1] == "mp3/wrong3.mp3")
      << heard[1];

  // A third card tapped meanwhile does nothing.
  h->advance(500);
  tapCard(third);
  EXPECT_TRUE(soundFiles().empty());
  EXPECT_FLOAT_EQ(face(third)->alpha, 0);

  h->advance(t + 1090 - h->now());
  EXPECT_FLOAT_EQ(face(a)->alpha, 1);
  EXPECT_FLOAT_EQ(face(b)->alpha, 1);
  h->advance(t + 1180 - h->now());
  EXPECT_LT(face(a)->xScale, scale) << "narrowing away";
  EXPECT_LT(face(b)->xScale, scale);
  h->advance(t + 1270 - h->now());
  for (int id : {a, b}) {
    EXPECT_FLOAT_EQ(face(id)->alpha, 0) << "gone at 1250";
    EXPECT_NEAR(face(id)->xScale, scale, 1e-4);
    EXPECT_FALSE(flat(*back(id))) << "still unfolding";
  }
  h->advance(t + 1420 - h->now());
  EXPECT_TRUE(flat(*back(a))) << "flat at 1400";
  EXPECT_TRUE(flat(*back(b)));

  // Both can be turned again: the first of them is a new first pick.
  tapCard(a);
  heard = soundFiles();
  ASSERT_EQ(heard.size(), 1u);
  EXPECT_EQ(heard[0], "mp3/click2.mp3");
  EXPECT_FLOAT_EQ(face(a)->alpha, 1);
}

// A card tapped twice counts once; its pair, tapped while the first is still turning, is
// found, bursts into sparkles and stays up; the last pair is applauded and the board won.
TEST_F(ParejasTest, PairsFoundStayUpAndTheLastOneWinsTheBoard) {
  start();
  if (!pictures()) GTEST_SKIP() << "no cooked pictures";
  enter();
  auto byFigure = pairs();
  const auto first = byFigure.begin()->second;
  const auto second = std::next(byFigure.begin())->second;
  tapCard(first[0]);
  tapCard(first[0]);
  auto heard = soundFiles();
  EXPECT_EQ(std::count(heard.begin(), heard.end(), "mp3/click2.mp3"), 1);

  tapCard(first[1]);  // 33 ms after the first: still turning
  heard = soundFiles();
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1].rfind("mp3/confirm", 0), 0u) << heard[1];
  EXPECT_EQ(imagesStartingWith("particle"), 24u) << "twelve sparkles from each card";
  h->advance(400);
  for (int id : first) {
    EXPECT_FLOAT_EQ(face(id)->alpha, 1);
    EXPECT_FALSE(back(id)->hasTouchListener()) << "found cards cannot be turned";
  }
  tapCard(first[0]);
  EXPECT_TRUE(soundFiles().empty());

  tapCard(second[0]);
  tapCard(second[1]);
  heard = soundFiles();
  ASSERT_EQ(heard.size(), 3u);
  EXPECT_EQ(heard[2], "mp3/aplausos1.mp3");
  h->advance(600);
  heard = soundFiles();
  EXPECT_NE(std::find(heard.begin(), heard.end(), "mp3/win1.mp3"), heard.end());
  h->advance(1700);
  EXPECT_EQ(faces().size(), 4u) << "the board stays until the shower is over";
  h->advance(600);
  EXPECT_TRUE(faces().empty());
  h->advance(1250);
  EXPECT_EQ(faces().size(), 4u) << "the next board, at memory level 2";
  EXPECT_EQ(backFile(), "images/reves3.png");
}

TEST_F(ParejasTest, LeavingMidTurnGivesAFreshBoardOnReturn) {
  start();
  if (!pictures()) GTEST_SKIP() << "no cooked pictures";
  enter();
  const auto [a, b] = mismatch();
  tapCard(a);
  h->advance(50);
  leaveAndComeBack();
  ASSERT_EQ(faces().size(), 4u) << "the same memory level";
  EXPECT_EQ(backFile(), "images/reves3.png") << "a new board";
  for (Node* f : faces()) EXPECT_FLOAT_EQ(f->alpha, 0);
  for (Node* bk : backs()) EXPECT_TRUE(flat(*static_cast<engine::Image*>(bk)));
  // Nothing is picked: two different cards make one mismatch, not a pair with the old card.
  const auto [c, d] = mismatch();
  h->sounds();
  tapCard(c);
  auto heard = soundFiles();
  ASSERT_EQ(heard.size(), 1u);
  tapCard(d);
  heard = soundFiles();
  ASSERT_EQ(heard.size(), 2u);
  EXPECT_EQ(heard[1].rfind("mp3/wrong", 0), 0u) << heard[1];
}

// A resource folder without the figures and without the card backs.
fs::path resourcesWithoutCards() {
  const fs::path from = WOMBALOO_RESOURCES;
  const fs::path to =
      fs::temp_directory_path() / ("wombaloo_parejas_missing_" + std::to_string(getpid()));
  fs::remove_all(to);
  fs::create_directories(to / "images");
  for (const auto& entry : fs::directory_iterator(from)) {
    const auto name = entry.path().filename();
    if (name != "images" && name != "figuras")
      fs::create_directory_symlink(entry.path(), to / name);
  }
  for (const auto& entry : fs::directory_iterator(from / "images")) {
    const std::string name = entry.path().filename().string();
    if (name.rfind("reves", 0) != 0) fs::create_symlink(entry.path(), to / "images" / name);
  }
  return to;
}

TEST_F(ParejasTest, WithoutFiguresOrBacksTheBoardIsStillPlayed) {
  if (!fs::exists(fs::path(WOMBALOO_RESOURCES) / "images/carta.png"))
    GTEST_SKIP() << "no cooked pictures";
  start(960, 720, resourcesWithoutCards().string());
  ::testing::internal::CaptureStderr();
  enter();
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("plain cards"), std::string::npos) << err;
  ASSERT_EQ(backs().size(), 4u);
  EXPECT_STREQ(backs().front()->typeName(), "rect");
  const Board board = solveBoard();
  EXPECT_EQ(board.cards, 4u);
  EXPECT_EQ(faces().size(), 4u) << "the next board came";
}

}  // namespace
