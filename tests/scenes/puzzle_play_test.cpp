// Playing the silhouette puzzles through touches on the virtual clock: arrivals, drags, snaps,
// replays, the celebration and leaving in the middle of a game.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <set>

#include "app/globals.hpp"
#include "engine/display/circle.hpp"
#include "engine/display/mesh.hpp"
#include "engine/widgets/button.hpp"
#include "scenes/puzzle_test_util.hpp"

namespace {

using namespace puzzle_test;
using engine::TouchPhase;

// A whole game of every scene: n arrivals 3600 ms after each snap, then the celebration 4600 ms
// after the last snap, once.
class FullGame : public ::testing::TestWithParam<int> {};

// The expected times form a chain: the first arrival comes at 2000 ms and each later one 3600 ms
// after the snap before it. A snap at 5000 ms, for example, puts the next arrival at 8600, give or
// take a frame.
TEST_P(FullGame, EveryCharacterArrivesAndIsPlacedThenTheCelebrationShowsOnce) {
  const int scene = GetParam();
  SKIP_WITHOUT_SCENE(scene);
  GameHarness h(options(scene));
  const int n = static_cast<int>(game::puzzleData(scene).characters.size());
  h.sounds();

  double lastSnap = 0;
  std::vector<int> ids;
  for (int c = 1; c <= n; ++c) {
    engine::Node* arrived = awaitArrival(h);
    ASSERT_NE(arrived, nullptr) << "arrival " << c;
    const double expected = c == 1 ? 2000 : lastSnap + 3600;
    EXPECT_NEAR(h.now(), expected, kFrameMs) << "arrival " << c;
    // The order of arrival is random, so the ids are gathered and sorted, then compared with 1 to
    // n. A character that came twice or not at all would break the match.
    ids.push_back(static_cast<int>(arrived->getNumber("id")));
    placeWaiting(h, scene);
    lastSnap = h.now() - kFrameMs;  // the snap came with the move, a frame before the lift
  }
  std::sort(ids.begin(), ids.end());
  for (int k = 1; k <= n; ++k) EXPECT_EQ(ids[k - 1], k);
  EXPECT_EQ(soundsNamed(h.sounds(), "mp3/new.mp3"), n);

  int shown = 0;
  double shownAt = -1;
  std::string before = h.overlay();
  // Going a frame at a time catches the change from another overlay to the celebration, so one
  // that stays up counts once. The 20 seconds beyond the expected moment leave time for a wrong
  // second showing.
  while (h.now() < lastSnap + 4600 + 20000) {
    h.advance(kFrameMs);
    const std::string now = h.overlay();
    if (now == "celebration" && before != "celebration") {
      ++shown;
      if (shownAt < 0) shownAt = h.now();
    }
    before = now;
  }
  EXPECT_EQ(shown, 1);
  EXPECT_NEAR(shownAt - lastSnap, 4600, kFrameMs);
  EXPECT_EQ(characters(h).size(), static_cast<std::size_t>(n));
  EXPECT_EQ(waiting(h), nullptr);
}

// Range leaves out its end, hence the + 1 to include the last scene.
INSTANTIATE_TEST_SUITE_P(Scenes, FullGame, ::testing::Range(1, game::nJuegos + 1),
                         [](const auto& info) { return "puzzle" + std::to_string(info.param); });

// How close the character must come to its place: strictly less than 38.
struct SnapCase {
  // The offset from the snap point at which the character is let go.
  float dx, dy;
  bool snaps;
};

class SnapDistance : public ::testing::TestWithParam<SnapCase> {};

TEST_P(SnapDistance, SnapsOnlyWhenCloserThan38) {
  SKIP_WITHOUT_SCENE(7);
  const SnapCase sc = GetParam();
  GameHarness h(options(7));
  engine::Node* c = awaitArrival(h);
  ASSERT_NE(c, nullptr);
  // The arrival takes 800 ms, so at 900 the drag meets a character that has finished swelling in.
  h.advance(900);
  const engine::Point s = snapPoint(7, *c);
  const engine::Point target{s.x + sc.dx, s.y + sc.dy};
  dragTo(h, *c, target);
  EXPECT_EQ(c->getBool("colocada"), sc.snaps);
  // A snap puts the character exactly on its place, wherever within reach it was. A miss leaves it
  // exactly where the finger took it.
  if (sc.snaps) {
    EXPECT_FLOAT_EQ(c->x, s.x);
    EXPECT_FLOAT_EQ(c->y, s.y);
  } else {
    EXPECT_FLOAT_EQ(c->x, target.x);
    EXPECT_FLOAT_EQ(c->y, target.y);
  }
}

// The values sit on both sides of the limit, along both axes and in both directions. 38 itself
// must miss, and the last case is about 126 away.
INSTANTIATE_TEST_SUITE_P(Edges, SnapDistance,
                         ::testing::Values(SnapCase{37.9f, 0, true}, SnapCase{38, 0, false},
                                           SnapCase{0, -37.9f, true}, SnapCase{0, 38, false},
                                           SnapCase{0, 0, true}, SnapCase{-120, 40, false}));

TEST(PuzzleArrival, SwellsInThenBreathesWithTheCircleBehindItsBody) {
  SKIP_WITHOUT_SCENE(7);
  GameHarness h(options(7));
  engine::Node* c = awaitArrival(h);
  ASSERT_NE(c, nullptr);
  const double arrived = h.now();
  EXPECT_FLOAT_EQ(c->alpha, 0);
  EXPECT_FLOAT_EQ(c->xScale, 1.9f);
  EXPECT_FLOAT_EQ(c->yScale, 1.85f);
  EXPECT_FLOAT_EQ(c->x, 960 / 2.f);
  EXPECT_FLOAT_EQ(c->y, 720 - 120.f);
  EXPECT_FALSE(c->getBool("colocada"));
  EXPECT_EQ(soundsNamed(h.sounds(), "mp3/new.mp3"), 1);

  // The pale circle: where the silhouette's centre would be with the character here.
  const auto& d = dataOf(7, *c);
  // The circle has no name to look for, so it is known by its type and its radius of 128.
  auto* circle = static_cast<engine::Circle*>(h.findFirst([](const engine::Node& n) {
    auto* ci = dynamic_cast<const engine::Circle*>(&n);
    return ci && ci->radius == 128;
  }));
  ASSERT_NE(circle, nullptr);
  EXPECT_TRUE(circle->visible);
  // The character waits at (480, 600), and taking away its dx and dy gives the centre of the
  // circle.
  EXPECT_FLOAT_EQ(circle->x, 480 - d.dx);
  EXPECT_FLOAT_EQ(circle->y, 600 - d.dy);

  // Arrival over 800 ms, then breaths of 1200 ms between 1 and 1.05.
  struct Sample {
    double afterMs;
    float scale;
  };
  for (const Sample s : {Sample{800, 1}, Sample{1400, 1.05f}, Sample{2000, 1}, Sample{2600, 1.05f},
                         Sample{3200, 1}}) {
    // Advancing by the difference from now lands on times counted from the arrival, so errors do
    // not add up over the samples. One breath goes from 1 at 800 ms to 1.05 at 1400 and back to 1
    // at 2000.
    h.advance(arrived + s.afterMs - h.now());
    EXPECT_NEAR(c->xScale, s.scale, 0.003) << s.afterMs;
    EXPECT_NEAR(c->yScale, s.scale, 0.003) << s.afterMs;
  }
  EXPECT_FLOAT_EQ(c->alpha, 1);
  EXPECT_FLOAT_EQ(circle->alpha, 1);

  // A touch that does not move hides the circle and leaves it breathing.
  const auto grab = grabPoint(h, *c);
  ASSERT_TRUE(grab);
  h.tap(grab->x, grab->y);
  EXPECT_FALSE(circle->visible);
  // The last sample left the breath near its lowest point, so 300 ms later the scale must be well
  // on its way up if the breathing goes on.
  const float scale = c->xScale;
  h.advance(300);
  EXPECT_NE(c->xScale, scale);
}

TEST(PuzzleDrag, ADragDuringTheArrivalStopsItWhereItIs) {
  SKIP_WITHOUT_SCENE(7);
  GameHarness h(options(7));
  engine::Node* c = awaitArrival(h);
  ASSERT_NE(c, nullptr);
  // 100 ms is an eighth of the arrival. The asserts below make sure that the values are caught
  // midway, or finding them unchanged later would prove nothing.
  h.advance(100);
  const float alpha = c->alpha, xScale = c->xScale, yScale = c->yScale;
  ASSERT_GT(alpha, 0);
  ASSERT_LT(alpha, 1);
  ASSERT_GT(xScale, 1.01f);
  const auto grab = grabPoint(h, *c);
  ASSERT_TRUE(grab);
  h.touch(TouchPhase::Began, grab->x, grab->y);
  EXPECT_TRUE(c->getBool("isFocus"));
  h.touch(TouchPhase::Moved, grab->x - 5, grab->y - 5);
  // The character moves by as much as the finger does, from 480 to 475. It does not jump to put
  // its middle under the finger.
  EXPECT_FLOAT_EQ(c->x, 480 - 5);
  // Far longer than the rest of the arrival, so an animation still running would have changed the
  // alpha and both scales.
  h.advance(2000);
  EXPECT_FLOAT_EQ(c->alpha, alpha);
  EXPECT_FLOAT_EQ(c->xScale, xScale);
  EXPECT_FLOAT_EQ(c->yScale, yScale);
  h.touch(TouchPhase::Ended, grab->x - 5, grab->y - 5);
  EXPECT_FALSE(c->getBool("isFocus"));
  EXPECT_FALSE(c->getBool("colocada"));
}

TEST(PuzzleDrag, ACharacterLetGoAwayFromItsPlaceStaysStillAndCanBeDraggedAgain) {
  SKIP_WITHOUT_SCENE(7);
  GameHarness h(options(7));
  engine::Node* c = awaitArrival(h);
  ASSERT_NE(c, nullptr);
  h.advance(900);
  const engine::Point s = snapPoint(7, *c);
  // Away from its place: it stays where it was let go, no longer breathing, nothing heard.
  const engine::Point away{s.x + 150, s.y - 90};
  dragTo(h, *c, away);
  EXPECT_FALSE(c->getBool("colocada"));
  EXPECT_FALSE(c->getBool("isFocus"));
  h.sounds();
  const float scale = c->xScale;
  // 1500 ms is not a whole number of 1200 ms breaths, so a character still breathing would show
  // another scale.
  h.advance(1500);
  EXPECT_FLOAT_EQ(c->x, away.x);
  EXPECT_FLOAT_EQ(c->y, away.y);
  EXPECT_FLOAT_EQ(c->xScale, scale);
  EXPECT_TRUE(h.sounds().empty());
  // Picked up again, from where it lies, onto its place.
  dragTo(h, *c, s);
  EXPECT_TRUE(c->getBool("colocada"));
  const auto heard = h.sounds();
  EXPECT_EQ(soundsNamed(heard, "mp3/" + c->getString("name") + ".mp3"), 1);
}

TEST(PuzzleSnap, ThePlacedCharacterActsItsSilhouetteFadesAndStarsBurst) {
  SKIP_WITHOUT_SCENE(7);
  GameHarness h(options(7));
  engine::Node* c = awaitArrival(h);
  ASSERT_NE(c, nullptr);
  const std::string name = c->getString("name");
  // The nodes are kept and read again after the fade, so the silhouette must stay in the scene at
  // alpha 0 and not be removed.
  auto silhouettes = h.showing("escena7/" + name + ".png");
  ASSERT_EQ(silhouettes.size(), 1u);
  EXPECT_FLOAT_EQ(silhouettes[0]->alpha, 1);
  h.sounds();
  placeWaiting(h, 7);
  auto* mesh = dynamic_cast<engine::MeshNode*>(c);
  ASSERT_NE(mesh, nullptr);
  EXPECT_EQ(mesh->animation, "accion");
  EXPECT_EQ(soundsNamed(h.sounds(), "mp3/" + name + ".mp3"), 1);
  int stars = 0;
  // The stars use three pictures, and together they must come to 30.
  for (int d = 1; d <= 3; ++d)
    stars += static_cast<int>(h.showing("brillo" + std::to_string(d) + ".png").size());
  EXPECT_EQ(stars, 30);
  // Both the fade and the stars are over within a second. The extra frame lets the last step take
  // effect.
  h.advance(1000 + kFrameMs);
  EXPECT_FLOAT_EQ(silhouettes[0]->alpha, 0);
  stars = 0;
  for (int d = 1; d <= 3; ++d)
    stars += static_cast<int>(h.showing("brillo" + std::to_string(d) + ".png").size());
  EXPECT_EQ(stars, 0);
  // Back to its idle loop once the action is over.
  EXPECT_TRUE(h.advanceUntil([&] { return mesh->animation == "reposo"; }, 5000));
}

TEST(PuzzleReplay, APlacedCharacterPlaysAgainOnEveryTouchAlsoUnderTheCelebration) {
  SKIP_WITHOUT_SCENE(7);
  GameHarness h(options(7));
  // Five placements complete this scene, which is what brings on the celebration further down.
  for (int i = 0; i < 5; ++i) {
    ASSERT_NE(awaitArrival(h), nullptr);
    placeWaiting(h, 7);
  }
  engine::Node* c = characters(h).front();
  const std::string sound = "mp3/" + c->getString("name") + ".mp3";
  auto* mesh = dynamic_cast<engine::MeshNode*>(c);
  ASSERT_NE(mesh, nullptr);
  // Waiting for the idle loop first means that the action seen below comes from the touch and not
  // from the snap.
  ASSERT_TRUE(h.advanceUntil([&] { return mesh->animation == "reposo"; }, 5000));

  h.sounds();
  const auto grab = grabPoint(h, *c);
  ASSERT_TRUE(grab);
  // The second tap does not wait for the first action to end, so a touch must start the sound
  // again even while the character is acting.
  for (int touch = 1; touch <= 2; ++touch) {
    h.tap(grab->x, grab->y);
    EXPECT_EQ(soundsNamed(h.sounds(), sound), 1) << "touch " << touch;
    EXPECT_EQ(mesh->animation, "accion");
  }
  // It stays where it was placed; a touch does not pick it up.
  EXPECT_FALSE(c->getBool("isFocus"));

  ASSERT_TRUE(h.advanceUntil([&] { return h.overlay() == "celebration"; }, 6000));
  // The celebration has begun and its own sounds are dropped here, so the one counted next comes
  // from the tap. The old grab point still serves because placed characters do not move.
  h.advance(500);
  h.sounds();
  h.tap(grab->x, grab->y);
  EXPECT_EQ(soundsNamed(h.sounds(), sound), 1) << "under the celebration";
}

TEST(PuzzleLeaving, LeavingInThePauseAndComingBackStartsAfreshWithAllSilhouettes) {
  SKIP_WITHOUT_SCENE(7);
  GameHarness h(options(7));
  ASSERT_NE(awaitArrival(h), nullptr);
  placeWaiting(h, 7);
  h.advance(1500);  // in the 3600 ms pause, the silhouette faded

  // Home: the button hides itself, clicks, and the scene stops everything at once.
  auto* home = h.findFirst([](const engine::Node& n) {
    auto* b = dynamic_cast<const engine::Button*>(&n);
    return b && b->file() == "bhome.png";
  });
  ASSERT_NE(home, nullptr);
  const engine::Point at = h.centre(*home);
  h.sounds();
  h.tap(at.x, at.y);
  EXPECT_FALSE(home->visible);
  // Reading empties the record, so the clicks are kept in a variable before anything else is
  // checked.
  const auto clicks = h.sounds();
  EXPECT_EQ(soundsNamed(clicks, game::SoundBack), 1);
  EXPECT_TRUE(h.engine().audio().playingStreams().empty());
  ASSERT_EQ(h.scene(), "intro");
  // The pause had 3600 - 1500 = 2100 ms left. After 5000 ms an arrival that had not been cancelled
  // would have been heard.
  h.advance(5000);
  EXPECT_EQ(soundsNamed(h.sounds(), "mp3/new.mp3"), 0) << "the pending arrival went on";

  // Back, as the main menu does it.
  h.engine().scenes().gotoScene("puzzle7", engine::Transition::fade(300));
  // The fade has to end before the clock is read, since the first arrival is timed from the
  // scene's coming in.
  h.advance(300 + kFrameMs);
  const double cameIn = h.now();
  EXPECT_TRUE(characters(h).empty());
  for (const auto& ch : game::puzzleData(7).characters) {
    auto s = h.showing("escena7/" + ch.name + ".png");
    ASSERT_EQ(s.size(), 1u) << ch.name;
    EXPECT_FLOAT_EQ(s[0]->alpha, 1) << ch.name;
  }
  ASSERT_NE(awaitArrival(h), nullptr);
  // Two frames of tolerance, because both the coming in and the arrival are only known to a frame.
  EXPECT_NEAR(h.now() - cameIn, 2000, 2 * kFrameMs);
  EXPECT_EQ(characters(h).size(), 1u);
}

TEST(PuzzleLeaving, ThePuzzleButtonLeadsToTheGameMenuAndStaysVisible) {
  SKIP_WITHOUT_SCENE(7);
  GameHarness h(options(7));
  auto* button = h.findFirst([](const engine::Node& n) {
    auto* b = dynamic_cast<const engine::Button*>(&n);
    return b && b->file() == "images/bpuzzle.png";
  });
  ASSERT_NE(button, nullptr);
  EXPECT_FLOAT_EQ(button->xScale, 0.8f);
  const engine::Point at = h.centre(*button);
  // The button's middle lies 44 from the right edge and 44 from the bottom.
  EXPECT_NEAR(at.x, game::RIGHT - 44, 1);
  EXPECT_NEAR(at.y, game::ALTO - 44, 1);
  h.sounds();
  h.tap(at.x, at.y);
  EXPECT_TRUE(button->visible);
  EXPECT_EQ(soundsNamed(h.sounds(), game::SoundBack), 1);
  EXPECT_EQ(h.scene(), "menujuego");
}

TEST(PuzzleOrder, TheOrderIsDrawnAgainOnEveryVisit) {
  SKIP_WITHOUT_SCENE(7);
  GameHarness h(options(7));
  std::set<int> firsts;
  for (int visit = 0; visit < 12; ++visit) {
    engine::Node* c = awaitArrival(h);
    ASSERT_NE(c, nullptr);
    firsts.insert(static_cast<int>(c->getNumber("id")));
    // Passing through another scene makes the next entry a new visit. Each 400 ms wait covers the
    // 300 ms fade but ends well before the first arrival is due.
    h.engine().scenes().gotoScene("puzzle6", engine::Transition::fade(300));
    h.advance(400);
    h.engine().scenes().gotoScene("puzzle7", engine::Transition::fade(300));
    h.advance(400);
  }
  // With five characters equally likely to come first, twelve visits show fewer than three
  // different ones only about once in six thousand runs. A single order kept between visits would
  // give just one.
  EXPECT_GE(firsts.size(), 3u);
}

}  // namespace

