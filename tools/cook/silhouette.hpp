// Silhouettes that the placed character covers. The game snaps a character onto its silhouette
// and fades the silhouette out while the character goes on with its idle loop ("reposo"), so
// the silhouette must lie under the character at every frame of that loop, not only in the setup
// pose: it is the part of the setup pose that every idle frame covers, grown by 2 units. The
// check measures, frame by frame, the silhouette pixels that the figure leaves bare farther than
// the ring from its outline.
#pragma once

#include <string>

#include "cook/image.hpp"
#include "cook/preview.hpp"

namespace cook {

inline constexpr int kSilhouetteGrowth = 2;     // units the silhouette reaches past the figure
inline constexpr int kCoverRing = 3;            // the growth plus the figure's soft edge
inline constexpr long kMostBarePixels = 100;    // a figure that leaves more bare fails
inline constexpr double kCoverStep = 1.0 / 30;  // the game's frame rate in the loop

// The idle animation's frames, the setup pose first: every kCoverStep over its length.
std::vector<double> idleFrames(const PreviewFigure& figure);

// The figure's mask on a `width` x `height` canvas with its root at (rootX, rootY), y down:
// every pixel drawn with alpha above `threshold` at all of `times` (the setup pose for
// a negative time).
Image coverMask(const PreviewFigure& figure, int width, int height, double rootX, double rootY,
                const std::vector<double>& times, std::uint8_t threshold);

struct CoverCheck {
  long worstBare = 0;     // silhouette pixels bare outside the ring, at the worst frame
  double worstTime = -1;  // that frame's time in the idle loop (-1: the setup pose)
};

// `silhouette` laid with the figure's root at (rootX, rootY) of it.
CoverCheck checkCover(const PreviewFigure& figure, const Image& silhouette, double rootX,
                      double rootY);

}  // namespace cook
