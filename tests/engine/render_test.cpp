#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>

#include "engine/display/circle.hpp"
#include "engine/display/rect.hpp"
#include "engine_fixture.hpp"

namespace {

// Starts at 320x240 instead of the fixture's 960x720, so one screen pixel is exactly three content
// units and there are no bars at the sides.
struct RenderTest : EngineFixture {
  void SetUp() override { start(320, 240); }
  engine::Group& stage() { return engine->stage(); }
};

// Mean per-channel difference and the share of pixels differing by more than 48 in a channel.
struct Difference {
  // The defaults are the worst possible result, so a comparison that can't take place fails both
  // limits instead of passing as equal.
  double mean = 255, share = 1;
};

Difference compare(const std::string& a, const std::string& b) {
  SDL_Surface* sa = IMG_Load(a.c_str());
  SDL_Surface* sb = IMG_Load(b.c_str());
  Difference d;
  // A picture that fails to load or has another size leaves the defaults in place. Equal sizes
  // also keep the loops below inside both surfaces.
  if (sa && sb && sa->w == sb->w && sa->h == sb->h) {
    // With both in RGBA32 the bytes of a pixel lie in the order R, G, B, A whatever format the
    // files had, so 4 * x + c is channel c of pixel x.
    SDL_Surface* ca = SDL_ConvertSurfaceFormat(sa, SDL_PIXELFORMAT_RGBA32, 0);
    SDL_Surface* cb = SDL_ConvertSurfaceFormat(sb, SDL_PIXELFORMAT_RGBA32, 0);
    double sum = 0;
    long far = 0;
    for (int y = 0; y < ca->h; ++y) {
      // Rows are stepped by pitch, not by 4 * w, since a surface may pad its rows.
      auto* ra = static_cast<Uint8*>(ca->pixels) + y * ca->pitch;
      auto* rb = static_cast<Uint8*>(cb->pixels) + y * cb->pitch;
      for (int x = 0; x < ca->w; ++x) {
        int worst = 0;
        // Alpha, the fourth byte, is left out.
        for (int c = 0; c < 3; ++c) {
          const int diff = std::abs(ra[4 * x + c] - rb[4 * x + c]);
          sum += diff;
          worst = std::max(worst, diff);
        }
        // A pixel counts once, by its worst channel: differences of 10, 60 and 50 add 120 to the
        // sum but one to far.
        if (worst > 48) ++far;
      }
    }
    d.mean = sum / (3.0 * ca->w * ca->h);
    d.share = static_cast<double>(far) / (ca->w * ca->h);
    SDL_FreeSurface(ca);
    SDL_FreeSurface(cb);
  }
  // Freed outside the branch, since one picture may have loaded where the other did not.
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
  // The negative horizontal scale mirrors the picture.
  auto mirrored = engine->newImage(stage(), "pictures/checker.png", 120, 120);
  mirrored->xScale = -3;
  mirrored->yScale = 3;
  mirrored->alpha = 0.5f;

  const std::string shot = ::testing::TempDir() + "/render_reference_shot.png";
  ASSERT_TRUE(engine->screenshot(shot));
  const std::string reference = std::string(WOMBALOO_FIXTURES) + "/reference/shapes.png";
  // With this variable set the new shot becomes the reference before the comparison, which then
  // compares the picture with itself; such a run renews the reference and checks nothing else.
  if (std::getenv("WOMBALOO_UPDATE_REFERENCES"))
    std::filesystem::copy_file(shot, reference, std::filesystem::copy_options::overwrite_existing);
  const Difference d = compare(shot, reference);
  // The mean catches a slight shift over the whole picture, the share a strong one in a small
  // place. At 320x240 there are 76800 pixels, so fewer than 768 may be far off.
  EXPECT_LT(d.mean, 2.0) << "see " << shot;
  EXPECT_LT(d.share, 0.01) << "see " << shot;
}

TEST_F(RenderTest, TrianglesSharingATextureBatchIntoOneDrawCall) {
  for (int i = 0; i < 1000; ++i)
    engine->newImage(stage(), "pictures/checker.png", i % 960, i % 720);
  // The stage is not emptied between the checks below: each draw list covers the pictures added so
  // far.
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
  // Batches follow the drawing order, so the last small picture can't join the first batch across
  // the large one: shared page, large picture, shared page again.
  EXPECT_EQ(engine->buildDrawList().drawCalls(), 3u);
}

TEST_F(RenderTest, HiddenTransparentAndMissingPicturesDrawNothing) {
  ::testing::internal::CaptureStderr();
  auto missing = engine->newImage(stage(), "pictures/absent.png");
  auto broken = engine->newImage(stage(), "pictures/broken.png");
  engine->newImage(stage(), "pictures/absent.png");
  // Ends the capture, so it has to come after the third request, the one that could report
  // absent.png again.
  const std::string err = ::testing::internal::GetCapturedStderr();
  auto hidden = engine->newImage(stage(), "pictures/checker.png");
  hidden->visible = false;
  auto clear = engine->newImage(stage(), "pictures/checker.png");
  clear->alpha = 0;
  EXPECT_EQ(engine->buildDrawList().drawCalls(), 0u);
  // The first and the last occurrence are at the same place unless the name appears twice.
  EXPECT_EQ(err.find("absent.png"), err.rfind("absent.png")) << "reported once: " << err;
  EXPECT_NE(err.find("broken.png"), std::string::npos) << err;
  EXPECT_FALSE(missing->hit({480, 360}));
}

TEST_F(RenderTest, SpritePlaysItsSequenceOnTheClock) {
  // Four frames in 400 ms are 100 ms each. After 250 ms two have passed, which gives 1 + 2 = 3;
  // after 450 ms the loop is 50 ms into its second round, on frame 1 again.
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
  // A plain picture takes two triangles, 6 indices, so two of them would make 12. More than that
  // shows that a bent picture was split into a finer mesh.
  EXPECT_GT(list.indices.size(), 12u);
}

TEST_F(RenderTest, ASlowBulgeChangesThePictureInWholePixelSteps) {
  // A picture swelling by a thousandth at a time: its grid changes shape only when
  // its farthest corner has moved a whole pixel, not in every frame.
  auto bulging = engine->newImage(stage(), "pictures/large.png", 480, 360);
  bulging->setScale(3);  // 300 pixels across on the screen
  bulging->bulge = true;
  std::vector<float> last;
  int shapes = 0;
  for (int step = 0; step <= 100; ++step) {
    bulging->bulgeIntensity = 1.1f + step * 0.001f;
    const auto& list = engine->buildDrawList();
    std::vector<float> corners;
    for (const auto& v : list.vertices) corners.insert(corners.end(), {v.x, v.y});
    if (corners != last) ++shapes;
    last = std::move(corners);
  }
  // The farthest corner moves about 6 pixels over this swell.
  EXPECT_GE(shapes, 3);
  EXPECT_LE(shapes, 10);
}

}  // namespace

