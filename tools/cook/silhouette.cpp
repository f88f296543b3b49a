/*
 * Draws a figure at the frames of its idle loop and compares the results pixel by pixel. One path
 * intersects the frames into a mask; the other looks for the frame that leaves most of a given
 * silhouette uncovered. Both draw through the same helper, where a negative time selects the setup
 * pose.
 */
#include "cook/silhouette.hpp"

#include <algorithm>
#include <cmath>

namespace cook {

std::vector<double> idleFrames(const PreviewFigure& figure) {
  std::vector<double> times{-1};
  if (!figure.skeleton.contains("animations") || !figure.skeleton["animations"].contains("reposo"))
    return times;
  const double length = previewDuration(figure, "reposo");
  // The 1e-9 stops rounding from adding a step to a whole number of frames. A length of 0.05 gives
  // two steps: 0, 0.033 and, clamped, 0.05.
  const int steps = static_cast<int>(std::ceil(length / kCoverStep - 1e-9));
  for (int i = 0; i <= steps; ++i) times.push_back(std::min(length, i * kCoverStep));
  return times;
}

namespace {

Image frameAt(const PreviewFigure& figure, int width, int height, double rootX, double rootY,
              double time) {
  Image canvas(width, height);
  if (time < 0)
    drawPreview(figure, canvas, rootX, rootY, 1, -1);
  else
    drawPreview(figure, canvas, rootX, rootY, 1, -1, "reposo", time);
  return canvas;
}

}  // namespace

Image coverMask(const PreviewFigure& figure, int width, int height, double rootX, double rootY,
                const std::vector<double>& times, std::uint8_t threshold) {
  Image mask(width, height);
  bool first = true;
  for (double t : times) {
    const Image frame = frameAt(figure, width, height, rootX, rootY, t);
    for (std::size_t i = 3; i < mask.rgba.size(); i += 4) {
      const bool drawn = frame.rgba[i] > threshold;
      // The first frame seeds the mask; later ones can only clear pixels.
      mask.rgba[i] = (drawn && (first || mask.rgba[i])) ? 255 : 0;
    }
    first = false;
  }
  return mask;
}

CoverCheck checkCover(const PreviewFigure& figure, const Image& silhouette, double rootX,
                      double rootY) {
  CoverCheck worst;
  const int w = silhouette.width, h = silhouette.height;
  for (double t : idleFrames(figure)) {
    const Image frame = frameAt(figure, w, h, rootX, rootY, t);
    const std::uint8_t opaque[4] = {0, 0, 0, 255};
    const Image reach = grownMask(frame, kCoverRing, opaque, 127);  // the figure and its ring
    long bare = 0;
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x)
        if (silhouette.alpha(x, y) > 127 && reach.alpha(x, y) == 0) ++bare;
    // The setup pose, which comes first, is taken unconditionally; on ties the earlier frame
    // stays.
    if (t < 0 || bare > worst.worstBare) worst = {bare, t};
  }
  return worst;
}

}  // namespace cook
