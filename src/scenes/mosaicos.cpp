// The tile puzzle: one of the chosen scene's pictures is shown whole, cut into a grid of tiles
// and shuffled; the child drags tiles onto other cells, where they swap, until every tile is
// home. Then the celebration, the picture's character comes to life in front of the picture's
// second version and speaks, and the next picture follows at the same level.
#include <memory>
#include <string>
#include <vector>

#include "app/globals.hpp"
#include "engine/core/say.hpp"
#include "engine/display/rect.hpp"
#include "engine/engine.hpp"
#include "engine/widgets/button.hpp"
#include "fx/character.hpp"
#include "scenes/common.hpp"
#include "scenes/mosaicos_rules.hpp"
#include "scenes/puzzle_data.hpp"
#include "scenes/scenes.hpp"

namespace game {

namespace {

using engine::TweenProp;
namespace easing = engine::easing;
using mosaicos::boardLeft;
using mosaicos::boardTop;
using mosaicos::kBoardHeight;
using mosaicos::kBoardWidth;
using mosaicos::toint;

const char* const kPickUpSound = "mp3/switch.mp3";
const char* const kDropSound = "mp3/coloca3.mp3";
const char* const kApplauseSound = "mp3/aplausos1.mp3";
const char* const kWinSound = "mp3/win1.mp3";
const char* const kStartSound = "mp3/positive1.mp3";

using TilePtr = std::shared_ptr<engine::Group>;

class Mosaicos : public engine::Scene {
 public:
  // The level selector asks for the first picture whenever it closes.
  bool call(const std::string& operation) override {
    if (operation != "iniciapuzzle") return false;
    comienzapuzzle();
    return true;
  }

  void create(engine::Group& view) override {
    // A fresh view: nothing of the last visit is left to point at.
    records_.clear();
    tiles_.reset();
    picture_.reset();
    backdrop_.reset();
    play_ = false;
    const float bl = boardLeft(), bt = boardTop();

    addBackground(engine(), view, "images/fondo.png");

    // The board's faint shade and frame.
    auto shade = std::make_shared<engine::Rect>(kBoardWidth, kBoardHeight);
    shade->x = bl + kBoardWidth / 2;
    shade->y = bt + kBoardHeight / 2;
    shade->fill = {0, 0, 0, 1};
    shade->alpha = 0.1f;
    view.insert(shade);
    auto frame = engine().newImage(view, "images/bordemosaico.png", bl - 2, bt - 2);
    frame->anchorX = frame->anchorY = 0;
    frame->xScale = 722.0f / 512;
    frame->yScale = 502.0f / 512;
    frame->alpha = 0.1f;

    // The chosen scene's folder and characters; picture K belongs to the K-th character.
    const PuzzleData& data = puzzleData(nEscena);
    folder_ = data.folder;
    characters_.clear();
    for (const PuzzleCharacter& c : data.characters) characters_.push_back(c.name);
    nPuzzles = static_cast<int>(characters_.size());
    engine().print("nPuzzles= " + std::to_string(nPuzzles));

    // A new picture order for this visit.
    order_ = mosaicos::forwardExchange(nPuzzles);

    homeButton_ =
        engine::newButton(engine(), view, "bhome.png", "bhomep.png", LEFT + 60, ALTO - 60, [this] {
          engine().audio().play(SoundButton);
          engine().scenes().gotoScene("intro", engine::Transition::zoomFade(500));
        });
  }

  void show(engine::ScenePhase phase) override {
    if (phase != engine::ScenePhase::Did) return;
    play_ = false;
    for (const char* sound : {kPickUpSound, kDropSound, kApplauseSound, kWinSound})
      engine().audio().load(sound);
    step_ = after(100, [this] {
      step_ = 0;
      engine().scenes().showOverlay("seleclevel", true, engine::Transition::fade(200));
    });
  }

  void hide(engine::ScenePhase phase) override {
    if (phase != engine::ScenePhase::Will) return;
    // Sound runs on; everything else of this visit stops here.
    cancelViewTweens();
    cancelTimer(memTimer1_);
    cancelTimer(shuffleTimer_);
    cancelTimer(step_);
    engine().removeFrameListener(frameListener_);
  }

  void destroy() override { records_.clear(); }