namespace {

// The screen's pixels as the last frame left them.
std::vector<Uint32> screenPixels(engine::Engine& e) {
  // Takes the size from the renderer at each call, so it stays right after a resize. The rows are
  // packed without padding, hence the pitch of w * 4.
  int w = 0, h = 0;
  SDL_GetRendererOutputSize(e.sdlRenderer(), &w, &h);
  std::vector<Uint32> pixels(static_cast<std::size_t>(w) * h);
  SDL_RenderReadPixels(e.sdlRenderer(), nullptr, SDL_PIXELFORMAT_ARGB8888, pixels.data(), w * 4);
  return pixels;
}

// The pixels of a saved picture, as screenPixels gives them.
std::vector<Uint32> savedPixels(const std::string& file) {
  std::vector<Uint32> pixels;
  if (SDL_Surface* loaded = IMG_Load(file.c_str())) {
    if (SDL_Surface* s = SDL_ConvertSurfaceFormat(loaded, SDL_PIXELFORMAT_ARGB8888, 0)) {
      pixels.resize(static_cast<std::size_t>(s->w) * s->h);
      for (int y = 0; y < s->h; ++y)
        std::memcpy(
            pixels.data() + static_cast<std::size_t>(y) * s->w,
            static_cast<const Uint8*>(s->pixels) + static_cast<std::ptrdiff_t>(y) * s->pitch,
            static_cast<std::size_t>(s->w) * 4);
      SDL_FreeSurface(s);
    }
    SDL_FreeSurface(loaded);
  }
  return pixels;
}

// Gives the largest difference in one colour channel, 0 to 255. Sizes that differ count as 255, so
// they can't pass as equal. The shifts pick blue, green and red from ARGB8888 and leave alpha out;
// the casts to int come before the subtraction because unsigned values would wrap below zero.
int worstChannelDifference(const std::vector<Uint32>& a, const std::vector<Uint32>& b) {
  int worst = a.size() == b.size() ? 0 : 255;
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i)
    for (int shift : {0, 8, 16})
      worst = std::max(worst, std::abs(static_cast<int>((a[i] >> shift) & 0xFF) -
                                       static_cast<int>((b[i] >> shift) & 0xFF)));
  return worst;
}

