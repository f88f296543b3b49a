#include "engine/render/damage_painter.hpp"

#include <SDL.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/core/say.hpp"
#include "engine/render/renderer.hpp"
#include "engine/render/texture.hpp"

namespace engine {

namespace {

// Damage over this share of the screen is painted as the whole frame, which costs about as much
// and needs no clipping.
constexpr double kWholeFrameShare = 0.6;
// Below it too, when repainting the boxes would paint more than this share of what painting the
// whole frame paints: where much moves, the boxes overlap deep stacks of pieces.
constexpr double kWorthRepainting = 0.8;
// The side of a damage cell, in pixels. Finer cells leave out more still pixels, but every
// rectangle costs a pass over the pieces that touch it (each triangle set up again in each):
// of 8, 16 and 32, 16 paints the sea and the main menu in least time.
constexpr int kDamageCell = 16;
// On a GPU two damaged rectangles are painted as one when that adds at most this share of the
// screen: each costs a pass of draw calls (1/400: 48 by 48 pixels at 1280x720).
constexpr long kMergeSlackShare = 400;
// The backdrop is kept when painting its pieces costs this many copies of the screen or more
// (each piece weighed by what a pixel of it costs against a copied one).
constexpr double kBackdropPays = 1.5;
constexpr double kCostlyPiece = 3;  // a pixel blended, stretched or of a triangle; 1: copied
// A shape the canvas closed (a bubble's fill or its ring, a confetti dot) of at least
// kLeastGathered lone triangles, at most kMostGathered, within a box of at most kGatheredSide
// pixels a side, is one piece: its triangles move together, and each would cost the
// bookkeeping about as much as the whole shape does. Its cells are those of its box: a small
// box's are mostly those its triangles cross. A large ring's thin triangles (a highlight's)
// cross only the cells along its edge, and keep their own.
constexpr int kLeastGathered = 3, kMostGathered = 64;
constexpr int kGatheredSide = 64;
// A batch is kept as a mesh with this many lone triangles or more, over a box of at least
// kMeshLeast pixels; all kept meshes together hold at most kMeshShare of the screen.
constexpr int kMeshPieces = 16;
constexpr long kMeshLeast = 64 * 64;
constexpr double kMeshShare = 0.5;
// A kept mesh not laid in this many frames in a row is let go.
constexpr int kMeshIdleFrames = 60;
// A pixel's alpha.
constexpr std::uint32_t kOpaque = 0xFF000000u;
// In meshOfBatch_: a batch whose triangles share pixels, not kept.
constexpr int kSharedPixels = -2;

const Vertex& corner(const DrawList& list, const int* index, int k) {
  return list.vertices[index[k]];
}

int colorOf(const Vertex& v) {
  int c;
  std::memcpy(&c, &v.r, sizeof c);
  return c;
}

// Whether the triangle `next` follows `prev` as the second half of a rectangle, tested as
// SDL's software renderer tests it (SDL_SW_RenderGeometryRaw), so that a list cut into parts
// pairs its triangles as the whole list does.
bool pairsAsRectangle(const DrawList& list, const int* prev, const int* next) {
  int shared = 0;
  for (int j = 0; j < 3; ++j)
    if (prev[j] == next[0] || prev[j] == next[1] || prev[j] == next[2]) ++shared;
  if (shared != 2) return false;
  const int k0 = next[0], k1 = next[1], k2 = next[2];
  int a, b;
  rectangleCorners(list, next, a, b);
  const int c = (k0 != a && k0 != b) ? k0 : (k1 != a && k1 != b) ? k1 : k2;
  const int c2 = (prev[0] != a && prev[0] != b)   ? prev[0]
                 : (prev[1] != a && prev[1] != b) ? prev[1]
                                                  : prev[2];
  const Vertex &va = list.vertices[a], &vb = list.vertices[b];
  auto rightAngle = [&](const Vertex& vc) {
    return (va.x == vc.x && vb.y == vc.y) || (va.y == vc.y && vb.x == vc.x);
  };
  if (!rightAngle(list.vertices[c]) || !rightAngle(list.vertices[c2])) return false;
  const int color = colorOf(va);
  return colorOf(vb) == color && colorOf(list.vertices[c]) == color &&
         colorOf(list.vertices[c2]) == color;
}

// The smallest box around the points added to it.
struct Extent {
  float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
  void add(float x, float y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  }
  // A corner on the screen where the rasteriser takes it: held near the screen, a NaN far to
  // the left and top (where it paints a sliver that may reach onto the screen).
  void addCorner(float x, float y) { add(heldPixel(x), heldPixel(y)); }
};

// Widens `onScreen` by a triangle's corners and `inPicture` by their texture coordinates.
void addCorners(const DrawList& list, const int* index, Extent& onScreen, Extent* inPicture) {
  for (int k = 0; k < 3; ++k) {
    const Vertex& v = corner(list, index, k);
    onScreen.addCorner(v.x, v.y);
    if (inPicture) inPicture->add(v.u, v.v);
  }
}

double triangleArea(const DrawList& list, const int* index) {
  const Vertex &a = corner(list, index, 0), &b = corner(list, index, 1),
               &c = corner(list, index, 2);
  return std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2.0;
}

typedef float Float4 __attribute__((vector_size(16)));
typedef std::int32_t Int4 __attribute__((vector_size(16)));

// Four values cut to whole pixels at once, as wholePixel cuts each.
Int4 wholePixels(Float4 f) {
  const Float4 far = Float4{} + static_cast<float>(kFarPixels);
  f = f > -far ? f : -far;  // NaN too
  f = f < far ? f : far;
  return __builtin_convertvector(f, Int4);
}

// Mixes 32-bit words into 64 bits (a multiply and a shift each, so that pieces are told apart
// cheaply every frame), in two chains that run side by side where four words come at once.
struct Hash {
  std::uint64_t h = 1469598103934665603ull, g = 0x243F6A8885A308D3ull;
  static std::uint64_t step(std::uint64_t x, std::uint64_t v) {
    x = (x ^ v) * 0x9E3779B97F4A7C15ull;
    return x ^ (x >> 29);
  }
  static std::uint64_t pair(int a, int b) {
    return static_cast<std::uint32_t>(a) | static_cast<std::uint64_t>(static_cast<std::uint32_t>(b))
                                               << 32;
  }
  void mix(std::uint32_t v) { h = step(h, v); }
  void mix(int v) { mix(static_cast<std::uint32_t>(v)); }
  void mix(int a, int b) { h = step(h, pair(a, b)); }
  void mix(int a, int b, int c, int d) {
    h = step(h, pair(a, b));
    g = step(g, pair(c, d));
  }
  void mix(const void* data, std::size_t size) {  // a whole number of words
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
      std::uint32_t w;
      std::memcpy(&w, static_cast<const unsigned char*>(data) + i, 4);
      mix(w);
    }
  }
  std::uint64_t value() const { return step(h, g); }
};

// What the piece is: its texture, its blending and its corners, as floats.
std::uint64_t keyOf(const DrawList& list, const DrawBatch& batch, const int* index, int triangles) {
  Hash h;
  h.mix(&batch.texture, sizeof batch.texture);
  h.mix(batch.blend ? 1 : 0);
  for (int k = 0; k < 3 * triangles; ++k) h.mix(&list.vertices[index[k]], sizeof(Vertex));
  return h.value();
}

// What SDL's software renderer paints from: whole pixels on the screen and in the texture.
// Pieces that move by less than a pixel often paint the same.
std::uint64_t pixelKeyOf(const DrawList& list, const DrawBatch& batch, const int* index,
                         int triangles, int textureWidth, int textureHeight) {
  Hash h;
  std::uint64_t texture = 0;
  std::memcpy(&texture, &batch.texture, std::min(sizeof texture, sizeof batch.texture));
  h.mix(static_cast<int>(texture), static_cast<int>(texture >> 32));
  if (triangles != 2) {
    // Lone triangles (one, or a small shape of them), each from its own corners, in order.
    if (triangles > 2) h.mix(triangles);
    const float w = static_cast<float>(textureWidth), t = static_cast<float>(textureHeight);
    auto mixTriangle = [&](const int* at) {
      for (int k = 0; k < 3; ++k) {
        const Vertex& v = corner(list, at, k);
        const Int4 whole = wholePixels(Float4{v.x, v.y, v.u * w, v.v * t});
        h.mix(whole[0], whole[1], whole[2], whole[3]);
      }
      h.mix(colorOf(corner(list, at, 0)), colorOf(corner(list, at, 1)),
            colorOf(corner(list, at, 2)), batch.blend ? 1 : 0);
    };
    if (triangles == 1)
      mixTriangle(index);
    else
      for (int k = 0; k < triangles; ++k) mixTriangle(index + 3 * k);
    return h.value();
  }
  h.mix(batch.blend ? 1 : 0);
  // A rectangle: from its top-left and bottom-right corners.
  const Vertex* a = &corner(list, index, 0);
  const Vertex* b = a;
  for (int k = 1; k < 6; ++k) {
    const Vertex& v = corner(list, index, k);
    if (v.x <= a->x && v.y <= a->y) a = &v;
    if (v.x >= b->x && v.y >= b->y) b = &v;
  }
  const int sx = wholePixel(a->u * textureWidth), sy = wholePixel(a->v * textureHeight);
  const int sw = wholePixel(b->u * textureWidth - sx);
  const int sh = wholePixel(b->v * textureHeight - sy);
  // A mirrored copy is placed otherwise: known by its corners as they are.
  if (sw < 0 || sh < 0) return keyOf(list, batch, index, triangles);
  h.mix(wholePixel(a->x), wholePixel(a->y), wholePixel(b->x - a->x), wholePixel(b->y - a->y));
  h.mix(sx, sy, sw, sh);
  h.mix(colorOf(*a));
  return h.value();
}

// The smallest whole numbers at or above and at or below `f`, for one within the int's range.
int floorOf(float f) {
  const int i = static_cast<int>(f);
  return i > f ? i - 1 : i;
}
int ceilOf(float f) {
  const int i = static_cast<int>(f);
  return i < f ? i + 1 : i;
}

// The box of pixels the rasteriser may paint for corners within `screen`: it cuts corners to
// whole pixels and paints the last pixel they touch.
PixelBox paintedBox(const Extent& screen) {
  return {floorOf(heldPixel(screen.x0)), floorOf(heldPixel(screen.y0)),
          ceilOf(heldPixel(screen.x1)) + 1, ceilOf(heldPixel(screen.y1)) + 1};
}

static_assert(sizeof(Piece) <= 64, "a piece fits a cache line");

// A piece's area for each pixel of its box (0 for an empty box).
float shareOfBox(double area, const PixelBox& box) {
  const long all = box.area();
  return all > 0 ? static_cast<float>(area / static_cast<double>(all)) : 0;
}

// A lone triangle (most of a mesh's pieces): its three corners read once for its box and its
// area.
void measureLoneTriangle(const DrawList& list, const int* index, Piece& p) {
  const Vertex &a = corner(list, index, 0), &b = corner(list, index, 1),
               &c = corner(list, index, 2);
  Extent screen;
  screen.addCorner(a.x, a.y);
  screen.addCorner(b.x, b.y);
  screen.addCorner(c.x, c.y);
  const double area = std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2.0;
  p.box = paintedBox(screen);
  p.share = shareOfBox(area, p.box);
}

// A rectangle painted as one: its box, its area, and for an opaque one what it surely covers
// and whether it costs no more than a copy.
void measureRectangle(const DrawList& list, const DrawBatch& batch, const int* index,
                      int textureWidth, int textureHeight, Piece& p) {
  Extent screen, picture;
  double area = 0;
  for (int t = 0; t < 2; ++t) {
    addCorners(list, index + 3 * t, screen, batch.blend ? nullptr : &picture);
    area += triangleArea(list, index + 3 * t);
  }
  p.box = paintedBox(screen);
  p.share = shareOfBox(area, p.box);
  if (batch.blend) return;
  // Copied over every whole pixel it spans, whichever way its corners are cut: two pixels in
  // from each side is surely painted.
  constexpr float kFar = kFarPixels;
  if (screen.x0 > -kFar && screen.y0 > -kFar && screen.x1 < kFar && screen.y1 < kFar)
    p.cover = {
        static_cast<int>(std::ceil(screen.x0)) + 2, static_cast<int>(std::ceil(screen.y0)) + 2,
        static_cast<int>(std::floor(screen.x1)) - 2, static_cast<int>(std::floor(screen.y1)) - 2};
  const bool ownSize =
      std::fabs((picture.x1 - picture.x0) * textureWidth - (screen.x1 - screen.x0)) < 1 &&
      std::fabs((picture.y1 - picture.y0) * textureHeight - (screen.y1 - screen.y0)) < 1;
  p.cheap = !batch.texture || ownSize;
}

Piece makePiece(const DrawList& list, int batchIndex, int firstIndex, int triangles,
                bool wholePixels, int textureWidth, int textureHeight) {
  const DrawBatch& batch = list.batches[batchIndex];
  const int* index = list.indices.data() + firstIndex;
  Piece p;
  p.batch = batchIndex;
  p.firstIndex = firstIndex;
  p.triangles = triangles;
  if (triangles == 1)
    measureLoneTriangle(list, index, p);
  else
    measureRectangle(list, batch, index, textureWidth, textureHeight, p);
  p.key = wholePixels ? pixelKeyOf(list, batch, index, triangles, textureWidth, textureHeight)
                      : keyOf(list, batch, index, triangles);
  return p;
}

// The share of `piece`'s pixels that lie in `box`: with no division, as it is reckoned for
// every piece in every rectangle it meets, twice a frame (a bubble's triangle meets several).
inline double pixelsWithin(const Piece& piece, const PixelBox& box) {
  return piece.share * static_cast<double>(piece.box.clipped(box).area());
}

// Where a triangle (corners x, y each) crosses the bands of four rows of cells, a lane a band
// ([top, bottom] in pixels): the least and the most x of it there (lo > hi where it misses the
// band). Each edge enters and leaves a band at t from 0 at one end to 1 at the other; a flat
// edge counts whole where it lies in the band.
void bandExtents(const float* k, Float4 top, Float4 bottom, Float4& lo, Float4& hi) {
  const Float4 zero{}, one = zero + 1.0f, far = zero + INFINITY;
  lo = far;
  hi = -far;
  for (int a = 0; a < 3; ++a) {
    const int b = (a + 1) % 3;
    const float ax = k[2 * a], ay = k[2 * a + 1], bx = k[2 * b], by = k[2 * b + 1];
    Float4 least, most;
    Int4 in;
    if (ay == by) {
      least = zero + (bx < ax ? bx : ax);
      most = zero + (ax < bx ? bx : ax);
      in = (ay >= top) & (ay <= bottom);
    } else {
      const float dx = bx - ax, dy = by - ay;
      const Float4 enter = (top - ay) / dy, leave = (bottom - ay) / dy;
      const Int4 swapped = enter > leave;
      const Float4 first = swapped ? leave : enter, second = swapped ? enter : leave;
      const Float4 t0 = first < zero ? zero : first;
      const Float4 t1 = one < second ? one : second;
      const Float4 xa = ax + dx * t0, xb = ax + dx * t1;
      least = xb < xa ? xb : xa;
      most = xa < xb ? xb : xa;
      in = !(t0 > t1);
    }
    const Float4 los = in ? least : far, his = in ? most : -far;
    lo = los < lo ? los : lo;
    hi = hi < his ? his : hi;
  }
}

// Four values cut to whole pixels downwards and upwards, for values within the int's range.
Int4 floorsOf(Float4 f) {
  const Int4 cut = __builtin_convertvector(f, Int4);
  return cut + (__builtin_convertvector(cut, Float4) > f);  // a true lane is -1
}
Int4 ceilsOf(Float4 f) {
  const Int4 cut = __builtin_convertvector(f, Int4);
  return cut - (__builtin_convertvector(cut, Float4) < f);
}

// A lone triangle's corners on the screen (x, y each), from the list it was split from.
void cornersOf(const DrawList& list, const Piece& piece, float* k) {
  const int* index = list.indices.data() + piece.firstIndex;
  for (int c = 0; c < 3; ++c) {
    const Vertex& v = list.vertices[index[c]];
    k[2 * c] = v.x;
    k[2 * c + 1] = v.y;
  }
}

// Calls `span(row, first, last)` for each row of damage cells that `piece` (of `list`) touches,
// with the first and last of its cells there: for a lone triangle those its shape crosses
// (widened by a pixel for the pixels its edges cut), for any other piece those of its box.
template <typename Span>
void forEachCellSpan(const Piece& piece, const DrawList& list, const PixelBox& screen, Span span) {
  const PixelBox c = piece.box.clipped(screen);
  if (c.empty()) return;
  float k[6] = {};
  bool shaped = piece.triangles == 1;
  if (shaped) cornersOf(list, piece, k);
  constexpr float kFar = kFarPixels;
  for (int i = 0; i < 6 && shaped; ++i) shaped = k[i] > -kFar && k[i] < kFar;
  // Within one column of cells, and not cut by the screen's sides, its shape crosses the band
  // of every row of its box (the band reaches a pixel past the row): the cell is touched.
  if (c.x0 == piece.box.x0 && c.x1 == piece.box.x1 &&
      c.x0 / kDamageCell == (c.x1 - 1) / kDamageCell)
    shaped = false;
  const int firstRow = c.y0 / kDamageCell, lastRow = (c.y1 - 1) / kDamageCell;
  // Within the band of one row (as a bubble's small triangles mostly are), its shape spans its
  // whole box there: every edge lies wholly in the band.
  if (firstRow == lastRow && piece.box.y0 >= firstRow * kDamageCell - 1 &&
      piece.box.y1 - 1 <= (firstRow + 1) * kDamageCell + 1)
    shaped = false;
  if (!shaped) {
    for (int row = firstRow; row <= lastRow; ++row)
      span(row, c.x0 / kDamageCell, (c.x1 - 1) / kDamageCell);
    return;
  }
  // Four rows at a time: the band of a row reaches a pixel past it each way.
  const Int4 lanes{0, 1, 2, 3};
  for (int row = firstRow; row <= lastRow; row += 4) {
    const Int4 bandTop = (row + lanes) * kDamageCell - 1, bandBottom = bandTop + kDamageCell + 2;
    Float4 lo, hi;
    bandExtents(k, __builtin_convertvector(bandTop, Float4),
                __builtin_convertvector(bandBottom, Float4), lo, hi);
    const Float4 zero{};
    const Int4 crossed = lo <= hi;
    const Int4 left = floorsOf(crossed ? lo : zero) - 1, right = ceilsOf(crossed ? hi : zero) + 1;
    // A triangle within the band of a row spans its whole box there, as above.
    const Int4 within =
        (Int4{} + piece.box.y0 >= bandTop) & (Int4{} + (piece.box.y1 - 1) <= bandBottom);
    const Int4 boxLeft = Int4{} + c.x0, boxRight = Int4{} + (c.x1 - 1);
    const Int4 x0 = within ? boxLeft : (left > boxLeft ? left : boxLeft);
    const Int4 x1 = within ? boxRight : (right < boxRight ? right : boxRight);
    const Int4 touched = within | (crossed & (x0 <= x1));
    // In whole cells (of 16 pixels; the pixels are on the screen, none below 0).
    static_assert(kDamageCell == 16);
    const Int4 first = x0 >> 4, last = x1 >> 4;
    for (int lane = 0; lane < 4 && row + lane <= lastRow; ++lane)
      if (touched[lane]) span(row + lane, first[lane], last[lane]);
  }
}

// The bits of word `word` of a row that lie in [first, last].
std::uint64_t bitsOfWord(int word, int first, int last) {
  const int from = std::max(first - word * 64, 0), to = std::min(last - word * 64, 63);
  return (~std::uint64_t{0} >> (63 - to)) & (~std::uint64_t{0} << from);
}

// Sets bits [first, last] of `bits` (a row of words).
void setBits(std::uint64_t* bits, int first, int last) {
  for (int word = first / 64; word <= last / 64; ++word)
    bits[word] |= bitsOfWord(word, first, last);
}

bool bitSet(const std::uint64_t* bits, int x) {
  return (bits[x / 64] >> (x % 64)) & 1;
}

// The first bit from `from` on, below `end`, that is set in `bits` (`end` when none is); bits
// from the row's end on are clear. Mostly found in the word of `from`.
int nextSetBitAfterWord(const std::uint64_t* bits, int word, int end) {
  for (; word * 64 < end; ++word)
    if (bits[word]) return std::min(end, word * 64 + std::countr_zero(bits[word]));
  return end;
}
[[gnu::always_inline]] inline int nextSetBit(const std::uint64_t* bits, int from, int end) {
  if (from >= end) return end;
  const std::uint64_t rest = bits[from / 64] >> (from % 64);
  if (rest) return std::min(end, from + std::countr_zero(rest));
  return nextSetBitAfterWord(bits, from / 64 + 1, end);
}

// The first bit from `from` on, below `end`, that is clear (`end` when none is).
int nextClearBit(const std::uint64_t* bits, int from, int end) {
  for (int word = from / 64; word * 64 < end; ++word) {
    const std::uint64_t clear =
        ~bits[word] & (~std::uint64_t{0} << (word == from / 64 ? from % 64 : 0));
    if (clear) return std::min(end, word * 64 + std::countr_zero(clear));
  }
  return end;
}

}  // namespace