 private:
  // Starts the next picture of the order: the preview, then the grid, the shuffle and play.
  void comienzapuzzle() {
    if (!view()) return;
    // Stop all sounds; whatever an earlier picture left goes.
    engine().audio().stopAll();
    clearBoard();

    // The next picture; after the last one the order starts again.
    if (++counter_ > nPuzzles) counter_ = 1;
    k_ = order_[counter_ - 1];

    engine().audio().load(kStartSound);
    engine().audio().play(kStartSound);

    // The grid of the current level.
    level_ = mosaicos::levelFor(nivel);

    // The whole picture on the board.
    const std::string file = pictureFile();
    if (!engine().resources().texture(file)) {
      // A puzzle without its picture cannot be played: go on to the next one, once round.
      engine::sayError("wombaloo: mosaicos: no picture " + file + "; the next picture follows\n");
      if (++skipped_ < nPuzzles) comienzapuzzle();
      return;
    }
    skipped_ = 0;
    auto picture = engine().newImage(*view(), file, boardLeft(), boardTop());
    picture->anchorX = picture->anchorY = 0;
    picture_ = picture;

    // No play during the preview; the grid in 3000 ms, the shuffle in 3200 ms.
    play_ = false;
    memTimer1_ = after(3000, [this] {
      memTimer1_ = 0;
      buildTiles();
    });
    shuffleTimer_ = after(3200, [this] {
      shuffleTimer_ = 0;
      shuffle();
    });
  }

  // The picture cut into rows x columns tiles, each on its home cell with a frame on it.
  void buildTiles() {
    // No tiles of an earlier picture.
    if (auto old = tiles_.lock()) old->removeSelf();
    auto tiles = std::make_shared<engine::Group>();

    // One sheet of frames cut from the picture file, in reading order.
    const int rows = level_.rows, columns = level_.columns;
    const float frameW = kBoardWidth / columns, frameH = kBoardHeight / rows;
    const std::string file = pictureFile();
    const auto sheet = engine::ImageSheet::grid(engine().resources().texture(file), file, frameW,
                                                frameH, columns, rows);
    std::vector<engine::SpriteSequence> pieces;
    for (int i = 1; i <= rows * columns; ++i)
      pieces.push_back({"pieza" + std::to_string(i), i, 1, 0, false});

    // Tile i shows frame i and starts on its home cell.
    for (int r = 1; r <= rows; ++r) {
      for (int c = 1; c <= columns; ++c) {
        const int i = (r - 1) * columns + c;
        auto tile = std::make_shared<engine::Group>();
        auto piece = std::make_shared<engine::Sprite>(sheet, pieces);
        piece->anchorX = piece->anchorY = 0;
        piece->setSequence("pieza" + std::to_string(i));
        tile->insert(piece);
        auto border = engine().newImage(*tile, "images/bordemosaico.png", 0, 0);
        border->anchorX = border->anchorY = 0;
        border->xScale = frameW / 512;
        border->yScale = frameH / 512;
        border->alpha = 0.85f;

        tile->x = static_cast<float>(toint(boardLeft() + frameW * (c - 1)));
        tile->y = static_cast<float>(toint(boardTop() + frameH * (r - 1)));
        tile->set("idn", static_cast<double>(i));
        tile->set("xx0", static_cast<double>(tile->x));
        tile->set("yy0", static_cast<double>(tile->y));
        tile->set("markX", static_cast<double>(tile->x));
        tile->set("markY", static_cast<double>(tile->y));
        tile->set("colocada", false);
        tile->set("isFocus", false);
        std::weak_ptr<engine::Group> weak = tile;
        tile->setTouchListener([this, weak](const engine::TouchEvent& e) {
          if (auto t = weak.lock()) onTouch(t, e);
          return true;
        });
        tiles->insert(tile);
      }
    }

    // Above everything, the home button still on top.
    view()->insert(tiles);
    tiles_ = tiles;
    homeToFront();
  }

