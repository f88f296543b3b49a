// What each themed scene does its own way: where its silhouettes stand on narrow and wide
// screens, its music, its arrival point, circle and home button, the spaceship's flight and
// the dolphin's turn.
#include <gtest/gtest.h>

#include <filesystem>

#include "app/globals.hpp"
#include "engine/display/circle.hpp"
#include "engine/widgets/button.hpp"
#include "scenes/puzzle_test_util.hpp"

namespace {

using namespace puzzle_test;
using engine::TouchPhase;

// Plays scene `scene` until the character `name` is the one waiting to be placed.
engine::Node* playUntil(GameHarness& h, int scene, const std::string& name) {
  // Places whoever arrives first and looks again, for at most eight arrivals. Null means that
  // nobody came within the wait or that a placement failed. The character handed back has only
  // just appeared, so a caller that drags it itself must first let its arrival tween finish.
  for (int i = 0; i < 8; ++i) {
    engine::Node* c = awaitArrival(h);
    if (!c) return nullptr;
    if (c->getString("name") == name) return c;
    placeWaiting(h, scene);
    // An ASSERT inside placeWaiting only leaves that helper, so the failure has to be looked up
    // here to stop the loop.
    if (::testing::Test::HasFatalFailure()) return nullptr;
  }
  return nullptr;
}

// Silhouette centres and placed positions, with every weight of LEFT (a quarter, a third, a
// half, the whole), on a 4:3 screen (LEFT 0) and a 16:9 one (LEFT -160).
struct Place {
  int scene;
  int width;
  std::string name;
  // Expected values as worked out by hand. Going from 960 to 1280 wide, LEFT drops from 0 to -160:
  // estegosaurio moves right by a quarter of that (720 to 760), triceratops left by a quarter (260
  // to 220), and delfin left by the whole (239 to 79). The heights do not change.
  float silhouetteX, silhouetteY, snapX, snapY;
};

class Placement : public ::testing::TestWithParam<Place> {};

TEST_P(Placement, SilhouetteAndSnapPointFollowTheVisibleEdges) {
  const Place p = GetParam();
  GameHarness h(options(p.scene, p.width, 720));
  const auto& data = game::puzzleData(p.scene);
  // The silhouette is looked up by its picture file, and exactly one must be on show, which also
  // makes images[0] valid.
  auto images = h.showing(data.folder + "/" + p.name + ".png");
  ASSERT_EQ(images.size(), 1u);
  EXPECT_FLOAT_EQ(images[0]->x, p.silhouetteX);
  EXPECT_FLOAT_EQ(images[0]->y, p.silhouetteY);
  // snapX takes no width, yet the same character has a different answer at each width. It must
  // therefore be asked after the harness has been set up for this row's screen.
  for (const auto& c : data.characters) {
    if (c.name != p.name) continue;
    EXPECT_FLOAT_EQ(game::snapX(c), p.snapX);
    EXPECT_FLOAT_EQ(game::snapY(c), p.snapY);
  }
}

// Thirds are written as 160 / 3.f to keep the expected value in floating point: gallina stands at
// 395 - 53.33, about 341.67.
INSTANTIATE_TEST_SUITE_P(Scenes, Placement,
                         ::testing::Values(Place{1, 960, "estegosaurio", 720, 540, 730, 590},
                                           Place{1, 1280, "estegosaurio", 760, 540, 770, 590},
                                           Place{1, 960, "triceratops", 260, 544, 270, 562},
                                           Place{1, 1280, "triceratops", 220, 544, 230, 562},
                                           Place{1, 1280, "trex", 215, 310, 225, 325},
                                           Place{1, 1280, "pterodactilo", 470, 90, 475, 115},
                                           Place{1, 1280, "diplodocus", 850, 199, 830, 294},
                                           Place{2, 1280, "gallina", 395 - 160 / 3.f, 600,
                                                 409 - 160 / 3.f, 622},
                                           Place{2, 1280, "espantapajaros", 116, 222, 133, 249},
                                           Place{3, 1280, "ovni", 97, 131, 97, 131},
                                           Place{3, 1280, "saturno", 97, 536, 97, 536},
                                           Place{3, 1280, "nave", 880, 163, 905, 187},
                                           Place{4, 1280, "delfin", 79, 175, 89, 195},
                                           Place{4, 960, "delfin", 239, 175, 249, 195},
                                           Place{5, 1280, "serpiente", 550, 140, 553, 82},
                                           Place{6, 1280, "escarabajo", 101, 500, 51, 518},
                                           Place{7, 1280, "elefante", 896, 257, 906, 272}));

// The music of each scene starts when it has come in.
struct Music {
  int scene;
  // The order counts: the streams are compared with the recorded ones position by position.
  std::vector<engine::PlayingStream> streams;
};

class SceneMusic : public ::testing::TestWithParam<Music> {};

TEST_P(SceneMusic, StartsWhenTheSceneHasComeIn) {
  const Music m = GetParam();
  // One absent track is enough to skip the row, so scenes 5 and 7 need both of theirs.
  for (const auto& s : m.streams)
    if (!std::filesystem::exists(std::filesystem::path(resourceDir()) / s.file))
      GTEST_SKIP() << s.file << " is not cooked";
  GameHarness h(options(m.scene));
  // No time is advanced here, so the music must already be in the log once the harness is built.
  // Effects are filtered out and only streams are compared.
  std::vector<engine::SoundEvent> streams;
  for (const auto& e : h.sounds())
    if (e.stream) streams.push_back(e);
  // Has to be fatal, because the loop below indexes m.streams by the recorded count.
  ASSERT_EQ(streams.size(), m.streams.size());
  for (std::size_t i = 0; i < streams.size(); ++i) {
    EXPECT_EQ(streams[i].file, m.streams[i].file);
    EXPECT_EQ(streams[i].loop, m.streams[i].loop);
  }
}

// The flag after each file is whether it loops. Scene 6 is the one row with false, and the next
// test follows that track to its end.
INSTANTIATE_TEST_SUITE_P(
    Scenes, SceneMusic,
    ::testing::Values(Music{1, {{"mp3/ambiente1.mp3", true}}}, Music{2, {{"mp3/granja.mp3", true}}},
                      Music{3, {{"mp3/espacio.mp3", true}}},
                      Music{4, {{"mp3/submarino.mp3", true}}},
                      Music{5, {{"mp3/selva.mp3", true}, {"mp3/jungla.mp3", true}}},
                      Music{6, {{"mp3/bosque.mp3", false}}},
                      Music{7, {{"mp3/bosque.mp3", true}, {"mp3/safari.mp3", true}}}));

TEST(SceneMusic, TheInsectsForestPlaysOnceAndOnlyAgainOnTheNextVisit) {
  if (!std::filesystem::exists(std::filesystem::path(resourceDir()) / "mp3/bosque.mp3"))
    GTEST_SKIP() << "mp3/bosque.mp3 is not cooked";
  GameHarness h(options(6));
  // The result is dropped on purpose: it takes the first start of the music out of the way, so
  // that the later check sees only what came after.
  h.sounds();
  // Only a track that does not loop can leave the list of playing streams empty. The half minute
  // that follows would reveal a restart.
  ASSERT_TRUE(h.advanceUntil([&] { return h.engine().audio().playingStreams().empty(); }, 600000));
  h.advance(30000);
  for (const auto& e : h.sounds()) EXPECT_FALSE(e.stream) << e.file << " started again";
  // Each change of scene gets 400 ms, enough for its 300 ms fade to end before the next one is
  // asked for.
  h.engine().scenes().gotoScene("puzzle7", engine::Transition::fade(300));
  h.advance(400);
  h.engine().scenes().gotoScene("puzzle6", engine::Transition::fade(300));
  h.advance(400);
  int forest = 0;
  // Scene 7 plays the same file, but looped, so the loop flag is what tells this scene's start
  // from that one. Each match adds one.
  for (const auto& e : h.sounds()) forest += e.file == "mp3/bosque.mp3" && !e.loop;
  EXPECT_EQ(forest, 1);
}

// Arrival point, circle and home button of each scene.
struct Layout {
  int scene;
  // Home positions are for a 1280 screen, whose left edge is at -160. Thus -116, 676 lies 44 in
  // from the left and from the bottom, and scene 2's -110, 670 lies 50 in from both.
  float arrivalX, arrivalY, radius, circleAlpha, homeX, homeY;
};

class SceneLayout : public ::testing::TestWithParam<Layout> {};

TEST_P(SceneLayout, ArrivalPointCircleAndHomeButton) {
  const Layout l = GetParam();
  // The macro returns from the function it stands in, so it must be used directly in the test
  // body, before the harness is built.
  SKIP_WITHOUT_SCENE(l.scene);
  GameHarness h(options(l.scene, 1280, 720));
  auto* home = h.findFirst([](const engine::Node& n) {
    auto* b = dynamic_cast<const engine::Button*>(&n);
    return b && b->file() == "bhome.png";
  });
  ASSERT_NE(home, nullptr);
  EXPECT_FLOAT_EQ(home->x, l.homeX);
  EXPECT_FLOAT_EQ(home->y, l.homeY);
  EXPECT_FLOAT_EQ(home->xScale, 0.8f);
  engine::Node* c = awaitArrival(h);
  ASSERT_NE(c, nullptr);
  // Read without advancing any further, so the character must stand on its arrival point from the
  // frame in which it is first found.
  EXPECT_FLOAT_EQ(c->x, l.arrivalX);
  EXPECT_FLOAT_EQ(c->y, l.arrivalY);
  // The radius limit passes over smaller circles and must include 100 itself, which is scene 2's
  // radius. The static cast is sound because the search accepts nothing but circles, and a null
  // result stays null for the check below.
  auto* circle = static_cast<engine::Circle*>(h.findFirst([](const engine::Node& n) {
    auto* ci = dynamic_cast<const engine::Circle*>(&n);
    return ci && ci->visible && ci->radius >= 100;
  }));
  ASSERT_NE(circle, nullptr);
  EXPECT_FLOAT_EQ(circle->radius, l.radius);
  EXPECT_FLOAT_EQ(circle->fill.a, l.circleAlpha);
  EXPECT_FLOAT_EQ(circle->stroke.a, l.circleAlpha);
  EXPECT_FLOAT_EQ(circle->strokeWidth, 6);
}

INSTANTIATE_TEST_SUITE_P(Scenes, SceneLayout,
                         ::testing::Values(Layout{1, 480, 360, 128, 0.5f, -116, 676},
                                           Layout{2, 480, 120, 100, 0.6f, -110, 670},
                                           Layout{3, 480, 600, 128, 0.5f, -116, 676},
                                           Layout{4, 480, 360, 128, 0.5f, -116, 676},
                                           Layout{5, 480, 360, 128, 0.7f, -116, 676},
                                           Layout{6, 440, 600, 128, 0.7f, -116, 676},
                                           Layout{7, 480, 600, 128, 0.7f, -116, 676}));

TEST(Spaceship, FliesOffAndComesBackToItsRestingPointAtEveryTouch) {
  SKIP_WITHOUT_SCENE(3);
  GameHarness h(options(3, 1280, 720));
  engine::Node* ship = playUntil(h, 3, "nave");
  ASSERT_NE(ship, nullptr);
  // playUntil returns while the arrival tween may still be running, so it is given the same 900 ms
  // that placeWaiting allows.
  h.advance(900);
  const engine::Point s{905, 187};  // 825 - LEFT/2
  dragTo(h, *ship, s);
  ASSERT_TRUE(ship->getBool("colocada"));
  // dragTo advances one frame between moving the finger onto the spot and lifting it. The flight
  // is timed from the move, hence one frame back.
  const double snapped = h.now() - kFrameMs;
  // The ring of stars bursts where it snapped, while it leaves.
  int stars = 0;
  for (auto* star : h.findAll([](const engine::Node& n) {
         auto* i = dynamic_cast<const engine::Image*>(&n);
         return i && i->file().rfind("brillo", 0) == 0;
       })) {
    ++stars;
    EXPECT_LE(std::hypot(star->x - s.x, star->y - s.y), 70 + 20 + 5) << "star astray";
  }
  EXPECT_EQ(stars, 30);
  // Advancing by a difference keeps to the timeline that began at the snap, whatever time has
  // already been spent. The dolphin's test does the same.
  h.advance(snapped + 1000 - h.now());
  // y grows downwards, so a smaller y is higher up.
  EXPECT_LT(ship->y, s.y - 100) << "it left over the top";

  const engine::Point rest{962, 163};  // 882 - LEFT/2
  for (int flight = 1; flight <= 2; ++flight) {
    // Equality is exact because the flight must end on the resting point itself. The ship is known
    // to be over 100 away when each wait begins, so the wait cannot succeed just because it never
    // left.
    ASSERT_TRUE(h.advanceUntil([&] { return ship->x == rest.x && ship->y == rest.y; }, 3200))
        << "flight " << flight;
    // Half a second more shows that it stays there and was not merely passing through.
    h.advance(500);
    EXPECT_FLOAT_EQ(ship->x, rest.x);
    EXPECT_FLOAT_EQ(ship->y, rest.y);
    // Touched again, it plays and sets off once more.
    const auto grab = grabPoint(h, *ship);
    ASSERT_TRUE(grab);
    // Empties the log so that the count below covers this tap alone.
    h.sounds();
    h.tap(grab->x, grab->y);
    EXPECT_EQ(soundsNamed(h.sounds(), "mp3/nave.mp3"), 1);
    h.advance(1000);
    EXPECT_LT(ship->y, rest.y - 100);
  }
}

TEST(Dolphin, TurnsOnceAndASecondTouchMidTurnStartsAgainFromNought) {
  SKIP_WITHOUT_SCENE(4);
  GameHarness h(options(4));
  engine::Node* dolphin = playUntil(h, 4, "delfin");
  ASSERT_NE(dolphin, nullptr);
  placeWaiting(h, 4);
  const double snapped = h.now() - kFrameMs;
  // A pause of 400 ms, then one full turn in 1400 ms.
  h.advance(snapped + 300 - h.now());
  EXPECT_FLOAT_EQ(dolphin->rotation, 0);
  // 1100 ms is the 400 ms pause plus half of the 1400 ms turn, hence 180 degrees. At a steady rate
  // a frame turns about 4.3 degrees, so the tolerance of 6 allows for a little over one frame.
  h.advance(snapped + 1100 - h.now());
  EXPECT_NEAR(dolphin->rotation, 180, 6);

  // Mid-turn: back to nought at once.
  const auto grab = grabPoint(h, *dolphin);
  ASSERT_TRUE(grab);
  h.touch(TouchPhase::Began, grab->x, grab->y);
  const double second = h.now();
  // No frame has passed since the touch, so the reset must happen in the handling of the touch
  // itself.
  EXPECT_FLOAT_EQ(dolphin->rotation, 0);
  h.advance(kFrameMs);
  h.touch(TouchPhase::Ended, grab->x, grab->y);

  // Both turns run to their ends: the first at 1800 ms after the snap, the second 1800 ms
  // after the touch.
  h.advance(snapped + 1800 + kFrameMs - h.now());
  // The first turn's time is up, but the second, begun about 1100 ms after the snap, is only some
  // 300 ms past its own pause. The end of the first must not leave the dolphin standing at 360.
  EXPECT_LT(dolphin->rotation, 360);
  h.advance(second + 1700 - h.now());
  EXPECT_GT(dolphin->rotation, 0);
  EXPECT_LT(dolphin->rotation, 360);
  h.advance(second + 1800 + kFrameMs - h.now());
  // The final angle stays at 360 and is not brought back to 0.
  EXPECT_FLOAT_EQ(dolphin->rotation, 360);
}

}  // namespace
