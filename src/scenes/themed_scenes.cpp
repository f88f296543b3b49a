/*
 * Holds the constant tables behind the themed scenes and the lookups that read them by scene
 * number. The length of kThemedScenes fixes how many scenes there are, and a scene's number is its
 * position there, counted from 1. The puzzle and scenery tables are keyed instead by the number
 * written in each row, so they are searched, not indexed. puzzleData and sceneryLayers check the
 * number, then look for the row, and throw if either fails, while themedTableFaults compares both
 * tables with the scene list and returns what doesn't match as text. Both tables are built on
 * first use and then stay unchanged, so references into them remain valid.
 */
#include "scenes/themed_scenes.hpp"

#include <algorithm>
#include <map>
#include <stdexcept>

#include "app/globals.hpp"
#include "scenes/puzzle_data.hpp"
#include "scenes/scenery.hpp"

namespace game {

namespace {

// The themed scenes in menu order. A new scene is one row here and one in each table below.
constexpr ThemedScene kThemedScenes[] = {
    {.theme = "dinosaurs",
     .slot = {{{"trex", -100, -40, 0.7f, 0.7f}, {"diplodocus", 100, 0, 0.8f, 0.8f}}}},
    {.theme = "farm", .slot = {{{"gato", -120, -10, 0.7f, 0.7f}, {"vaca", 100, -60, 0.7f, 0.7f}}}},
    // The spaceship looks the other way.
    {.theme = "space",
     .slot = {{{"nave", -100, -50, -0.7f, 0.7f}, {"astronauta", 100, -70, 0.7f, 0.7f}}}},
    {.theme = "sea", .slot = {{{"pulpo", -70, -50, 0.7f, 0.7f}, {"sirena", 80, -70, 0.7f, 0.7f}}}},
    {.theme = "jungle",
     .slot = {{{"jaguar", -20, -50, 0.6f, 0.6f}, {"tucan", 120, -250, 0.7f, 0.7f}}}},
    {.theme = "insects",
     .slot = {{{"abeja", -100, -50, 0.7f, 0.7f}, {"caracol", 100, -70, 0.7f, 0.7f}}}},
    {.theme = "savanna",
     .slot = {{{"cebra", -100, -70, 0.8f, 0.8f}, {"gacela", 100, -70, 0.5f, 0.5f}}}},
};

// Weights of LEFT, as the silhouettes follow the visible edges.
constexpr float kFull = 1, kHalf = 1 / 2.f, kThird = 1 / 3.f, kQuarter = 1 / 4.f;

// Builds the rows afresh on each call, so other code should go through puzzleTable, which keeps
// one copy and also fills in the folder that is left out here. A position is a base x with an
// optional weight of LEFT. With LEFT at -200, {720, -kQuarter} comes to 720 + 50 = 770 and {260,
// +kQuarter} to 260 - 50 = 210, so the two move apart as the screen widens; a position without a
// weight stays where it is.
std::vector<PuzzleData> makePuzzleTable() {
  using E = PuzzleExtra;
  // Rows are found by .number, so their order here has no effect on lookup. Designated
  // initializers must follow the order in which the struct declares its members, so a field added
  // to a row has to go in its declared place or the code won't compile. A character without a last
  // entry, such as E::Flight or E::Turn, keeps the default.
  return {
      // puzzle1: dinosaurs.
      {.number = 1,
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

// The landscape of each scene, bottom layer first.
struct SceneryRow {
  // The key that rowOf and findFaults read. They are templates shared with PuzzleData, so this
  // member must keep the same name in both types.
  int number;
  // The order is the drawing order, and moving an entry changes what covers what. In the farm
  // scene the clouds stand between fondo1.jpg and fondo2.png, so they pass in front of the first
  // picture and behind the second.
  std::vector<SceneryLayer> layers;
};

using K = SceneryKind;
using M = Motion;

// Scenery::build reads only the fields that a layer's kind uses, and a value in another field has
// no effect. A Background takes its file, widened and motion but not x, y or alpha; a Picture
// ignores xScale and yScale; a Skeleton ignores motion and alpha. Sprites, insects and flocks take
// their image from sheet.file, not from file. The drift motions set their own starting x, so the
// fish rows of the sea scene give none.
std::vector<SceneryRow> makeSceneryTable() {
  // An x stays as a base and a weight until build resolves it. With LEFT at -200, the algae at
  // {117, 1} stand at -83 and keep their distance from the left edge, while those at {217} stay at
  // 217. A negative xScale mirrors a figure, as with the palms on opposite sides of the first
  // scene. A sheet's timeMs covers the whole cycle: 4 frames in 150 ms show each for 37.5 ms.
  return {
      // puzzle1: dinosaurs. Palms and bushes sway, two dragonflies cross the sky.
      {.number = 1,
       .layers =
           {
               {.kind = K::Background, .file = "fondo_1.png", .widened = true},
               {.kind = K::Skeleton, .file = "palmera", .x = {15}, .y = 460, .speed = 0.6f},
               {.kind = K::Skeleton,
                .file = "palmera",
                .x = {-46},
                .y = 470,
                .xScale = -1,
                .yScale = 0.9f,
                .speed = 0.7f},
               {.kind = K::Skeleton,
                .file = "palmera",
                .x = {902},
                .y = 370,
                .xScale = -0.4f,
                .yScale = 0.4f,
                .speed = 1.1f},
               // Pivots at its foot.
               {.kind = K::Picture,
                .file = "palmera.png",
                .x = {1075},
                .y = 470,
                .anchorY = 1,
                .motion = M::Sway},
               {.kind = K::Skeleton,
                .file = "arbusto",
                .x = {1026},
                .y = 336,
                .xScale = -0.25f,
                .yScale = 0.25f,
                .speed = 0.5f},
               {.kind = K::Background, .file = "fondo_2.png"},
               {.kind = K::Skeleton,
                .file = "arbusto",
                .x = {1176},
                .y = 530,
                .xScale = -0.35f,
                .yScale = 0.35f,
                .speed = 1},
               {.kind = K::Skeleton,
                .file = "arbusto",
                .x = {1155},
                .y = 690,
                .xScale = -0.5f,
                .yScale = 0.5f,
                .speed = 1.3f},
               {.kind = K::Skeleton,
                .file = "arbusto",
                .x = {-151},
                .y = 650,
                .xScale = 0.5f,
                .yScale = 0.5f,
                .speed = 1.3f},
               {.kind = K::Skeleton,
                .file = "arbusto",
                .x = {-195},
                .y = 340,
                .xScale = 0.2f,
                .yScale = 0.2f,
                .speed = 0.6f},
               {.kind = K::Insects,
                .fliers = {{.sheet = {.file = "libelula1.png",
                                      .frameW = 31,
                                      .frameH = 29,
                                      .frames = 4,
                                      .sequence = "libelula1",
                                      .timeMs = 150},
                            .homeX = 1162,
                            .homeY = 272,
                            .reachX = -1600,
                            .periodX = 18200,
                            .reachY = 30,
                            .periodY = 1000},
                           {.sheet = {.file = "libelula2.png",
                                      .frameW = 34,
                                      .frameH = 35,
                                      .frames = 4,
                                      .sequence = "libelula2",
                                      .timeMs = 150},
                            .homeX = 62,
                            .homeY = 192,
                            .reachX = -1600,
                            .periodX = 18700,
                            .reachY = 30,
                            .periodY = 1000,
                            .mirrored = true}}},
           }},
      // puzzle2: farm. Clouds drift, butterflies, a bee and a fly go by.
      {.number = 2,
       .layers =
           {
               {.kind = K::Background, .file = "fondo1.jpg", .widened = true},
               {.kind = K::Picture,
                .file = "nube2.png",
                .x = {-100},
                .y = 58,
                .alpha = 0.9f,
                .motion = M::DriftRight},
               {.kind = K::Picture,
                .file = "nube.png",
                .x = {-300},
                .y = 107,
                .alpha = 0.9f,
                .motion = M::DriftRight},
               {.kind = K::Background, .file = "fondo2.png", .widened = true},
               {.kind = K::Insects,
                .fliers = {{.sheet = {.file = "mariposa1.png",
                                      .frameW = 79,
                                      .frameH = 74,
                                      .frames = 6,
                                      .sequence = "mariposa1",
                                      .timeMs = 500},
                            .homeX = 48,
                            .homeY = 226,
                            .reachX = 1000,
                            .periodX = 20000,
                            .reachY = 40,
                            .periodY = 1000},
                           {.sheet = {.file = "mariposa2.png",
                                      .frameW = 79,
                                      .frameH = 74,
                                      .frames = 6,
                                      .sequence = "mariposa2",
                                      .timeMs = 400},
                            .homeX = 808,
                            .homeY = 225,
                            .reachX = 1000,
                            .periodX = 30000,
                            .reachY = 80,
                            .periodY = 2000,
                            .mirrored = true},
                           {.sheet = {.file = "abeja.png",
                                      .frameW = 43,
                                      .frameH = 43,
                                      .frames = 2,
                                      .sequence = "abeja",
                                      .timeMs = 200},
                            .homeX = 237,
                            .homeY = 119,
                            .reachX = 1000,
                            .periodX = 27000,
                            .reachY = 40,
                            .periodY = 1000},
                           {.sheet = {.file = "mosca.png",
                                      .frameW = 39,
                                      .frameH = 33,
                                      .frames = 2,
                                      .sequence = "mosca",
                                      .timeMs = 150},
                            .homeX = 637,
                            .homeY = 119,
                            .reachX = 1400,
                            .periodX = 27000,
                            .reachY = 40,
                            .periodY = 1000}}},
           }},
      // puzzle3: space. Nebulae breathe, planets turn, forty stars twinkle.
      {.number = 3,
       .layers =
           {
               {.kind = K::Background, .file = "fondo.png", .widened = true},
               {.kind = K::Skeleton, .file = "nebulosa", .x = {0}, .y = 360, .speed = 0.6f},
               {.kind = K::Skeleton,
                .file = "planetas",
                .x = {ANCHO / 2},
                .y = ALTO / 2,
                .speed = 0.6f},
               {.kind = K::Picture,
                .file = "nebulosa_2.png",
                .x = {1209},
                .y = 0,
                .anchorX = 1,
                .anchorY = 0,
                .alpha = 0.8f,
                .motion = M::Stretch,
                .rightEdgeWhenWide = true},
               {.kind = K::Picture,
                .file = "nebulosa_3.png",
                .x = {1364},
                .y = 0,
                .anchorX = 1,
                .anchorY = 0,
                .alpha = 0.8f,
                .motion = M::Stretch,
                .rightEdgeWhenWide = true},
               {.kind = K::Picture,
                .file = "nebulosa_4.png",
                .x = {1181},
                .y = 545,
                .anchorX = 1,
                .anchorY = 0.5f,
                .alpha = 0.8f,
                .motion = M::Stretch,
                .rightEdgeWhenWide = true},
               {.kind = K::Stars,
                .file = "estrella.png",
                .alpha = 0.8f,
                .motion = M::Twinkle,
                .count = 40},
           }},
      // puzzle4: sea. The water bulges, fish swim by, algae wave, bubbles rise.
      {.number = 4,
       .layers =
           {
               {.kind = K::Background, .file = "fondo.jpg", .motion = M::Bulge, .widened = true},
               {.kind = K::Sprite,
                .y = 100,
                .alpha = 0.6f,
                .motion = M::DriftLeft,
                .sheet = {.file = "peces.png",
                          .frameW = 118,
                          .frameH = 95,
                          .frames = 2,
                          .sequence = "peces",
                          .timeMs = 300}},
               {.kind = K::Sprite,
                .y = 400,
                .xScale = -1.5f,
                .yScale = 1.5f,
                .alpha = 0.6f,
                .motion = M::DriftRight,
                .sheet = {.file = "peces.png",
                          .frameW = 118,
                          .frameH = 95,
                          .frames = 2,
                          .sequence = "peces",
                          .timeMs = 300}},
               {.kind = K::Skeleton,
                .file = "algas",
                .x = {217},
                .y = 389,
                .animation = "reposo",
                .speed = 1.2f},
               {.kind = K::Skeleton,
                .file = "algas",
                .x = {1124},
                .y = 357,
                .xScale = 1.1f,
                .yScale = 1.1f,
                .animation = "reposo",
                .speed = 1.3f},
               // Behind the sea floor.
               {.kind = K::Bubbles},
               {.kind = K::Picture,
                .file = "fondo_1.png",
                .x = {ANCHO / 2},
                .y = ALTO,
                .anchorY = 1,
                .motion = M::Bulge},
               {.kind = K::Skeleton,
                .file = "algas",
                .x = {117, 1},
                .y = 389,
                .xScale = -0.8f,
                .yScale = 0.8f,
                .animation = "reposo",
                .speed = 1},
               {.kind = K::Skeleton,
                .file = "algas",
                .x = {1124, 1},
                .y = 400,
                .xScale = -1.3f,
                .yScale = 1.3f,
                .animation = "reposo",
                .speed = 1.1f},
           }},
      // puzzle5: jungle. The leaves rustle.
      {.number = 5,
       .layers =
           {
               {.kind = K::Background, .file = "fondo_1.jpg", .widened = true},
               {.kind = K::Picture,
                .file = "hojas_2.png",
                .x = {217},
                .y = 440,
                .motion = M::Rustle},
               {.kind = K::Picture,
                .file = "hojas_2.png",
                .x = {1139},
                .y = 457,
                .motion = M::Rustle},
               {.kind = K::Picture,
                .file = "hojas_1.png",
                .x = {1068},
                .y = 193,
                .motion = M::Rustle},
               {.kind = K::Picture,
                .file = "hojas_2.png",
                .x = {527},
                .y = 140,
                .motion = M::Rustle},
               {.kind = K::Picture,
                .file = "hojas_2.png",
                .x = {320},
                .y = 124,
                .motion = M::Rustle},
               {.kind = K::Background, .file = "fondo_2.png"},
           }},
      // puzzle6: insects. Glowing lights rise behind the bellflowers.
      {.number = 6,
       .layers =
           {
               {.kind = K::Background, .file = "fondo.jpg", .widened = true},
               {.kind = K::Lights, .file = "luz.png"},
               {.kind = K::Skeleton,
                .file = "campanillas",
                .x = {670},
                .y = 140,
                .animation = "reposo",
                .speed = 0.8f},
           }},
      // puzzle7: savanna. A flock of eight birds crosses the sky.
      {.number = 7,
       .layers =
           {
               {.kind = K::Background, .file = "fondo.jpg", .widened = true},
               {.kind = K::Flock,
                .y = 50,
                .alpha = 0.7f,
                .motion = M::FlockFlight,
                // Each bird draws its own pace, 400 to 500 ms for the three frames.
                .sheet = {.file = "pajaro.png",
                          .frameW = 50,
                          .frameH = 48,
                          .frames = 3,
                          .sequence = "pajaros",
                          .timeMs = 0}},
           }},
  };
}

// The one shared copy of the puzzle rows. A function-local static is built on the first call, once
// even if several threads arrive together, and if building it throws, the next call tries again.
// Keeping it inside a function also means that code running before main can ask for it without
// depending on the order in which source files are initialised.
const std::vector<PuzzleData>& puzzleTable() {
  static const std::vector<PuzzleData> table = [] {
    auto rows = makePuzzleTable();
    // The folder is derived from the number, so the two can't disagree: row 3 gets "escena3". This
    // has to happen inside the lambda, while the rows can still be changed, because the finished
    // table is const. The loop variable must be a reference, or the folder would be written to a
    // copy and lost.
    for (PuzzleData& row : rows) row.folder = themedSceneFolder(row.number);
    return rows;
  }();
  return table;
}

// Built once on first use like puzzleTable, but with nothing to fill in afterwards. Since it isn't
// built again, the positions computed from ANCHO and ALTO are settled at that point, whereas those
// that depend on LEFT are worked out anew at every build of a scene.
const std::vector<SceneryRow>& sceneryTable() {
  static const std::vector<SceneryRow> table = makeSceneryTable();
  return table;
}

// The row of scene n in `table`, or an error that names the scene and the table.
template <typename Row>
const Row& rowOf(const std::vector<Row>& table, int n, const char* tableName) {
  // Called only for its range check; the result is dropped. It separates two errors: with seven
  // scenes, 0 or 8 is reported as no themed scene at all, while a number from 1 to 7 passes here
  // and can fail below only because the table lacks its row.
  themedScene(n);
  // Searches by number instead of indexing with n - 1, so a row out of order is still found and a
  // missing one can't shift the scenes after it. If a number occurs twice the first row wins
  // without an error here; findFaults is what reports the duplicate.
  const auto it =
      std::find_if(table.begin(), table.end(), [n](const Row& r) { return r.number == n; });
  if (it == table.end())
    throw std::out_of_range("themed scene " + std::to_string(n) + " has no row in the " +
                            tableName + " table");
  // The reference points into the table passed in, so that table must outlive its use. Both
  // callers pass a static one; a temporary vector would leave the reference dangling.
  return *it;
}

// Checks one table against the scene list and appends a line for each mismatch, so a single run
// shows them all instead of stopping at the first. For example, with seven scenes and rows
// numbered 1, 2, 2 and 9, it reports 3 to 7 as missing, then two rows for puzzle2, then the row
// for scene 9. It looks at the numbers only, not at what the rows contain.
template <typename Row>
void findFaults(const std::vector<Row>& table, const char* tableName,
                std::vector<std::string>& faults) {
  std::map<int, int> rows;
  // A number seen for the first time is inserted with a count of 0 and then raised to 1. The map
  // keeps its keys sorted, so the second loop reports in scene order however the rows are
  // arranged.
  for (const Row& r : table) ++rows[r.number];
  // This direction finds scenes without a row. It asks with count, which doesn't insert, so the
  // map still holds just the numbers that really occur in the table when the next loop walks it.
  for (int n = 1; n <= nJuegos; ++n)
    if (!rows.count(n))
      faults.push_back(std::string(tableName) + ": no row for " + themedSceneName(n));
  // The other direction finds rows without a scene and scenes with several rows. The range is
  // tested first, so a number outside it gives one message however many rows carry it, and isn't
  // also listed as a duplicate.
  for (const auto& [n, count] : rows) {
    if (n < 1 || n > nJuegos)
      faults.push_back(std::string(tableName) + ": a row for scene " + std::to_string(n) +
                       ", which is not a themed scene");
    else if (count > 1)
      faults.push_back(std::string(tableName) + ": " + std::to_string(count) + " rows for " +
                       themedSceneName(n));
  }
}

}  // namespace

// Taken from the array, so adding a scene there raises every limit in this code with no second
// number to update. A const at namespace scope is private to its source file unless declared
// extern, hence the keyword. The value is a compile-time constant, so it is already set when
// initialisers elsewhere run.
extern const int nJuegos = static_cast<int>(std::size(kThemedScenes));

// Gives the scene's entry by reference into a constant array, so it stays valid for the whole run.
// Anything outside 1 to nJuegos throws std::out_of_range with the number and the permitted range
// in its text, and rowOf relies on that throw for its own check.
const ThemedScene& themedScene(int n) {
  if (n < 1 || n > nJuegos)
    throw std::out_of_range("no themed scene " + std::to_string(n) + ": they are 1 to " +
                            std::to_string(nJuegos));
  // Scene numbers start at 1 and array positions at 0: scene 1 is the dinosaurs at index 0 and
  // scene 7 the savanna at index 6. Reordering the array therefore renumbers the scenes, and the
  // numbers in the other two tables would have to change with it.
  return kThemedScenes[n - 1];
}

// Makes the name for any number without checking the range; 3 gives "puzzle3". themedSceneNumber
// is its inverse and compares against what this returns, so changing the format here changes what
// is recognised there as well.
std::string themedSceneName(int n) {
  return "puzzle" + std::to_string(n);
}

// Also unchecked, and separate from the scene's name: scene 3 is called "puzzle3" but its files
// lie in "escena3". The rows of the puzzle table get their folder from here.
std::string themedSceneFolder(int n) {
  return "escena" + std::to_string(n);
}

// Compares the name with each valid one instead of parsing digits, so only an exact match counts.
// With seven scenes "puzzle7" gives 7, while "puzzle07", "puzzle8", "puzzle" and an empty name all
// give nullopt. An unknown name is an ordinary answer here, not an error, unlike an unknown number
// in themedScene.
std::optional<int> themedSceneNumber(std::string_view name) {
  for (int n = 1; n <= nJuegos; ++n)
    if (name == themedSceneName(n)) return n;
  return std::nullopt;
}

// An empty result means that both tables have exactly one row for each scene from 1 to nJuegos and
// no others. Faults of the puzzle table come first, then those of the scenery table. The call
// builds both tables if nothing has used them yet.
std::vector<std::string> themedTableFaults() {
  std::vector<std::string> faults;
  findFaults(puzzleTable(), "puzzle", faults);
  findFaults(sceneryTable(), "scenery", faults);
  return faults;
}

// Throws std::out_of_range for a number that is no themed scene or has no puzzle row. The row
// comes from puzzleTable, so its folder is already filled in, and the reference stays valid as
// long as the table does.
const PuzzleData& puzzleData(int n) {
  return rowOf(puzzleTable(), n, "puzzle");
}

// Returns the list itself and not a copy, so Scenery::build can walk it directly on each visit. A
// scene that should have no scenery still needs a row with an empty list, because a missing row
// throws.
const std::vector<SceneryLayer>& sceneryLayers(int n) {
  return rowOf(sceneryTable(), n, "scenery").layers;
}

}  // namespace game