// Triangles [first, first + 3 * triangles) of batch `b` of `list` as one piece `p`, when they
// are a small shape of lone triangles: no two of them, nor the first with `before` (the lone
// triangle before them, or null) nor the last with `after` (the triangle after them in the
// batch, or null), are a pair SDL paints as a rectangle. False for any other.
static bool gatherSmallShape(const DrawList& list, int b, int first, int triangles,
                             const int* before, const int* after, bool wholePixels, int width,
                             int height, Piece& p) {
  if (triangles < kLeastGathered || triangles > kMostGathered) return false;
  const int* index = list.indices.data() + first;
  if (before && pairsAsRectangle(list, before, index)) return false;
  const int* last = index + 3 * (triangles - 1);
  if (after && pairsAsRectangle(list, last, after)) return false;
  Extent screen;
  double area = 0;
  for (const int* at = index; at <= last; at += 3) {
    if (at != index && pairsAsRectangle(list, at - 3, at)) return false;
    addCorners(list, at, screen, nullptr);
    area += triangleArea(list, at);
  }
  // The union of its triangles' boxes.
  const PixelBox box = paintedBox(screen);
  if (box.x1 - box.x0 > kGatheredSide || box.y1 - box.y0 > kGatheredSide) return false;
  const DrawBatch& batch = list.batches[b];
  p = Piece{};
  p.batch = b;
  p.firstIndex = first;
  p.triangles = static_cast<std::int8_t>(triangles);
  p.box = box;
  p.share = shareOfBox(area, box);
  p.key = wholePixels ? pixelKeyOf(list, batch, index, triangles, width, height)
                      : keyOf(list, batch, index, triangles);
  return true;
}

