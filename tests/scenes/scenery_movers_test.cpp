// The scenery moved on every frame: insects along their waves on a time base that outlives
// the visits, bubbles in pairs and lights one by one every 51 frames, rising until they are
// gone, and none of it while the scene is leaving.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "app/globals.hpp"
#include "engine/display/circle.hpp"
#include "engine/widgets/button.hpp"
#include "scenes/puzzle_test_util.hpp"

namespace {

using namespace puzzle_test;

// Watches the objects of one kind in the view of one scene and tells which ones are new.
class Watch {
 public:
  Watch(GameHarness& h, int scene, std::function<bool(const engine::Node&)> match)
      : h_(h), scene_("puzzle" + std::to_string(scene)), match_(std::move(match)) {}
  // The objects that were not there at the last look.
  std::vector<engine::Node*> fresh() {
    std::vector<engine::Node*> out;
    for (engine::Node* n : all()) {
      bool known = false;
      for (const auto& s : seen_) known = known || s.lock().get() == n;
      if (known) continue;
      seen_.push_back(n->shared_from_this());
      out.push_back(n);
    }
    return out;
  }
  std::size_t live() { return all().size(); }

 private:
  std::vector<engine::Node*> all() {
    const engine::Group* view = h_.engine().scenes().find(scene_)->view();
    return view ? h_.findAll(match_, view) : std::vector<engine::Node*>{};
  }
  GameHarness& h_;
  std::string scene_;
  std::function<bool(const engine::Node&)> match_;
  std::vector<std::weak_ptr<engine::Node>> seen_;  // holding them keeps their addresses unused
};

bool isBubble(const engine::Node& n) {
  auto* c = dynamic_cast<const engine::Circle*>(&n);
  return c && c->radius <= 20;
}

bool isLight(const engine::Node& n) {
  auto* i = dynamic_cast<const engine::Image*>(&n);
  return i && i->file() == "escena6/luz.png";
}

void frames(GameHarness& h, int n) {
  for (int i = 0; i < n; ++i) h.engine().advanceFrame();
}

void tapHome(GameHarness& h) {
  auto* home = h.findFirst([](const engine::Node& n) {
    auto* b = dynamic_cast<const engine::Button*>(&n);
    return b && b->file() == "bhome.png";
  });
  ASSERT_NE(home, nullptr);
  const engine::Point at = h.centre(*home);
  h.tap(at.x, at.y);
}

TEST(Bubbles, RiseInPairsEvery51FramesFromBothSides) {
  GameHarness h(options(4, 1280, 720));
  Watch bubbles(h, 4, isBubble);
  std::vector<int> releases;
  for (int frame = 1; frame <= 51 * 5; ++frame) {
    h.engine().advanceFrame();
    auto fresh = bubbles.fresh();
    if (fresh.empty()) continue;
    releases.push_back(frame);
    ASSERT_EQ(fresh.size(), 2u) << "frame " << frame;
    // One from each side: x0 = 10 + LEFT/2 and 900 - LEFT/2, give or take 100.
    const float x0[] = {10 - 80, 900 + 80};
    for (int i = 0; i < 2; ++i) {
      auto* b = static_cast<engine::Circle*>(fresh[i]);
      EXPECT_GE(b->x, x0[i] - 100);
      EXPECT_LE(b->x, x0[i] + 100);
      EXPECT_FLOAT_EQ(b->y, game::ALTO + 100);
      EXPECT_GE(b->radius, 6);
      EXPECT_LE(b->radius, 20);
      EXPECT_FLOAT_EQ(b->fill.a, 0.4f);
      EXPECT_FLOAT_EQ(b->stroke.a, 0.7f);
      EXPECT_FLOAT_EQ(b->strokeWidth, 1);
    }
  }
  ASSERT_EQ(releases.size(), 5u);
  for (std::size_t i = 0; i < releases.size(); ++i)
    EXPECT_EQ(releases[i], 51 * static_cast<int>(i + 1));
}

TEST(Bubbles, AreGoneOnceTheyReachTheTop) {
  GameHarness h(options(4));
  Watch bubbles(h, 4, isBubble);
  frames(h, 51);
  auto first = bubbles.fresh();
  ASSERT_EQ(first.size(), 2u);
  std::vector<std::weak_ptr<engine::Node>> pair;
  for (auto* b : first) pair.push_back(b->shared_from_this());
  float highest = game::ALTO + 100;
  const double released = h.now();
  while (h.now() < released + 10000 + 2 * kFrameMs) {
    h.engine().advanceFrame();
    for (auto& b : pair)
      if (auto n = b.lock(); n && n->parent()) highest = std::min(highest, n->y);
  }
  EXPECT_LT(highest, -90);
  for (auto& b : pair) {
    auto n = b.lock();
    EXPECT_TRUE(!n || !n->parent()) << "a bubble is still there after 10 s";
  }
  // Two every 51 frames, each living at most 10 s: never more than about two dozen.
  EXPECT_LE(bubbles.live(), 2u * (10000 / (51 * kFrameMs) + 1));
}

TEST(Lights, RiseOneEvery51FramesAndAreGoneAtTheTop) {
  GameHarness h(options(6));
  Watch lights(h, 6, isLight);
  std::vector<int> releases;
  std::vector<std::weak_ptr<engine::Node>> all;
  for (int frame = 1; frame <= 51 * 4; ++frame) {
    h.engine().advanceFrame();
    auto fresh = lights.fresh();
    if (fresh.empty()) continue;
    releases.push_back(frame);
    ASSERT_EQ(fresh.size(), 1u);
    engine::Node* l = fresh[0];
    all.push_back(l->shared_from_this());
    EXPECT_GE(l->x, 1);
    EXPECT_LE(l->x, game::ANCHO);
    EXPECT_FLOAT_EQ(l->y, game::ALTO + 100);
    EXPECT_GE(l->xScale, 0.2f - 1e-5f);
    EXPECT_LE(l->xScale, 1.1f + 1e-5f);
    EXPECT_FLOAT_EQ(l->xScale, l->yScale);
  }
  ASSERT_EQ(releases.size(), 4u);
  for (std::size_t i = 0; i < releases.size(); ++i)
    EXPECT_EQ(releases[i], 51 * static_cast<int>(i + 1));
  // Behind the bellflowers.
  auto* light = all[0].lock().get();
  ASSERT_NE(light, nullptr);
  auto flowers = h.named("campanillas");
  if (!flowers.empty()) {
    const engine::Group* view = h.engine().scenes().current()->view();
    EXPECT_LT(view->indexOf(light->parent()), view->indexOf(flowers[0]));
  }
  h.advance(20000 + kFrameMs);
  auto first = all[0].lock();
  EXPECT_TRUE(!first || !first->parent()) << "the first light is still there after 20 s";
}

// Nothing is released once the scene has begun to leave, and the count carries over to the
// next visit.
struct Leaving {
  int scene;
  bool (*match)(const engine::Node&);
};

class ReleasesWhileLeaving : public ::testing::TestWithParam<Leaving> {};

TEST_P(ReleasesWhileLeaving, StopAndTheCountGoesOnOnTheNextVisit) {
  const Leaving l = GetParam();
  GameHarness h(options(l.scene));
  Watch watch(h, l.scene, l.match);
  frames(h, 51);
  ASSERT_FALSE(watch.fresh().empty());
  frames(h, 40);
  // Leaving from the home button, the count at 41; the fade lasts 18 frames, which would
  // otherwise have brought the next release.
  tapHome(h);
  ASSERT_EQ(h.scene(), "intro");
  int during = 0;
  for (int i = 0; i < 25; ++i) {
    h.engine().advanceFrame();
    during += static_cast<int>(watch.fresh().size());
  }
  EXPECT_EQ(during, 0);

  // Back: the count goes on from 41 where it stopped, so the next release is 10 frames away.
  h.engine().scenes().gotoScene("puzzle" + std::to_string(l.scene), engine::Transition::fade(300));
  int framesToRelease = 0;
  for (int i = 1; i <= 60 && framesToRelease == 0; ++i) {
    h.engine().advanceFrame();
    if (!watch.fresh().empty()) framesToRelease = i;
  }
  EXPECT_EQ(framesToRelease, 10);
}

INSTANTIATE_TEST_SUITE_P(Scenery, ReleasesWhileLeaving,
                         ::testing::Values(Leaving{4, isBubble}, Leaving{6, isLight}),
                         [](const auto& info) {
                           return info.param.scene == 4 ? "bubbles" : "lights";
                         });

// The insects' paths use t, the time since the scene was first loaded in the run.
struct Path {
  std::string file;
  float homeX, reachX, periodX, homeY, reachY, periodY;
};

void expectOnPath(GameHarness& h, const Path& p, double base) {
  auto nodes = h.showing(p.file, h.engine().scenes().current()->view());
  ASSERT_EQ(nodes.size(), 1u) << p.file;
  const double t = h.now() - base;
  EXPECT_NEAR(nodes[0]->x, p.homeX + p.reachX * std::sin(t / p.periodX), 0.01) << p.file;
  EXPECT_NEAR(nodes[0]->y, p.homeY + p.reachY * std::sin(t / p.periodY), 0.01) << p.file;
}

TEST(Insects, FlyAlongTheirWavesOnATimeBaseThatOutlivesTheVisits) {
  const std::vector<Path> dinosaurs = {
      {"escena1/libelula1.png", 1162, -1600, 18200, 272, 30, 1000},
      {"escena1/libelula2.png", 62, -1600, 18700, 192, 30, 1000},
  };
  const std::vector<Path> farm = {
      {"escena2/mariposa1.png", 48, 1000, 20000, 226, 40, 1000},
      {"escena2/mariposa2.png", 808, 1000, 30000, 225, 80, 2000},
      {"escena2/abeja.png", 237, 1000, 27000, 119, 40, 1000},
      {"escena2/mosca.png", 637, 1400, 27000, 119, 40, 1000},
  };
  // Start elsewhere, so that the first load of each scene comes later than the launch.
  GameHarness h(options(7));
  h.advance(1000);
  const double dinosaursLoaded = h.now();
  h.engine().scenes().gotoScene("puzzle1", engine::Transition::fade(300));
  h.advance(5000);
  for (const auto& p : dinosaurs) expectOnPath(h, p, dinosaursLoaded);

  h.engine().scenes().gotoScene("puzzle2", engine::Transition::fade(300));
  const double farmLoaded = h.now();
  h.advance(7000);
  for (const auto& p : farm) expectOnPath(h, p, farmLoaded);
  auto second = h.showing("escena2/mariposa2.png");
  ASSERT_EQ(second.size(), 1u);
  EXPECT_FLOAT_EQ(second[0]->xScale, -1);

  // A later visit goes on from the first one's time base.
  h.engine().scenes().gotoScene("puzzle1", engine::Transition::fade(300));
  h.advance(3000);
  for (const auto& p : dinosaurs) expectOnPath(h, p, dinosaursLoaded);
  auto mirrored = h.showing("escena1/libelula2.png");
  ASSERT_EQ(mirrored.size(), 1u);
  EXPECT_FLOAT_EQ(mirrored[0]->xScale, -1);

  // Above the silhouettes, which are laid out when the scene has come in.
  const engine::Group* view = h.engine().scenes().current()->view();
  const int insects = view->indexOf(mirrored[0]->parent());
  for (const auto& c : game::puzzleData(1).characters) {
    auto s = h.showing("escena1/" + c.name + ".png", view);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_LT(view->indexOf(s[0]), insects) << c.name;
  }
}

TEST(Insects, StopWhereTheyAreWhileTheSceneLeaves) {
  GameHarness h(options(2));
  h.advance(2000);
  auto bee = h.showing("escena2/abeja.png");
  ASSERT_EQ(bee.size(), 1u);
  tapHome(h);
  const float x = bee[0]->x, y = bee[0]->y;
  frames(h, 10);  // the fade is still under way; the view is still there
  EXPECT_FLOAT_EQ(bee[0]->x, x);
  EXPECT_FLOAT_EQ(bee[0]->y, y);
}

}  // namespace
