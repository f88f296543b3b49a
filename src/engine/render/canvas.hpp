// What a drawable draws with: it adds vertices in its own units (the canvas places them on the
// screen with the object's transform) and triangles between them, then closes them into the
// batch of the texture they use. The canvas carries the object's opacity along the chain of
// parents and the frame's time, and lends the shared white patch and rendered text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/core/color.hpp"
#include "engine/core/geometry.hpp"

namespace engine {

struct DrawList;
class Renderer;
class Texture;

class Canvas {
 public:
  struct Rgba {
    std::uint8_t r, g, b, a;
  };

  Canvas(Renderer& renderer, DrawList& list, double nowMs);

  const Affine& transform() const { return transform_; }
  float alpha() const { return alpha_; }
  double now() const { return nowMs_; }

  // `color` with the object's opacity applied, as vertices carry it.
  Rgba color(const Color& color) const;
  // Adds a corner at `local` (the object's units) with texture coordinates (u, v) in the
  // texture it will be drawn from; answers its index for triangle().
  int vertex(Point local, Rgba color, float u, float v);
  void triangle(int a, int b, int c);
  // Closes the triangles added since the last close into one run drawn from `texture` (null
  // for plain colour), merged with the batch before when that uses the same texture. A run
  // that lies wholly off the screen, or under an opaque picture that covers the whole screen,
  // is dropped: it would paint nothing that stays.
  void close(const Texture* texture);
  // A rectangle `local` of the object, showing the region `uv` (fractions of the texture).
  void quad(const Texture* texture, Box local, Box uv, Rgba color);

  // The white patch plain shapes draw from (so they batch with small pictures), and the
  // texture coordinate of its middle.
  const Texture* white() const;
  Point whiteUv() const;
  // `text` rendered white in `font` at `size` (vertex colours tint it), or null.
  std::shared_ptr<Texture> text(const std::string& font, float size, const std::string& text);

 private:
  friend class Renderer;
  Renderer& renderer_;
  DrawList& list_;
  double nowMs_;
  Affine transform_;
  float alpha_ = 1;
  int openIndex_ = 0;    // first index not yet closed into a batch
  int openVertex_ = 0;   // first vertex not yet closed into a batch
  bool hidden_ = false;  // the object lies under an opaque full-screen picture
};

}  // namespace engine