TEST_F(RenderTest, StillLayersComposedOnceShowWhatAFreshDrawShows) {
  // Two translucent full-screen layers stay still; a ring moves over them.
  for (float a : {0.6f, 0.5f}) {
    auto layer = std::make_shared<engine::Rect>(960, 720);
    layer->x = 480;
    layer->y = 360;
    layer->fill = {a, 0.3f, 1 - a, a};
    stage().insert(layer);
  }
  auto picture = engine->newImage(stage(), "pictures/large.png", 480, 360);
  auto ring = std::make_shared<engine::Circle>(60);
  ring->fill = {1, 1, 0, 0.7f};
  stage().insert(ring);
  std::vector<double> painted;
  for (int frame = 0; frame < 7; ++frame) {
    ring->x = 100.0f + 90 * frame;
    ring->y = 200.0f + 40 * frame;
    if (frame == 4) picture->rotation = 10;  // a still layer changes: composed again
    engine->render();
    painted.push_back(engine->lastScreensPainted());
    const std::string shot = ::testing::TempDir() + "/still_layers_fresh.png";
    const std::vector<Uint32> shown = screenPixels(*engine);
    ASSERT_TRUE(engine->screenshot(shot));  // drawn afresh, nothing reused
    EXPECT_LE(worstChannelDifference(shown, savedPixels(shot)), 1) << "frame " << frame;
    EXPECT_TRUE(screenPixels(*engine) == shown) << "the screenshot left the screen as it was";
  }
  // Composed at the second frame, reused at the third: a copy and the ring, not three layers;
  // after the change, composed again once it has stayed still for a frame.
  EXPECT_GT(painted[0], 2.0);
  EXPECT_LT(painted[2], 1.2);
  EXPECT_LT(painted[6], 1.2);
}

