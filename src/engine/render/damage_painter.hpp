// Each frame repaints only where the screen changed. The last frame is kept in a picture of the
// screen's size; this frame's draw list is compared with the last one, piece by piece (a piece
// is what the rasteriser paints at once: a rectangle it copies, or a lone triangle; a small
// shape of lone triangles, a bubble, is one piece, painted triangle by triangle). A piece
// that appeared, vanished, or changed its place in the drawing order marks the cells of a grid
// (kDamageCell pixels square) that it touches, in its old place and its new (a lone triangle
// those its shape crosses, any other piece those of its box); the marked cells are covered by a
// few rectangles that do not overlap (runs of cells along a row, merged down the rows while
// they span the same columns), so that the still pixels between the thin triangles of a mesh
// (a swaying frond) are not painted again. Only those rectangles
// are painted again, each with every piece that touches it, in order, clipped to it; then the
// picture is copied to the screen. A pixel outside the damage is painted by the same pieces in
// the same order as in the last frame, so it shows the same, and every pixel shows what
// painting the whole list afresh shows. A batch that draws what the same batch drew in the last
// frame, to the byte (most of a scene keeps still), keeps the last frame's pieces.
//
// The still backdrop: the longest run of pieces from the bottom of the list that has not
// changed for a while (a scene's background and still scenery, beneath the first thing that
// moves) is kept painted in a picture of the screen's size, so a damaged rectangle is filled by
// copying from it and only the pieces above the run are painted there. It is painted again
// when a piece in it changes (on a frame painted whole anyway, at the cost of one copy), and
// kept only where painting the run costs clearly more than copying it (not for one opaque
// picture copied at its own size). Beneath an opaque rectangle that covers a whole damaged
// rectangle nothing is painted there.
//
// Still meshes above what moves: a batch of many lone triangles from one picture, blended
// (the sea floor, swelling in steps over the rising bubbles), is kept as the texels its
// triangles show (as runs of one colour along its rows: a cartoon's are long), once it kept
// still for a frame above the backdrop; a rectangle lays those (layRunsOver) where it would
// paint the triangles one by one, and where its texels are all opaque nothing beneath it is
// painted. When it steps (its corners
// move, its picture and its triangles' count stay) the texels are found again and only the
// cells where they differ are damaged, not all it covered in either frame: a flat picture
// moved by a pixel changes along its lines alone. A mesh whose triangles share a pixel (folded)
// is not kept: laying its texels would blend that pixel once.
//
// On SDL's software renderer the screen is itself the kept frame: a surface (the window's, or
// the one a windowless renderer paints on) that keeps its pixels from one frame to the next,
// so the CPU painter (pixel_painter.hpp) paints the pieces, pixel for pixel as SDL would,
// straight on it and nothing is copied. A screen of another format, or a renderer drawing into
// a picture, gets a kept picture (a streaming texture, locked while it is painted). The
// painter reads each batch's picture where it is (every texture there is a streaming one, whose
// lock lends its own pixels) and paints the same clipped or not, a stretched copy too: it is
// scaled as from the whole rectangle, and the scaled copy is kept (stretch_cache.hpp) so that
// the next damaged rectangles, this frame and the next ones, copy from it while the stretch
// stays; not one of a screen's size (a widened background on a larger screen: a screen's worth
// of memory for little time saved, the backdrop keeps it painted). Should a picture be one it
// cannot read, the frame is painted whole by SDL, straight on the screen. On a GPU SDL draws the
// pieces into the kept picture as a render target, clipped to each rectangle (close ones merged:
// there each costs a pass of draw calls), with no backdrop.
//
// The whole frame is painted on the first frame, when the screen's size or the textures change,
// after forget() (the renderer lost its pictures), and when the damage is most of the screen.
// The backdrop is let go in all but the last case (its memory too: a screen's worth). One given
// up because a piece in it changed keeps its memory a second for the next, which mostly follows
// within a few frames (fresh memory is slow to touch the first time).
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "engine/render/draw_list.hpp"
#include "engine/render/pixel_painter.hpp"
#include "engine/render/stretch_cache.hpp"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace engine {

