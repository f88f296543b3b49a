#include "engine/render/damage_painter.hpp"

#include <SDL.h>

#include <algorithm>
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
// Two damaged boxes are painted as one when that adds at most this share of the screen: each
// box costs a pass over the pieces that touch it (1/400: 48 by 48 pixels at 1280x720).
constexpr long kMergeSlackShare = 400;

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
  const float x0 = list.vertices[k0].x, y0 = list.vertices[k0].y;
  const float x1 = list.vertices[k1].x, y1 = list.vertices[k1].y;
  const float x2 = list.vertices[k2].x, y2 = list.vertices[k2].y;
  int a, b;
  if (x0 <= x1 && y0 <= y1)
    a = (x0 <= x2 && y0 <= y2) ? k0 : k2;
  else
    a = (x1 <= x2 && y1 <= y2) ? k1 : k2;
  if (x0 >= x1 && y0 >= y1)
    b = (x0 >= x2 && y0 >= y2) ? k0 : k2;
  else
    b = (x1 >= x2 && y1 >= y2) ? k1 : k2;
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
};

// Widens `onScreen` by a triangle's corners and `inPicture` by their texture coordinates.
void addCorners(const DrawList& list, const int* index, Extent& onScreen, Extent* inPicture) {
  for (int k = 0; k < 3; ++k) {
    const Vertex& v = corner(list, index, k);
    onScreen.add(v.x, v.y);
    if (inPicture) inPicture->add(v.u, v.v);
  }
}

double triangleArea(const DrawList& list, const int* index) {
  const Vertex &a = corner(list, index, 0), &b = corner(list, index, 1),
               &c = corner(list, index, 2);
  return std::fabs((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) / 2.0;
}

// Mixes 32-bit words into 64 bits (a multiply and a shift each, so that pieces are told apart
// cheaply every frame).
struct Hash {
  std::uint64_t h = 1469598103934665603ull;
  void mix(std::uint32_t v) {
    h = (h ^ v) * 0x9E3779B97F4A7C15ull;
    h ^= h >> 29;
  }
  void mix(int v) { mix(static_cast<std::uint32_t>(v)); }
  void mix(const void* data, std::size_t size) {  // a whole number of words
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
      std::uint32_t w;
      std::memcpy(&w, static_cast<const unsigned char*>(data) + i, 4);
      mix(w);
    }
  }
};

// What the piece is: its texture, its blending and its corners, as floats.
std::uint64_t keyOf(const DrawList& list, const DrawBatch& batch, const int* index, int triangles) {
  Hash h;
  h.mix(&batch.texture, sizeof batch.texture);
  h.mix(batch.blend ? 1 : 0);
  for (int k = 0; k < 3 * triangles; ++k) h.mix(&list.vertices[index[k]], sizeof(Vertex));
  return h.h;
}

// A coordinate in whole pixels, held far beyond any screen so that the cast is defined for
// any float (infinite and NaN ones too: NaN goes to the far left, where nothing is painted);
// within that range, cut towards zero as SDL cuts.
int wholePixel(float f) {
  constexpr float kFar = 1 << 20;
  if (!(f > -kFar)) return -static_cast<int>(kFar);
  if (!(f < kFar)) return static_cast<int>(kFar);
  return static_cast<int>(f);
}

// What SDL's software renderer paints from: whole pixels on the screen and in the texture.
// Pieces that move by less than a pixel often paint the same.
std::uint64_t pixelKeyOf(const DrawList& list, const DrawBatch& batch, const int* index,
                         int triangles, int textureWidth, int textureHeight) {
  Hash h;
  h.mix(&batch.texture, sizeof batch.texture);
  h.mix(batch.blend ? 1 : 0);
  if (triangles == 1) {
    for (int k = 0; k < 3; ++k) {
      const Vertex& v = corner(list, index, k);
      h.mix(wholePixel(v.x));
      h.mix(wholePixel(v.y));
      h.mix(colorOf(v));
      h.mix(wholePixel(v.u * textureWidth));
      h.mix(wholePixel(v.v * textureHeight));
    }
    return h.h;
  }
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
  for (int v : {wholePixel(a->x), wholePixel(a->y), wholePixel(b->x - a->x),
                wholePixel(b->y - a->y), sx, sy, sw, sh, colorOf(*a)})
    h.mix(v);
  return h.h;
}

