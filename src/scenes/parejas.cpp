// The memory game: cards of the chosen scene's figures lie face down; the child turns two at a
// time, a matching pair stays up with a burst of sparkles, a mismatch turns back. A solved
// board brings the next, one memory level up, its grid growing to 18 cards; every fourth solved
// board gets the celebration, the others a shower of sparkles.
#include <algorithm>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/globals.hpp"
#include "engine/core/random.hpp"
#include "engine/core/say.hpp"
#include "engine/display/rect.hpp"
#include "engine/engine.hpp"
#include "engine/widgets/button.hpp"
#include "fx/emitter.hpp"
#include "scenes/common.hpp"
#include "scenes/scenes.hpp"

namespace game {

namespace {

using engine::TweenProp;
namespace easing = engine::easing;

// The grid at each memory level, 1 to 21.
constexpr int kTopLevel = 21;
constexpr int kRows[kTopLevel] = {2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 3, 3, 3, 3, 3};
constexpr int kColumns[kTopLevel] = {2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 4, 4, 4, 4, 4, 4, 6, 6, 6, 6, 6};
constexpr int kFigures = 9;  // per themed scene

const char* const kTapSound = "mp3/click2.mp3";
const char* const kWrongSounds[] = {"mp3/wrong5.mp3", "mp3/wrong6.mp3", "mp3/wrong3.mp3"};
const char* const kConfirmSounds[] = {"mp3/confirm1.mp3", "mp3/confirm2.mp3", "mp3/confirm3.mp3"};
const char* const kLastPairSound = "mp3/aplausos1.mp3";
const char* const kPopSound = "mp3/pop2.mp3";
const char* const kSolvedSound = "mp3/win1.mp3";

// How far a card's picture is bent while it turns about its vertical axis.
constexpr float kFoldRise = 150;
constexpr double kTurnMs = 150;

struct Card {
  std::weak_ptr<engine::Node> back;  // the back picture (a plain card when none loads)
  std::weak_ptr<engine::Group> face;
  std::weak_ptr<engine::Image> cardImage, figure;
  float x = 0, y = 0;
};

class Parejas : public engine::Scene {
 public:
  // The card, its backs and the particles every board deals are decoded at launch, so the
  // first deal does not wait for them.
  void prepare() override {
    engine().resources().texture("images/carta.png");
    for (int style = 1; style <= 4; ++style)
      engine().resources().texture("images/reves" + std::to_string(style) + ".png");
    for (int n = 0; n <= 7; ++n)
      engine().resources().texture("particle" + std::to_string(n) + ".png");
  }

  void create(engine::Group& view) override {
    // The first entry of the run fixes the starting memory level.
    if (memLevel_ == 0) memLevel_ = std::clamp(nivel, 1, kTopLevel);
    // A fresh board of this visit: nothing picked, nothing playing.
    cards_.clear();
    deal_.clear();
    first_ = second_ = pairsFound_ = 0;
    play_ = false;

    // Background, the effect group for the pair sparkles, and the home button.
    addBackground(engine(), view, "images/fondo.png");
    auto effects = std::make_shared<engine::Group>();
    view.insert(effects);
    effects_ = effects;
    auto home = engine::newButton(
        engine(), view, "images/bhome.png", "images/bhomep.png", LEFT + 48, ALTO - 48, [this] {
          if (auto h = homeButton_.lock()) h->visible = false;
          engine().scenes().gotoScene("intro", engine::Transition::fade(500));
        });
    home->setScale(0.8f);
    homeButton_ = home;
  }

  void show(engine::ScenePhase phase) override {
    if (phase != engine::ScenePhase::Did) return;
    // The sounds, and the first board in 400 ms.
    auto& audio = engine().audio();
    for (const char* s : {kTapSound, kLastPairSound, kPopSound, kSolvedSound}) audio.load(s);
    for (const char* s : kWrongSounds) audio.load(s);
    for (const char* s : kConfirmSounds) audio.load(s);
    startTimer_ = after(400, [this] {
      startTimer_ = 0;
      drawFigureOrder();
      newGame();
    });
  }

  void hide(engine::ScenePhase phase) override {
    if (phase != engine::ScenePhase::Will) return;
    // Sound runs on; the cards go with the view.
    cancelTimer(startTimer_);
    cancelTimer(step_);
    cancelTimer(showerTimer_);
    cancelViewTweens();
  }

