/*
 * Each frame, paint hashes every triangle of the list, checks whether the picture made earlier
 * still holds, weighs up composing a fuller one, and then copies the picture and rasterises what
 * is left, or rasterises the whole list. Both decisions go through split, fed first with the keys
 * of the composed triangles and then with those of the last frame. Only compose draws into
 * picture_, and it records the list and texture generation that later frames are compared with.
 * The key sets carry this from one frame to the next, so lastFrame_ may be replaced only after
 * both splits.
 */
#include "engine/render/still_layers.hpp"

#include <SDL.h>

#include <algorithm>
#include <cstring>

#include "engine/render/renderer.hpp"
#include "engine/render/texture.hpp"

namespace engine {

namespace {

constexpr int kCell = 32;  // screen cells that say where the changing triangles have painted

// Walks the triangles of a draw list in drawing order, with the batch each belongs to.
struct Triangles {
  const DrawList& list;
  std::size_t batch = 0;
  int offset = 0;  // indices into the batch
  // Steps to the next triangle, passing over batches with fewer than three indices left; false at
  // the end of the list, with both outputs untouched.
  bool next(const DrawBatch*& in, const int*& corners) {
    while (batch < list.batches.size() && offset + 3 > list.batches[batch].indexCount) {
      ++batch;
      offset = 0;
    }
    if (batch >= list.batches.size()) return false;
    in = &list.batches[batch];
    corners = list.indices.data() + in->firstIndex + offset;
    offset += 3;
    return true;
  }
};

// Hashes the corners by value rather than by index, so a triangle keeps its key when other
// triangles shift its place in the vertex array. The pixels of the texture are not part of the
// key; paint compares generations for those.
std::uint64_t keyOf(const DrawList& list, const DrawBatch& batch, const int* corners) {
  std::uint64_t h = 1469598103934665603ull;  // FNV-1a
  auto mix = [&h](const void* data, std::size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(data);
    for (std::size_t i = 0; i < size; ++i) h = (h ^ bytes[i]) * 1099511628211ull;
  };
  mix(&batch.texture, sizeof batch.texture);
  for (int k = 0; k < 3; ++k) mix(&list.vertices[corners[k]], sizeof(Vertex));
  return h;
}

// Appends a triangle of `from` to `out`. Corners shared between triangles stay shared: SDL's
// software renderer recognises two triangles over four corners as one rectangle to copy.
void append(DrawList& out, const DrawList& from, const DrawBatch& batch, const int* corners,
            int* copied) {
  const int first = static_cast<int>(out.indices.size());
  for (int k = 0; k < 3; ++k) {
    // copied maps a vertex index in the source to its index in out, with -1 for not yet copied.
    // Two triangles over corners 0 1 2 and 0 2 3 thus append four vertices, not six.
    int& to = copied[corners[k]];
    if (to < 0) {
      to = static_cast<int>(out.vertices.size());
      out.vertices.push_back(from.vertices[corners[k]]);
    }
    out.indices.push_back(to);
  }
  if (!out.batches.empty() && out.batches.back().texture == batch.texture) {
    out.batches.back().indexCount += 3;
    // A merged batch blends as soon as one of its parts needs it, since an opaque triangle looks
    // the same blended but a translucent one must not be copied.
    out.batches.back().blend = out.batches.back().blend || batch.blend;
  } else {
    out.batches.push_back({batch.texture, first, 3, batch.blend});
  }
}

void startLike(DrawList& out, const DrawList& list) {
  out.clear();
  out.width = list.width;
  out.height = list.height;
}

// Whether two lists hold the same triangles, in the same order, from the same textures.
bool sameTriangles(const DrawList& a, const DrawList& b) {
  // Equal index counts let the loop end with the first list: split builds both lists from whole
  // triangles, so neither can have one left over.
  if (a.indices.size() != b.indices.size()) return false;
  Triangles ta{a}, tb{b};
  const DrawBatch *ba, *bb;
  const int *ca, *cb;
  while (ta.next(ba, ca)) {
    if (!tb.next(bb, cb) || ba->texture != bb->texture) return false;
    for (int k = 0; k < 3; ++k)
      if (std::memcmp(&a.vertices[ca[k]], &b.vertices[cb[k]], sizeof(Vertex)) != 0) return false;
  }
  return true;
}

}  // namespace

StillLayers::~StillLayers() {
  if (picture_) SDL_DestroyTexture(picture_);
}

void StillLayers::split(const DrawList& list, const std::vector<bool>& still, DrawList& composed,
                        DrawList& rest) {
  startLike(composed, list);
  startLike(rest, list);
  // Rounded up, so that a partial cell at the edge counts: a width of 970 gives 31 columns, the
  // last one 10 pixels wide.
  const int columns = (list.width + kCell - 1) / kCell, rows = (list.height + kCell - 1) / kCell;
  blocked_.assign(static_cast<std::size_t>(columns) * rows, false);
  const std::size_t n = list.vertices.size();
  // The first half maps vertices into composed, the second into rest, because a vertex shared by
  // triangles on both sides needs a copy in each.
  copied_.assign(2 * n, -1);
  Triangles t{list};
  const DrawBatch* batch;
  const int* corners;
  for (std::size_t i = 0; t.next(batch, corners); ++i) {
    const Vertex &a = list.vertices[corners[0]], &b = list.vertices[corners[1]],
                 &c = list.vertices[corners[2]];
    // The cells under the triangle's bounding box, both ends included: x from 40 to 70 gives
    // columns 1 to 2. A box wholly off the screen gives an empty range, so it neither meets
    // blocked cells nor blocks any.
    const int c0 = std::max(0, static_cast<int>(std::min({a.x, b.x, c.x})) / kCell);
    const int r0 = std::max(0, static_cast<int>(std::min({a.y, b.y, c.y})) / kCell);
    const int c1 = std::min(columns - 1, static_cast<int>(std::max({a.x, b.x, c.x})) / kCell);
    const int r1 = std::min(rows - 1, static_cast<int>(std::max({a.y, b.y, c.y})) / kCell);
    bool free = true;
    for (int r = r0; r <= r1 && free; ++r)
      for (int col = c0; col <= c1 && free; ++col)
        free = !blocked_[static_cast<std::size_t>(r) * columns + col];
    if (still[i] && free) {
      if (i == 0) composed.coversScreen = list.coversScreen;
      append(composed, list, *batch, corners, copied_.data());
    } else {
      // A still triangle over a blocked cell lands here too and blocks its own cells, so a later
      // still triangle above it cannot slip beneath it into the picture.
      append(rest, list, *batch, corners, copied_.data() + n);
      for (int r = r0; r <= r1; ++r)
        for (int col = c0; col <= c1; ++col)
          blocked_[static_cast<std::size_t>(r) * columns + col] = true;
    }
  }
}

bool StillLayers::compose(SDL_Renderer* renderer, const DrawList& list) {
  // Cleared first, so that an early return never leaves a picture marked as valid.
  valid_ = false;
  if (!picture_ || width_ != list.width || height_ != list.height) {
    if (picture_) SDL_DestroyTexture(picture_);
    picture_ = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET,
                                 list.width, list.height);
    width_ = list.width;
    height_ = list.height;
    if (!picture_) return false;
    // The copy must replace what is on the screen, not blend with it, as paint does not clear
    // before copying.
    SDL_SetTextureBlendMode(picture_, SDL_BLENDMODE_NONE);
  }
  SDL_Texture* target = SDL_GetRenderTarget(renderer);
  if (SDL_SetRenderTarget(renderer, picture_) != 0) return false;
  SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
  SDL_RenderClear(renderer);
  rasterise(renderer, list);
  SDL_SetRenderTarget(renderer, target);
  composed_ = list;
  generation_ = Texture::generation();
  valid_ = true;
  return true;
}