// Splits batch `b` of `list` (its picture `width` by `height`) into pieces, at the end of `out`;
// with `gather`, each small shape of lone triangles in it (list.shapes) into one. All it calls
// is inlined: it runs for every piece of a batch that changed.
[[gnu::flatten]] static void splitBatch(const DrawList& list, int b, std::vector<Piece>& out,
                                        bool wholePixels, int width, int height, bool gather) {
  const DrawBatch& batch = list.batches[b];
  const int first = batch.firstIndex, count = batch.indexCount / 3;
  const int* indices = list.indices.data();
  int held = -1;  // a triangle waiting to see whether the next one completes a rectangle
  // Triangles [from, to) of the batch, one by one, paired as SDL pairs them.
  auto pairUp = [&](int from, int to) {
    for (int i = first + 3 * from; i < first + 3 * to; i += 3) {
      if (held < 0) {
        held = i;
      } else if (pairsAsRectangle(list, indices + held, indices + i)) {
        out.push_back(makePiece(list, b, held, 2, wholePixels, width, height));
        held = -1;
      } else {
        out.push_back(makePiece(list, b, held, 1, wholePixels, width, height));
        held = i;
      }
    }
  };
  if (!gather || count < kLeastGathered) {
    pairUp(0, count);
  } else {
    // The shapes that begin within it, after its first triangle (on a triangle's first index);
    // those too small or too large to gather split together.
    const auto shapesEnd = list.shapes.end();
    auto shape = std::upper_bound(list.shapes.begin(), shapesEnd, first);
    int split = 0;  // triangles before this are split
    for (int from = 0; from < count;) {
      int to = count;
      for (; shape != shapesEnd && *shape < first + 3 * count; ++shape)
        if (*shape > first + 3 * from && (*shape - first) % 3 == 0) {
          to = (*shape - first) / 3;
          break;
        }
      if (to - from >= kLeastGathered && to - from <= kMostGathered) {
        pairUp(split, from);
        Piece shaped;
        if (gatherSmallShape(list, b, first + 3 * from, to - from,
                             held < 0 ? nullptr : indices + held,
                             to < count ? indices + first + 3 * to : nullptr, wholePixels, width,
                             height, shaped)) {
          if (held >= 0) out.push_back(makePiece(list, b, held, 1, wholePixels, width, height));
          out.push_back(shaped);
          held = -1;
        } else {
          pairUp(from, to);
        }
        split = to;
      }
      from = to;
    }
    pairUp(split, count);
  }
  if (held >= 0) out.push_back(makePiece(list, b, held, 1, wholePixels, width, height));
}

// The size of a batch's picture (0 by 0 for none), asked of SDL only when the picture differs
// from the last one asked about.
struct PictureSize {
  SDL_Texture* queried = nullptr;
  int width = 0, height = 0;
  void of(SDL_Texture* texture) {
    if (texture == queried) return;
    queried = texture;
    width = height = 0;
    if (texture) SDL_QueryTexture(texture, nullptr, nullptr, &width, &height);
  }
};

void splitIntoPieces(const DrawList& list, std::vector<Piece>& out, bool wholePixels) {
  out.clear();
  PictureSize size;
  for (int b = 0; b < static_cast<int>(list.batches.size()); ++b) {
    size.of(list.batches[b].texture);
    splitBatch(list, b, out, wholePixels, size.width, size.height, false);
  }
}

bool DamagePainter::drawsAsLastFrame(const DrawList& list, int b, int lastB) const {
  if (lastB >= static_cast<int>(lastList_.batches.size())) return false;
  const DrawBatch &now = list.batches[b], &was = lastList_.batches[lastB];
  if (now.texture != was.texture || now.blend != was.blend || now.indexCount != was.indexCount)
    return false;
  if (now.indexCount <= 0) return true;
  // The same corners in the same order, all moved along the list by as many places.
  const int* index = list.indices.data() + now.firstIndex;
  const int* old = lastList_.indices.data() + was.firstIndex;
  const int shift = index[0] - old[0];
  int least = index[0], most = index[0];
  bool same = true;
  for (int k = 0; k < now.indexCount; ++k) {
    same &= index[k] - old[k] == shift;
    least = std::min(least, index[k]);
    most = std::max(most, index[k]);
  }
  return same && least - shift >= 0 && most - shift < static_cast<int>(lastList_.vertices.size()) &&
         std::memcmp(list.vertices.data() + least, lastList_.vertices.data() + (least - shift),
                     sizeof(Vertex) * static_cast<std::size_t>(most - least + 1)) == 0;
}

void DamagePainter::splitFrame(const DrawList& list) {
  pieces_.clear();
  const int batches = static_cast<int>(list.batches.size());
  batchPieces_.resize(static_cast<std::size_t>(batches) + 1);
  // A batch's pieces follow from its picture and corners alone (and from the picture's size,
  // which stays while the textures do).
  const bool reusable = lastSplit_.valid && lastSplit_.generation == Texture::generation() &&
                        lastSplit_.wholePixels == software_;
  PictureSize size;
  batchSame_.assign(batches, 0);
  for (int b = 0; b < batches; ++b) {
    batchPieces_[b] = static_cast<int>(pieces_.size());
    if (reusable && drawsAsLastFrame(list, b, b)) {
      batchSame_[b] = 1;
      const int shift = list.batches[b].firstIndex - lastList_.batches[b].firstIndex;
      const std::size_t at = pieces_.size();
      pieces_.insert(pieces_.end(), last_.begin() + lastBatchPieces_[b],
                     last_.begin() + lastBatchPieces_[b + 1]);
      for (auto p = pieces_.begin() + static_cast<std::ptrdiff_t>(at); p != pieces_.end(); ++p) {
        p->firstIndex += shift;
        // It touches the cells it touched (copied when asked for).
        p->firstCellSpan = p->firstCellSpan >= 0 ? -2 - p->firstCellSpan : -1;
      }
      continue;
    }
    size.of(list.batches[b].texture);
    splitBatch(list, b, pieces_, software_, size.width, size.height, true);
  }
  batchPieces_[batches] = static_cast<int>(pieces_.size());
  // Kept for the next frame.
  thisList_.vertices = list.vertices;
  thisList_.indices = list.indices;
  thisList_.batches = list.batches;
  thisList_.width = list.width;
  thisList_.height = list.height;
  thisSplit_ = {true, Texture::generation(), software_};
}

