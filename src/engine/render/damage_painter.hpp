// Each frame repaints only where the screen changed. The last frame is kept in a picture of the
// screen's size; this frame's draw list is compared with the last one, piece by piece (a piece
// is what the rasteriser paints at once: a rectangle it copies, or a lone triangle). A piece
// that appeared, vanished, or changed its place in the drawing order marks its box as damaged.
// Only the damaged boxes are painted again, each with every piece that touches it, in order,
// clipped to the box; then the picture is copied to the screen. A pixel outside the damage is
// painted by the same pieces in the same order as in the last frame, so it shows the same, and
// every pixel shows what painting the whole list afresh shows.
//
// Clipping changes no pixel of a triangle, a fill or a copy at the picture's own size, but it
// does change how SDL's software renderer samples a picture it copies at another size. So on
// that renderer a stretched copy is drawn from a copy of its picture scaled once, the way SDL
// scales it, to the size it shows at (kept while it is drawn at that size): copied at its own
// size, it shows the same pixels, clipped or not, and costs less each frame.
//
// The whole frame is painted on the first frame, when the screen's size or the textures change,
// after forget() (the renderer lost its pictures), and when the damage is most of the screen.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/render/draw_list.hpp"
#include "engine/render/pixel_painter.hpp"

struct SDL_Renderer;
struct SDL_Texture;

namespace engine {

// One piece of a draw list as the rasteriser paints it.
struct Piece {
  int batch = 0;
  int firstIndex = 0;  // into the list's indices
  int triangles = 1;   // 2: a rectangle painted as one
  PixelBox box;        // every pixel it may paint
  std::uint64_t key = 0;
  double pixels = 0;  // its area on the screen
  // A copy at another size than its picture's: the part of the picture and the size shown.
  bool stretched = false;
  int sourceX = 0, sourceY = 0, sourceWidth = 0, sourceHeight = 0, width = 0, height = 0;
  float u0 = 0, v0 = 0, u1 = 0, v1 = 0;
};

// Splits the batches of `list` into pieces, pairing triangles into rectangles exactly as
// SDL's software renderer does. With `wholePixels`, a piece is known by the whole pixels that
// renderer paints it from, so that one moved by less than a pixel is the same piece.
void splitIntoPieces(const DrawList& list, std::vector<Piece>& out, bool wholePixels);

class DamagePainter {
 public:
  DamagePainter() = default;
  ~DamagePainter();
  DamagePainter(const DamagePainter&) = delete;
  DamagePainter& operator=(const DamagePainter&) = delete;

  struct Cost {
    std::size_t drawCalls = 0;
    double screens = 0;  // pixels painted, the copy to the screen included, per screen
  };
  // Paints one frame of `list` on the screen.
  Cost paint(SDL_Renderer* renderer, const DrawList& list);
  // The next frame is painted whole (the renderer's pictures were lost).
  void forget() { valid_ = false; }
  // The boxes the last paint repainted (the whole screen when it painted everything).
  const std::vector<PixelBox>& lastRepainted() const { return boxes_; }

 private:
  struct Scaled {
    SDL_Texture* source;
    int x, y, width, height, toWidth, toHeight;
    SDL_Texture* texture;
    bool used;
  };
  bool ensurePicture(SDL_Renderer* renderer, int width, int height);
  void findDamage(const DrawList& list);
  SDL_Texture* scaled(SDL_Renderer* renderer, const DrawList& list, const Piece& piece);
  bool scaleStretched(SDL_Renderer* renderer, const DrawList& list);
  void dropScaled(bool all);
  // Paints the pieces that touch `box` (all of them when null), in order; answers draw calls.
  std::size_t paintPieces(SDL_Renderer* renderer, const DrawList& list, const PixelBox* box,
                          double& pixels);

  SDL_Texture* picture_ = nullptr;
  int width_ = 0, height_ = 0;
  bool valid_ = false;
  bool software_ = false;  // SDL's software renderer: stretched copies are scaled once
  std::uint64_t generation_ = 0;
  std::vector<Scaled> scaled_;
  double scaledPixels_ = 0;                // written this frame into newly scaled pictures
  std::vector<SDL_Texture*> pieceScaled_;  // for each stretched piece, its scaled picture
  std::vector<Piece> last_, pieces_;
  std::vector<PixelBox> boxes_;
  // Scratch space kept between frames.
  std::vector<std::pair<std::uint64_t, int>> order_, previous_;  // keys and places, sorted
  std::vector<int> matched_, tails_, tailIndex_, before_;
  std::vector<char> kept_, oldKept_;
  std::vector<int> copied_;
  DrawList part_;
};

}  // namespace engine
