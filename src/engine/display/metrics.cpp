/*
 * Fits a content area into a screen at one uniform scale and converts points between the two. The
 * smaller of the two axis ratios is used, so the whole area fits and the spare space is split
 * evenly on both sides.
 */
#include "engine/display/metrics.hpp"

#include <algorithm>
#include <cmath>

namespace engine {

ContentMetrics ContentMetrics::compute(int pixelWidth, int pixelHeight, float contentWidth,
                                       float contentHeight) {
  ContentMetrics m;
  m.contentWidth = contentWidth;
  m.contentHeight = contentHeight;
  // At least one pixel each way keeps the scale above zero for the divisions below.
  m.pixelWidth = std::max(1, pixelWidth);
  m.pixelHeight = std::max(1, pixelHeight);
  const double scale = std::min(m.pixelWidth / static_cast<double>(contentWidth),
                                m.pixelHeight / static_cast<double>(contentHeight));
  // Rounded to a thousandth so a 1024 x 768 screen reads exactly 960 x 720 units.
  auto tidy = [](double v) { return static_cast<float>(std::round(v * 1000) / 1000); };
  m.scale = static_cast<float>(scale);
  m.visibleWidth = tidy(m.pixelWidth / scale);
  m.visibleHeight = tidy(m.pixelHeight / scale);
  // On 1920 x 1080 the scale is 1.5 and 1280 units are visible, so left is -160 and right 1120.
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