void DamagePainter::keepSplitForNextFrame() {
  std::swap(last_, pieces_);
  std::swap(lastSpans_, spans_);
  std::swap(lastList_, thisList_);
  std::swap(lastBatchPieces_, batchPieces_);
  lastSplit_ = thisSplit_;
}

DamagePainter::~DamagePainter() {
  if (picture_) SDL_DestroyTexture(picture_);
}

SDL_Surface* DamagePainter::paintableScreen(SDL_Renderer* renderer, SDL_Surface* screen,
                                            const DrawList& list) const {
  if (SDL_GetRenderTarget(renderer)) return nullptr;
  if (!screen) {
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    // The very surface SDL's software renderer paints the window with.
    screen = window ? SDL_GetWindowSurface(window) : nullptr;
  }
  if (!screen || screen->w != list.width || screen->h != list.height || screen->pitch % 4 != 0)
    return nullptr;
  const Uint32 format = screen->format->format;
  return format == SDL_PIXELFORMAT_ARGB8888 || format == SDL_PIXELFORMAT_RGB888 ? screen : nullptr;
}

bool DamagePainter::ensurePicture(SDL_Renderer* renderer, int width, int height) {
  if (picture_ && width_ == width && height_ == height && streaming_ == software_) return true;
  if (picture_) SDL_DestroyTexture(picture_);
  valid_ = false;
  // In the window's own format where SDL paints into the window's surface (a 24-bit one has no
  // alpha: blending writes the same colours there), so that showing the frame is a plain copy.
  Uint32 format = SDL_PIXELFORMAT_ARGB8888;
  SDL_RendererInfo info;
  SDL_Window* window = SDL_RenderGetWindow(renderer);
  if (window && SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE)) {
    const Uint32 shown = SDL_GetWindowPixelFormat(window);
    if (shown == SDL_PIXELFORMAT_RGB888 || shown == SDL_PIXELFORMAT_ARGB8888) format = shown;
  }
  // The CPU painter paints into it while it is locked; SDL's own renderers draw on it as a target.
  picture_ = SDL_CreateTexture(renderer, format,
                               software_ ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_TARGET,
                               width, height);
  streaming_ = software_;
  format_ = format;
  width_ = width;
  height_ = height;
  if (!picture_) return false;
  SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
  return true;
}

int DamagePainter::findDamage(const DrawList& list) {
  // Pieces are matched by what they are, the k-th of a kind to the k-th of it in the last
  // frame; the longest run of matches that kept their order stands still, the rest is damage.
  const int n = static_cast<int>(pieces_.size()), m = static_cast<int>(last_.size());
  // The last frame's pieces by kind, in a table of open slots: each kind's places in a chain,
  // in order, taken one by one as this frame meets the kind (no sorting: most pieces keep
  // their places).
  int bits = 4;
  while ((1 << bits) < 2 * m) ++bits;
  // Slots of an earlier frame count as empty: the table is cleared only when it changes size
  // or its frame count comes round again.
  if (kinds_.size() != std::size_t{1} << bits || ++tableFrame_ == 0) {
    kinds_.assign(std::size_t{1} << bits, Kind{});
    tableFrame_ = 1;
  }
  const std::uint32_t frame = tableFrame_;
  sameKind_.resize(m);
  const std::size_t mask = (std::size_t{1} << bits) - 1;
  auto firstSlot = [&](std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> (64 - bits));
  };
  auto slotOf = [&](std::uint64_t key) -> Kind& {
    std::size_t at = firstSlot(key);
    while (kinds_[at].frame == frame && kinds_[at].key != key) at = (at + 1) & mask;
    return kinds_[at];
  };
  // The table is mostly out of the caches (painting passed through them since the last frame),
  // and its slots are found at random: each is asked for kAhead pieces before it is read.
  constexpr int kAhead = 8;
  auto askAhead = [&](const std::vector<Piece>& pieces, int at, int count) {
    if (at >= 0 && at < count) __builtin_prefetch(&kinds_[firstSlot(pieces[at].key)]);
  };
  // The pieces of a mesh that stepped are left out: the cells where its texels changed stand
  // for them (meshDamage_).
  const char *steppedNow = steppedBatch_.data(), *steppedBefore = steppedLastBatch_.data();
  auto steps = [&](const Piece& p) { return steppedNow[p.batch] != 0; };
  auto stepped = [&](const Piece& p) { return steppedBefore[p.batch] != 0; };
  // From the last place back, each put at the head of its kind's chain.
  for (int j = m - 1; j >= 0; --j) {
    if (stepped(last_[j])) continue;
    askAhead(last_, j - kAhead, m);
    Kind& kind = slotOf(last_[j].key);
    if (kind.frame != frame) {
      kind.key = last_[j].key;
      kind.frame = frame;
      sameKind_[j] = -1;
    } else {
      sameKind_[j] = kind.next;
    }
    kind.next = j;
  }
  matched_.assign(n, -1);
  for (int i = 0; i < n; ++i) {
    if (steps(pieces_[i])) continue;
    askAhead(pieces_, i + kAhead, n);
    Kind& kind = slotOf(pieces_[i].key);
    if (kind.frame != frame || kind.next < 0) continue;
    matched_[i] = kind.next;
    kind.next = sameKind_[kind.next];
  }
  // The longest increasing run of matched old places, in this frame's order.
  tails_.clear();
  tailIndex_.clear();
  std::vector<int>& before = before_;  // the piece before each in its run
  before.assign(n, -1);
  for (int i = 0; i < n; ++i) {
    if (matched_[i] < 0) continue;
    const int value = matched_[i];
    // Mostly the run just grows: past the last tail, no search.
    const auto at = !tails_.empty() && value > tails_.back()
                        ? static_cast<long>(tails_.size())
                        : std::lower_bound(tails_.begin(), tails_.end(), value) - tails_.begin();
    if (at > 0) before[i] = tailIndex_[at - 1];
    if (at == static_cast<long>(tails_.size())) {
      tails_.push_back(value);
      tailIndex_.push_back(i);
    } else {
      tails_[at] = value;
      tailIndex_[at] = i;
    }
  }
  kept_.assign(n, 0);
  std::vector<char>& oldKept = oldKept_;
  oldKept.assign(m, 0);
  {
    // Through plain pointers: a char written could be any vector's insides to the compiler,
    // which would read them all again at every step back along the run.
    char *kept = kept_.data(), *keptBefore = oldKept.data();
    const int *back = before.data(), *match = matched_.data();
    for (int i = tailIndex_.empty() ? -1 : tailIndex_.back(); i >= 0; i = back[i]) {
      kept[i] = 1;
      keptBefore[match[i]] = 1;
    }
  }
  const PixelBox screen{0, 0, list.width, list.height};
  cellColumns_ = (list.width + kDamageCell - 1) / kDamageCell;
  cellRows_ = (list.height + kDamageCell - 1) / kDamageCell;
  cellWords_ = (cellColumns_ + 63) / 64;
  markBits_.assign(static_cast<std::size_t>(cellWords_) * cellRows_, 0);
  auto damage = [&](Piece& p, const DrawList& from, std::vector<CellSpan>& store,
                    const std::vector<CellSpan>* before) {
    const int first = findCellSpans(p, from, store, before, screen);
    for (int k = first; k < first + p.cellSpans; ++k)
      setBits(markBits_.data() + static_cast<std::ptrdiff_t>(store[k].row) * cellWords_,
              store[k].first, store[k].last);
  };
  for (int i = 0; i < n; ++i)
    if (!kept_[i] && !steps(pieces_[i])) damage(pieces_[i], list, spans_, &lastSpans_);
  // (The spans of the frame before the last are gone.)
  for (int j = 0; j < m; ++j)
    if (!oldKept[j] && !stepped(last_[j])) damage(last_[j], lastList_, lastSpans_, nullptr);
  for (const CellSpan& span : meshDamage_)
    setBits(markBits_.data() + static_cast<std::ptrdiff_t>(span.row) * cellWords_, span.first,
            span.last);
  int still = 0;
  while (still < n && still < m && matched_[still] == still) ++still;
  return still;
}

int DamagePainter::findCellSpans(Piece& piece, const DrawList& list, std::vector<CellSpan>& store,
                                 const std::vector<CellSpan>* before, const PixelBox& screen) {
  if (piece.firstCellSpan >= 0) return piece.firstCellSpan;
  const int start = static_cast<int>(store.size());
  if (piece.firstCellSpan <= -2 && before) {
    const auto from = before->begin() + (-2 - piece.firstCellSpan);
    store.insert(store.end(), from, from + piece.cellSpans);
  } else {
    forEachCellSpan(piece, list, screen, [&](int row, int first, int last) {
      store.push_back({row, first, last});
    });
    piece.cellSpans = static_cast<int>(store.size()) - start;
  }
  piece.firstCellSpan = start;
  return start;
}

