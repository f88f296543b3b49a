#include "engine/display/metrics.hpp"

#include <algorithm>

namespace engine {

ContentMetrics ContentMetrics::compute(int pixelWidth, int pixelHeight, float contentWidth,
                                       float contentHeight) {
  ContentMetrics m;
  m.contentWidth = contentWidth;
  m.contentHeight = contentHeight;
  m.pixelWidth = std::max(1, pixelWidth);
  m.pixelHeight = std::max(1, pixelHeight);
  m.scale = std::min(m.pixelWidth / contentWidth, m.pixelHeight / contentHeight);
  m.visibleWidth = m.pixelWidth / m.scale;
  m.visibleHeight = m.pixelHeight / m.scale;
  m.left = (contentWidth - m.visibleWidth) / 2;
  m.right = contentWidth - m.left;
  m.top = (contentHeight - m.visibleHeight) / 2;
  m.bottom = contentHeight - m.top;
  return m;
}

Affine ContentMetrics::toPixels() const {
  return {scale, 0, 0, scale, -left * scale, -top * scale};
}

Point ContentMetrics::toContent(float px, float py) const {
  return {px / scale + left, py / scale + top};
}

}  // namespace engine
