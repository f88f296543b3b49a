// The content area (960 x 720 units, y down) letterboxed into the screen at the largest uniform
// scale, centred. The visible area may be wider or taller; its edges are published here.
#pragma once

#include "engine/core/geometry.hpp"

namespace engine {

struct ContentMetrics {
  float contentWidth = 960, contentHeight = 720;
  int pixelWidth = 960, pixelHeight = 720;
  float scale = 1;                                // pixels per content unit
  float visibleWidth = 960, visibleHeight = 720;  // the screen in content units
  float left = 0, right = 960, top = 0, bottom = 720;

  static ContentMetrics compute(int pixelWidth, int pixelHeight, float contentWidth = 960,
                                float contentHeight = 720);
  Affine toPixels() const;
  Point toContent(float px, float py) const;
};

}  // namespace engine