void DamagePainter::coverCells(const PixelBox& screen) {
  boxes_.clear();
  cellBox_.resize(static_cast<std::size_t>(cellColumns_) * cellRows_);
  // Each run of marked cells along a row grows the rectangle of the run just above it when the
  // two span the same columns, else starts one.
  for (int row = 0; row < cellRows_; ++row) {
    const std::uint64_t* marks = markBits_.data() + static_cast<std::ptrdiff_t>(row) * cellWords_;
    const std::uint64_t* marksAbove = row > 0 ? marks - cellWords_ : nullptr;
    const int* above =
        row > 0 ? cellBox_.data() + static_cast<std::ptrdiff_t>(row - 1) * cellColumns_ : nullptr;
    int* mine = cellBox_.data() + static_cast<std::ptrdiff_t>(row) * cellColumns_;
    for (int x = nextSetBit(marks, 0, cellColumns_); x < cellColumns_;) {
      const int end = nextClearBit(marks, x, cellColumns_);
      const PixelBox run{x * kDamageCell, row * kDamageCell, std::min(end * kDamageCell, screen.x1),
                         std::min((row + 1) * kDamageCell, screen.y1)};
      int box = above && bitSet(marksAbove, x) ? above[x] : -1;
      if (box >= 0 &&
          !(boxes_[box].x0 == run.x0 && boxes_[box].x1 == run.x1 && boxes_[box].y1 == run.y0))
        box = -1;
      if (box >= 0) {
        boxes_[box].y1 = run.y1;
      } else {
        box = static_cast<int>(boxes_.size());
        boxes_.push_back(run);
      }
      std::fill(mine + x, mine + end, box);
      x = nextSetBit(marks, end, cellColumns_);
    }
  }
}

bool DamagePainter::anyMarked(int cx0, int cy0, int cx1, int cy1) const {
  // A word of columns at a time, down the rows.
  for (int word = cx0 / 64; word <= cx1 / 64; ++word) {
    const std::uint64_t columns = bitsOfWord(word, cx0, cx1);
    const std::uint64_t* bits = markBits_.data() + static_cast<std::ptrdiff_t>(cy0) * cellWords_;
    for (int row = cy0; row <= cy1; ++row, bits += cellWords_)
      if (bits[word] & columns) return true;
  }
  return false;
}

// Whether cells [first, last] of a row lie in `box` (of whole cells, but at the screen's edges).
static bool cellsWithin(int row, int first, int last, const PixelBox& box) {
  return box.y0 <= row * kDamageCell && row * kDamageCell < box.y1 &&
         box.x0 <= first * kDamageCell && last * kDamageCell < box.x1;
}

void DamagePainter::listPiecesInBoxes(const PixelBox& screen) {
  const int count = static_cast<int>(boxes_.size());
  const int columns = cellColumns_;
  touching_.clear();
  stamp_.assign(count, -1);
  // Read through plain pointers: growing touching_ could change any vector, to the compiler.
  const int* cellBox = cellBox_.data();
  const std::uint64_t* markBits = markBits_.data();
  const PixelBox* boxes = boxes_.data();
  int* stamp = stamp_.data();
  // Pieces beneath the backdrop are never painted in a rectangle, and nothing beneath it
  // counts: they are not listed. (A backdrop is painted only on frames that keep none.)
  for (int i = backdropPieces_; i < static_cast<int>(pieces_.size()); ++i) {
    Piece& piece = pieces_[i];
    const PixelBox c = piece.box.clipped(screen);
    if (c.empty()) continue;
    const int cx0 = c.x0 / kDamageCell, cy0 = c.y0 / kDamageCell, cx1 = (c.x1 - 1) / kDamageCell,
              cy1 = (c.y1 - 1) / kDamageCell;
    // A piece whose box lies in one rectangle, not cut by the screen, touches that one alone
    // (every cell of it is marked) without its cells being looked at: it touches at least the
    // cells of its corners (about half the pieces listed in the sea: a bubble's triangles, the
    // weed's, the water's near them).
    if (bitSet(markBits + static_cast<std::ptrdiff_t>(cy0) * cellWords_, cx0)) {
      const int box = cellBox[static_cast<std::ptrdiff_t>(cy0) * columns + cx0];
      const PixelBox& b = boxes[box];
      if (c.x0 == piece.box.x0 && c.y0 == piece.box.y0 && c.x1 == piece.box.x1 &&
          c.y1 == piece.box.y1 && b.x0 <= cx0 * kDamageCell && cx1 * kDamageCell < b.x1 &&
          b.y0 <= cy0 * kDamageCell && cy1 * kDamageCell < b.y1) {
        touching_.emplace_back(box, i);
        continue;
      }
    } else if (!anyMarked(cx0, cy0, cx1, cy1)) {
      // A piece whose box holds no marked cell is passed over at once (most pieces on a frame
      // that changed in a few places).
      continue;
    }
    // A piece that kept still since the last frame, to the bit, touches the cells it touched.
    const Piece* twin = kept_[i] ? &last_[matched_[i]] : nullptr;
    if (piece.firstCellSpan == -1 && twin && twin->firstCellSpan >= 0 &&
        twin->box.x0 == piece.box.x0 && twin->box.y0 == piece.box.y0 &&
        twin->box.x1 == piece.box.x1 && twin->box.y1 == piece.box.y1 &&
        twin->triangles == piece.triangles && sameCorners(piece, *twin)) {
      // Copied by findCellSpans, as a kept batch's are.
      piece.firstCellSpan = -2 - twin->firstCellSpan;
      piece.cellSpans = twin->cellSpans;
    }
    const int spans = findCellSpans(piece, thisList_, spans_, &lastSpans_, screen);
    const CellSpan* span = spans_.data() + spans;
    int lastBox = -1;  // the last rectangle it was found to touch
    for (const CellSpan* end = span + piece.cellSpans; span != end; ++span) {
      const int row = span->row, last = span->last;
      // A span within the rectangle touched last (a tall one a long triangle crosses row after
      // row) touches no other.
      if (lastBox >= 0 && cellsWithin(row, span->first, last, boxes[lastBox])) continue;
      const int* rowBoxes = cellBox + static_cast<std::ptrdiff_t>(row) * columns;
      const std::uint64_t* marks = markBits + static_cast<std::ptrdiff_t>(row) * cellWords_;
      // From rectangle to rectangle along the row, over the cells between them a word at a time.
      for (int x = nextSetBit(marks, span->first, last + 1); x <= last;) {
        const int box = rowBoxes[x];
        if (stamp[box] != i) {
          stamp[box] = i;
          touching_.emplace_back(box, i);
        }
        lastBox = box;
        x = nextSetBit(marks, (boxes[box].x1 + kDamageCell - 1) / kDamageCell, last + 1);
      }
    }
  }
  // Grouped by rectangle, each group in drawing order.
  boxStart_.assign(count + 1, 0);
  for (const auto& [box, piece] : touching_) ++boxStart_[box + 1];
  for (int b = 0; b < count; ++b) boxStart_[b + 1] += boxStart_[b];
  boxPieces_.resize(touching_.size());
  stamp_.assign(boxStart_.begin(), boxStart_.end() - 1);
  for (const auto& [box, piece] : touching_) boxPieces_[stamp_[box]++] = piece;
}

bool DamagePainter::sameCorners(const Piece& now, const Piece& was) const {
  // A rectangle or a small shape touches the cells of its box.
  if (now.triangles != 1) return true;
  float at[6], before[6];
  cornersOf(thisList_, now, at);
  cornersOf(lastList_, was, before);
  return std::memcmp(at, before, sizeof at) == 0;
}

bool DamagePainter::backdropPays(const PixelBox& whole, int count) const {
  const double screen = static_cast<double>(whole.area());
  double cost = 0;
  for (int i = 0; i < count; ++i)
    cost += (pieces_[i].cheap ? 1 : kCostlyPiece) * pixelsWithin(pieces_[i], whole);
  return cost >= kBackdropPays * screen;
}

int DamagePainter::keptMeshes() const {
  return static_cast<int>(std::count_if(keptMeshes_.begin(), keptMeshes_.end(),
                                        [](const KeptMesh& m) { return !m.shared; }));
}

bool DamagePainter::meshFits(const DrawList& list, int b, PixelBox& box) const {
  const DrawBatch& batch = list.batches[b];
  if (!batch.texture || !batch.blend || batchPicture_[b] < 0 ||
      !readable_[batchPicture_[b]].picture.alpha)
    return false;
  const int first = batchPieces_[b], end = batchPieces_[b + 1];
  if (end - first < kMeshPieces) return false;
  box = pieces_[first].box;
  for (int i = first; i < end; ++i) {
    if (pieces_[i].triangles != 1) return false;
    box = box.merged(pieces_[i].box);
  }
  box = box.clipped(PixelBox{0, 0, list.width, list.height});
  return box.area() >= kMeshLeast &&
         box.area() <= kMeshShare * static_cast<double>(list.width) * list.height;
}

bool DamagePainter::KeptMesh::covers(const PixelBox& b) const {
  if (b.empty() || b.x0 < box.x0 || b.y0 < box.y0 || b.x1 > box.x1 || b.y1 > box.y1) return false;
  for (int cy = b.y0 / kDamageCell; cy * kDamageCell < b.y1; ++cy)
    for (int cx = b.x0 / kDamageCell; cx * kDamageCell < b.x1; ++cx)
      if (!opaqueCells[static_cast<std::size_t>(cy) * cellColumns + cx]) return false;
  return true;
}

namespace {
// A frame of `pitch` words a row whose pixel (x0, y0) is `pixels[0]`, for painting a part of
// the screen into a picture of that part alone (nothing outside the clip box is touched).
PixelFrame partOfScreen(std::uint32_t* pixels, int pitch, int x0, int y0, const DrawList& list) {
  const std::intptr_t shift =
      (static_cast<std::intptr_t>(y0) * pitch + x0) * static_cast<std::intptr_t>(sizeof *pixels);
  return {reinterpret_cast<std::uint32_t*>(reinterpret_cast<std::intptr_t>(pixels) - shift),
          list.width, list.height, pitch};
}
}  // namespace