  // The picture covers the tiles while each one moves to the home cell of another.
  void shuffle() {
    auto tiles = tiles_.lock();
    if (!tiles) return;
    // The picture in front.
    if (auto picture = picture_.lock()) picture->toFront();
    homeToFront();

    // A permutation p of the tiles.
    const std::vector<engine::NodePtr> all = tiles->children();
    const int n = static_cast<int>(all.size());
    std::vector<int> p(n);
    for (int i = 1; i <= n; ++i) p[i - 1] = i;
    mosaicos::shuffleTable(p);

    // Tile i to the home of tile p(i), 25 ms apart, each move 20 ms long.
    for (int i = 1; i <= n; ++i) {
      if (p[i - 1] == i) continue;
      const engine::Node& home = *all[p[i - 1] - 1];
      to(all[i - 1], {.values = {{TweenProp::X, static_cast<float>(home.getNumber("xx0"))},
                                 {TweenProp::Y, static_cast<float>(home.getNumber("yy0"))}},
                      .timeMs = 20,
                      .delayMs = 25.0 * i,
                      .easing = easing::outQuad});
    }

    // Play once every tile has arrived.
    step_ = after(n * 50.0, [this] {
      step_ = 0;
      juega();
    });
  }

  void juega() {
    play_ = true;
    if (auto picture = picture_.lock())
      to(picture, {.values = {{TweenProp::Alpha, level_.pictureAlpha}}, .timeMs = 400});
    if (auto tiles = tiles_.lock()) tiles->toFront();
    // A tile dragged over the home button must not hide it from the child's finger.
    homeToFront();
  }

  void onTouch(const TilePtr& tile, const engine::TouchEvent& e) {
    auto tiles = tiles_.lock();
    if (!tiles) return;
    switch (e.phase) {
      case engine::TouchPhase::Began: {
        // A touch begun outside play is ignored to its end.
        if (!play_) return;
        engine().audio().play(kPickUpSound);
        engine().tweens().cancelTarget(tile.get());
        tile->toFront();
        engine().touches().setFocus(tile, e.id);
        tile->set("isFocus", true);
        tile->set("markX", static_cast<double>(tile->x));
        tile->set("markY", static_cast<double>(tile->y));
        return;
      }
      case engine::TouchPhase::Moved: {
        if (!tile->getBool("isFocus")) return;
        tile->x = static_cast<float>(tile->getNumber("markX") + (e.x - e.xStart));
        tile->y = static_cast<float>(tile->getNumber("markY") + (e.y - e.yStart));
        return;
      }
      case engine::TouchPhase::Ended:
      case engine::TouchPhase::Cancelled: {
        if (!tile->getBool("isFocus")) return;
        engine().tweens().cancelTarget(tile.get());
        // The next tile may be picked up while this one settles.
        play_ = true;
        engine().audio().play(kDropSound);
        drop(*tiles, tile);
        engine().touches().releaseFocus(e.id);
        tile->set("isFocus", false);
        return;
      }
    }
  }

  // The dropped tile takes the nearest cell; the tile that was there takes the cell where the
  // drag began.
  void drop(engine::Group& tiles, const TilePtr& tile) {
    const float w = static_cast<float>(toint(kBoardWidth / level_.columns));
    const float h = static_cast<float>(toint(kBoardHeight / level_.rows));
    const engine::Point mark{static_cast<float>(tile->getNumber("markX")),
                             static_cast<float>(tile->getNumber("markY"))};
    const engine::Point target = mosaicos::destination({tile->x, tile->y}, mark, w, h);
    const auto elastic = [](float x, float y) {
      return engine::TweenSpec{.values = {{TweenProp::X, x}, {TweenProp::Y, y}},
                               .timeMs = 300,
                               .easing = easing::outElastic};
    };
    // The partner's move is made first: both end in the same frame, the partner's first, so
    // the check after the dropped tile's move sees both at rest.
    if (target.x != mark.x || target.y != mark.y) {
      for (const engine::NodePtr& other : tiles.children()) {
        if (other == tile) continue;
        const float dx = other->x - target.x, dy = other->y - target.y;
        if (dx * dx + dy * dy >= 4) continue;
        engine().tweens().cancelTarget(other.get());
        to(other, elastic(mark.x, mark.y));
      }
    }
    auto move = elastic(target.x, target.y);
    move.onComplete = [this] { check(); };
    to(tile, move);
  }

  // Every tile within 2 units of its home cell wins the picture.
  void check() {
    auto tiles = tiles_.lock();
    if (!tiles) return;
    play_ = false;
    bool all = true;
    for (const engine::NodePtr& tile : tiles->children()) {
      const double dx = tile->x - tile->getNumber("xx0");
      const double dy = tile->y - tile->getNumber("yy0");
      const bool placed = dx * dx + dy * dy < 4;
      tile->set("colocada", placed);
      all = all && placed;
    }
    if (all) {
      victoria();
    } else {
      play_ = true;
    }
  }

