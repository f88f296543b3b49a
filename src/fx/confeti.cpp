/*
 * Throws one piece of confetti per call: it draws a random line, shape and colour, puts the piece
 * into the group and hands it to three tweens. Two endless ones flip its scale, while the third
 * flies it along the line, turns and fades it. When the flight completes the piece leaves the
 * group; the tweens hold it weakly, so the endless ones go away once nothing else owns it.
 */
#include "fx/confeti.hpp"

#include <cmath>

#include "engine/core/random.hpp"
#include "engine/display/circle.hpp"
#include "engine/display/rect.hpp"
#include "engine/engine.hpp"

namespace game {

namespace {

// The random pick below counts from 1 to 7, so a change in the number of colours must be made
// there too.
const engine::Color kPalette[7] = {
    engine::Color::rgb255(255, 230, 0), engine::Color::rgb255(255, 125, 0),
    engine::Color::rgb255(255, 0, 0),   engine::Color::rgb255(150, 40, 150),
    engine::Color::rgb255(0, 74, 209),  engine::Color::rgb255(0, 145, 255),
    engine::Color::rgb255(0, 171, 0)};

constexpr double kPi = 3.14159265358979323846;

template <class Shape>
void paint(Shape& shape, const engine::Color& fill) {
  shape.fill = fill;
  shape.stroke = {0, 0, 0, 0.1f};
  shape.strokeWidth = 12;
}

}  // namespace

void emitconfeti(engine::Engine& eng, engine::Group& group, double x, double y, double startSpread,
                 double travel, double lowestDirection, double highestDirection, double startAlpha,
                 double endAlpha, double finalRotation, double scale, double durationMs) {
  auto& rnd = engine::random();
  // One straight line: a direction, then where on it the piece starts and ends.
  const double theta = rnd.between(lowestDirection, highestDirection) * kPi / 180.0;
  // The start lies in the outer half of the spread: 100 gives a distance from 50 to 100. The end
  // is measured from (x, y) as well, so with a travel of 600 a piece starting at 80 covers 520.
  const double d = rnd.between(startSpread / 2, startSpread);
  const double startX = x + d * std::cos(theta), startY = y + d * std::sin(theta);
  const double endX = x + travel * std::cos(theta), endY = y + travel * std::sin(theta);
  // A circle or a rectangle in one colour of the palette; the faint dark outline keeps a
  // yellow piece visible on a light sky.
  const int shape = rnd.between(1, 2);
  const engine::Color& colour = kPalette[rnd.between(1, 7) - 1];
  engine::NodePtr piece;
  if (shape == 1) {
    auto circle = std::make_shared<engine::Circle>(32);
    paint(*circle, colour);
    piece = circle;
  } else {
    const int w = rnd.between(32, 64);
    const int h = rnd.between(32, 64);
    auto rect = std::make_shared<engine::Rect>(static_cast<float>(w), static_cast<float>(h));
    paint(*rect, colour);
    piece = rect;
  }
  piece->x = static_cast<float>(startX);
  piece->y = static_cast<float>(startY);
  group.insert(piece);
  const float s = static_cast<float>(scale);
  piece->setScale(s);
  piece->alpha = static_cast<float>(startAlpha);
  // It tumbles on both axes while it flies, and removes itself when the flight ends.
  auto& tweens = eng.tweens();
  const double now = eng.now();
  // Each run takes the scale from s to -s and back. With a flight of 2000 ms a run lasts 500: the
  // piece is edge-on at 125, fully flipped at 250 and upright again at 500.
  tweens.to(piece,
            {.values = {{engine::TweenProp::XScale, -s}},
             .timeMs = durationMs / 4,
             .easing = engine::easing::continuousLoop,
             .iterations = 0},
            now);
  // Starting a quarter of the flight later and running half as fast keeps this axis out of step
  // with the other.
  tweens.to(piece,
            {.values = {{engine::TweenProp::YScale, -s}},
             .timeMs = durationMs / 2,
             .delayMs = durationMs / 4,
             .easing = engine::easing::continuousLoop,
             .iterations = 0},
            now);
  // The tween stores its callback, so a strong pointer in it would keep the piece alive after the
  // group had let it go.
  engine::NodeRef weak = piece;
  tweens.to(piece,
            {.values = {{engine::TweenProp::X, static_cast<float>(endX)},
                        {engine::TweenProp::Y, static_cast<float>(endY)},
                        {engine::TweenProp::Rotation, static_cast<float>(finalRotation)},
                        {engine::TweenProp::Alpha, static_cast<float>(endAlpha)}},
             .timeMs = durationMs,
             .onComplete =
                 [weak] {
                   if (auto p = weak.lock()) p->removeSelf();
                 }},
            now);
}

}  // namespace game