TEST_F(RenderTest, FramesRepaintedWhereTheyChangedShowWhatAFreshPaintShows) {
  // A scene with every kind of piece the rasteriser paints: a fill, translucent layers, a
  // picture copied at its own size, pictures stretched and mirrored, rotated and bulging ones
  // (triangles), a circle (a fan of triangles) and a ring.
  auto backdrop = std::make_shared<engine::Rect>(960, 720);
  backdrop->x = 480;
  backdrop->y = 360;
  backdrop->fill = {0.1f, 0.2f, 0.3f, 1};
  stage().insert(backdrop);
  auto layer = std::make_shared<engine::Rect>(600, 400);
  layer->x = 400;
  layer->y = 300;
  layer->fill = {0.9f, 0.5f, 0.1f, 0.5f};
  stage().insert(layer);
  auto large = engine->newImage(stage(), "pictures/large.png", 480, 360);
  large->setScale(3);  // at its own size on the screen, a third of the content's scale
  auto stretched = engine->newImage(stage(), "pictures/checker.png", 200, 200);
  stretched->setScale(5.3f);
  auto mirrored = engine->newImage(stage(), "pictures/checker.png", 700, 500);
  mirrored->xScale = -4;
  mirrored->yScale = 4;
  mirrored->alpha = 0.7f;
  auto turned = engine->newImage(stage(), "pictures/checker.png", 600, 200);
  turned->setScale(4);
  turned->rotation = 30;
  auto bulging = engine->newImage(stage(), "pictures/large.png", 300, 500);
  bulging->bulge = true;
  bulging->bulgeIntensity = 1.2f;
  auto ball = std::make_shared<engine::Circle>(70);
  ball->x = 100;
  ball->y = 600;
  ball->fill = {0.2f, 0.9f, 0.4f, 0.8f};
  stage().insert(ball);
  auto ring = std::make_shared<engine::Circle>(50);
  ring->x = 800;
  ring->y = 150;
  ring->fill = {1, 1, 1, 0};
  ring->stroke = {1, 0, 1, 1};
  ring->strokeWidth = 12;
  stage().insert(ring);
  auto dot = std::make_shared<engine::Circle>(12);
  dot->x = 150;
  dot->y = 150;
  dot->fill = {1, 0, 0, 1};
  stage().insert(dot);
  std::shared_ptr<engine::Rect> added;

  struct Step {
    const char* what;
    std::function<void()> change;
  };
  const std::vector<Step> steps = {
      {"the first frame", [] {}},
      {"nothing changes", [] {}},
      {"a circle moves", [&] { ball->x += 90; }},
      {"a stretched picture moves by less than a pixel", [&] { stretched->x += 0.4f; }},
      {"a stretched picture moves under a translucent layer", [&] { stretched->y += 37; }},
      {"a stretched picture grows", [&] { stretched->setScale(5.9f); }},
      {"a dot moves over a corner of a stretched picture", [&] { dot->x += 25; }},
      {"and over its middle", [&] { dot->y += 60; }},
      {"a rotated picture turns", [&] { turned->rotation = 41; }},
      {"a mirrored picture moves", [&] { mirrored->x -= 55; }},
      {"a bulge swells", [&] { bulging->bulgeIntensity = 1.27f; }},
      {"a ring changes colour",
       [&] {
         ring->stroke = {0, 1, 1, 1};
       }},
      {"a picture becomes translucent (blended now)", [&] { large->alpha = 0.6f; }},
      {"a piece appears",
       [&] {
         added = std::make_shared<engine::Rect>(90, 60);
         added->x = 420;
         added->y = 420;
         added->fill = {1, 1, 0, 0.6f};
         stage().insert(added);
       }},
      {"pieces change order",
       [&] {
         ball->toFront();
         layer->toFront();
       }},
      {"a piece vanishes", [&] { added->removeSelf(); }},
      {"a picture is tinted",
       [&] {
         stretched->tint = {1, 0.5f, 0.5f, 1};
       }},
      {"the backdrop goes and the screen is cleared", [&] { backdrop->visible = false; }},
      {"a circle moves over the cleared screen", [&] { ball->y -= 70; }},
      {"everything moves: the screen's shape changes", [&] { engine->resize(300, 240); }},
      {"and back", [&] { engine->resize(320, 240); }},
  };
  int repaintedInPart = 0;
  for (const auto& step : steps) {
    step.change();
    engine->render();
    const std::vector<Uint32> shown = screenPixels(*engine);
    if (engine->lastScreensPainted() < 2.0) ++repaintedInPart;
    const std::string shot = ::testing::TempDir() + "/repainted_fresh.png";
    ASSERT_TRUE(engine->screenshot(shot));
    const std::vector<Uint32> fresh = savedPixels(shot);
    ASSERT_EQ(shown.size(), fresh.size());
    long differing = 0;
    for (std::size_t i = 0; i < shown.size(); ++i)
      differing += (shown[i] & 0xFFFFFF) != (fresh[i] & 0xFFFFFF);
    EXPECT_EQ(differing, 0) << step.what;
  }
  EXPECT_GE(repaintedInPart, 8) << "most steps repaint only part of the screen";
}

TEST_F(RenderTest, NothingIsDrawnOffScreenOrUnderAnOpaqueFullScreenPicture) {
  auto backdrop = std::make_shared<engine::Rect>(960, 720);
  backdrop->x = 480;
  backdrop->y = 360;
  stage().insert(backdrop);
  auto beneath = std::make_shared<engine::Circle>(50);
  beneath->x = 300;
  beneath->y = 300;
  stage().insert(beneath);
  // Centred at 480, 360 it spans -20 to 980 and -40 to 760, past each edge of the 960x720 content.
  // The pieces inserted before it lie beneath it.
  auto cover = std::make_shared<engine::Rect>(1000, 800);
  cover->x = 480;
  cover->y = 360;
  cover->fill = {0.2f, 0.4f, 0.6f, 1};
  stage().insert(cover);
  auto offScreen = std::make_shared<engine::Rect>(40, 40);
  // Spans 1180 to 1220, beyond the right edge at 960.
  offScreen->x = 1200;
  offScreen->y = 360;
  stage().insert(offScreen);
  const auto& list = engine->buildDrawList();
  EXPECT_TRUE(list.coversScreen);
  EXPECT_EQ(list.indices.size(), 6u) << "only the cover's two triangles";
  EXPECT_FALSE(list.batches.front().blend) << "an opaque colour is copied, not blended";
  // A cover that is not quite opaque hides nothing: the backdrop is the last opaque one now.
  cover->alpha = 0.99f;
  // The backdrop and the cover take 6 indices each; the circle between them brings the total above
  // 12.
  EXPECT_GT(engine->buildDrawList().indices.size(), 12u);
}