Piece makePiece(const DrawList& list, int batchIndex, int firstIndex, int triangles,
                bool wholePixels, int textureWidth, int textureHeight) {
  const DrawBatch& batch = list.batches[batchIndex];
  const int* index = list.indices.data() + firstIndex;
  Piece p;
  p.batch = batchIndex;
  p.firstIndex = firstIndex;
  p.triangles = triangles;
  Extent screen;
  for (int t = 0; t < triangles; ++t) {
    addCorners(list, index + 3 * t, screen, nullptr);
    p.pixels += triangleArea(list, index + 3 * t);
  }
  // The rasteriser cuts corners to whole pixels and paints the last pixel they touch.
  p.box = {wholePixel(std::floor(screen.x0)), wholePixel(std::floor(screen.y0)),
           wholePixel(std::ceil(screen.x1)) + 1, wholePixel(std::ceil(screen.y1)) + 1};
  p.key = wholePixels ? pixelKeyOf(list, batch, index, triangles, textureWidth, textureHeight)
                      : keyOf(list, batch, index, triangles);
  return p;
}

// The share of `piece`'s pixels that lie in `box`.
double pixelsWithin(const Piece& piece, const PixelBox& box) {
  const long all = piece.box.area();
  if (all <= 0) return 0;
  return piece.pixels * static_cast<double>(piece.box.clipped(box).area()) / all;
}

}  // namespace

