// Figures larger than the game's bounds (engine/core/limits.hpp) are refused with a message
// that names what there is too much of; a figure at the bounds is read. Built in memory, so
// the cases show the count they try.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "engine/core/limits.hpp"
#include "engine/skeleton/core/atlas.hpp"
#include "engine/skeleton/core/skeleton_data.hpp"

namespace engine::skeleton {
namespace {

// "[item(0),item(1),...]" or "{...}" with `n` entries.
std::string list(std::size_t n, const std::function<std::string(std::size_t)>& item,
                 const char* open = "[", const char* close = "]") {
  // Entries are joined with commas and none trails, since the comma goes in front of each entry
  // but the first; `n` = 0 gives just the two brackets.
  std::string out = open;
  for (std::size_t i = 0; i < n; ++i) out += (i ? "," : "") + item(i);
  return out + close;
}

// Builds one long chain: bones(3) is b0, b1 under b0 and b2 under b1. Each parent stands before
// its child, as the parser requires, so a refusal of a long list can't come from the parent links.
std::string bones(std::size_t n) {
  return list(n, [](std::size_t i) {
    return i == 0 ? std::string(R"({"name":"b0"})")
                  : R"({"name":"b)" + std::to_string(i) + R"(","parent":"b)" +
                        std::to_string(i - 1) + R"("})";
  });
}

// The slots hang on b0, so a figure with one bone can carry as many as a case asks for, and the
// bone count stays out of the way.
std::string slots(std::size_t n) {
  return list(
      n, [](std::size_t i) { return R"({"name":"s)" + std::to_string(i) + R"(","bone":"b0"})"; });
}

std::string skins(std::size_t n) {
  return list(n, [](std::size_t i) { return R"({"name":"k)" + std::to_string(i) + R"("})"; });
}

// Animations are an object keyed by name, hence the braces; the number in the name keeps the keys
// distinct.
std::string animations(std::size_t n) {
  return list(
      n, [](std::size_t i) { return R"("a)" + std::to_string(i) + R"(":{})"; }, "{", "}");
}

// Puts `n` keys on a single rotate timeline. Their times are 0, 1, 2 and so on, because keys out
// of time order are refused for another reason than their number.
std::string rotateKeys(std::size_t n) {
  return R"({"a":{"bones":{"b0":{"rotate":)" +
         list(n, [](std::size_t i) { return R"({"time":)" + std::to_string(i) + "}"; }) + "}}}}";
}

struct CountCase {
  const char* name;
  std::function<std::string(std::size_t)> json;  // a figure with `n` of something
  std::size_t bound;
  const char* refusal;  // what the message says
};

class FigureCounts : public ::testing::TestWithParam<CountCase> {};

// The two figures differ by one entry, so the second refusal is down to the count alone. The
// message is checked too, or a figure refused for some other fault would pass.
TEST_P(FigureCounts, AtTheBoundReadBeyondItRefused) {
  const CountCase& c = GetParam();
  std::string error;
  EXPECT_TRUE(parseSkeletonData(c.json(c.bound), Atlas{}, error)) << error;
  EXPECT_FALSE(parseSkeletonData(c.json(c.bound + 1), Atlas{}, error));
  EXPECT_NE(error.find(c.refusal), std::string::npos) << error;
}

// The case names become part of the test names, so they must be unique and hold just letters,
// digits and underscores. The instantiated suite is called Cases/FigureCounts, which leaves the
// plain name FigureCounts free for the TEST below.
INSTANTIATE_TEST_SUITE_P(
    Cases, FigureCounts,
    ::testing::Values(
        CountCase{"bones", [](std::size_t n) { return R"({"bones":)" + bones(n) + "}"; },
                  limits::kMaxBones, "bones, more than the"},
        CountCase{"slots",
                  [](std::size_t n) {
                    return R"({"bones":)" + bones(1) + R"(,"slots":)" + slots(n) + "}";
                  },
                  limits::kMaxSlots, "slots, more than the"},
        CountCase{"skins",
                  [](std::size_t n) {
                    return R"({"bones":)" + bones(1) + R"(,"skins":)" + skins(n) + "}";
                  },
                  limits::kMaxSkins, "skins, more than the"},
        CountCase{"animations",
                  [](std::size_t n) {
                    return R"({"bones":)" + bones(1) + R"(,"animations":)" + animations(n) + "}";
                  },
                  limits::kMaxAnimations, "animations, more than the"},
        CountCase{"keys",
                  [](std::size_t n) {
                    return R"({"bones":)" + bones(1) + R"(,"animations":)" + rotateKeys(n) + "}";
                  },
                  limits::kMaxKeysPerTimeline, "keys, more than the"}),
    [](const auto& info) { return std::string(info.param.name); });

