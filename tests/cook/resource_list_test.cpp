// Every file the game reads (assets/resources.txt) is in the cooked resource folder, pictures
// with a fixed size have it, and every figure has its atlas, skeleton and page.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Compares the list in assets/resources.txt with the cooked folder WOMBALOO_RESOURCES. readList
// turns each line into an entry with a path and, where one is given, a size; the tests then check
// for repeated paths, for presence and size, and for the files that belong to an atlas. Sizes come
// straight from the PNG or JPEG header bytes, without decoding the picture. The cooked folder has
// to be filled before the tests run.
struct Entry {
  std::string path;
  std::optional<std::pair<int, int>> size;
  int line = 0;
};

std::vector<Entry> readList(const fs::path& file) {
  std::vector<Entry> entries;
  std::ifstream in(file);
  std::string line;
  for (int n = 1; std::getline(in, line); ++n) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream words(line);
    Entry e;
    e.line = n;
    words >> e.path;
    std::string size;
    // The size is optional and written like 720x500. Without one, or with a word that does not
    // parse, the entry keeps no size and the file is only checked for being there and not empty.
    if (words >> size) {
      int w = 0, h = 0;
      char x = 0;
      std::istringstream s(size);
      if (s >> w >> x >> h && x == 'x') e.size = std::make_pair(w, h);
    }
    if (!e.path.empty()) entries.push_back(e);
  }
  return entries;
}

// Takes at most 4 bytes, highest first: 02 D0 gives 2 * 256 + 208 = 720.
std::uint32_t bigEndian(const unsigned char* p, int bytes) {
  std::uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | p[i];
  return v;
}

// Width and height from a PNG's header or a JPEG's frame marker; nullopt if unreadable.
std::optional<std::pair<int, int>> pictureSize(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  const std::string bytes(std::istreambuf_iterator<char>(in), {});
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  // A PNG has an 8 byte signature, then the length and name of its first chunk, 4 bytes each, so
  // the width starts at byte 16 and the height at 20.
  if (bytes.size() >= 24 && bytes.compare(1, 3, "PNG") == 0)
    return std::make_pair(int(bigEndian(b + 16, 4)), int(bigEndian(b + 20, 4)));
  if (bytes.size() < 4 || b[0] != 0xFF || b[1] != 0xD8) return std::nullopt;
  // The furthest byte read below is i + 8, which the bound keeps inside the file.
  for (std::size_t i = 2; i + 9 < bytes.size();) {
    if (b[i] != 0xFF) return std::nullopt;
    const unsigned marker = b[i + 1];
    const std::size_t length = bigEndian(b + i + 2, 2);
    // Markers C0 to CF start a frame, except C4, C8 and CC. The height is stored before the width,
    // so the two are swapped to give width first.
    if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC)
      return std::make_pair(int(bigEndian(b + i + 7, 2)), int(bigEndian(b + i + 5, 2)));
    // The length counts its own two bytes but not the two of the marker.
    i += 2 + length;
  }
  return std::nullopt;
}

}  // namespace

TEST(ResourceList, ListParsesAndNamesEachFileOnce) {
  const auto entries = readList(fs::path(WOMBALOO_SOURCE_DIR) / "assets/resources.txt");
  // A floor on the count keeps an unreadable or nearly empty list from passing.
  ASSERT_GT(entries.size(), 300u);
  std::set<std::string> seen;
  for (const auto& e : entries)
    EXPECT_TRUE(seen.insert(e.path).second) << "listed twice: " << e.path;
}

TEST(ResourceList, EveryListedFileIsCookedWithItsSize) {
  const fs::path out = WOMBALOO_RESOURCES;
  const auto entries = readList(fs::path(WOMBALOO_SOURCE_DIR) / "assets/resources.txt");
  // Problems are collected and reported together, so one run shows all that is missing or wrong.
  std::vector<std::string> missing, wrong;
  for (const auto& e : entries) {
    const fs::path file = out / e.path;
    if (!fs::exists(file)) {
      missing.push_back(e.path);
      continue;
    }
    if (fs::file_size(file) == 0) wrong.push_back(e.path + ": empty");
    if (!e.size) continue;
    const auto size = pictureSize(file);
    if (!size)
      wrong.push_back(e.path + ": not a readable PNG or JPEG");
    else if (*size != *e.size)
      wrong.push_back(e.path + ": " + std::to_string(size->first) + "x" +
                      std::to_string(size->second) + " instead of " +
                      std::to_string(e.size->first) + "x" + std::to_string(e.size->second));
  }
  std::string report;
  for (const auto& m : missing) report += "\n  missing: " + m;
  for (const auto& w : wrong) report += "\n  " + w;
  EXPECT_TRUE(missing.empty() && wrong.empty())
      << missing.size() << " missing, " << wrong.size() << " wrong, in " << out << report;
}

TEST(ResourceList, EveryFigureHasItsThreeFiles) {
  const fs::path out = WOMBALOO_RESOURCES;
  const auto entries = readList(fs::path(WOMBALOO_SOURCE_DIR) / "assets/resources.txt");
  int figures = 0;
  for (const auto& e : entries) {
    const fs::path p = e.path;
    if (p.extension() != ".atlas") continue;
    ++figures;
    // Keeps the folder and drops the extension, so a/b.atlas leads to a/b.json and a/b.png.
    const fs::path stem = p.parent_path() / p.stem();
    for (const char* ext : {".atlas", ".json", ".png"}) {
      const fs::path f = out / (stem.string() + ext);
      EXPECT_TRUE(fs::exists(f)) << "figure " << stem << " lacks " << f;
    }
    // The atlas names its own page, next to it.
    std::ifstream atlas(out / p);
    std::string page;
    if (atlas && std::getline(atlas, page)) {
      EXPECT_EQ(page, p.stem().string() + ".png") << p;
    }
  }
  EXPECT_GT(figures, 40);
}