TEST_F(RenderTest, TheSharedPageGrowsAndKeepsWhatItHolds) {
  // Forty distinct small pictures: the page opened for the white patch grows several times.
  std::vector<engine::TexturePtr> pictures;
  for (int i = 0; i < 40; ++i) {
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 100, 100, 32, SDL_PIXELFORMAT_ARGB8888);
    // A colour of its own for each picture, within a byte: i = 39 gives red 234 and green 21.
    SDL_FillRect(s, nullptr, SDL_MapRGBA(s->format, 6 * i, 255 - 6 * i, 128, 255));
    pictures.push_back(engine->resources().textureFromSurface(s, "patch" + std::to_string(i)));
    SDL_FreeSurface(s);
  }
  ASSERT_TRUE(pictures.front()->shared());
  EXPECT_EQ(pictures.front()->sdl(), pictures.back()->sdl()) << "one page, grown";
  // The first picture was placed before the page grew, so its pixels had to be carried over; the
  // last was placed after.
  for (int i : {0, 39}) {
    stage().removeAll();
    auto image = std::make_shared<engine::Image>(pictures[i], "patch");
    image->x = 480;
    image->y = 360;
    // 100 pixels at scale 4 cover 400 units, about 133 screen pixels, so the patch lies over the
    // middle one read below.
    image->setScale(4);
    stage().insert(image);
    engine->render();
    // Row 120, column 160 of a screen 320 pixels wide.
    const Uint32 middle = screenPixels(*engine)[120 * 320 + 160];
    EXPECT_EQ((middle >> 16) & 0xFF, static_cast<Uint32>(6 * i)) << "patch " << i;
    EXPECT_EQ((middle >> 8) & 0xFF, static_cast<Uint32>(255 - 6 * i)) << "patch " << i;
  }
}

TEST_F(RenderTest, ClearPartsOfALargePictureAreLeftOutAndOpaquePicturesAreCopied) {
  // A 512x512 picture clear but for a band across its upper half, and the same all but clear
  // (black at 1/255 opacity, which shows as nothing on the black screen) so it has no clear
  // parts.
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, 512, 512, 32, SDL_PIXELFORMAT_ARGB8888);
  const SDL_Rect band{0, 0, 512, 300};
  SDL_FillRect(s, nullptr, 0x01000000u);
  SDL_FillRect(s, &band, 0xFF336699u);
  auto faint = engine->resources().textureFromSurface(s, "faint");
  SDL_FillRect(s, nullptr, 0);
  SDL_FillRect(s, &band, 0xFF336699u);
  auto banded = engine->resources().textureFromSurface(s, "banded");
  SDL_FillRect(s, nullptr, 0xFF336699u);
  auto solid = engine->resources().textureFromSurface(s, "solid");
  SDL_FreeSurface(s);
  EXPECT_FALSE(banded->opaque());
  EXPECT_TRUE(solid->opaque());
  auto image = std::make_shared<engine::Image>(banded, "banded");
  image->x = 480;
  image->y = 360;
  stage().insert(image);
  const std::string full = ::testing::TempDir() + "/banded_full.png";
  ASSERT_TRUE(engine->screenshot(full));
  const std::vector<Uint32> shown = savedPixels(full);
  // At a third of its size the picture is not cut: SDL's software renderer would stretch each
  // part on its own, leaving a line across the band where they meet.
  EXPECT_EQ(engine->buildDrawList().indices.size(), 6u);
  // What is shown is what the whole picture drawn as one shows.
  stage().removeAll();
  auto whole = std::make_shared<engine::Image>(faint, "faint");
  whole->x = 480;
  whole->y = 360;
  stage().insert(whole);
  EXPECT_EQ(engine->buildDrawList().indices.size(), 6u);
  engine->render();
  EXPECT_LE(worstChannelDifference(shown, screenPixels(*engine)), 1);
  stage().removeAll();
  auto opaque = std::make_shared<engine::Image>(solid, "solid");
  stage().insert(opaque);
  EXPECT_FALSE(engine->buildDrawList().batches.front().blend);
}

}  // namespace