// One piece of a draw list as the rasteriser paints it. Kept to a cache line: every frame goes
// over all of them a few times, after painting has passed through the caches. A lone
// triangle's corners are read from the list it was split from, where needed.
struct Piece {
  std::uint64_t key = 0;
  PixelBox box;  // every pixel it may paint
  // An opaque rectangle (copied, not blended): every pixel of `cover` is painted over by it
  // (empty for any other piece).
  PixelBox cover;
  int batch = 0;
  int firstIndex = 0;  // into the list's indices
  // Its area on the screen for each pixel of its box, so that its share of a rectangle is
  // found with one multiplication (it is counted in every rectangle it is painted in).
  float share = 0;
  // The damage cells it touches, once found: spans [firstCellSpan, + cellSpans) of its frame's
  // store in the damage painter (-1: not yet found; -2 - k: found in the frame before, as one
  // that drew the same, from k on there, still to be copied if asked for).
  int firstCellSpan = -1, cellSpans = 0;
  // 2: a rectangle painted as one; 3 or more: a small shape of as many lone triangles (the
  // damage painter's alone, splitIntoPieces makes none), each painted as a piece of its own.
  std::int8_t triangles = 1;
  // Painting it costs about what copying its pixels costs: an opaque rectangle copied at its
  // own size, or an opaque plain fill.
  bool cheap = false;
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
  // For measuring what painting costs besides the painting: finds the rectangles paint() on
  // SDL's software renderer would repaint for `list` as the next frame, and the pieces in each,
  // then takes `list` as the frame shown, the pieces beneath the first that moved as though
  // kept in the backdrop; nothing is painted. Not for a painter that paints.
  const std::vector<PixelBox>& findRepaint(const DrawList& list);
  // How many pieces the last frame was split into.
  std::size_t lastPieces() const { return last_.size(); }
  // The next frame is painted whole (the renderer's pictures were lost), the backdrop let go.
  void forget();
  // The rectangles the last paint repainted (the whole screen when it painted everything).
  const std::vector<PixelBox>& lastRepainted() const { return boxes_; }
  // How many pieces from the bottom of the list the backdrop held in the last paint (0: none).
  int backdropPieces() const { return backdropPieces_; }
  // How many meshes the last paint kept laid from their texels.
  int keptMeshes() const;
  // How many times the backdrop has been painted since this painter was made.
  int backdropsPainted() const { return backdropsPainted_; }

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
  // Splits `list` into pieces and finds what to repaint (boxes_, and the pieces in each on the
  // software renderer); answers whether that is the whole screen, and sets `still` to how many
  // pieces from the bottom are the last frame's.
  bool planRepaint(const DrawList& list, int& still);
  // Splits `list` into pieces_ as splitIntoPieces does, each batch that draws what the same
  // batch drew in the last frame by taking its pieces from last_ (most of a scene keeps still).
  void splitFrame(const DrawList& list);
  // Whether batch `b` of `list` draws what batch `lastB` of the last frame drew, to the byte.
  bool drawsAsLastFrame(const DrawList& list, int b, int lastB) const;
  // This frame's pieces, its list and their spans become the last frame's.
  void keepSplitForNextFrame();
  // Marks the damaged cells and answers how many pieces from the bottom of the list are the
  // last frame's, unchanged and in the same places.
  int findDamage(const DrawList& list);
  // The first and last damage cells of a row that a piece touches.
  struct CellSpan {
    int row, first, last;
  };
  // Finds the cells `piece` touches, row by row, once in the frame it belongs to (split from
  // `list`, its spans in `store`, those of the frame before in `before` when it is kept);
  // answers where they start there.
  static int findCellSpans(Piece& piece, const DrawList& list, std::vector<CellSpan>& store,
                           const std::vector<CellSpan>* before, const PixelBox& screen);
  // Covers the marked cells with rectangles that do not overlap (into boxes_).
  void coverCells(const PixelBox& screen);
  // Whether any of cells [cx0, cx1] by [cy0, cy1] is marked.
  bool anyMarked(int cx0, int cy0, int cx1, int cy1) const;
  // Lists for each of boxes_ the pieces above the backdrop that touch it, in order
  // (boxPieces_, boxStart_).
  void listPiecesInBoxes(const PixelBox& screen);
  // Whether piece `now` of this frame lies on the screen where `was` of the last frame lay, to
  // the bit, so that it touches the cells that one touched (two of the same box and kind).
  bool sameCorners(const Piece& now, const Piece& was) const;
  // Whether keeping pieces [0, count) painted is worth a picture of the screen's size.
  bool backdropPays(const PixelBox& whole, int count) const;
  // Kept meshes: finds this frame's (meshOfBatch_), keeps those still, paints again those
  // that stepped (the cells that changed in meshDamage_), keeps new ones still for a frame.
  void followKeptMeshes(const DrawList& list);
  // Whether batch `b` may be kept as a mesh, and where its triangles paint on the screen.
  bool meshFits(const DrawList& list, int b, PixelBox& box) const;
  struct KeptMesh;
  // Paints the texels of batch `b`'s triangles into `mesh` over `box`, a layer for each shape
  // (the cells where they differ from what it held into meshDamage_ when `changes`); false,
  // with `mesh` as it was, when two triangles of one shape share a pixel.
  bool paintMesh(const DrawList& list, int b, const PixelBox& box, KeptMesh& mesh, bool changes);
  // Paints `piece` with the CPU painter into `frame`, within `clip`; counts its pixels there.
  void paintOnePiece(const DrawList& list, const Piece& piece, const PixelFrame& frame,
                     const PixelBox& clip, double& pixels) const;
  // Paints pieces [0, count) of the list, with black beneath unless it covers the screen.
  void paintBackdrop(const DrawList& list, int count, double& pixels);
  void dropBackdrop(bool release);
  // Paints the pieces that touch `box` (all of them when null), in order; answers draw calls.
  std::size_t paintPieces(SDL_Renderer* renderer, const DrawList& list, const PixelBox* box,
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
  // What last_ and pieces_ were split from (copies of the lists' corners, indices and batches),
  // and where each batch's pieces start there (and where the last ends).
  DrawList lastList_, thisList_;
  std::vector<int> lastBatchPieces_, batchPieces_;
  struct Split {
    bool valid = false;
    std::uint64_t generation = 0;  // of the textures
    bool wholePixels = false;
  };
  Split lastSplit_, thisSplit_;
  std::vector<PixelBox> boxes_;
  std::vector<CellSpan> spans_, lastSpans_;  // of pieces_ and of last_
  // The damage grid: a mark for each cell, a bit a cell, row by row (cellWords_ words a row),
  // so that runs of marked cells and the next marked one along a row are found a word at a
  // time; then the rectangle each marked cell went into (what it holds for another cell means
  // nothing).
  int cellColumns_ = 0, cellRows_ = 0;
  std::vector<std::uint64_t> markBits_;
  int cellWords_ = 0;
  std::vector<int> cellBox_;
  std::vector<int> boxPieces_, boxStart_, stamp_;
  std::vector<std::pair<int, int>> touching_;  // (rectangle, piece)
  // The still backdrop: pieces [0, backdropPieces_) of the list painted, in the frame's format.
  std::vector<std::uint32_t> backdrop_;
  int backdropPieces_ = 0;
  int lastBackdropPieces_ = 0;  // what the last backdrop held, for painting it again
  int backdropAge_ = 0, lastBackdropLife_ = 0;  // in frames; 0: none lived yet
  // Frames since a backdrop was last kept; its memory is let go after this many.
  int framesWithoutBackdrop_ = 0;
  static constexpr int kBackdropMemoryFrames = 60;
  // A backdrop that lasts fewer frames than this is fleeting.
  static constexpr int kSteadyFrames = 8;
  // The pieces unchanged at the bottom of the list in each of the last frames.
  std::array<int, kSteadyFrames> stillHistory_{};
  std::uint64_t stillFrames_ = 0;
  int backdropsPainted_ = 0;
  // A still mesh: the batch it is in this frame's list, which it was painted from, and for
  // each of its shapes in order (a layer) the texels its triangles show over `box` (0 where
  // they show none).
  struct KeptMesh {
    int batch = -1;
    SDL_Texture* texture = nullptr;
    int indexCount = 0;
    PixelBox box;
    struct Layer {
      std::vector<std::uint32_t> texels;
      TexelRuns runs;  // the same, laid from
    };
    std::vector<Layer> layers;
    // For each damage cell of the screen, whether it lies wholly in `box` with every texel of
    // a layer there opaque (cellColumns a row).
    std::vector<char> opaqueCells;
    int cellColumns = 0;
    // Whether its opaque texels hide all of `b` (cells of the screen's grid, but at its edges).
    bool covers(const PixelBox& b) const;
    bool shared = false;   // two of its triangles share a pixel: not kept, no texels
    bool stepped = false;  // painted again this frame: its pieces moved
    bool laid = false;     // laid in a rectangle this frame
    int idle = 0;          // frames it was not laid in a row
  };
  std::vector<KeptMesh> keptMeshes_;
  std::vector<int> meshOfBatch_;  // for each batch of this frame, its kept mesh (-1: none)
  // The batches whose mesh stepped, in this frame and as they were in the last.
  std::vector<char> steppedBatch_, steppedLastBatch_;
  std::vector<char> batchSame_;       // for each batch, whether it drew as in the last frame
  std::vector<CellSpan> meshDamage_;  // cells where a stepped mesh changed
  DrawList meshShape_;                // a mesh's corners in one colour, for finding shared pixels
  bool followsMeshes_ = false;        // this frame is painted by the CPU with kept meshes
  std::uint64_t keptMeshesFor_ = 0;   // the textures' generation they were painted from
  // Scratch space kept between frames.
  // A kind of piece in the last frame: its next place not yet matched (-1: none), the places
  // after it chained through sameKind_. A slot holds a kind only when filled for this frame
  // (tableFrame_), so that the table is not cleared from one frame to the next. Four to a cache
  // line: the table is read at random, mostly after painting has passed through the caches.
  struct Kind {
    std::uint64_t key = 0;
    int next = -1;
    std::uint32_t frame = 0;
  };
  std::vector<Kind> kinds_;
  std::uint32_t tableFrame_ = 0;
  std::vector<int> sameKind_;
  std::vector<int> matched_, tails_, tailIndex_, before_;
  std::vector<char> kept_, oldKept_;
  std::vector<int> copied_;
  DrawList part_;
  // Stretched pictures as the CPU painter stretched them, copied from when painted again.
  mutable StretchCache stretches_;
  std::vector<Readable> readable_;
  std::vector<int> batchPicture_;  // for each batch, its picture in readable_ (-1: none)
  bool toldUnreadable_ = false;
};

}  // namespace engine