 private:
  // Starts a board at the current memory level.
  void newGame() {
    // The next back style: 1, 2, 3, 4, then 1 again.
    backStyle_ = backStyle_ % 4 + 1;
    // Nothing picked, nothing found.
    first_ = second_ = pairsFound_ = 0;
    // The grid, the card scale and the card centres, filling the visible screen.
    rows_ = kRows[memLevel_ - 1];
    columns_ = kColumns[memLevel_ - 1];
    scale_ = 1.4f - (2.0f * rows_ + columns_) / 18.0f;
    cards_.assign(rows_ * columns_, Card{});
    for (int r = 1; r <= rows_; ++r) {
      for (int c = 1; c <= columns_; ++c) {
        Card& card = cards_[(r - 1) * columns_ + c - 1];
        card.x = LEFT + (c - 0.5f) * ANCHOt / columns_;
        card.y = TOP + (r - 0.5f) * ALTOt / rows_;
      }
    }
    // A new figure order, the backs, the deal and the faces.
    drawFigureOrder();
    colocabotones();
    desordena();
    colocafiguras();
    // Taps count from now on, also during the pop-in.
    play_ = true;
    if (auto home = homeButton_.lock()) home->toFront();
  }

  // The backs pop in one after another, 50 ms apart, each with a pop.
  void colocabotones() {
    for (int i = 1; i <= static_cast<int>(cards_.size()); ++i) {
      Card& card = cards_[i - 1];
      engine::NodePtr back = makeBack(card);
      back->xScale = back->yScale = 0.01f;
      back->set("id", static_cast<double>(i));
      card.back = back;
      armBack(i);
      to(back, {.values = {{TweenProp::XScale, scale_}, {TweenProp::YScale, scale_}},
                .timeMs = 500,
                .delayMs = 50.0 * i,
                .easing = easing::outElastic,
                .onStart = [this] { engine().audio().play(kPopSound); }});
    }
  }

  // The back picture of the board's style; when it is missing another style, and when none
  // loads a plain card, so that the board can still be played.
  engine::NodePtr makeBack(const Card& card) {
    engine::Group& view = *this->view();
    for (int k = 0; k < 4; ++k) {
      const int style = (backStyle_ - 1 + k) % 4 + 1;
      const std::string file = "images/reves" + std::to_string(style) + ".png";
      if (!engine().resources().texture(file)) continue;
      return engine().newImage(view, file, card.x, card.y);
    }
    engine::sayError("wombaloo: parejas: no card back picture; plain cards instead\n");
    auto plain = std::make_shared<engine::Rect>(200, 236);
    plain->fill = engine::Color::rgb255(0, 74, 81);
    plain->x = card.x;
    plain->y = card.y;
    view.insert(plain);
    return plain;
  }

  // The figure order: 1 to 9, entry i exchanged with a random entry, for i from 1 to 9.
  void drawFigureOrder() {
    for (int i = 1; i <= kFigures; ++i) figureOrder_[i - 1] = i;
    for (int i = 1; i <= kFigures; ++i)
      std::swap(figureOrder_[i - 1], figureOrder_[engine::random().between(1, kFigures) - 1]);
  }

  // Deals p figures of the order, each onto two cards, and mixes the cards.
  void desordena() {
    const int n = static_cast<int>(cards_.size());
    const int p = n / 2;
    if (++figureWindow_ * p > kFigures) {
      figureWindow_ = 1;
      drawFigureOrder();
    }
    deal_.assign(n, 0);
    for (int i = 1; i <= p; ++i) {
      deal_[i - 1] = figureOrder_[(figureWindow_ - 1) * p + i - 1];
      deal_[p + i - 1] = deal_[i - 1];
    }
    for (int i = 1; i <= n; ++i) std::swap(deal_[i - 1], deal_[engine::random().between(1, n) - 1]);
  }

  // Each card's face, hidden above its back: the card picture with the dealt figure on it.
  void colocafiguras() {
    engine::Group& view = *this->view();
    for (int i = 1; i <= static_cast<int>(cards_.size()); ++i) {
      Card& card = cards_[i - 1];
      auto face = std::make_shared<engine::Group>();
      face->x = card.x;
      face->y = card.y;
      face->setScale(scale_);
      face->alpha = 0;
      face->set("id", static_cast<double>(i));
      face->set("figura", static_cast<double>(deal_[i - 1]));
      auto cardImage = engine().newImage(*face, "images/carta.png");
      auto figure = engine().newImage(*face, "figuras/" + std::to_string(nEscena) + "_" +
                                                 std::to_string(deal_[i - 1]) + ".png");
      figure->setScale(0.9f);
      view.insert(face);
      card.face = face;
      card.cardImage = cardImage;
      card.figure = figure;
    }
  }

  // Card k (from 1) answers a touch that ends on its back.
  void armBack(int k) {
    auto back = cards_[k - 1].back.lock();
    if (!back) return;
    back->setTouchListener([this, k](const engine::TouchEvent& e) {
      if (e.phase == engine::TouchPhase::Ended) turnCard(k);
      return true;
    });
  }