// The figure that took 23 s to read: refused at once, before any bone is looked up.
TEST(FigureCounts, TwoHundredThousandBonesAreRefused) {
  std::string error;
  EXPECT_FALSE(parseSkeletonData(R"({"bones":)" + bones(200'000) + "}", Atlas{}, error));
  // The message must give the count found in the figure, as plain digits.
  EXPECT_NE(error.find("200000 bones"), std::string::npos) << error;
}

// A blank line ends each page, so the next line is read as a new page's name. Region names start
// again at r0 on each page, so atlasWith(2, 1) holds two regions called r0.
std::string atlasWith(std::size_t pages, std::size_t regionsPerPage) {
  std::string out;
  for (std::size_t p = 0; p < pages; ++p) {
    out += "page" + std::to_string(p) + ".png\nsize: 64, 64\n";
    for (std::size_t r = 0; r < regionsPerPage; ++r)
      out += "r" + std::to_string(r) + "\n  xy: 0, 0\n  size: 1, 1\n";
    out += "\n";
  }
  return out;
}

TEST(AtlasCounts, AtTheBoundReadBeyondItRefused) {
  std::string error;
  // Each pair of cases raises one argument to its bound and then one past it, and keeps the other
  // at 1.
  EXPECT_TRUE(parseAtlas(atlasWith(limits::kMaxAtlasPages, 1), error)) << error;
  EXPECT_FALSE(parseAtlas(atlasWith(limits::kMaxAtlasPages + 1, 1), error));
  EXPECT_NE(error.find("pages"), std::string::npos) << error;
  EXPECT_TRUE(parseAtlas(atlasWith(1, limits::kMaxAtlasRegions), error)) << error;
  EXPECT_FALSE(parseAtlas(atlasWith(1, limits::kMaxAtlasRegions + 1), error));
  EXPECT_NE(error.find("regions"), std::string::npos) << error;
}

// Names are looked up through the parser's index: the last of many bones, slots and regions
// is found, and the first of two regions with one name wins.
TEST(FigureNames, AreFoundByIndex) {
  std::string error;
  auto atlas = parseAtlas(atlasWith(1, 300) + "", error);
  ASSERT_TRUE(atlas) << error;
  // Regions keep the order of the text, so r299 is entry 299, the last one. Comparing addresses
  // shows that the lookup returns the entry itself and not a copy.
  EXPECT_EQ(atlas->findRegion("r299"), &atlas->regions[299]);
  EXPECT_EQ(atlas->findRegion("r300"), nullptr);
  auto twice = parseAtlas(
      "p.png\nsize: 8, 8\nr\n xy: 1, 0\n size: 1, 1\nr\n xy: 2, 0\n size: 1, 1\n", error);
  ASSERT_TRUE(twice) << error;
  // The two regions differ in their x, 1 and 2, which tells which of them was found.
  EXPECT_EQ(twice->findRegion("r")->x, 1);
  auto data = parseSkeletonData(
      R"({"bones":)" + bones(limits::kMaxBones) + R"(,"slots":)" + slots(limits::kMaxSlots) + "}",
      Atlas{}, error);
  ASSERT_TRUE(data) << error;
  // The index in the name equals the index in the array, so b255 must be found at 255 and its
  // parent at 254. This needs both bounds to be at least 256.
  EXPECT_EQ(data->findBone("b255"), 255);
  EXPECT_EQ(data->bones[255].parent, 254);
  EXPECT_EQ(data->findSlot("s255"), 255);
  // Bones and slots are looked up apart: a bone's name gives -1 among the slots.
  EXPECT_EQ(data->findSlot("b0"), -1);
}

}  // namespace
}  // namespace engine::skeleton
