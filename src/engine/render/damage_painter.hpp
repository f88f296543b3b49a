// Each frame repaints only where the screen changed. The last frame is kept in a picture of the
// screen's size; this frame's draw list is compared with the last one, piece by piece (a piece
// is what the rasteriser paints at once: a rectangle it copies, or a lone triangle). A piece
// that appeared, vanished, or changed its place in the drawing order marks its box as damaged.
// Only the damaged boxes are painted again, each with every piece that touches it, in order,
// clipped to the box; then the picture is copied to the screen. A pixel outside the damage is
// painted by the same pieces in the same order as in the last frame, so it shows the same, and
// every pixel shows what painting the whole list afresh shows.
//
// On SDL's software renderer the screen is itself the kept frame: a surface (the window's, or
// the one a windowless renderer paints on) that keeps its pixels from one frame to the next,
// so the CPU painter (pixel_painter.hpp) paints the pieces, pixel for pixel as SDL would,
// straight on it and nothing is copied. A screen of another format, or a renderer drawing into
// a picture, gets a kept picture (a streaming texture, locked while it is painted). The
// painter reads each batch's picture where it is (every texture there is a streaming one, whose
// lock lends its own pixels) and paints the same clipped or not, a stretched copy too: it is
// scaled where it is painted, from the whole rectangle, and no scaled copy is kept (one of a
// widened background is a screen's worth of memory, for little time saved). Should a picture
// be one it cannot read, the frame
// is painted whole by SDL, straight on the screen. On a GPU SDL draws the pieces into the kept
// picture as a render target, clipped to each box.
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
struct SDL_Surface;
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
    double screens = 0;  // pixels painted, any copy to the screen included, per screen
  };
  // Paints one frame of `list` on the screen. On SDL's software renderer `surface` is the
  // one it paints on, when it has no window (with one, the window's surface is).
  Cost paint(SDL_Renderer* renderer, const DrawList& list, SDL_Surface* surface = nullptr);
  // The next frame is painted whole (the renderer's pictures were lost).
  void forget() { valid_ = false; }
  // The boxes the last paint repainted (the whole screen when it painted everything).
  const std::vector<PixelBox>& lastRepainted() const { return boxes_; }

 private:
  // A picture painted by the CPU (on SDL's software renderer): one whose pixels it can lock.
  struct Readable {
    SDL_Texture* texture;
    PixelPicture picture;
    bool locked;
  };
  bool ensurePicture(SDL_Renderer* renderer, int width, int height);
  // The screen's surface when the CPU painter can paint straight on it, else null.
  SDL_Surface* paintableScreen(SDL_Renderer* renderer, SDL_Surface* screen,
                               const DrawList& list) const;
  void findDamage(const DrawList& list);
  // Paints the pieces that touch `box` (all of them when null), in order; answers draw calls.
  std::size_t paintPieces(SDL_Renderer* renderer, const DrawList& list, const PixelBox* box,
                          double& pixels);
  // The same with the CPU painter into `frame`; answers the pieces painted.
  std::size_t paintPixels(const DrawList& list, const PixelFrame& frame, const PixelBox& box,
                          double& pixels);
  // Locks the pictures of every batch for reading; false when one cannot be read.
  bool lockPictures(const DrawList& list);
  void unlockPictures();

  SDL_Texture* picture_ = nullptr;
  SDL_Surface* screen_ = nullptr;  // the screen last painted straight, and its pixels
  void* screenPixels_ = nullptr;
  std::uint32_t format_ = 0;
  int width_ = 0, height_ = 0;
  bool valid_ = false;
  bool software_ = false;   // SDL's software renderer: painted by the CPU painter
  bool streaming_ = false;  // the kept picture is one the CPU paints into
  std::uint64_t generation_ = 0;
  std::vector<Piece> last_, pieces_;
  std::vector<PixelBox> boxes_;
  // Scratch space kept between frames.
  std::vector<std::pair<std::uint64_t, int>> order_, previous_;  // keys and places, sorted
  std::vector<int> matched_, tails_, tailIndex_, before_;
  std::vector<char> kept_, oldKept_;
  std::vector<int> copied_;
  DrawList part_;
  std::vector<Readable> readable_;
  std::vector<int> batchPicture_;  // for each batch, its picture in readable_ (-1: none)
  bool toldUnreadable_ = false;
};

}  // namespace engine