  void turnCard(int k) {
    if (!play_) return;
    Card& card = cards_[k - 1];
    auto back = card.back.lock();
    if (!back) return;
    // The tap; no more taps until this one is settled; this card is out of reach.
    engine().audio().play(kTapSound);
    second_ = 0;
    play_ = false;
    back->clearTouchListener();
    // The first or the second pick.
    if (first_ == 0) {
      first_ = k;
    } else {
      second_ = k;
    }
    // The back folds away and the face unfolds in its place.
    const float w = backWidth(*back);
    fold(back, w);
    unfoldFace(card, w);
    // The second card may be tapped while the first one is still turning.
    if (second_ == 0) {
      play_ = true;
      return;
    }
    const Card& a = cards_[first_ - 1];
    const Card& b = cards_[second_ - 1];
    if (deal_[first_ - 1] == deal_[second_ - 1]) {
      // A pair: sparkles on both cards; it stays face up.
      burst(a);
      burst(b);
      ++pairsFound_;
      first_ = 0;
      if (pairsFound_ * 2 == static_cast<int>(cards_.size())) {
        engine().audio().play(kLastPairSound);
        step_ = after(600, [this] {
          step_ = 0;
          boardSolved();
        });
        return;
      }
      engine().audio().play(kConfirmSounds[engine::random().between(1, 3) - 1]);
      play_ = true;
      return;
    }
    // A mismatch: both turn back after a moment.
    engine().audio().play(kWrongSounds[engine::random().between(1, 3) - 1]);
    step_ = after(1100, [this] {
      step_ = 0;
      tapafiguras();
    });
  }

  // Turns the mismatched pair face down again.
  void tapafiguras() {
    if (first_ == 0 || second_ == 0) return;
    Card& a = cards_[first_ - 1];
    Card& b = cards_[second_ - 1];
    // Both faces narrow away; when the second has, both hide and play goes on.
    for (Card* card : {&a, &b}) {
      auto face = card->face.lock();
      if (!face) continue;
      engine::TweenSpec shrink{.values = {{TweenProp::XScale, 0.01f}}, .timeMs = kTurnMs};
      if (card == &b) {
        shrink.onComplete = [this, fa = a.face, fb = b.face] {
          for (const auto& weak : {fa, fb}) {
            if (auto f = weak.lock()) {
              f->alpha = 0;
              f->xScale = f->yScale = scale_;
            }
          }
          first_ = second_ = 0;
          play_ = true;
        };
      }
      to(face, shrink);
    }
    // Both backs unfold from folded, and can be tapped again (once play is back).
    auto firstBack = a.back.lock();
    const float w = firstBack ? backWidth(*firstBack) : 0;
    for (int k : {first_, second_}) {
      if (auto back = cards_[k - 1].back.lock()) unfoldBack(back, w);
      armBack(k);
    }
  }

  void boardSolved() {
    // One level up, to 21 at most.
    play_ = false;
    memLevel_ = std::min(memLevel_ + 1, kTopLevel);
    engine().audio().play(kSolvedSound);
    // Every fourth board: the celebration, and the tile puzzle's level raised up to 3.
    if (++solvedBoards_ > 3) {
      solvedBoards_ = 0;
      if (nivel < 3) ++nivel;
      engine().scenes().showOverlay("celebration", true, engine::Transition::fade(100));
      step_ = after(7200, [this] {
        step_ = 0;
        clearBoard();
      });
      return;
    }
    // The others: a shower of sparkles.
    showerTimer_ = every(100, 15, [this](int count) {
      if (count >= 15) showerTimer_ = 0;
      shower();
    });
    step_ = after(2200, [this] {
      step_ = 0;
      clearBoard();
    });
  }

  // The cards go; 1200 ms later the next board comes.
  void clearBoard() {
    for (const Card& card : cards_) {
      if (auto back = card.back.lock()) back->removeSelf();
      if (auto face = card.face.lock()) face->removeSelf();
    }
    cards_.clear();
    step_ = after(1200, [this] {
      step_ = 0;
      newGame();
    });
  }

  // Twelve sparkles out of a card's centre.
  void burst(const Card& card) {
    auto effects = effects_.lock();
    if (!effects) return;
    effects->toFront();
    const auto sparkle = createEmitter(150, 360, 0.4, 0.7, 0.8, 0, 1200);
    for (int i = 0; i < 12; ++i)
      emit(engine(), sparkle, *effects, card.x, card.y,
           "particle" + std::to_string(engine::random().between(0, 7)) + ".png");
  }

