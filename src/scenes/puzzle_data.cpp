/*
 * Keeps the settings of the seven puzzle scenes in one table and hands out a single row by scene
 * number. The table is built at the first lookup and then stays unchanged, so a scene can store
 * the reference it gets and read from it on every visit. Positions that follow the screen edge are
 * kept as base and weight and worked out each time they are read, while the arrival points are
 * computed once, together with the table.
 */
#include "scenes/puzzle_data.hpp"

namespace game {

namespace {

// Weights of LEFT, as the silhouettes follow the visible edges.
constexpr float kFull = 1, kHalf = 1 / 2.f, kThird = 1 / 3.f, kQuarter = 1 / 4.f;

// A positive weight moves a silhouette with the left edge, a negative one moves it the opposite
// way by the same share. With LEFT at -80, the triceratops stands at x = 260 - 80 / 4 = 240 and
// the estegosaurio at 720 + 80 / 4 = 740. The last two numbers are added to the silhouette's
// centre to place the figure, so the triceratops then snaps to 240 + 10 = 250, 544 + 18 = 562.
std::vector<PuzzleData> makeTables() {
  using E = PuzzleExtra;
  // Rows must stay in scene order from 1 without gaps, because the lookup goes by position and
  // does not compare the number field. Names must be unique within a row: the puzzle scene takes
  // the extra of the first character whose name matches. Their order here does not set the order
  // of arrival, which the scene draws at random.
  return {
      // puzzle1: dinosaurs.
      {.number = 1,
       .folder = "escena1",
       .characters = {{"estegosaurio", {720, -kQuarter}, 540, 10, 50},
                      {"triceratops", {260, +kQuarter}, 544, 10, 18},
                      {"trex", {215}, 310, 10, 15},
                      {"pterodactilo", {470}, 90, 5, 25},
                      {"diplodocus", {810, -kQuarter}, 199, -20, 95}},
       .arrivalX = ANCHO / 2,
       .arrivalY = ALTO / 2,
       .silhouetteFadeMs = 1000,
       .circleRadius = 128,
       .circleAlpha = 0.5f,
       .actionMix = 0.4f,
       .music = {{"mp3/ambiente" + std::to_string(1) + ".mp3", true}},
       .homeInset = 44},
      // puzzle2: farm, seven characters, arriving near the top edge.
      {.number = 2,
       .folder = "escena2",
       .characters = {{"cerdo", {420}, 289, -14, 0},
                      {"conejo", {814, -kHalf}, 582, 25, 70},
                      {"gallina", {395, +kThird}, 600, 14, 22},
                      {"gato", {177, +kHalf}, 499, -10, 0},
                      {"oveja", {570}, 524, 70, -6},
                      {"vaca", {790, -kHalf}, 307, 10, 4},
                      {"espantapajaros", {196, +kHalf}, 222, 17, 27}},
       .arrivalX = ANCHO / 2,
       .arrivalY = 120,
       .silhouetteFadeMs = 1000,
       .circleRadius = 100,
       .circleAlpha = 0.6f,
       .actionMix = 0.4f,
       .music = {{"mp3/granja.mp3", true}},
       .homeInset = 50},
      // puzzle3: space; the spaceship flies off and comes back when it is placed or touched.
      {.number = 3,
       .folder = "escena3",
       .characters = {{"astronauta", {802, -kHalf}, 508, -40, 70},
                      {"nave", {800, -kHalf}, 163, 25, 24, E::Flight},
                      {"ovni", {177, +kHalf}, 131, 0, 0},
                      {"saturno", {177, +kHalf}, 536, 0, 0},
                      {"tierra", {511}, 323, 0, 0}},
       .arrivalX = ANCHO / 2,
       .arrivalY = ALTO - 120,
       .silhouetteFadeMs = 1000,
       .circleRadius = 128,
       .circleAlpha = 0.5f,
       .actionMix = 0.5f,
       .music = {{"mp3/espacio.mp3", true}},
       .homeInset = 44},
      // puzzle4: sea; the dolphin turns, and its silhouette follows the left edge in full.
      {.number = 4,
       .folder = "escena4",
       .characters = {{"cangrejo", {431}, 590, 0, 20},
                      {"cofre", {150, +kHalf}, 539, 10, 27},
                      {"delfin", {239, +kFull}, 175, 10, 20, E::Turn},
                      {"pulpo", {770, -kHalf}, 540, 25, -10},
                      {"pez", {511}, 153, 0, 0},
                      {"sirena", {810, -kHalf}, 180, -70, 40}},
       .arrivalX = ANCHO / 2,
       .arrivalY = ALTO / 2,
       .silhouetteFadeMs = 400,
       .circleRadius = 128,
       .circleAlpha = 0.5f,
       .actionMix = 0.5f,
       .music = {{"mp3/submarino.mp3", true}},
       .homeInset = 44},
      // puzzle5: jungle, two streams of music at once.
      {.number = 5,
       .folder = "escena5",
       .characters = {{"jaguar", {707, -kHalf}, 510, 30, -10},
                      {"mono", {150}, 185, 0, 30},
                      {"oso_hormiguero", {286, +kHalf}, 580, 0, 0},
                      {"serpiente", {550}, 140, 3, -58},
                      {"tucan", {846}, 115, 40, 0}},
       .arrivalX = ANCHO / 2,
       .arrivalY = ALTO / 2,
       .silhouetteFadeMs = 300,
       .circleRadius = 128,
       .circleAlpha = 0.7f,
       .actionMix = 0.5f,
       .music = {{"mp3/selva.mp3", true}, {"mp3/jungla.mp3", true}},
       .homeInset = 44},
      // puzzle6: insects; the forest plays once, then only the characters are heard.
      {.number = 6,
       .folder = "escena6",
       .characters = {{"escarabajo", {181, +kHalf}, 500, -50, 18},
                      {"hormiga", {127, +kHalf}, 268, -15, 15},
                      {"caracol", {763}, 256, 25, 0},
                      {"abeja", {370}, 211, 0, 30},
                      {"saltamontes", {750, -kHalf}, 600, 14, 35}},
       .arrivalX = ANCHO / 2 - 40,
       .arrivalY = ALTO - 120,
       .silhouetteFadeMs = 300,
       .circleRadius = 128,
       .circleAlpha = 0.7f,
       .actionMix = 0.5f,
       .music = {{"mp3/bosque.mp3", false}},
       .homeInset = 44},
      // puzzle7: savanna, two streams of music at once.
      {.number = 7,
       .folder = "escena7",
       .characters = {{"buitre", {758}, 483, 30, 0},
                      {"leon", {479}, 341, -8, 0},
                      {"cebra", {190, +kHalf}, 264, 0, -18},
                      {"gacela", {165, +kHalf}, 525, 6, 46},
                      {"elefante", {816, -kHalf}, 257, 10, 15}},
       .arrivalX = ANCHO / 2,
       .arrivalY = ALTO - 120,
       .silhouetteFadeMs = 300,
       .circleRadius = 128,
       .circleAlpha = 0.7f,
       .actionMix = 0.5f,
       .music = {{"mp3/bosque.mp3", true}, {"mp3/safari.mp3", true}},
       .homeInset = 44},
  };
}

}  // namespace

const PuzzleData& puzzleData(int n) {
  // The first call builds the table, and the language makes concurrent first calls wait for that
  // one build. It must not be resized later, as scenes hold references to its rows.
  static const std::vector<PuzzleData> tables = makeTables();
  // With seven rows, 0, -3 and 8 all become 1 and get the dinosaur row.
  if (n < 1 || n > static_cast<int>(tables.size())) n = 1;
  // Scene 1 is index 0 and scene 7 is index 6. The vector does not check this index; the line
  // above keeps it in range as long as the table has at least one row.
  return tables[n - 1];
}

}  // namespace game
