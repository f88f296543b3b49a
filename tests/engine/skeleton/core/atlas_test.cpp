/*
 * Feeds atlas text to the parser and checks the pages, regions and texture coordinates that come
 * out, or the error message when the text is refused. Two fixtures holding the same atlas in
 * different layouts go through one set of expectations, so both layouts have to give equal
 * results. Short inline texts cover single keys, sorting and lookup, and a table pairs each
 * malformed text with a part of its message. The last tests cut valid files at every length and
 * parse random text, asking only that the outcome is consistent.
 */
#include "engine/skeleton/core/atlas.hpp"

#include <gtest/gtest.h>

#include "engine/skeleton/core/test_util.hpp"

namespace engine::skeleton {
namespace {

using test::readFixture;

// For texts that should parse. A failure is reported with the parser's message, and the empty
// Atlas returned then lets the caller go on without reading an empty optional.
Atlas mustParse(const std::string& text) {
  std::string error;
  std::optional<Atlas> atlas = parseAtlas(text, error);
  EXPECT_TRUE(atlas) << error;
  return atlas ? *atlas : Atlas{};
}

void expectHeroRegions(const Atlas& atlas) {
  // A failed ASSERT leaves this helper only, not the test that called it. It keeps the pages[0]
  // lines below from indexing an empty vector.
  ASSERT_EQ(atlas.pages.size(), 1u);
  EXPECT_EQ(atlas.pages[0].name, "hero.png");
  EXPECT_EQ(atlas.pages[0].width, 128);
  EXPECT_EQ(atlas.pages[0].height, 64);
  EXPECT_EQ(atlas.pages[0].minFilter, TextureFilter::Linear);
  EXPECT_EQ(atlas.pages[0].magFilter, TextureFilter::Linear);
  ASSERT_EQ(atlas.regions.size(), 2u);

  const AtlasRegion* body = atlas.findRegion("body");
  ASSERT_TRUE(body);
  EXPECT_FALSE(body->rotate);
  EXPECT_EQ(body->x, 2);
  EXPECT_EQ(body->width, 40);
  EXPECT_EQ(body->originalHeight, 60);
  EXPECT_FLOAT_EQ(body->u, 2.0f / 128);
  // The right edge is x plus width over the page width: (2 + 40) / 128.
  EXPECT_FLOAT_EQ(body->u2, 42.0f / 128);
  EXPECT_FLOAT_EQ(body->v2, 62.0f / 64);

  // The hero fixture: arm covers page x 44-92, y 2-18.
  const AtlasRegion* arm = atlas.findRegion("arm");
  ASSERT_TRUE(arm);
  EXPECT_TRUE(arm->rotate);
  EXPECT_EQ(arm->degrees, 90);
  // Width and height stay those of the upright image. On the page the rotated region takes 48
  // across and 16 down.
  EXPECT_EQ(arm->width, 16);
  EXPECT_EQ(arm->height, 48);
  EXPECT_EQ(arm->originalWidth, 20);
  EXPECT_EQ(arm->originalHeight, 50);
  EXPECT_EQ(arm->offsetX, 2);
  EXPECT_EQ(arm->offsetY, 1);
  EXPECT_EQ(arm->index, -1);
  // The corners in page fractions: 44/128 and 2/64 for the first, 92/128 and 18/64 for the second.
  // The span is 48 wide and 16 high, the sides swapped by the rotation.
  EXPECT_FLOAT_EQ(arm->u, 0.34375f);
  EXPECT_FLOAT_EQ(arm->v, 0.03125f);
  EXPECT_FLOAT_EQ(arm->u2, 0.71875f);
  EXPECT_FLOAT_EQ(arm->v2, 0.28125f);
}

TEST(Atlas, ReadsTheOldPositionalLayout) {
  expectHeroRegions(mustParse(readFixture("hero.atlas")));
}

TEST(Atlas, ReadsThe4xKeyedLayout) {
  expectHeroRegions(mustParse(readFixture("hero_4x.atlas")));
}

TEST(Atlas, AcceptsCrLfAndHeaderLines) {
  std::string text = readFixture("hero.atlas");
  std::string crlf;
  // Turns each line feed into a carriage return and line feed, so the same expectations show that
  // no stray carriage return ends up in a name or number.
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  expectHeroRegions(mustParse(crlf));
  // Blank lines and key lines ahead of the first page name must not be taken for a page.
  expectHeroRegions(mustParse("\n\nversion: 4.1\nscale: 1\n\n" + text));
}

TEST(Atlas, ReadsSeveralPagesAndPageKeys) {
  // The blank lines end the first page's block, so b.png is read as a page and not as another
  // region. The regions also differ in form: one gives bounds, two gives xy and size.
  Atlas atlas = mustParse(
      "a.png\nsize: 32,32\nfilter: MipMapLinearLinear, Linear\nrepeat: xy\npma: true\n"
      "one\nbounds: 0,0,8,8\n\n\nb.png\nsize: 16,16\nrepeat: y\ntwo\nxy: 8,8\nsize: 8,8\n"
      "split: 1,2,3,4\npad: 0,0,0,0\nmystery: 7, 8\nnote: not, numbers\n");
  ASSERT_EQ(atlas.pages.size(), 2u);
  EXPECT_TRUE(atlas.pages[0].premultipliedAlpha);
  EXPECT_TRUE(atlas.pages[0].repeatX);
  EXPECT_TRUE(atlas.pages[0].repeatY);
  EXPECT_EQ(atlas.pages[0].minFilter, TextureFilter::MipMapLinearLinear);
  EXPECT_FALSE(atlas.pages[1].repeatX);
  EXPECT_TRUE(atlas.pages[1].repeatY);
  const AtlasRegion* two = atlas.findRegion("two");
  ASSERT_TRUE(two);
  EXPECT_EQ(two->page, 1);
  // Region two starts at 8 on a 16 pixel page, so u is 8/16, and its lower edge is (8 + 8) / 16.
  EXPECT_FLOAT_EQ(two->u, 0.5f);
  EXPECT_FLOAT_EQ(two->v2, 1.0f);
  // Keys the parser has no field for are kept in file order if their values are integers. That
  // leaves split, pad and mystery, while note is dropped without an error.
  ASSERT_EQ(two->values.size(), 3u);
  EXPECT_EQ(two->values[0].first, "split");
  EXPECT_EQ(two->values[0].second, (std::vector<int>{1, 2, 3, 4}));
  EXPECT_EQ(two->values[2].first, "mystery");
  EXPECT_EQ(two->values[2].second, (std::vector<int>{7, 8}));
}

TEST(Atlas, SortsByIndexAndFindsFrames) {
  Atlas atlas = mustParse(
      "f.png\nsize: 64,64\nblink\nxy: 0,0\nsize: 4,4\nindex: 2\nplain\nxy: 4,0\nsize: 4,4\n"
      "blink\nxy: 8,0\nsize: 4,4\nindex: 1\nregion with spaces/and slash\nxy: 12,0\nsize: 4,4\n");
  ASSERT_EQ(atlas.regions.size(), 4u);
  // The blink with index 1 comes second in the file but sorts ahead of index 2, and regions
  // without an index go after both.
  EXPECT_EQ(atlas.regions[0].index, 1);
  EXPECT_EQ(atlas.regions[1].index, 2);
  EXPECT_EQ(atlas.regions[2].name, "plain");  // -1 last, file order kept
  EXPECT_EQ(atlas.regions[3].name, "region with spaces/and slash");
  EXPECT_EQ(atlas.findRegion("blink")->x, 8);  // first match after sorting
  EXPECT_EQ(atlas.findRegion("blink", 2)->x, 0);
  EXPECT_EQ(atlas.findRegion("blink", 5), nullptr);
  EXPECT_EQ(atlas.findRegion("missing"), nullptr);
}

TEST(Atlas, RotateAcceptsDegrees) {
  Atlas atlas = mustParse(
      "p.png\nsize: 64,64\nr\nbounds: 0,0,10,20\nrotate: 90\n"
      "s\nbounds: 0,40,10,20\nrotate: 0\nt\nbounds: 40,0,10,20\nrotate: -270\n");
  // -270 degrees is the same turn as 90, so t counts as rotated, while 0 means upright.
  EXPECT_TRUE(atlas.findRegion("r")->rotate);
  EXPECT_FALSE(atlas.findRegion("s")->rotate);
  EXPECT_TRUE(atlas.findRegion("t")->rotate);
  EXPECT_FLOAT_EQ(atlas.findRegion("r")->u2, 20.0f / 64);  // rotated: spans h across
}

// One row of the error table. The name becomes part of the test's name, so it must be unique and
// made of letters, digits and underscores.
struct BadAtlas {
  const char* name;
  const char* text;
  const char* expected;  // part of the error message
};

class AtlasErrors : public testing::TestWithParam<BadAtlas> {};

TEST_P(AtlasErrors, RejectsWithAClearMessage) {
  std::string error;
  EXPECT_FALSE(parseAtlas(GetParam().text, error));
  // Looks for a part of the message, so the wording around it may change without breaking the
  // table.
  EXPECT_NE(error.find(GetParam().expected), std::string::npos) << "error was: " << error;
}

INSTANTIATE_TEST_SUITE_P(
    Table, AtlasErrors,
    testing::Values(
        BadAtlas{"empty", "", "no page"}, BadAtlas{"only_blank", "\n\n  \n", "no page"},
        BadAtlas{"no_page_size", "p.png\nformat: RGBA8888\nr\nxy: 0,0\nsize: 1,1\n", "has no size"},
        BadAtlas{"truncated_size", "p.png\nsize: 64\n", "line 2: size: expected 2 values"},
        BadAtlas{"empty_value", "p.png\nsize: 64,\n", "'' is not an integer"},
        BadAtlas{"not_a_number", "p.png\nsize: 64,abc\n", "'abc' is not an integer"},
        BadAtlas{"trailing_junk", "p.png\nsize: 64,64x\n", "'64x' is not an integer"},
        BadAtlas{"negative_page", "p.png\nsize: -64,64\n", "out of range"},
        BadAtlas{"absurd_page", "p.png\nsize: 64,99999999999999999999999\n", "out of range"},
        BadAtlas{"huge_page", "p.png\nsize: 64,1000000\n", "out of range"},
        BadAtlas{"negative_region", "p.png\nsize: 64,64\nr\nxy: 0,0\nsize: -4,4\n", "out of range"},
        BadAtlas{"region_no_bounds", "p.png\nsize: 64,64\nr\nrotate: false\n",
                 "region 'r': missing"},
        BadAtlas{"region_name_only", "p.png\nsize: 64,64\nr", "region 'r': missing"},
        BadAtlas{"outside_page", "p.png\nsize: 64,64\nr\nxy: 60,0\nsize: 8,8\n",
                 "outside the 64x64"},
        BadAtlas{"rotated_outside", "p.png\nsize: 64,64\nr\nrotate: true\nxy: 0,0\nsize: 8,70\n",
                 "outside"},
        BadAtlas{"bad_rotate", "p.png\nsize: 64,64\nr\nrotate: maybe\nxy: 0,0\nsize: 8,8\n",
                 "'maybe' is not an integer"},
        BadAtlas{"odd_degrees", "p.png\nsize: 64,64\nr\nrotate: 45\nxy: 0,0\nsize: 8,8\n",
                 "45 degrees is not supported"},
        BadAtlas{"bad_filter", "p.png\nsize: 64,64\nfilter: Blurry,Linear\n", "unknown filter"},
        BadAtlas{"bad_repeat", "p.png\nsize: 64,64\nrepeat: z\n", "not none, x, y or xy"},
        BadAtlas{"bad_pma", "p.png\nsize: 64,64\npma: yes\n", "not true or false"},
        BadAtlas{"short_bounds", "p.png\nsize: 64,64\nr\nbounds: 0,0,8\n", "expected 4 values"},
        BadAtlas{"page_name_with_colon", "p.png\nsize: 8,8\n\nsize: 8,8\n",
                 "line 4: expected a page name"}),
    [](const testing::TestParamInfo<BadAtlas>& info) { return std::string(info.param.name); });

TEST(Atlas, EveryPrefixOfAValidFileIsHandled) {
  for (const char* fixture : {"hero.atlas", "hero_4x.atlas", "chain.atlas"}) {
    const std::string text = readFixture(fixture);
    ASSERT_FALSE(text.empty());
    // Runs from the empty text to the whole file, hence <=. A cut may still leave a valid atlas,
    // so success is allowed, but a refusal must come with a message.
    for (std::size_t n = 0; n <= text.size(); ++n) {
      std::string error;
      std::optional<Atlas> atlas = parseAtlas(std::string_view(text).substr(0, n), error);
      if (!atlas) {
        EXPECT_FALSE(error.empty()) << fixture << " prefix " << n;
      }
    }
  }
}

TEST(Atlas, GarbageNeverCrashes) {
  // The fixed seed gives the same texts on every run, so a failure can be repeated. The unsigned
  // arithmetic wraps by definition.
  std::uint32_t seed = 12345;
  auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
  // Mostly characters that mean something in an atlas, so that random texts get further into the
  // parser than arbitrary bytes would.
  const std::string alphabet = "ab:,\n\r\t 0123456789-+xytruefalse";
  for (int round = 0; round < 2000; ++round) {
    std::string text;
    const int length = static_cast<int>(next() % 200);
    // The shift drops the lowest bits, which repeat with a short period in this kind of generator.
    for (int i = 0; i < length; ++i) text += alphabet[(next() >> 8) % alphabet.size()];
    std::string error;
    std::optional<Atlas> atlas = parseAtlas(text, error);
    // Random text may happen to be valid. Then its regions must point at an existing page and stay
    // within it.
    if (atlas) {
      for (const AtlasRegion& r : atlas->regions) {
        ASSERT_LT(r.page, static_cast<int>(atlas->pages.size()));
        EXPECT_LE(r.u2, 1.0f);
        EXPECT_LE(r.v2, 1.0f);
      }
    }
  }
}

}  // namespace
}  // namespace engine::skeleton
