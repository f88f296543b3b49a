// What differs between the themed silhouette puzzle scenes: their characters with silhouettes
// and snap offsets, arrival point, silhouette fade, highlight circle, figure mix, music and
// home button. One row per scene, read by the one puzzle template; the table sits with the
// other per-scene tables in themed_scenes.cpp.
#pragma once

#include <string>
#include <vector>

#include "app/globals.hpp"

namespace game {

// An x that follows the visible left edge: base + weight · LEFT (LEFT is 0 on a 4:3 screen).
struct LeftX {
  float base;
  float weight = 0;
  float at() const { return base + weight * LEFT; }
};

// What a character does besides its action when it is placed or touched.
enum class PuzzleExtra {
  None,
  Flight,  // the spaceship leaves over the top and comes back from the bottom right
  Turn,    // the dolphin turns once about its own position
};

struct PuzzleCharacter {
  std::string name;  // its files: F/name.png (silhouette), F/name/ (figure), mp3/name.mp3
  LeftX x;           // centre of its silhouette
  float y;
  float dx, dy;  // snap offset: placed position = silhouette centre + (dx, dy)
  PuzzleExtra extra = PuzzleExtra::None;
};

struct PuzzleMusic {
  std::string file;
  bool loop;
};

struct PuzzleData {
  int number;          // the themed scene's number: the scene is "puzzle" N
  std::string folder;  // "escena" N, filled in from the number
  std::vector<PuzzleCharacter> characters;
  float arrivalX, arrivalY;
  double silhouetteFadeMs;
  float circleRadius, circleAlpha;  // mcirculo
  float actionMix;                  // seconds between "reposo" and "accion", both ways
  std::vector<PuzzleMusic> music;   // started together when the scene has come in
  float homeInset;                  // home button centre: (LEFT + inset, ALTO - inset)
};

// The row of themed scene n; throws std::out_of_range naming n when it has none.
const PuzzleData& puzzleData(int n);

// Where character k (from 0) stands once placed.
inline float snapX(const PuzzleCharacter& c) {
  return c.x.at() + c.dx;
}
inline float snapY(const PuzzleCharacter& c) {
  return c.y + c.dy;
}

}  // namespace game
