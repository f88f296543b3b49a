#include "engine/resources/resources.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

// A folder of large pictures (too large for the shared pages) and a software renderer.
struct ResourcesTest : ::testing::Test {
  // A folder of its own for each test: ctest runs them side by side, each in its own process.
  std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                 ("wombaloo-resources-" + std::to_string(::getpid()) + "-" +
                                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
  SDL_Surface* target = nullptr;
  SDL_Renderer* renderer = nullptr;
  static constexpr int kSide = 300;
  static constexpr std::size_t kBytes = kSide * kSide * 4;

  void SetUp() override {
    std::filesystem::create_directories(folder);
    for (const char* name : {"a.png", "b.png", "c.png", "d.png"}) {
      SDL_Surface* s =
          SDL_CreateRGBSurfaceWithFormat(0, kSide, kSide, 32, SDL_PIXELFORMAT_ARGB8888);
      SDL_FillRect(s, nullptr, 0xff336699u);
      ASSERT_EQ(IMG_SavePNG(s, (folder / name).string().c_str()), 0);
      SDL_FreeSurface(s);
    }
    target = SDL_CreateRGBSurfaceWithFormat(0, 64, 64, 32, SDL_PIXELFORMAT_ARGB8888);
    renderer = SDL_CreateSoftwareRenderer(target);
  }
  void TearDown() override {
    SDL_DestroyRenderer(renderer);
    SDL_FreeSurface(target);
    std::filesystem::remove_all(folder);
  }
};

TEST_F(ResourcesTest, PicturesNothingShowsAreKeptOnlyWithinTheBudgetMostRecentFirst) {
  engine::Resources resources(folder, kBytes + kBytes / 2);  // room for one unused picture
  resources.setRenderer(renderer);
  engine::TexturePtr shown = resources.texture("a.png");
  ASSERT_TRUE(shown);
  const engine::Texture* b = resources.texture("b.png").get();
  const engine::Texture* c = resources.texture("c.png").get();
  ASSERT_TRUE(b && c);
  EXPECT_EQ(resources.cachedBytes(), 3 * kBytes);  // b, now unused, still fits the budget

  engine::TexturePtr d = resources.texture("d.png");
  // b and c are unused and only one fits: c, the more recent, stays.
  EXPECT_EQ(resources.cachedBytes(), 3 * kBytes);
  EXPECT_EQ(resources.texture("c.png").get(), c);  // still cached: the same upload
  shown.reset();
  d.reset();
  resources.releaseUnused();  // a scene has gone: a, c and d are unused; c is the most recent
  EXPECT_EQ(resources.cachedBytes(), kBytes);
  EXPECT_TRUE(resources.texture("a.png"));  // dropped pictures load again when asked for
  EXPECT_EQ(resources.reportedCount(), 0u);
}

// Small pictures share pages; a page goes whole, and only when nothing on it is shown.
TEST_F(ResourcesTest, APageOfSmallPicturesGoesWholeOnceNothingOnItIsShownBeyondTheBudget) {
  // 200 x 200 pictures, 25 to a full page (beside the white patch on the first): the last five
  // open a second page.
  constexpr int kSmall = 200, kPictures = 30;
  for (int i = 0; i < kPictures; ++i) {
    SDL_Surface* s =
        SDL_CreateRGBSurfaceWithFormat(0, kSmall, kSmall, 32, SDL_PIXELFORMAT_ARGB8888);
    SDL_FillRect(s, nullptr, 0xff000000u | static_cast<Uint32>(i * 8));
    ASSERT_EQ(IMG_SavePNG(s, (folder / ("s" + std::to_string(i) + ".png")).string().c_str()), 0);
    SDL_FreeSurface(s);
  }
  auto name = [](int i) { return "s" + std::to_string(i) + ".png"; };
  constexpr std::size_t kPage = 1024 * 1024 * 4;
  struct Case {
    const char* what;
    int held;            // the picture still shown, or -1
    std::size_t budget;  // for unused pictures
    std::size_t pages;   // pages left
  } cases[] = {
      {"nothing shown, no budget: the second page goes", -1, 0, 1},
      {"one picture on the second page shown: it stays", 27, 0, 2},
      {"nothing shown, room for a page: it stays", -1, kPage, 2},
      {"shown on the first page only: the second goes", 3, 0, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    engine::Resources resources(folder, c.budget);
    resources.setRenderer(renderer);
    engine::TexturePtr held;
    std::vector<const engine::Texture*> loaded;
    for (int i = 0; i < kPictures; ++i) {
      engine::TexturePtr t = resources.texture(name(i));
      ASSERT_TRUE(t && t->shared()) << name(i);
      loaded.push_back(t.get());
      if (i == c.held) held = t;
    }
    ASSERT_EQ(resources.pageBytes(), 2 * kPage);
    resources.releaseUnused();  // a scene has gone
    EXPECT_EQ(resources.pageBytes(), c.pages * kPage);
    // The first page (with the white patch) stays, and with it what it holds.
    EXPECT_EQ(resources.texture(name(0)).get(), loaded[0]);
    // A picture of a page that went loads again, the same, when asked for.
    engine::TexturePtr again = resources.texture(name(kPictures - 1));
    ASSERT_TRUE(again);
    if (c.pages == 1)
      EXPECT_NE(again.get(), loaded.back());
    else
      EXPECT_EQ(again.get(), loaded.back());
    EXPECT_EQ(again->width(), kSmall);
  }
}

}  // namespace