void splitIntoPieces(const DrawList& list, std::vector<Piece>& out, bool wholePixels) {
  out.clear();
  for (int b = 0; b < static_cast<int>(list.batches.size()); ++b) {
    const DrawBatch& batch = list.batches[b];
    int w = 0, h = 0;
    if (batch.texture) SDL_QueryTexture(batch.texture, nullptr, nullptr, &w, &h);
    const int end = batch.firstIndex + batch.indexCount - 2;
    int held = -1;  // a triangle waiting to see whether the next one completes a rectangle
    for (int i = batch.firstIndex; i < end; i += 3) {
      if (held < 0) {
        held = i;
      } else if (pairsAsRectangle(list, list.indices.data() + held, list.indices.data() + i)) {
        out.push_back(makePiece(list, b, held, 2, wholePixels, w, h));
        held = -1;
      } else {
        out.push_back(makePiece(list, b, held, 1, wholePixels, w, h));
        held = i;
      }
    }
    if (held >= 0) out.push_back(makePiece(list, b, held, 1, wholePixels, w, h));
  }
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

void DamagePainter::findDamage(const DrawList& list) {
  boxes_.clear();
  // Pieces are matched by what they are, the k-th of a kind to the k-th of it in the last
  // frame; the longest run of matches that kept their order stands still, the rest is damage.
  const int n = static_cast<int>(pieces_.size()), m = static_cast<int>(last_.size());
  auto sorted = [](const std::vector<Piece>& pieces,
                   std::vector<std::pair<std::uint64_t, int>>& out) {
    out.resize(pieces.size());
    for (std::size_t i = 0; i < pieces.size(); ++i) out[i] = {pieces[i].key, static_cast<int>(i)};
    std::sort(out.begin(), out.end());
  };
  sorted(pieces_, order_);
  sorted(last_, previous_);
  matched_.assign(n, -1);
  for (int i = 0, j = 0; i < n && j < m;) {
    if (order_[i].first < previous_[j].first) {
      ++i;
    } else if (previous_[j].first < order_[i].first) {
      ++j;
    } else {
      matched_[order_[i++].second] = previous_[j++].second;
    }
  }
  // The longest increasing run of matched old places, in this frame's order.
  tails_.clear();
  tailIndex_.clear();
  std::vector<int>& before = before_;  // the piece before each in its run
  before.assign(n, -1);
  for (int i = 0; i < n; ++i) {
    if (matched_[i] < 0) continue;
    const int value = matched_[i];
    const auto at = std::lower_bound(tails_.begin(), tails_.end(), value) - tails_.begin();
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
  for (int i = tailIndex_.empty() ? -1 : tailIndex_.back(); i >= 0; i = before[i]) {
    kept_[i] = 1;
    oldKept[matched_[i]] = 1;
  }
  const PixelBox screen{0, 0, list.width, list.height};
  auto damage = [&](const PixelBox& b) {
    const PixelBox c = b.clipped(screen);
    if (!c.empty()) boxes_.push_back(c);
  };
  for (int i = 0; i < n; ++i)
    if (!kept_[i]) damage(pieces_[i].box);
  for (int j = 0; j < m; ++j)
    if (!oldKept[j]) damage(last_[j].box);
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
    lone = p.triangles == 1 ? index : nullptr;
    pixels += box ? pixelsWithin(p, *box) : p.pixels;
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

std::size_t DamagePainter::paintPixels(const DrawList& list, const PixelFrame& frame,
                                       const PixelBox& box, double& pixels) {
  std::size_t painted = 0;
  for (const Piece& p : pieces_) {
    if (!p.box.intersects(box)) continue;
    const int picture = batchPicture_[p.batch];
    paintPiece(frame, box, list, list.indices.data() + p.firstIndex, p.triangles,
               picture < 0 ? nullptr : &readable_[picture].picture, list.batches[p.batch].blend);
    pixels += pixelsWithin(p, box);
    ++painted;
  }
  return painted;
}

DamagePainter::Cost DamagePainter::paint(SDL_Renderer* renderer, const DrawList& list,
                                         SDL_Surface* surface) {
  Cost cost;
  const double screen = static_cast<double>(list.width) * list.height;
  SDL_RendererInfo info;
  const bool wasSoftware = software_;
  software_ = SDL_GetRendererInfo(renderer, &info) == 0 && (info.flags & SDL_RENDERER_SOFTWARE);
  if (generation_ != Texture::generation() || wasSoftware != software_) valid_ = false;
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
    return cost;
  }
  splitIntoPieces(list, pieces_, software_);
  if (valid_) {
    findDamage(list);
    mergeBoxes(boxes_, static_cast<long>(screen) / kMergeSlackShare);
    long damaged = 0;
    for (const auto& b : boxes_) damaged += b.area();
    if (damaged >= kWholeFrameShare * screen) valid_ = false;
  }
  if (valid_) {
    const PixelBox whole{0, 0, list.width, list.height};
    double inBoxes = 0, inWhole = list.coversScreen ? 0 : screen;
    for (const auto& b : boxes_) {
      if (!list.coversScreen) inBoxes += static_cast<double>(b.area());
      for (const Piece& p : pieces_)
        if (p.box.intersects(b)) inBoxes += pixelsWithin(p, b);
    }
    for (const Piece& p : pieces_) inWhole += pixelsWithin(p, whole);
    if (inBoxes > kWorthRepainting * inWhole) valid_ = false;
  }
  if (!valid_) boxes_.assign(1, PixelBox{0, 0, list.width, list.height});
  double pixels = 0;
  if (software_) {
    const PixelFrame frame{static_cast<std::uint32_t*>(framePixels), list.width, list.height,
                           framePitch / 4};
    // Black as SDL clears to it in the picture's format.
    const std::uint32_t black = format_ == SDL_PIXELFORMAT_ARGB8888 ? 0xFF000000u : 0;
    for (const auto& box : boxes_) {
      if (!list.coversScreen) {
        for (int y = box.y0; y < box.y1; ++y)
          std::fill_n(frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.pitch + box.x0,
                      box.x1 - box.x0, black);
        pixels += static_cast<double>(box.area());
      }
      cost.drawCalls += paintPixels(list, frame, box, pixels);
    }
    if (screenLocked)
      SDL_UnlockSurface(onScreen);
    else
      SDL_UnlockTexture(picture_);
    unlockPictures();
  } else {
    SDL_Texture* target = SDL_GetRenderTarget(renderer);
    SDL_SetRenderTarget(renderer, picture_);
    if (valid_) {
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
  std::swap(last_, pieces_);
  return cost;
}

}  // namespace engine
