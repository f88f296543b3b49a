// The maker's word mark: glowing specks rise, the letters fly in one after another from all
// sides and settle with a spring, sparkles flare and a jingle plays. The start-up's timer
// changes to the title 5000 ms after launch; this scene never ends by itself.
#include <array>

#include "app/globals.hpp"
#include "engine/core/random.hpp"
#include "scenes/common.hpp"
#include "scenes/scenes.hpp"

namespace game {

namespace {

using engine::TweenProp;

constexpr double D = 600;  // the step
constexpr double S = 170;  // the stagger

enum class Entry { FromX, FromY };

struct Piece {
  const char* file;
  float dx, dy;  // from the content centre
  Entry entry;
  float from;  // the absolute x or y it enters from
};

// In drawing order of the letters (bottom first) they are listed separately below.
const std::array<Piece, 9> kPieces = {{
    {"logo/v.png", -44, -79, Entry::FromX, -1000},
    {"logo/r.png", 167, -53, Entry::FromX, 1400},
    {"logo/a.png", 60, -21, Entry::FromX, 1250},
    {"logo/p.png", 69, -159, Entry::FromY, -400},
    {"logo/i.png", -164, -45, Entry::FromY, 1000},
    {"logo/n.png", 280, -44, Entry::FromY, -1000},
    {"logo/k.png", -296, -56, Entry::FromX, -1450},
    {"logo/educ.png", -116, 150, Entry::FromY, 1050},
    {"logo/games.png", 213, 158, Entry::FromY, 1050},
}};
// Bottom to top: games, educ, v, r, k, i, a, p, n (indices into kPieces).
const std::array<int, 9> kStacking = {8, 7, 0, 1, 6, 4, 2, 3, 5};

struct Sparkle {
  int piece;  // placed relative to this piece's final place
  float dx, dy;
  double delay, duration, rotation;
};
const std::array<Sparkle, 3> kSparkles = {{
    {5, 80, -90, 2 * D, 6 * D, 300},
    {8, 105, -18, 2.5 * D, 7 * D, 280},
    {7, 200, -25, 3 * D, 8 * D, 260},
}};

class Kivarn : public engine::Scene {
 public:
  void create(engine::Group& view) override {
    // Only the background shows while the scene fades in.
    auto background = engine().newImage(view, "logo/fondoa.png", W() / 2, H() / 2);
    background->xScale = 1.5f;
  }

  void show(engine::ScenePhase phase) override {
    if (phase != engine::ScenePhase::Did) return;
    engine::Group& view = *this->view();
    auto& rnd = engine::random();
    const float cx = W() / 2, cy = H() / 2;

    // Glow specks rise from below the screen, each over the same 30 s, so at different speeds.
    auto glows = view.add(std::make_shared<engine::Group>());
    for (int i = 0; i < 20; ++i) {
      auto glow =
          engine().newImage(*glows, "logo/glow.png", static_cast<float>(rnd.between(1, W())),
                            static_cast<float>(rnd.between(200, 2 * H())));
      glow->alpha = 0;
      to(glow, {.values = {{TweenProp::Alpha, 1}}, .timeMs = 4 * D + rnd.between(1, 2 * D)});
      to(glow, {.values = {{TweenProp::Y, static_cast<float>(-rnd.between(1000, 2000))}},
                .timeMs = 50 * D});
    }

    // The publisher's brand, in the bottom-right corner of what is on screen.
    auto brand = engine().newImage(view, "logo/tembalu.png", W() - (W() - viewableW()) / 2 - 90,
                                   H() - (H() - viewableH()) / 2 - 30);
    brand->setScale(0.5f);
    brand->alpha = 0.5f;

    // The white shape and the pieces at their places, transparent until their tweens.
    auto white = engine().newImage(view, "logo/blanco.png", cx - 3, cy - 52);
    white->alpha = 0;
    std::array<std::shared_ptr<engine::Image>, 9> pieces;
    for (int index : kStacking) {
      const Piece& p = kPieces[index];
      pieces[index] = engine().newImage(view, p.file, cx + p.dx, cy + p.dy);
      pieces[index]->alpha = 0;
    }

    // Sparkles flare near three of the pieces.
    for (const Sparkle& s : kSparkles) {
      const auto& anchor = pieces[s.piece];
      auto sparkle =
          engine().newImage(view, "logo/brillo1.png", anchor->x + s.dx, anchor->y + s.dy);
      sparkle->alpha = 0;
      sparkle->setScale(0.6f);
      to(sparkle, {.values = {{TweenProp::Alpha, 0.9f},
                              {TweenProp::XScale, 1.5f},
                              {TweenProp::YScale, 1.5f},
                              {TweenProp::Rotation, static_cast<float>(s.rotation)}},
                   .timeMs = s.duration,
                   .delayMs = s.delay,
                   .easing = engine::easing::outQuad});
    }

    // The white shape fades in beneath the arriving pieces.
    to(white, {.values = {{TweenProp::Alpha, 1}}, .timeMs = 2.5 * D, .delayMs = D});

    // Each piece flies in from its side, stretched, and settles with a spring.
    for (int k = 1; k <= 9; ++k) {
      const Piece& p = kPieces[k - 1];
      const auto& piece = pieces[k - 1];
      const bool sideways = p.entry == Entry::FromX;
      from(piece, {.values = {{sideways ? TweenProp::X : TweenProp::Y, p.from}},
                   .timeMs = D,
                   .delayMs = k * S,
                   .easing = engine::easing::inOutElastic});
      from(piece, {.values = {{sideways ? TweenProp::XScale : TweenProp::YScale, 1.5f}},
                   .timeMs = D,
                   .delayMs = k * S + D / 4,
                   .easing = engine::easing::inOutElastic});
      to(piece, {.values = {{TweenProp::Alpha, 1}}, .timeMs = D, .delayMs = k * S});
    }

    engine().audio().load("mp3/logokivarn.mp3");
    engine().audio().play("mp3/logokivarn.mp3");
  }

  void hide(engine::ScenePhase phase) override {
    // The specks and sparkles stop where they are; the jingle plays on.
    if (phase == engine::ScenePhase::Will) cancelViewTweens();
  }

 private:
  // Content and viewable sizes, read when the scene is first used; under letterboxing the
  // whole content area is viewable.
  float W() const { return ANCHO; }
  float H() const { return ALTO; }
  float viewableW() const { return W(); }
  float viewableH() const { return H(); }
};

}  // namespace

std::unique_ptr<engine::Scene> makeKivarn() {
  return std::make_unique<Kivarn>();
}

}  // namespace game