  // One tick of the shower: ten particles and ten twinkles at random points of the screen.
  void shower() {
    auto& rnd = engine::random();
    const auto sparkle = createEmitter(ALTO / 2, 720, 0.2, 0.8, 1, 0, 1500);
    for (int i = 0; i < 10; ++i) {
      const int n = rnd.between(0, 4);
      int x = rnd.between(1, ANCHO);
      int y = rnd.between(1, ALTO);
      emit(engine(), sparkle, *view(), x, y, "particle" + std::to_string(n) + ".png");
      const int m = rnd.between(1, 3);
      x = rnd.between(1, ANCHO);
      y = rnd.between(1, ALTO);
      emit(engine(), sparkle, *view(), x, y, "brillo" + std::to_string(m) + ".png");
    }
  }

  // The back narrows to its vertical centre line, its left edge growing as it turns.
  void fold(const engine::NodePtr& back, float w) {
    if (!dynamic_cast<engine::Image*>(back.get())) {
      to(back, {.values = {{TweenProp::Alpha, 0}}, .timeMs = kTurnMs});
      return;
    }
    to(back, {.values = {{TweenProp::X1, w / 2},
                         {TweenProp::X2, w / 2},
                         {TweenProp::X3, -w / 2},
                         {TweenProp::X4, -w / 2},
                         {TweenProp::Y1, -kFoldRise},
                         {TweenProp::Y2, kFoldRise},
                         {TweenProp::Y3, -kFoldRise},
                         {TweenProp::Y4, kFoldRise}},
              .timeMs = kTurnMs});
  }

  // The back from folded to flat, starting when the face has narrowed away.
  void unfoldBack(const engine::NodePtr& back, float w) {
    auto* image = dynamic_cast<engine::Image*>(back.get());
    if (!image) {
      to(back, {.values = {{TweenProp::Alpha, 1}}, .timeMs = kTurnMs, .delayMs = kTurnMs});
      return;
    }
    image->corners = {w / 2, -kFoldRise, w / 2, kFoldRise, -w / 2, -kFoldRise, -w / 2, kFoldRise};
    to(back, flat(kTurnMs));
  }

  // The face shows folded the other way and opens flat once the back has folded away.
  void unfoldFace(Card& card, float w) {
    auto face = card.face.lock();
    auto cardImage = card.cardImage.lock();
    auto figure = card.figure.lock();
    if (!face || !cardImage || !figure) return;
    engine().tweens().cancelTarget(cardImage.get());
    engine().tweens().cancelTarget(figure.get());
    face->alpha = 1;
    cardImage->corners = {w / 2,  kFoldRise, w / 2,  -kFoldRise,
                          -w / 2, kFoldRise, -w / 2, -kFoldRise};
    to(cardImage, flat(kTurnMs));
    figure->xScale = 0.01f;
    figure->alpha = 0;
    to(figure, {.values = {{TweenProp::XScale, 0.9f}, {TweenProp::Alpha, 1}},
                .timeMs = kTurnMs,
                .delayMs = kTurnMs});
  }

  static engine::TweenSpec flat(double delayMs) {
    return {.values = {{TweenProp::X1, 0},
                       {TweenProp::Y1, 0},
                       {TweenProp::X2, 0},
                       {TweenProp::Y2, 0},
                       {TweenProp::X3, 0},
                       {TweenProp::Y3, 0},
                       {TweenProp::X4, 0},
                       {TweenProp::Y4, 0}},
            .timeMs = kTurnMs,
            .delayMs = delayMs};
  }

  static float backWidth(const engine::Node& back) {
    auto* image = dynamic_cast<const engine::Image*>(&back);
    return image ? image->width() : 0;
  }

  // For the whole run.
  int memLevel_ = 0;   // 0 until the game is first entered
  int backStyle_ = 1;  // the first board advances it to 2
  int solvedBoards_ = 0;
  int figureOrder_[kFigures] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  int figureWindow_ = 0;
  // This board.
  int rows_ = 2, columns_ = 2;
  float scale_ = 1;
  std::vector<Card> cards_;
  std::vector<int> deal_;
  int first_ = 0, second_ = 0, pairsFound_ = 0;
  bool play_ = false;
  // This visit's objects and timers.
  std::weak_ptr<engine::Group> effects_;
  std::weak_ptr<engine::Button> homeButton_;
  engine::TimerId startTimer_ = 0, showerTimer_ = 0;
  // One after another: the turn-back, the board-solved step, the clearing and the next board.
  engine::TimerId step_ = 0;
};

}  // namespace

std::unique_ptr<engine::Scene> makeParejas() {
  return std::make_unique<Parejas>();
}

}  // namespace game