namespace {

// This test needs no cooked resources, so it does not skip without them.
TEST(PuzzleRobustness, MissingFiguresAreReportedAndTheSceneGoesOnWithoutThem) {
  // The process id keeps test programs running side by side out of each other's folder.
  const auto empty = std::filesystem::temp_directory_path() /
                     ("wombaloo-puzzle-no-resources-" + std::to_string(getpid()));
  std::filesystem::create_directories(empty);
  auto o = puzzle_test::options(3, 1280, 720);
  o.resources = empty.string();
  ::testing::internal::CaptureStderr();
  {
    // The inner block destroys the game before the captured errors are read, so anything written
    // on the way out is included.
    puzzle_test::GameHarness h(o);
    // Five arrivals that find no figure, 3600 ms apart, then the celebration.
    h.advance(2000 + 5 * 3600 + 1000 + 100);
    EXPECT_TRUE(puzzle_test::characters(h).empty());
    EXPECT_EQ(h.overlay(), "celebration");
    h.advance(1000);
    EXPECT_EQ(h.scene(), "puzzle3");
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  for (const auto& c : game::puzzleData(3).characters)
    EXPECT_NE(err.find("no figure for \"" + c.name + "\""), std::string::npos) << c.name;
  EXPECT_NE(err.find("escena3/planetas/planetas"), std::string::npos) << err;
}

}  // namespace

namespace {

using namespace puzzle_test;

// The back key leaves from any moment of a game, and nothing of the visit goes on.
enum class Moment { BeforeTheFirstArrival, MidArrival, MidDrag, InThePause, UnderTheCelebration };

class BackKey : public ::testing::TestWithParam<Moment> {};

// Each moment leaves something different pending: a timer, an arrival, a held finger or an open
// overlay. The checks after the back key are the same for all of them.
TEST_P(BackKey, LeadsToTheMainMenuAndStopsEverything) {
  SKIP_WITHOUT_SCENE(7);
  GameHarness h(options(7));
  const Moment m = GetParam();
  if (m != Moment::BeforeTheFirstArrival) {
    engine::Node* c = awaitArrival(h);
    ASSERT_NE(c, nullptr);
    if (m == Moment::MidArrival) h.advance(300);
    // The finger is not lifted, so the scene is left while the character still has the touch.
    if (m == Moment::MidDrag) {
      h.advance(900);
      const auto grab = grabPoint(h, *c);
      ASSERT_TRUE(grab);
      h.touch(engine::TouchPhase::Began, grab->x, grab->y);
      h.touch(engine::TouchPhase::Moved, grab->x + 60, grab->y - 60);
    }
    if (m == Moment::InThePause) {
      placeWaiting(h, 7);
      // Well inside the 3600 ms pause, with the next arrival still to come.
      h.advance(1000);
    }
    if (m == Moment::UnderTheCelebration) {
      placeWaiting(h, 7);
      // One character is already placed, so four more complete the five.
      for (int i = 1; i < 5; ++i) {
        ASSERT_NE(awaitArrival(h), nullptr);
        placeWaiting(h, 7);
      }
      ASSERT_TRUE(h.advanceUntil([&] { return h.overlay() == "celebration"; }, 6000));
    }
  } else {
    // Half of the 2000 ms before the first arrival.
    h.advance(1000);
  }
  h.sounds();
  h.pressBack();
  EXPECT_EQ(h.scene(), "intro");
  // Only these two files are ruled out, so the main menu is free to play a stream of its own.
  for (const auto& s : h.engine().audio().playingStreams())
    EXPECT_TRUE(s.file != "mp3/bosque.mp3" && s.file != "mp3/safari.mp3") << s.file;
  h.advance(400);
  EXPECT_EQ(h.overlay(), "");
  // Once the change of scene is over the puzzle must have given up its view, not just hidden it.
  EXPECT_EQ(h.engine().scenes().find("puzzle7")->view(), nullptr);
  // Longer than both the first wait of 2000 ms and the pause of 3600, so any arrival left pending
  // would be heard.
  h.advance(5000);
  EXPECT_EQ(soundsNamed(h.sounds(), "mp3/new.mp3"), 0);
}

INSTANTIATE_TEST_SUITE_P(Moments, BackKey,
                         ::testing::Values(Moment::BeforeTheFirstArrival, Moment::MidArrival,
                                           Moment::MidDrag, Moment::InThePause,
                                           Moment::UnderTheCelebration));

}  // namespace
