/*
 * Plays the game from outside as a player would: every step reads the game's state or its tree of
 * shown nodes, works out a point from it, touches there and lets game time pass before reading
 * again. A step that cannot go on returns false, so a caller can chain steps, while a wrong detail
 * is only recorded as a failed expectation and play continues. The steps build on where the one
 * before left the game: the opening ends in the main menu that slot choice reads, and a level must
 * be chosen before the tile picture can be solved.
 */
#include "e2e/play_steps.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <set>

namespace e2e {

namespace {

// Shared by all steps in the process and kept until set again, so a test that turns it on also
// changes the steps of tests run after it unless it turns it off. While it is on, steps still
// return false when stuck but record no failure.
bool gLenient = false;
bool lenient() {
  return gLenient;
}
// A step that cannot go on fails the test, unless the test expects the game to be damaged.
#define PROBLEM()  \
  if (lenient()) { \
  } else           \
    ADD_FAILURE()

// One frame in milliseconds at 60 per second, about 16.67. It paces the hand-made drag of a figure
// and sizes the tolerance for the celebration's time.
constexpr double kFrame = 1000.0 / 60;

double distance(Point a, Point b) {
  return std::hypot(a.x - b.x, a.y - b.y);
}

bool heard(const json& sounds, const std::string& file) {
  for (const auto& e : sounds["events"])
    if (e["file"] == file) return true;
  return false;
}

// A point of `figure` that the game takes as a touch on it: tries points of its box, from the
// middle outwards, until the figure says it is held (its isFocus field). The touch stays down.
std::optional<Point> grab(AutomationClient& game, const std::string& view, const Match& which) {
  const auto first = findFirst(game.tree(view), which);
  if (!first) return std::nullopt;
  const auto& b = (**first)["bounds"];
  const double x0 = b[0], y0 = b[1], x1 = b[2], y1 = b[3];
  std::vector<Point> tries;
  // Nine by nine points between 10% and 90% of each side: in a box from 0 to 100 they lie at 10,
  // 20 and so on to 90. The outer edge is left out, and 81 failed tries mean the figure cannot be
  // held.
  for (int i = 0; i <= 8; ++i)
    for (int j = 0; j <= 8; ++j)
      tries.push_back({x0 + (x1 - x0) * (0.1 + 0.8 * i / 8), y0 + (y1 - y0) * (0.1 + 0.8 * j / 8)});
  const Point mid = first->centre();
  // A stable sort keeps grid order among points equally far from the middle, so the same figure is
  // tried in the same order on each run.
  std::stable_sort(tries.begin(), tries.end(),
                   [&](Point a, Point c) { return distance(a, mid) < distance(c, mid); });
  for (const Point& p : tries) {
    game.touch("began", p);
    // The tree read earlier is a snapshot from before the touch, so it has to be fetched again to
    // see whether the figure took hold.
    const auto now = findFirst(game.tree(view), which);
    if (now && now->flag("isFocus")) return p;
    // A miss is taken back before the next point is tried, so no earlier touch is still down when
    // the next one begins.
    game.touch("cancelled", p);
  }
  return std::nullopt;
}

}  // namespace

void setLenient(bool on) {
  gLenient = on;
}

// Built on the first call and kept until the program ends, so the pointers that placeOf hands out
// into it stay valid.
const std::vector<SceneFigures>& sceneCatalogue() {
  static const std::vector<SceneFigures> catalogue = {
      {1,
       {{"estegosaurio", 720, -0.25, 540, 10, 50},
        {"triceratops", 260, 0.25, 544, 10, 18},
        {"trex", 215, 0, 310, 10, 15},
        {"pterodactilo", 470, 0, 90, 5, 25},
        {"diplodocus", 810, -0.25, 199, -20, 95}}},
      {2,
       {{"cerdo", 420, 0, 289, -14, 0},
        {"conejo", 814, -0.5, 582, 25, 70},
        {"gallina", 395, 1.0 / 3, 600, 14, 22},
        {"gato", 177, 0.5, 499, -10, 0},
        {"oveja", 570, 0, 524, 70, -6},
        {"vaca", 790, -0.5, 307, 10, 4},
        {"espantapajaros", 196, 0.5, 222, 17, 27}}},
      {3,
       {{"astronauta", 802, -0.5, 508, -40, 70},
        {"nave", 800, -0.5, 163, 25, 24},
        {"ovni", 177, 0.5, 131, 0, 0},
        {"saturno", 177, 0.5, 536, 0, 0},
        {"tierra", 511, 0, 323, 0, 0}}},
      {4,
       {{"cangrejo", 431, 0, 590, 0, 20},
        {"cofre", 150, 0.5, 539, 10, 27},
        {"delfin", 239, 1, 175, 10, 20},
        {"pulpo", 770, -0.5, 540, 25, -10},
        {"pez", 511, 0, 153, 0, 0},
        {"sirena", 810, -0.5, 180, -70, 40}}},
      {5,
       {{"jaguar", 707, -0.5, 510, 30, -10},
        {"mono", 150, 0, 185, 0, 30},
        {"oso_hormiguero", 286, 0.5, 580, 0, 0},
        {"serpiente", 550, 0, 140, 3, -58},
        {"tucan", 846, 0, 115, 40, 0}}},
      {6,
       {{"escarabajo", 181, 0.5, 500, -50, 18},
        {"hormiga", 127, 0.5, 268, -15, 15},
        {"caracol", 763, 0, 256, 25, 0},
        {"abeja", 370, 0, 211, 0, 30},
        {"saltamontes", 750, -0.5, 600, 14, 35}}},
      {7,
       {{"buitre", 758, 0, 483, 30, 0},
        {"leon", 479, 0, 341, -8, 0},
        {"cebra", 190, 0.5, 264, 0, -18},
        {"gacela", 165, 0.5, 525, 6, 46},
        {"elefante", 816, -0.5, 257, 10, 15}}},
  };
  return catalogue;
}

// Null when the scene is not in the catalogue or has no figure of that name; placeWaitingFigure
// uses this to notice a figure that turned up in the wrong scene.
const Place* placeOf(int scene, const std::string& name) {
  for (const auto& s : sceneCatalogue())
    if (s.scene == scene)
      for (const auto& p : s.places)
        if (p.name == name) return &p;
  return nullptr;
}

double visibleLeft(AutomationClient& game) {
  return game.state()["globals"]["LEFT"].get<double>();
}

bool openingToMenu(AutomationClient& game) {
  // The word mark first, the title from 5000 ms, the main menu from about 9300 ms.
  const json first = game.state();
  if (!lenient()) {
    EXPECT_EQ(first["scene"], "kivarn");
  }
  // Stops 100 ms short of the title's time, so the check that follows catches a title that comes
  // too early and the wait after it one that comes too late.
  game.advance(4900);
  if (!lenient()) {
    EXPECT_EQ(game.state()["scene"], "kivarn");
  }
  if (!game.waitForScene("splash", 2000)) {
    PROBLEM() << "the title never came, scene " << game.state()["scene"];
    return false;
  }
  if (!game.waitForScene("intro", 6000)) {
    PROBLEM() << "the main menu never came, scene " << game.state()["scene"];
    return false;
  }
  if (!lenient()) {
    EXPECT_TRUE(game.state()["globals"]["MainMenu"].get<bool>());
  }
  // Let the row glide into place.
  game.advance(1600);
  return true;
}

// Taps the slot if it is well inside the screen, otherwise drags the row towards it and looks
// again, for at most twelve rounds. It relies on the main menu being current and the row being at
// rest.
bool chooseSlot(AutomationClient& game, int slot) {
  const json globals = game.state()["globals"];
  const double left = globals["LEFT"], right = globals["RIGHT"];
  for (int attempt = 0; attempt < 12; ++attempt) {
    const json view = game.tree("intro");
    // Read again in each round, because the drag at the end of the round before has moved the
    // slots.
    const auto slots = findAll(view, both(withType("group"), hasProp("id")));
    const auto wanted = std::find_if(slots.begin(), slots.end(),
                                     [&](const Found& f) { return f.prop("id") == slot; });
    if (wanted == slots.end()) {
      PROBLEM() << "the main menu has no slot " << slot;
      return false;
    }
    const Point at = wanted->origin;  // the middle of its card
    if (at.x > left + 150 && at.x < right - 150) {
      game.tap(at);
      if (!game.waitForScene("puzzle" + std::to_string(slot), 3000)) {
        PROBLEM() << "slot " << slot << " tapped at " << at.x << "," << at.y << " led to "
                  << game.state()["scene"];
        return false;
      }
      if (!lenient()) {
        EXPECT_EQ(game.state()["globals"]["nEscena"], slot);
      }
      return true;
    }
    // Off screen: drag the row by a slot that is on screen, at most half a screen at a time.
    const double centre = (left + right) / 2;
    // A positive shift drags the row to the right. With a screen from 0 to 960 and the slot at
    // 1400, the wish is 480 - 1400 = -920, cut to -480. If the row follows the finger the slot is
    // then at 920, still beyond 810, and the next round shifts it by -440 to the middle.
    double shift = std::clamp(centre - at.x, -(right - left) / 2, (right - left) / 2);
    std::optional<Point> handle;
    for (const auto& s : slots) {
      // The finger must both start and end on the screen. For a shift of -480 on a screen from 0
      // to 960, a slot at 700 will do since it ends at 220, while one at 300 would end at -180 and
      // is passed over.
      const double endX = s.origin.x + shift;
      if (s.origin.x > left + 60 && s.origin.x < right - 60 && endX > left + 20 &&
          endX < right - 20) {
        handle = s.origin;
        break;
      }
    }
    // No slot can make the whole way on screen, so the last one that is visible is used and the
    // drag is shortened. A handle at 300 with a shift of -480 on a screen starting at 0 gets -280
    // and ends at 20; the following rounds do the rest.
    if (!handle) {
      for (const auto& s : slots)
        if (s.origin.x > left + 60 && s.origin.x < right - 60) handle = s.origin;
      if (!handle) {
        PROBLEM() << "no slot on screen to drag the row by";
        return false;
      }
      shift = std::clamp(shift, left + 20 - handle->x, right - 20 - handle->x);
    }
    game.drag(*handle, {handle->x + shift, handle->y}, 12);
    // The row must come to rest before the next round reads its positions, or the tap would aim at
    // where the slot used to be.
    game.advance(1500);
  }
  PROBLEM() << "slot " << slot << " never came on screen";
  return false;
}

// Waits for the one figure not yet placed, drags it to its silhouette and checks where it snapped.
// Both out pointers may be null; the name is written as soon as it is known, even if the step
// fails later, but the snap time only on success.
bool placeWaitingFigure(AutomationClient& game, int scene, std::string* arrived,
                        double* snappedAt) {
  const std::string view = "puzzle" + std::to_string(scene);
  const double left = visibleLeft(game);
  // The next figure arrives (2000 ms after the scene came in, 3600 ms after a snap).
  const Match waiting = both(hasProp("name"), withProp("colocada", false));
  if (!game.advanceUntil([&] { return findFirst(game.tree(view), waiting).has_value(); }, 5000,
                         100)) {
    PROBLEM() << view << ": no figure arrived";
    return false;
  }
  game.advance(900);  // its swelling arrival is over
  const json before = game.tree(view);
  const auto figure = findFirst(before, waiting);
  const std::string name = figure->propText("name");
  if (arrived) *arrived = name;
  const Place* place = placeOf(scene, name);
  if (!place) {
    PROBLEM() << view << ": a figure that does not belong here: " << name;
    return false;
  }
  const auto silhouette =
      findFirst(before, withFile("escena" + std::to_string(scene) + "/" + name + ".png"));
  if (!silhouette) {
    PROBLEM() << view << ": no silhouette of " << name;
    return false;
  }
  // The expected x moves with the visible left edge by the figure's own weight: for x 720, weight
  // -0.25 and a left edge of -160 it is 720 + 40 = 760.
  const Point centre = silhouette->centre();
  if (!lenient()) {
    EXPECT_NEAR(centre.x, place->x + place->leftWeight * left, 1.0) << view << " " << name;
  }
  if (!lenient()) {
    EXPECT_NEAR(centre.y, place->y, 1.0) << view << " " << name;
  }
  // A placed figure's origin does not always rest on the silhouette's centre; the catalogue gives
  // the offset for each one.
  const Point target{centre.x + place->dx, centre.y + place->dy};

  // Matches on having the field, whatever its value: it turns true during the drag, and the
  // matcher used for waiting would lose the figure at that moment.
  const Match self = both(withProp("name", name), hasProp("colocada"));
  const auto hold = grab(game, view, self);
  if (!hold) {
    PROBLEM() << view << ": " << name << " cannot be picked up";
    return false;
  }
  // The finger seldom holds the figure exactly at its origin, so the same offset is kept at the
  // end of the drag. Held at (490, 130) with the origin at (480, 120) and a target of (770, 590),
  // the finger has to go to (780, 600).
  const Point from = findFirst(game.tree(view), self)->origin;
  const Point to{hold->x + target.x - from.x, hold->y + target.y - from.y};
  Point at;
  double snapped = -1;  // when it snapped, mid-drag: it does so within 38 units of its place
  for (int i = 1; i <= 10; ++i) {
    game.advance(kFrame);
    const double t = i / 10.0;
    // All ten moves are made even after the snap, so the finger is always lifted at the end of the
    // planned path.
    game.touch("moved", {hold->x + (to.x - hold->x) * t, hold->y + (to.y - hold->y) * t});
    const auto now = findFirst(game.tree(view), self);
    // Only the first sight of the snap counts; later steps must not overwrite its time and
    // position.
    if (snapped < 0 && now && now->flag("colocada")) {
      snapped = game.now();
      at = now->origin;  // the spaceship flies off from here at once
    }
  }
  game.advance(kFrame);
  game.touch("ended", to);
  if (snapped < 0) {
    PROBLEM() << view << ": " << name << " dropped at " << target.x << "," << target.y
              << " did not snap";
    return false;
  }
  if (!lenient()) {
    EXPECT_NEAR(at.x, target.x, 0.51) << name;
  }
  if (!lenient()) {
    EXPECT_NEAR(at.y, target.y, 0.51) << name;
  }
  if (!lenient()) {
    EXPECT_TRUE(heard(game.sounds(), "mp3/" + name + ".mp3")) << name << " was not heard";
  }
  if (snappedAt) *snappedAt = snapped;
  return true;
}

bool playSilhouettes(AutomationClient& game, int scene) {
  const std::string view = "puzzle" + std::to_string(scene);
  if (!game.waitForScene(view, 3000)) return false;
  const auto figures = std::find_if(sceneCatalogue().begin(), sceneCatalogue().end(),
                                    [&](const SceneFigures& s) { return s.scene == scene; });
  const std::size_t n = figures->places.size();
  game.sounds();
  std::set<std::string> placed;
  double lastSnap = 0;
  for (std::size_t count = 0; count < n; ++count) {
    std::string name;
    if (!placeWaitingFigure(game, scene, &name, &lastSnap)) return false;
    // Each name was already checked to belong to this scene, so as many rounds as it has figures
    // without a repeat mean that every one of them came.
    if (!lenient()) {
      EXPECT_FALSE(placed.count(name)) << name << " arrived twice";
    }
    placed.insert(name);
  }
  // The celebration 3600 + 1000 ms after the last snap, not modal.
  if (!game.advanceUntil([&] { return game.state()["overlay"] == "celebration"; }, 6000)) {
    PROBLEM() << view << ": no celebration after the last figure";
    return false;
  }
  if (!lenient()) {
    // The snap is noticed only after a whole step of the drag, hence a tolerance of two frames:
    // about 4567 to 4633 ms pass.
    EXPECT_NEAR(game.now() - lastSnap, 4600, 2 * kFrame);
  }
  if (!lenient()) {
    EXPECT_FALSE(game.state()["overlayModal"].get<bool>());
  }
  if (!game.waitForOverlay("", 8000)) {
    PROBLEM() << view << ": the celebration never closed";
    return false;
  }
  return true;
}

// Looks once, without waiting, so the view must already show the button. Whether the tap led
// anywhere is left to the caller to check.
bool tapButton(AutomationClient& game, const std::string& view, const std::string& file) {
  const auto button = findFirst(game.tree(view), both(withType("button"), withFile(file)));
  if (!button) {
    PROBLEM() << view << " shows no button " << file;
    return false;
  }
  game.tap(button->centre());
  return true;
}

bool chooseLevel(AutomationClient& game, int level) {
  if (!game.waitForScene("mosaicos", 3000)) return false;
  if (!game.waitForOverlay("seleclevel", 2000)) {
    PROBLEM() << "the tile puzzle opened no level selector";
    return false;
  }
  // Level buttons are told apart by their id, which is the same number the game holds as its level
  // once the selector has closed.
  const auto button =
      findFirst(game.tree("overlay"), both(withType("button"), withProp("id", level)));
  if (!button) {
    PROBLEM() << "the level selector has no level " << level;
    return false;
  }
  game.tap(button->centre());
  if (!game.waitForOverlay("", 1000)) return false;
  if (!lenient()) {
    EXPECT_EQ(game.state()["globals"]["nivel"], level);
  }
  return true;
}

bool playTilePuzzle(AutomationClient& game, int level) {
  return chooseLevel(game, level) && solvePicture(game);
}

// Brings the first tile that is away from home to its cell, then reads the board again, until the
// tiles are gone. The picture's file name is written before the tiles are awaited, so it is set
// even when solving fails.
bool solvePicture(AutomationClient& game, std::string* picture) {
  // Accepts a file such as a/puzzle3.jpg but not a/puzzle3b.jpg, by the letter just before the
  // extension. The length test must come before the two that count back from the end of the name.
  const Match shown = [](const json& n) {
    if (!n.contains("file")) return false;
    const std::string f = n["file"];
    return f.find("/puzzle") != std::string::npos && f.size() > 4 &&
           f.compare(f.size() - 4, 4, ".jpg") == 0 && f[f.size() - 5] != 'b';
  };
  if (!game.advanceUntil([&] { return findFirst(game.tree("mosaicos"), shown).has_value(); }, 20000,
                         100)) {
    PROBLEM() << "no picture to play";
    return false;
  }
  if (picture) *picture = findFirst(game.tree("mosaicos"), shown)->node["file"];

  // The picture whole, then the tiles, then the shuffle.
  const Match tile = hasProp("idn");
  if (!game.advanceUntil([&] { return !findAll(game.tree("mosaicos"), tile).empty(); }, 5000,
                         100)) {
    PROBLEM() << "no tiles came";
    return false;
  }
  // The tiles are already in the tree before they are shuffled; positions read now would be out of
  // date by the first drag.
  game.advance(2000);

  // The top left corner of the board. Tile origins are corners too, so the two can be compared
  // directly.
  const Point board{120, 110};
  int moves = 0;
  for (;; ++moves) {
    const auto tiles = findAll(game.tree("mosaicos"), tile);
    if (tiles.empty()) break;  // the finished picture takes the tiles away
    // A drop that swaps two tiles puts at least one of them home, so fewer drops than tiles should
    // do; twice the number means that drops are not taking effect.
    if (moves > 2 * static_cast<int>(tiles.size())) {
      PROBLEM() << "the tiles would not go home after " << moves << " drops";
      return false;
    }
    const auto& b = (*tiles.front())["bounds"];
    const double w = b[2].get<double>() - b[0].get<double>(),
                 h = b[3].get<double>() - b[1].get<double>();
    // Rounding absorbs small errors in the measured width: 239.8 gives 3.002 and so 3 columns. The
    // first tile's size stands for all of them.
    const int columns = static_cast<int>(std::lround(720 / w));
    const Found* away = nullptr;
    Point home;
    for (const auto& t : tiles) {
      // Ids count from 1, row by row. With 3 columns and tiles 180 high, id 5 gives k - 1 = 4,
      // which is column 1 and row 1, so its cell starts at (120 + 240, 110 + 180) = (360, 290).
      const int k = static_cast<int>(t.prop("idn"));
      const Point cell{board.x + 720.0 / columns * ((k - 1) % columns),
                       board.y + h * ((k - 1) / columns)};
      if (distance(t.origin, cell) >= 2) {
        away = &t;
        home = cell;
        break;
      }
    }
    if (!away) {
      // Every tile at home but the picture not taken as finished yet: let the check run.
      game.advance(500);
      if (!findAll(game.tree("mosaicos"), tile).empty()) {
        PROBLEM() << "every tile is home but the picture is not finished";
        return false;
      }
      break;
    }
    // From the middle of the tile to the middle of its cell: both ends are moved by the same half
    // tile, so the corner lands on the corner.
    const Point from{away->origin.x + w / 2, away->origin.y + h / 2};
    game.drag(from, {home.x + w / 2, home.y + h / 2}, 10);
    game.advance(600);  // the drop settles, the swapped tile with it
  }
  if (!game.advanceUntil([&] { return game.state()["overlay"] == "celebration"; }, 1000)) {
    PROBLEM() << "no celebration for the finished picture";
    return false;
  }
  // Here the celebration must be modal, the opposite of what playSilhouettes expects.
  if (!lenient()) {
    EXPECT_TRUE(game.state()["overlayModal"].get<bool>());
  }
  return true;
}

// Solves one board by remembering each figure it has seen, and ends when the next board has been
// dealt. Figures are added to the caller's set without clearing it, so one set can collect them
// over several boards.
bool playMemoryBoard(AutomationClient& game, std::set<std::string>* figures) {
  if (!game.waitForScene("parejas", 3000)) return false;
  // A card's back has an id but no figure field, which tells it from the faces; buttons may carry
  // an id as well and are ruled out by type.
  const Match back = [](const json& n) {
    return n.contains("props") && n["props"].contains("id") && !n["props"].contains("figura") &&
           n.value("type", "") != "button";
  };
  if (!game.advanceUntil([&] { return !findAll(game.tree("parejas"), back).empty(); }, 3000, 100)) {
    PROBLEM() << "no cards were dealt";
    return false;
  }
  game.advance(1500);  // the backs have popped in
  const json dealt = game.tree("parejas");
  std::map<int, Point> cards;
  // The centres are taken once and used for the whole board, both to tap a card and to find the
  // face over it.
  for (const auto& b : findAll(dealt, back)) cards[static_cast<int>(b.prop("id"))] = b.centre();
  const std::size_t n = cards.size();
  if (!lenient()) {
    EXPECT_GE(n, 4u);
  }
  if (!lenient()) {
    EXPECT_EQ(n % 2, 0u);
  }

  // What card `id` shows once turned: the figure on the face that stands over it.
  auto turn = [&](int id) -> std::string {
    game.tap(cards[id]);
    game.advance(400);
    for (const auto& f : findAll(game.tree("parejas"), [](const json& j) {
           return j.contains("file") && j["file"].get<std::string>().rfind("figuras/", 0) == 0;
         })) {
      // Faces can be in the tree while they are hidden or faded, so only one that is really
      // visible and within 10 units of the card counts. Otherwise the answer is empty, which
      // stands for a card that did not turn.
      if (f.alpha > 0.5 && f.shown && distance(f.centre(), cards[id]) < 10)
        return f->at("file").get<std::string>();
    }
    return "";
  };

  std::map<int, std::string> seen;
  std::set<int> matched;
  int turns = 0;
  game.sounds();
  while (matched.size() < n) {
    // Every turn either reveals a new card or takes a known pair, so n cards need at most n + n /
    // 2 turns: 18 for 12 cards, against a limit of 36.
    if (++turns > static_cast<int>(n) * 3) {
      PROBLEM() << "the board was not solved in " << turns << " turns";
      return false;
    }
    // A pair already known, else a card not yet seen.
    int a = 0, b = 0;
    // Zero means that no card is chosen yet, so this relies on card ids starting at 1. The test on
    // a keeps the first pair found, and i < j stops a card from being paired with itself.
    for (const auto& [i, fi] : seen)
      for (const auto& [j, fj] : seen)
        if (!a && i < j && fi == fj && !matched.count(i) && !matched.count(j)) a = i, b = j;
    if (!a) {
      for (const auto& [id, p] : cards)
        if (!seen.count(id) && !matched.count(id)) {
          a = id;
          break;
        }
    }
    seen[a] = turn(a);
    if (seen[a].empty()) {
      PROBLEM() << "card " << a << " shows nothing when turned";
      return false;
    }
    // The second card is chosen only after the first has shown its figure: if card 7 turns out to
    // match card 2 seen earlier, b becomes 2 and the pair is taken in this same turn.
    if (!b) {
      for (const auto& [id, f] : seen)
        if (id != a && f == seen[a] && !matched.count(id)) b = id;
    }
    // The twin is not known yet, so another unseen card is turned; it may match by luck and is
    // remembered in any case.
    if (!b) {
      for (const auto& [id, p] : cards)
        if (id != a && !seen.count(id) && !matched.count(id)) {
          b = id;
          break;
        }
    }
    seen[b] = turn(b);
    if (figures) figures->insert({seen[a], seen[b]});
    // The first card is known to show something here, so a second one that showed nothing counts
    // as a mismatch, not as a pair of blanks.
    if (seen[a] == seen[b]) {
      matched.insert(a);
      matched.insert(b);
    } else {
      // Without this wait the next tap would come while two cards still lie open.
      game.advance(1200);  // the mismatch turns back
    }
  }
  // The board is solved: its sound, then it is cleared and a new one is dealt.
  game.advance(800);
  if (!lenient()) {
    EXPECT_TRUE(heard(game.sounds(), "mp3/win1.mp3")) << "no sound for the solved board";
  }
  // The old backs must be gone before new ones are awaited, or the next wait could be met at once
  // by the board just solved.
  if (!game.advanceUntil([&] { return findAll(game.tree("parejas"), back).empty(); }, 3000, 100)) {
    PROBLEM() << "the solved board was never cleared";
    return false;
  }
  if (!game.advanceUntil([&] { return !findAll(game.tree("parejas"), back).empty(); }, 3000, 100)) {
    PROBLEM() << "no new board after the solved one";
    return false;
  }
  return true;
}

}  // namespace e2e
