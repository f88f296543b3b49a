#include "engine/resources/resources.hpp"

#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A folder of large pictures (too large for the shared pages) and a software renderer.
struct ResourcesTest : ::testing::Test {
  std::filesystem::path folder =
      std::filesystem::temp_directory_path() /
      ("wombaloo-resources-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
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

}  // namespace