bool DamagePainter::paintMesh(const DrawList& list, int b, const PixelBox& box, KeptMesh& mesh,
                              bool changes) {
  const int first = batchPieces_[b], end = batchPieces_[b + 1];
  const PixelPicture& picture = readable_[batchPicture_[b]].picture;
  const int width = box.x1 - box.x0;
  // Its shapes, each a layer over those before (a disc's fill, then its ring): the triangles of
  // one may not share a pixel, those of two may.
  std::vector<std::pair<int, int>> layers;
  for (int i = first; i < end;) {
    int j = end;
    if (!list.shapes.empty()) {
      const auto next =
          std::upper_bound(list.shapes.begin(), list.shapes.end(), pieces_[i].firstIndex);
      if (next != list.shapes.end())
        for (j = i + 1; j < end && pieces_[j].firstIndex < *next;) ++j;
    }
    layers.emplace_back(i, j);
    i = j;
  }
  // Painted a band of cells at a time, so that only a band's worth is held besides the texels.
  std::vector<std::uint32_t> band(static_cast<std::size_t>(width) * kDamageCell, 0);
  auto eachBand = [&](auto&& paintBand) {
    for (int y0 = box.y0 / kDamageCell * kDamageCell; y0 < box.y1; y0 += kDamageCell) {
      const PixelBox clip{box.x0, std::max(y0, box.y0), box.x1, std::min(y0 + kDamageCell, box.y1)};
      const PixelFrame frame = partOfScreen(band.data(), width, box.x0, clip.y0, list);
      for (std::size_t k = 0; k < layers.size(); ++k) {
        std::fill(band.begin(), band.end(), 0u);
        if (!paintBand(clip, frame, k)) return false;
      }
    }
    return true;
  };
  auto paintLayer = [&](std::size_t k, const PixelBox& clip, const PixelFrame& frame,
                        const DrawList& from, const PixelPicture* texels, bool blend) {
    for (int i = layers[k].first; i < layers[k].second; ++i)
      if (pieces_[i].box.intersects(clip))
        paintPiece(frame, clip, from, list.indices.data() + pieces_[i].firstIndex, 1, texels,
                   blend);
  };
  // Shared pixels first: each triangle in one colour, blended, so that a pixel two of a layer
  // paint holds another value than one painted once.
  meshShape_.vertices = list.vertices;
  for (int i = first; i < end; ++i)
    for (int k = 0; k < 3; ++k) {
      Vertex& v = meshShape_.vertices[list.indices[pieces_[i].firstIndex + k]];
      v.r = v.g = v.b = 255;
      v.a = 128;
    }
  std::uint32_t once = 0;
  const bool apart = eachBand([&](const PixelBox& clip, const PixelFrame& frame, std::size_t k) {
    paintLayer(k, clip, frame, meshShape_, nullptr, true);
    for (const std::uint32_t p : band) {
      if (!p) continue;
      if (!once) once = p;
      if (p != once) return false;
    }
    return true;
  });
  if (!apart) return false;
  // The texels each pixel of a layer shows, tinted: what its triangles paint copied. Where its
  // box or its layers changed, all it covered in either frame is damaged.
  const bool same = box.x0 == mesh.box.x0 && box.y0 == mesh.box.y0 && box.x1 == mesh.box.x1 &&
                    box.y1 == mesh.box.y1 && mesh.layers.size() == layers.size();
  if (changes && !same) {
    for (const PixelBox& in : {mesh.box, box})
      for (int row = in.y0 / kDamageCell; row * kDamageCell < in.y1; ++row)
        meshDamage_.push_back({row, in.x0 / kDamageCell, (in.x1 - 1) / kDamageCell});
  }
  if (!same) {
    mesh.layers.assign(layers.size(), {});
    for (KeptMesh::Layer& layer : mesh.layers)
      layer.texels.assign(static_cast<std::size_t>(box.area()), 0);
  }
  eachBand([&](const PixelBox& clip, const PixelFrame& frame, std::size_t k) {
    paintLayer(k, clip, frame, list, &picture, false);
    std::uint32_t* into = mesh.layers[k].texels.data();
    const int row = clip.y0 / kDamageCell;
    for (int c = box.x0 / kDamageCell; changes && same && c * kDamageCell < box.x1; ++c) {
      const int x0 = std::max(c * kDamageCell, box.x0);
      const int x1 = std::min((c + 1) * kDamageCell, box.x1);
      bool changed = false;
      for (int y = clip.y0; y < clip.y1 && !changed; ++y)
        changed =
            std::memcmp(band.data() + static_cast<std::size_t>(y - clip.y0) * width + (x0 - box.x0),
                        into + static_cast<std::ptrdiff_t>(y - box.y0) * width + (x0 - box.x0),
                        sizeof(std::uint32_t) * static_cast<std::size_t>(x1 - x0)) != 0;
      if (changed) meshDamage_.push_back({row, c, c});
    }
    for (int y = clip.y0; y < clip.y1; ++y)
      std::copy_n(band.data() + static_cast<std::size_t>(y - clip.y0) * width, width,
                  into + static_cast<std::ptrdiff_t>(y - box.y0) * width);
    return true;
  });
  mesh.box = box;
  // The cells wholly inside it where every texel of a layer is opaque: it hides what lies
  // beneath there.
  mesh.cellColumns = (list.width + kDamageCell - 1) / kDamageCell;
  mesh.opaqueCells.assign(
      static_cast<std::size_t>(mesh.cellColumns) * ((list.height + kDamageCell - 1) / kDamageCell),
      0);
  for (KeptMesh::Layer& layer : mesh.layers) {
    layer.runs.from(layer.texels.data(), box);
    for (int cy = (box.y0 + kDamageCell - 1) / kDamageCell; (cy + 1) * kDamageCell <= box.y1; ++cy)
      for (int cx = (box.x0 + kDamageCell - 1) / kDamageCell; (cx + 1) * kDamageCell <= box.x1;
           ++cx) {
        std::uint32_t all = kOpaque;
        for (int y = cy * kDamageCell; y < (cy + 1) * kDamageCell; ++y) {
          const std::uint32_t* row = layer.texels.data() +
                                     static_cast<std::ptrdiff_t>(y - box.y0) * width +
                                     (cx * kDamageCell - box.x0);
          for (int x = 0; x < kDamageCell; ++x) all &= row[x];
        }
        if ((all & kOpaque) == kOpaque)
          mesh.opaqueCells[static_cast<std::size_t>(cy) * mesh.cellColumns + cx] = 1;
      }
  }
  return true;
}

void DamagePainter::followKeptMeshes(const DrawList& list) {
  const int batches = static_cast<int>(list.batches.size());
  meshOfBatch_.assign(batches, -1);
  steppedBatch_.assign(batches, 0);
  steppedLastBatch_.assign(lastList_.batches.size(), 0);
  meshDamage_.clear();
  if (!followsMeshes_ || !valid_ || keptMeshesFor_ != Texture::generation()) {
    keptMeshes_.clear();
    keptMeshesFor_ = Texture::generation();
    if (!followsMeshes_) return;
  }
  const double screen = static_cast<double>(list.width) * list.height;
  double held = 0;
  for (std::size_t k = 0; k < keptMeshes_.size();) {
    KeptMesh& m = keptMeshes_[k];
    m.idle = m.laid ? 0 : m.idle + 1;
    m.laid = false;
    const bool wasStepped = m.stepped;
    m.stepped = false;
    // Its batch now: at its place in the last frame, or the nearest of its kind (something
    // drawn beneath it came or went).
    auto itsKind = [&](int b) {
      const DrawBatch& batch = list.batches[b];
      return meshOfBatch_[b] == -1 && batch.texture == m.texture &&
             batch.indexCount == m.indexCount;
    };
    int b = m.batch < batches && itsKind(m.batch) ? m.batch : -1;
    for (int d = 1; b < 0 && (m.batch - d >= 0 || m.batch + d < batches); ++d) {
      if (m.batch - d >= 0 && m.batch - d < batches && itsKind(m.batch - d)) b = m.batch - d;
      if (b < 0 && m.batch + d < batches && itsKind(m.batch + d)) b = m.batch + d;
    }
    PixelBox box;
    bool keep = m.idle <= kMeshIdleFrames && b >= 0 && meshFits(list, b, box);
    // Still: kept as it is. Stepped once (not in the frame before too): painted again.
    if (keep && !(b == m.batch ? batchSame_[b] : drawsAsLastFrame(list, b, m.batch))) {
      keep = !m.shared && !wasStepped && m.batch < static_cast<int>(steppedLastBatch_.size()) &&
             paintMesh(list, b, box, m, true);
      if (keep) {
        m.stepped = true;
        steppedBatch_[b] = 1;
        steppedLastBatch_[m.batch] = 1;
      }
    }
    if (!keep) {
      keptMeshes_.erase(keptMeshes_.begin() + static_cast<std::ptrdiff_t>(k));
      continue;
    }
    m.batch = b;
    if (m.shared) {
      m.laid = true;  // kept while it keeps still, never laid
      meshOfBatch_[b] = kSharedPixels;
    } else {
      meshOfBatch_[b] = static_cast<int>(k);
      held += static_cast<double>(m.box.area());
    }
    ++k;
  }
  // New ones: batches above the backdrop that drew as in the last frame.
  if (!valid_ || backdropPieces_ <= 0) return;
  for (int b = 0; b < batches; ++b) {
    PixelBox box;
    if (meshOfBatch_[b] != -1 || !batchSame_[b] || batchPieces_[b] < backdropPieces_ ||
        !meshFits(list, b, box) || held + static_cast<double>(box.area()) > kMeshShare * screen)
      continue;
    KeptMesh m;
    m.batch = b;
    m.laid = true;
    m.texture = list.batches[b].texture;
    m.indexCount = list.batches[b].indexCount;
    // One whose triangles share pixels is remembered as such, not tried again while it keeps
    // still.
    m.shared = !paintMesh(list, b, box, m, false);
    if (m.shared) {
      m.box = box;
      m.laid = true;
      keptMeshes_.push_back(std::move(m));
      continue;
    }
    held += static_cast<double>(box.area());
    meshOfBatch_[b] = static_cast<int>(keptMeshes_.size());
    keptMeshes_.push_back(std::move(m));
  }
}

