// What stays still from frame to frame is painted once: the triangles that were the same in
// the last frame, and that nothing changing beneath them overlaps, are composed into one
// picture of the screen's size; each frame copies that picture and paints only the rest over
// it, in drawing order. Moving a still triangle ahead of changing ones that it does not overlap
// changes no pixel, so the screen shows what painting every triangle in order would show. The
// picture is composed again when what it holds changes or when more has come to stand still.
#pragma once

#include <cstddef>
#include <cstdint>
#include <unordered_set>
#include <vector>

#include "engine/render/draw_list.hpp"

struct SDL_Renderer;

namespace engine {

class StillLayers {
 public:
  StillLayers() = default;
  ~StillLayers();
  StillLayers(const StillLayers&) = delete;
  StillLayers& operator=(const StillLayers&) = delete;

  // Paints one frame of `list`; answers what it cost.
  struct Cost {
    std::size_t drawCalls = 0;
    double screens = 0;  // pixels painted, as a multiple of the screen
  };
  Cost paint(SDL_Renderer* renderer, const DrawList& list);

 private:
  // Splits `list` into the triangles that may go into the picture (`keep` says which, in
  // order) and the rest; `blocked` marks the screen cells that the rest has painted so far.
  void split(const DrawList& list, const std::vector<bool>& still, DrawList& composed,
             DrawList& rest);
  bool compose(SDL_Renderer* renderer, const DrawList& list);

  SDL_Texture* picture_ = nullptr;
  int width_ = 0, height_ = 0;
  bool valid_ = false;
  std::uint64_t generation_ = 0;
  DrawList composed_;  // the triangles the picture holds, in drawing order
  std::unordered_set<std::uint64_t> composedKeys_;
  std::unordered_set<std::uint64_t> lastFrame_;  // the last frame's triangles
  // Scratch space kept between frames.
  std::vector<std::uint64_t> keys_;
  std::vector<bool> still_, blocked_;
  std::vector<int> copied_;
  DrawList candidate_, rest_;
};

}  // namespace engine