  void victoria() {
    // Applause and the win sound, alone.
    engine().audio().stopAll();
    play_ = false;
    engine().audio().play(kApplauseSound);
    engine().audio().play(kWinSound);

    // The whole picture at full strength under the celebration.
    auto picture = picture_.lock();
    if (picture) picture->alpha = 1;
    engine().scenes().showOverlay("celebration", true, engine::Transition::fade(300));
    if (auto tiles = tiles_.lock()) tiles->removeSelf();
    tiles_.reset();

    // After 2000 ms the picture fades, and its character comes.
    step_ = after(2000, [this] {
      step_ = 0;
      auto p = picture_.lock();
      if (!p) return characterShow();
      to(p, {.values = {{TweenProp::Alpha, 0}}, .timeMs = 300, .onComplete = [this] {
               characterShow();
             }});
    });
  }

  // The picture's character plays its action in front of the picture's second version.
  void characterShow() {
    // The backdrop picture instead of the picture.
    if (auto p = picture_.lock()) p->removeSelf();
    picture_.reset();
    auto backdrop = engine().newImage(*view(), folder_ + "/puzzle" + std::to_string(k_) + "b.jpg",
                                      boardLeft(), boardTop());
    backdrop->anchorX = backdrop->anchorY = 0;
    backdrop_ = backdrop;

    // The character at the centre, its action looping at half speed.
    const std::string& name = characters_[k_ - 1];
    auto record = loadCharacter(engine(), *view(),
                                {.folder = folder_,
                                 .name = name,
                                 .x = ANCHO / 2,
                                 .y = ALTO / 2,
                                 .xScale = 1.3f,
                                 .yScale = 1.3f,
                                 .animation = "accion",
                                 .speed = 0.5f},
                                CharacterVariant{}, records_);
    if (record) {
      records_.push_back(*record);
      frameListener_ =
          engine().addFrameListener([this](double nowMs) { driver_.update(records_, nowMs); });
    } else {
      engine::sayError("wombaloo: mosaicos: no figure for \"" + name +
                       "\"; the backdrop shows alone\n");
    }
    homeToFront();

    // Its voice, once.
    const std::string voice = "mp3/" + name + ".mp3";
    engine().audio().load(voice);
    engine().audio().play(voice);

    // After 8000 ms the backdrop fades, and the next picture starts at the same level.
    step_ = after(8000, [this] {
      step_ = 0;
      auto b = backdrop_.lock();
      if (!b) return comienzapuzzle();
      to(b, {.values = {{TweenProp::Alpha, 0}}, .timeMs = 300, .onComplete = [this] {
               comienzapuzzle();
             }});
    });
  }

  // Takes off the board what a picture put there: tiles, picture, backdrop and character.
  void clearBoard() {
    cancelTimer(memTimer1_);
    cancelTimer(shuffleTimer_);
    cancelTimer(step_);
    engine().removeFrameListener(frameListener_);
    for (CharacterRecord& record : records_) record.group().removeSelf();
    records_.clear();
    if (auto tiles = tiles_.lock()) tiles->removeSelf();
    if (auto picture = picture_.lock()) picture->removeSelf();
    if (auto backdrop = backdrop_.lock()) backdrop->removeSelf();
    tiles_.reset();
    picture_.reset();
    backdrop_.reset();
  }

  void homeToFront() {
    if (auto home = homeButton_.lock()) home->toFront();
  }

  std::string pictureFile() const { return folder_ + "/puzzle" + std::to_string(k_) + ".jpg"; }

  // For the whole run.
  int counter_ = 0;
  CharacterDriver driver_{true};
  // This visit's scene data and objects.
  std::string folder_;
  std::vector<std::string> characters_;
  std::vector<int> order_;
  int k_ = 1;
  int skipped_ = 0;
  mosaicos::Level level_ = mosaicos::levelFor(1);
  bool play_ = false;
  RecordList records_;
  std::weak_ptr<engine::Group> tiles_;
  std::weak_ptr<engine::Image> picture_, backdrop_;
  std::weak_ptr<engine::Button> homeButton_;
  engine::TimerId memTimer1_ = 0, shuffleTimer_ = 0, step_ = 0;
  int frameListener_ = 0;
};

}  // namespace

std::unique_ptr<engine::Scene> makeMosaicos() {
  return std::make_unique<Mosaicos>();
}

}  // namespace game