void DamagePainter::paintOnePiece(const DrawList& list, const Piece& p, const PixelFrame& frame,
                                  const PixelBox& clip, double& pixels) const {
  const int picture = batchPicture_[p.batch];
  const PixelPicture* from = picture < 0 ? nullptr : &readable_[picture].picture;
  const bool blend = list.batches[p.batch].blend;
  const int* index = list.indices.data() + p.firstIndex;
  if (p.triangles > 2) {
    // A small shape: each of its lone triangles, in order.
    for (int t = 0; t < p.triangles; ++t)
      paintPiece(frame, clip, list, index + 3 * t, 1, from, blend, &stretches_);
  } else {
    paintPiece(frame, clip, list, index, p.triangles, from, blend, &stretches_);
  }
  pixels += pixelsWithin(p, clip);
}

void DamagePainter::paintBackdrop(const DrawList& list, int count, double& pixels) {
  const std::size_t size = static_cast<std::size_t>(list.width) * list.height;
  if (backdrop_.size() != size) backdrop_.assign(size, 0);
  const PixelFrame frame{backdrop_.data(), list.width, list.height, list.width};
  const PixelBox whole{0, 0, list.width, list.height};
  if (!list.coversScreen) {
    std::fill(backdrop_.begin(), backdrop_.end(),
              format_ == SDL_PIXELFORMAT_ARGB8888 ? 0xFF000000u : 0u);
    pixels += static_cast<double>(size);
  }
  for (int i = 0; i < count; ++i) paintOnePiece(list, pieces_[i], frame, whole, pixels);
  backdropPieces_ = lastBackdropPieces_ = count;
  backdropAge_ = 1;
  ++backdropsPainted_;
}

void DamagePainter::dropBackdrop(bool release) {
  if (backdropPieces_ > 0) lastBackdropLife_ = backdropAge_;
  backdropPieces_ = 0;
  if (!release) return;
  lastBackdropPieces_ = lastBackdropLife_ = 0;
  std::vector<std::uint32_t>().swap(backdrop_);
}

void DamagePainter::forget() {
  valid_ = false;
  keptMeshes_.clear();
  lastSplit_.valid = false;
  dropBackdrop(true);
  stretches_.clear();
}

// Merges boxes that overlap or lie close, until none do.
static void mergeBoxes(std::vector<PixelBox>& boxes, long slack) {
  bool merged = true;
  while (merged) {
    merged = false;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      for (std::size_t j = i + 1; j < boxes.size();) {
        const PixelBox u = boxes[i].merged(boxes[j]);
        if (boxes[i].intersects(boxes[j]) ||
            u.area() <= boxes[i].area() + boxes[j].area() + slack) {
          boxes[i] = u;
          boxes[j] = boxes.back();
          boxes.pop_back();
          merged = true;
        } else {
          ++j;
        }
      }
    }
  }
}

std::size_t DamagePainter::paintPieces(SDL_Renderer* renderer, const DrawList& list,
                                       const PixelBox* box, double& pixels) {
  part_.clear();
  part_.width = list.width;
  part_.height = list.height;
  copied_.assign(list.vertices.size(), -1);
  int lastBatch = -1;
  const int* lone = nullptr;  // the last piece, when it was a lone triangle
  for (std::size_t i = 0; i < pieces_.size(); ++i) {
    const Piece& p = pieces_[i];
    if (box && !p.box.intersects(*box)) continue;
    const DrawBatch& batch = list.batches[p.batch];
    const int* index = list.indices.data() + p.firstIndex;
    // A lone triangle followed by one that would complete a rectangle with it: SDL would
    // pair them, which it does not in the whole list, so the two go in separate draw calls.
    const bool split = lone && pairsAsRectangle(list, lone, index);
    if (p.batch != lastBatch || split)
      part_.batches.push_back(
          {batch.texture, static_cast<int>(part_.indices.size()), 0, batch.blend});
    lastBatch = p.batch;
    for (int k = 0; k < 3 * p.triangles; ++k) {
      int& to = copied_[index[k]];
      if (to < 0) {
        to = static_cast<int>(part_.vertices.size());
        part_.vertices.push_back(list.vertices[index[k]]);
      }
      part_.indices.push_back(to);
    }
    part_.batches.back().indexCount += 3 * p.triangles;
    lone = p.triangles != 2 ? index + 3 * (p.triangles - 1) : nullptr;
    pixels += pixelsWithin(p, box ? *box : p.box);
  }
  return rasterise(renderer, part_);
}

bool DamagePainter::lockPictures(const DrawList& list) {
  batchPicture_.assign(list.batches.size(), -1);
  for (std::size_t b = 0; b < list.batches.size(); ++b) {
    SDL_Texture* texture = list.batches[b].texture;
    if (!texture) continue;
    int found = -1;
    for (std::size_t i = 0; i < readable_.size() && found < 0; ++i)
      if (readable_[i].texture == texture) found = static_cast<int>(i);
    if (found < 0) {
      // A streaming texture of SDL's software renderer lends its own surface's pixels.
      Readable r{texture, {}, false};
      Uint32 format = 0;
      int w = 0, h = 0, access = 0;
      void* pixels = nullptr;
      int pitch = 0;
      if (SDL_QueryTexture(texture, &format, &access, &w, &h) != 0 ||
          access != SDL_TEXTUREACCESS_STREAMING ||
          (format != SDL_PIXELFORMAT_ARGB8888 && format != SDL_PIXELFORMAT_RGB888) ||
          SDL_LockTexture(texture, nullptr, &pixels, &pitch) != 0)
        return false;
      r.locked = true;
      r.picture = {static_cast<const std::uint32_t*>(pixels), w, h, pitch / 4,
                   format == SDL_PIXELFORMAT_ARGB8888};
      found = static_cast<int>(readable_.size());
      readable_.push_back(r);
    }
    batchPicture_[b] = found;
  }
  return true;
}

void DamagePainter::unlockPictures() {
  for (const Readable& r : readable_)
    if (r.locked) SDL_UnlockTexture(r.texture);
  readable_.clear();
}

bool DamagePainter::planRepaint(const DrawList& list, int& still) {
  splitFrame(list);
  spans_.clear();
  const PixelBox whole{0, 0, list.width, list.height};
  const int n = static_cast<int>(pieces_.size());
  const double screen = static_cast<double>(whole.area());
  // A screen of another size holds nothing of the last frame (nor do the cells found there
  // belong to it).
  if (lastList_.width != list.width || lastList_.height != list.height) valid_ = false;
  // The screen holds nothing of the last frame: neither does the backdrop count on it.
  if (!valid_ || (!backdrop_.empty() && backdrop_.size() != static_cast<std::size_t>(whole.area())))
    dropBackdrop(true);
  bool repaintWhole = !valid_;
  still = 0;
  followKeptMeshes(list);
  if (valid_) {
    still = findDamage(list);
    if (backdropPieces_ > still) dropBackdrop(false);  // a piece in it changed
    coverCells(whole);
    if (!software_) mergeBoxes(boxes_, static_cast<long>(screen) / kMergeSlackShare);
    long damaged = 0;
    for (const auto& b : boxes_) damaged += b.area();
    if (damaged >= kWholeFrameShare * screen) repaintWhole = true;
  }
  if (!repaintWhole && software_) {
    listPiecesInBoxes(whole);
    // Beneath what each rectangle paints: a copy of the backdrop, or black.
    const int from = backdropPieces_;
    const bool base = from > 0 || !list.coversScreen;
    double inBoxes = 0, inWhole = base ? screen : 0;
    for (std::size_t b = 0; b < boxes_.size(); ++b) {
      if (base) inBoxes += static_cast<double>(boxes_[b].area());
      for (int k = boxStart_[b]; k < boxStart_[b + 1]; ++k)
        if (boxPieces_[k] >= from) inBoxes += pixelsWithin(pieces_[boxPieces_[k]], boxes_[b]);
    }
    // Added up only until it shows the boxes are worth it: it only grows.
    for (int i = from; i < n && inBoxes > kWorthRepainting * inWhole; ++i)
      inWhole += pixelsWithin(pieces_[i], whole);
    if (inBoxes > kWorthRepainting * inWhole) repaintWhole = true;
  } else if (!repaintWhole) {
    double inBoxes = 0, inWhole = list.coversScreen ? 0 : screen;
    for (const auto& b : boxes_) {
      if (!list.coversScreen) inBoxes += static_cast<double>(b.area());
      for (const Piece& p : pieces_)
        if (p.box.intersects(b)) inBoxes += pixelsWithin(p, b);
    }
    for (const Piece& p : pieces_) inWhole += pixelsWithin(p, whole);
    if (inBoxes > kWorthRepainting * inWhole) repaintWhole = true;
  }
  if (repaintWhole) boxes_.assign(1, whole);
  return repaintWhole;
}

