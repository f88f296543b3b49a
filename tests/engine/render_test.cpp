#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "engine/display/circle.hpp"
#include "engine/display/rect.hpp"
#include "engine_fixture.hpp"

namespace {

struct RenderTest : EngineFixture {
  void SetUp() override { start(320, 240); }
  engine::Group& stage() { return engine->stage(); }
};

// Mean per-channel difference and the share of pixels differing by more than 48 in a channel.
struct Difference {
  double mean = 255, share = 1;
};

Difference compare(const std::string& a, const std::string& b) {
  SDL_Surface* sa = IMG_Load(a.c_str());
  SDL_Surface* sb = IMG_Load(b.c_str());
  Difference d;
  if (sa && sb && sa->w == sb->w && sa->h == sb->h) {
    SDL_Surface* ca = SDL_ConvertSurfaceFormat(sa, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_Surface* cb = SDL_ConvertSurfaceFormat(sb, SDL_PIXELFORMAT_RGBA32, 0);
    double sum = 0;
    long far = 0;
    for (int y = 0; y < ca->h; ++y) {
      auto* ra = static_cast<Uint8*>(ca->pixels) + y * ca->pitch;
      auto* rb = static_cast<Uint8*>(cb->pixels) + y * cb->pitch;
      for (int x = 0; x < ca->w; ++x) {
        int worst = 0;
        for (int c = 0; c < 3; ++c) {
          const int diff = std::abs(ra[4 * x + c] - rb[4 * x + c]);
          sum += diff;
          worst = std::max(worst, diff);
        }
        if (worst > 48) ++far;
      }
    }
    d.mean = sum / (3.0 * ca->w * ca->h);
    d.share = static_cast<double>(far) / (ca->w * ca->h);
    SDL_FreeSurface(ca);
    SDL_FreeSurface(cb);
  }
  if (sa) SDL_FreeSurface(sa);
  if (sb) SDL_FreeSurface(sb);
  return d;
}

TEST_F(RenderTest, ScreenshotMatchesTheReferencePicture) {
  // Letterboxed 4:3 content in a 320x240 screen: scale 1/3.
  auto backdrop = std::make_shared<engine::Rect>(960, 720);
  backdrop->x = 480;
  backdrop->y = 360;
  backdrop->fill = {0.2f, 0.6f, 0.9f, 1};
  stage().insert(backdrop);
  auto circle = std::make_shared<engine::Circle>(120);
  circle->x = 300;
  circle->y = 360;
  circle->fill = {1, 1, 1, 0.5f};
  circle->stroke = {1, 1, 1, 1};
  circle->strokeWidth = 18;
  stage().insert(circle);
  auto rect = std::make_shared<engine::Rect>(240, 150);
  rect->x = 700;
  rect->y = 250;
  rect->rotation = 20;
  rect->fill = {1, 0.5f, 0, 1};
  rect->stroke = {0, 0, 0, 1};
  rect->strokeWidth = 12;
  stage().insert(rect);
  auto picture = engine->newImage(stage(), "pictures/checker.png", 700, 520);
  picture->setScale(6);
  picture->rotation = -10;
  auto mirrored = engine->newImage(stage(), "pictures/checker.png", 120, 120);
  mirrored->xScale = -3;
  mirrored->yScale = 3;
  mirrored->alpha = 0.5f;

  const std::string shot = ::testing::TempDir() + "/render_reference_shot.png";
  ASSERT_TRUE(engine->screenshot(shot));
  const std::string reference = std::string(WOMBALOO_FIXTURES) + "/reference/shapes.png";
  if (std::getenv("WOMBALOO_UPDATE_REFERENCES"))
    std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing);
  const Difference d = compare(shot, reference);
  EXPECT_LT(d.mean, 2.0) << "see " << shot;
  EXPECT_LT(d.share, 0.01) << "see " << shot;
}

TEST_F(RenderTest, TrianglesSharingATextureBatchIntoOneDrawCall) {
  for (int i = 0; i < 1000; ++i)
    engine->newImage(stage(), "pictures/checker.png", i % 960, i % 720);
  EXPECT_EQ(engine->buildDrawList().drawCalls(), 1u);
  // Small pictures and plain shapes share a page, so they batch together.
  engine->newImage(stage(), "pictures/sheet.png", 10, 10);
  stage().insert(std::make_shared<engine::Rect>(10, 10));
  stage().insert(std::make_shared<engine::Circle>(10));
  engine->newImage(stage(), "pictures/checker.png", 10, 10);
  EXPECT_EQ(engine->buildDrawList().drawCalls(), 1u);
  // A large picture has a texture of its own and starts a new batch.
  engine->newImage(stage(), "pictures/large.png", 10, 10);
  engine->newImage(stage(), "pictures/checker.png", 10, 10);
  EXPECT_EQ(engine->buildDrawList().drawCalls(), 3u);
}

TEST_F(RenderTest, HiddenTransparentAndMissingPicturesDrawNothing) {
  ::testing::internal::CaptureStderr();
  auto missing = engine->newImage(stage(), "pictures/absent.png");
  auto broken = engine->newImage(stage(), "pictures/broken.png");
  engine->newImage(stage(), "pictures/absent.png");
  const std::string err = ::testing::internal::GetCapturedStderr();
  auto hidden = engine->newImage(stage(), "pictures/checker.png");
  hidden->visible = false;
  auto clear = engine->newImage(stage(), "pictures/checker.png");
  clear->alpha = 0;
  EXPECT_EQ(engine->buildDrawList().drawCalls(), 0u);
  EXPECT_EQ(err.find("absent.png"), err.rfind("absent.png")) << "reported once: " << err;
  EXPECT_NE(err.find("broken.png"), std::string::npos) << err;
  EXPECT_FALSE(missing->hit({480, 360}));
}

TEST_F(RenderTest, SpritePlaysItsSequenceOnTheClock) {
  auto sprite =
      engine->newSprite(stage(), "pictures/sheet.png", 10, 10, 4, {{"run", 1, 4, 400, true}});
  sprite->play(engine->now());
  EXPECT_EQ(sprite->frameAt(engine->now()), 1);
  advance(250);
  EXPECT_EQ(sprite->frameAt(engine->now()), 3);
  advance(200);
  EXPECT_EQ(sprite->frameAt(engine->now()), 1);  // looped
  EXPECT_EQ(sprite->sequence(), "run");
}

TEST_F(RenderTest, DistortedAndBulgingPicturesStillDrawAsOneBatch) {
  auto picture = engine->newImage(stage(), "pictures/checker.png", 480, 360);
  picture->corners.x1 = 16;
  picture->corners.y4 = -10;
  auto bulging = engine->newImage(stage(), "pictures/checker.png", 200, 200);
  bulging->bulge = true;
  bulging->bulgeIntensity = 1.2f;
  const auto& list = engine->buildDrawList();
  EXPECT_EQ(list.drawCalls(), 1u);
  EXPECT_GT(list.indices.size(), 12u);
}

}  // namespace