StillLayers::Cost StillLayers::paint(SDL_Renderer* renderer, const DrawList& list) {
  Cost cost;
  keys_.clear();
  {
    Triangles t{list};
    const DrawBatch* batch;
    const int* corners;
    while (t.next(batch, corners)) keys_.push_back(keyOf(list, *batch, corners));
  }
  if (valid_ &&
      (generation_ != Texture::generation() || width_ != list.width || height_ != list.height))
    valid_ = false;
  // 1. The picture holds when every triangle it was composed from comes again, in order,
  // unchanged, with nothing changing beneath it.
  bool reuse = false;
  // Stays 0 when the picture cannot be reused, so that the comparison below then asks only for the
  // fixed minimum.
  double composedScreens = 0;
  if (valid_) {
    still_.assign(keys_.size(), false);
    for (std::size_t i = 0; i < keys_.size(); ++i) still_[i] = composedKeys_.count(keys_[i]) > 0;
    split(list, still_, candidate_, rest_);
    // Matching keys alone are not enough: a triangle may be gone, come in another order or now lie
    // over a changing one. Comparing the split result with composed_ catches all three.
    reuse = sameTriangles(candidate_, composed_);
    if (reuse) composedScreens = composed_.screensPainted();
  }
  // 2. What has stood still since the last frame is composed when it paints clearly more than
  // the picture already holds (copying the picture costs one screen).
  still_.assign(keys_.size(), false);
  for (std::size_t i = 0; i < keys_.size(); ++i) still_[i] = lastFrame_.count(keys_[i]) > 0;
  // Kept apart from rest_, which belongs to the present picture: if compose cannot switch to its
  // target, that picture is still intact and can be painted with rest_ this frame.
  DrawList others;
  split(list, still_, candidate_, others);
  const double candidateScreens = candidate_.screensPainted();
  // With a picture that holds 2.0 screens, a candidate of 2.05 is left alone and one of 2.2 is
  // composed.
  if (candidateScreens >= 1.05 && candidateScreens >= composedScreens + 0.1) {
    const DrawList composing = candidate_;
    if (compose(renderer, composing)) {
      composedKeys_.clear();
      Triangles t{composed_};
      const DrawBatch* batch;
      const int* corners;
      while (t.next(batch, corners)) composedKeys_.insert(keyOf(composed_, *batch, corners));
      rest_ = std::move(others);
      reuse = true;
      cost.drawCalls += composed_.drawCalls();
      cost.screens += 1 + candidateScreens;  // the clear and the composed triangles
    }
  }
  lastFrame_.clear();
  lastFrame_.insert(keys_.begin(), keys_.end());
  if (reuse) {
    SDL_RenderCopy(renderer, picture_, nullptr, nullptr);
    cost.drawCalls += 1 + rasterise(renderer, rest_);
    cost.screens += 1 + rest_.screensPainted();
    return cost;
  }
  // The list no longer matches the picture, so everything is painted directly until enough stands
  // still to compose again.
  valid_ = false;
  if (!list.coversScreen) {
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    cost.screens += 1;
  }
  cost.drawCalls += rasterise(renderer, list);
  cost.screens += list.screensPainted();
  return cost;
}

}  // namespace engine