const std::vector<PixelBox>& DamagePainter::findRepaint(const DrawList& list) {
  software_ = true;
  followsMeshes_ = false;
  int still = 0;
  planRepaint(list, still);
  // As though the pieces beneath the first that moved were kept painted, as paint() mostly
  // keeps them.
  backdropPieces_ = still;
  valid_ = true;
  keepSplitForNextFrame();
  return boxes_;
}

DamagePainter::Cost DamagePainter::paint(SDL_Renderer* renderer, const DrawList& list,
                                         SDL_Surface* surface) {
  Cost cost;
  const double screen = static_cast<double>(list.width) * list.height;
  SDL_RendererInfo info;
  const bool wasSoftware = software_;
  software_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  if (generation_ != Texture::generation() || wasSoftware != software_) valid_ = false;
  stretches_.follow(Texture::generation());
  void* framePixels = nullptr;
  int framePitch = 0;
  // On SDL's software renderer the screen is a surface that keeps its pixels from one frame to
  // the next: it is itself the kept frame, painted straight, with nothing to copy.
  SDL_Surface* onScreen = software_ ? paintableScreen(renderer, surface, list) : nullptr;
  if (onScreen != screen_ || (onScreen && onScreen->pixels != screenPixels_)) valid_ = false;
  screen_ = onScreen;
  screenPixels_ = onScreen ? onScreen->pixels : nullptr;
  if (onScreen && picture_) {
    SDL_DestroyTexture(picture_);
    picture_ = nullptr;
  }
  bool painting = list.width > 0 && list.height > 0 &&
                  (onScreen || ensurePicture(renderer, list.width, list.height));
  bool screenLocked = false;
  if (painting && software_) {
    painting = lockPictures(list);
    if (painting && onScreen) {
      // Whatever SDL still holds queued lands before the painter paints over it.
      SDL_RenderFlush(renderer);
      painting = screenLocked = SDL_LockSurface(onScreen) == 0;
      framePixels = onScreen->pixels;
      framePitch = onScreen->pitch;
      format_ = onScreen->format->format;
    } else if (painting) {
      painting = SDL_LockTexture(picture_, nullptr, &framePixels, &framePitch) == 0;
    }
    if (!painting) {
      unlockPictures();
      if (!toldUnreadable_) {
        sayError(std::string("wombaloo: a picture cannot be read for painting (") + SDL_GetError() +
                 "); frames are painted whole\n");
        toldUnreadable_ = true;
      }
    }
  }
  if (!painting) {
    // No picture to keep the frame in, or one the CPU cannot read: painted whole, straight on
    // the screen.
    if (!list.coversScreen) {
      SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
      SDL_RenderClear(renderer);
      cost.screens += 1;
    }
    cost.drawCalls = rasterise(renderer, list);
    cost.screens += list.screensPainted();
    valid_ = false;
    keptMeshes_.clear();
    return cost;
  }
  int still = 0;
  followsMeshes_ = software_;
  const bool repaintWhole = planRepaint(list, still);
  const PixelBox whole{0, 0, list.width, list.height};
  const int n = static_cast<int>(pieces_.size());
  // A backdrop is painted where the run beneath the first moving piece kept still since the
  // last frame, or, on a frame painted whole anyway, where the last one was (likely to keep
  // still again, it costs one copy more here). Where backdrops have lasted but a few frames,
  // only a run still over the last kSteadyFrames frames is painted, so that one is not painted
  // again and again.
  stillHistory_[stillFrames_++ % kSteadyFrames] = still;
  auto stillOver = [&](int frames) {
    if (stillFrames_ < static_cast<std::uint64_t>(frames)) return 0;
    int least = n;
    for (std::uint64_t k = 1; k <= static_cast<std::uint64_t>(frames); ++k)
      least = std::min(least, stillHistory_[(stillFrames_ - k) % kSteadyFrames]);
    return least;
  };
  int build = 0;
  if (software_ && backdropPieces_ > 0) {
    ++backdropAge_;
    framesWithoutBackdrop_ = 0;
  } else if (software_) {
    const bool fleeting = lastBackdropLife_ > 0 && lastBackdropLife_ < kSteadyFrames;
    build = stillOver(fleeting ? kSteadyFrames : 1);
    if (repaintWhole && build == 0 && !fleeting) build = std::min(lastBackdropPieces_, n);
    if (build > 0 && !backdropPays(whole, build)) build = 0;
    // Its memory is let go once none has been kept for a while: one given up is mostly
    // painted again within a few frames, and fresh memory is slow to touch the first time.
    framesWithoutBackdrop_ = build > 0 ? 0 : framesWithoutBackdrop_ + 1;
    if (framesWithoutBackdrop_ > kBackdropMemoryFrames)
      std::vector<std::uint32_t>().swap(backdrop_);
  }
  double pixels = 0;
  if (software_) {
    const PixelFrame frame{static_cast<std::uint32_t*>(framePixels), list.width, list.height,
                           framePitch / 4};
    if (build > 0) paintBackdrop(list, build, pixels);
    const int from = backdropPieces_;
    // Black as SDL clears to it in the picture's format.
    const std::uint32_t black = format_ == SDL_PIXELFORMAT_ARGB8888 ? 0xFF000000u : 0;
    for (std::size_t b = 0; b < boxes_.size(); ++b) {
      const PixelBox& box = boxes_[b];
      const int* first = repaintWhole ? nullptr : boxPieces_.data() + boxStart_[b];
      const int count = repaintWhole ? n : boxStart_[b + 1] - boxStart_[b];
      auto pieceAt = [&](int k) { return first ? first[k] : k; };
      // Nothing beneath the last opaque rectangle that covers the whole box shows; beneath
      // the pieces above the backdrop, the backdrop does.
      int start = -1;
      for (int k = count - 1; k >= 0 && start < 0; --k) {
        const Piece& p = pieces_[pieceAt(k)];
        if (p.cover.contains(box)) start = k;
        const int mesh = meshOfBatch_.empty() ? -1 : meshOfBatch_[p.batch];
        if (mesh < 0) continue;
        // A kept mesh's pieces: from its first here, which it covers where its texels are.
        while (k > 0 && pieces_[pieceAt(k - 1)].batch == p.batch) --k;
        if (keptMeshes_[mesh].covers(box)) start = k;
      }
      if (start < 0 || pieceAt(start) < from) {
        start = 0;
        while (start < count && pieceAt(start) < from) ++start;
        if (from > 0) {
          // Whole rows of a frame without padding (the whole screen) in one copy.
          const bool rows = box.x0 == 0 && box.x1 == list.width && frame.pitch == list.width;
          for (int y = box.y0; y < box.y1; y = rows ? box.y1 : y + 1)
            std::copy_n(backdrop_.data() + static_cast<std::ptrdiff_t>(y) * list.width + box.x0,
                        rows ? box.area() : box.x1 - box.x0,
                        frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.pitch + box.x0);
          pixels += static_cast<double>(box.area());
        } else if (!list.coversScreen) {
          for (int y = box.y0; y < box.y1; ++y)
            std::fill_n(frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.pitch + box.x0,
                        box.x1 - box.x0, black);
          pixels += static_cast<double>(box.area());
        }
      }
      for (int k = start; k < count; ++k) {
        const Piece& p = pieces_[pieceAt(k)];
        const int mesh = meshOfBatch_.empty() ? -1 : meshOfBatch_[p.batch];
        if (mesh >= 0 && batchPieces_[p.batch] >= from) {
          // A kept mesh is laid whole here from its texels, its other pieces passed over.
          KeptMesh& kept = keptMeshes_[mesh];
          for (const KeptMesh::Layer& layer : kept.layers) layRunsOver(frame, box, layer.runs);
          pixels += static_cast<double>(kept.box.clipped(box).area());
          kept.laid = true;
          ++cost.drawCalls;
          while (k + 1 < count && pieces_[pieceAt(k + 1)].batch == p.batch) ++k;
          continue;
        }
        if (!p.box.intersects(box)) continue;
        paintOnePiece(list, p, frame, box, pixels);
        ++cost.drawCalls;
      }
    }
    stretches_.endFrame();
    if (screenLocked)
      SDL_UnlockSurface(onScreen);
    else
      SDL_UnlockTexture(picture_);
    unlockPictures();
  } else {
    SDL_Texture* target = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, picture_);
    if (!repaintWhole) {
      for (const auto& box : boxes_) {
        const SDL_Rect clip{box.x0, box.y0, box.x1 - box.x0, box.y1 - box.y0};
        SDL_RenderSetClipRect(renderer, &clip);
        if (!list.coversScreen) {
          SDL_SetRenderDrawBlendMode(renderer, SDL_BLENDMODE_NONE);
          SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
          SDL_RenderFillRect(renderer, &clip);
          pixels += static_cast<double>(box.area());
        }
        cost.drawCalls += paintPieces(renderer, list, &box, pixels);
      }
      SDL_RenderSetClipRect(renderer, nullptr);
    } else {
      SDL_RenderSetClipRect(renderer, nullptr);
      if (!list.coversScreen) {
        SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
        SDL_RenderClear(renderer);
        pixels += screen;
      }
      cost.drawCalls += paintPieces(renderer, list, nullptr, pixels);
    }
    SDL_SetRenderTarget(renderer, target);
  }
  if (!onScreen) {
    SDL_RenderCopy(renderer, picture_, nullptr, nullptr);
    cost.drawCalls += 1;
    pixels += screen;
  }
  cost.screens = pixels / screen;
  valid_ = true;
  generation_ = Texture::generation();
  keepSplitForNextFrame();
  return cost;
}

}  // namespace engine
