/*
 * Parses atlas text in one forward pass over trimmed, numbered lines, where a colon alone tells an
 * entry from a name. The first name after a blank line opens a page, later names up to the next
 * blank line open regions on it, and each name takes the entries directly below it. A region is
 * completed only after its last entry, because its UVs need both the final rotation and the page
 * size. Once all are read, regions are sorted by index if any has one, and only then indexed by
 * name. Errors travel as a thrown Failure to parseAtlas, which turns them into its return value.
 */
#include "engine/skeleton/core/atlas.hpp"

#include <algorithm>
#include <charconv>
#include <climits>

#include "engine/core/limits.hpp"

namespace engine::skeleton {
namespace {

// Also caps region positions and sizes, so a sum such as x + width stays at or below 131072 and
// cannot overflow an int.
constexpr int kMaxPageSize = 65536;

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f';
}

// Dropping '\r' here makes files with CRLF line ends read the same as those with LF.
std::string_view trim(std::string_view s) {
  while (!s.empty() && isSpace(s.front())) s.remove_prefix(1);
  while (!s.empty() && isSpace(s.back())) s.remove_suffix(1);
  return s;
}

// The text is a view into the caller's buffer, which must outlive the line. A colon anywhere makes
// the line an entry, so a page or region name containing one is not recognised as a name.
struct Line {
  int number;             // 1-based
  std::string_view text;  // trimmed
  bool blank() const { return text.empty(); }
  bool isEntry() const { return text.find(':') != std::string_view::npos; }
};

// Blank lines are kept because they separate pages and keep the numbering right. Empty text gives
// one blank line, and a final newline gives a blank last line.
std::vector<Line> splitLines(std::string_view text) {
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);  // UTF-8 byte order mark
  std::vector<Line> lines;
  int number = 1;
  while (true) {
    std::size_t end = text.find('\n');
    // Without a further newline, end is npos and substr takes the whole rest, so an unterminated
    // last line is not lost.
    lines.push_back({number++, trim(text.substr(0, end))});
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// `key: v1, v2, ...` with at most four values read.
struct Entry {
  std::string_view key;
  std::vector<std::string_view> values;
};

// Expects text with a colon, which callers ensure through isEntry(). "xy: 2, 4" gives key "xy" and
// values "2" and "4"; "xy:" gives one empty value, so the list is never empty. Values after the
// fourth are dropped.
Entry splitEntry(std::string_view text) {
  Entry entry;
  std::size_t colon = text.find(':');
  entry.key = trim(text.substr(0, colon));
  std::string_view rest = text.substr(colon + 1);
  while (entry.values.size() < 4) {
    std::size_t comma = rest.find(',');
    entry.values.push_back(trim(rest.substr(0, comma)));
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  return entry;
}

// Not derived from std::exception, so parseAtlas needs a separate catch for it.
struct Failure {
  std::string message;
};

// Reads one entry's values and puts its line number and key into every error. It keeps a reference
// to the Line, which must outlive it.
class Reader {
 public:
  explicit Reader(const Line& line) : line_(line), entry_(splitEntry(line.text)) {}

  std::string_view key() const { return entry_.key; }
  std::size_t count() const { return entry_.values.size(); }
  std::string_view value(std::size_t i) const { return entry_.values[i]; }

  [[noreturn]] void fail(const std::string& what) const {
    throw Failure{"line " + std::to_string(line_.number) + ": " + std::string(entry_.key) + ": " +
                  what};
  }

  // Must run before a fixed-position read, since value() does no bounds check. Surplus values are
  // accepted.
  void expectCount(std::size_t n) const {
    if (count() < n)
      fail("expected " + std::to_string(n) + " values, found " + std::to_string(count()));
  }

  // Whole-string integer; a too-large number reads as `tooLarge` (beyond any range we accept).
  static bool toInt(std::string_view s, long long& out) {
    // std::from_chars accepts a leading minus but not a plus.
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole string must be consumed, so "12px" is refused. This also catches text with no
    // digits, where the end pointer stays at the start. An overflowing number still has all its
    // digits consumed and passes on to the range case below.
    if (end != s.data() + s.size()) return false;
    if (ec == std::errc::result_out_of_range)
      out = s.front() == '-' ? -tooLarge : tooLarge;
    else if (ec != std::errc())
      return false;
    return true;
  }
  // Lies outside the int range but well inside long long, so integer() reports an overflowing
  // number as out of range rather than as not an integer.
  static constexpr long long tooLarge = 1LL << 40;

  // Both bounds are inclusive, and since they are ints the final cast cannot lose anything.
  int integer(std::size_t i, int lo, int hi) const {
    long long v = 0;
    if (!toInt(value(i), v)) fail("'" + std::string(value(i)) + "' is not an integer");
    if (v < lo || v > hi)
      fail(std::string(value(i)) + " is out of range " + std::to_string(lo) + ".." +
           std::to_string(hi));
    return static_cast<int>(v);
  }

  bool boolean(std::size_t i) const {
    if (value(i) == "true") return true;
    if (value(i) == "false") return false;
    fail("'" + std::string(value(i)) + "' is not true or false");
  }

 private:
  const Line& line_;
  Entry entry_;
};

TextureFilter parseFilter(const Reader& r, std::size_t i) {
  static constexpr std::pair<std::string_view, TextureFilter> kNames[] = {
      {"Nearest", TextureFilter::Nearest},
      {"Linear", TextureFilter::Linear},
      {"MipMap", TextureFilter::MipMap},
      {"MipMapNearestNearest", TextureFilter::MipMapNearestNearest},
      {"MipMapLinearNearest", TextureFilter::MipMapLinearNearest},
      {"MipMapNearestLinear", TextureFilter::MipMapNearestLinear},
      {"MipMapLinearLinear", TextureFilter::MipMapLinearLinear},
  };
  for (auto& [name, filter] : kNames)
    if (r.value(i) == name) return filter;
  r.fail("unknown filter '" + std::string(r.value(i)) + "'");
}

// A repeated key overwrites the earlier value.
void readPageEntry(const Reader& r, AtlasPage& page) {
  std::string_view key = r.key();
  if (key == "size") {
    r.expectCount(2);
    page.width = r.integer(0, 1, kMaxPageSize);
    page.height = r.integer(1, 1, kMaxPageSize);
  } else if (key == "filter") {
    r.expectCount(2);
    page.minFilter = parseFilter(r, 0);
    page.magFilter = parseFilter(r, 1);
  } else if (key == "repeat") {
    r.expectCount(1);
    std::string_view v = r.value(0);
    if (v != "none" && v != "x" && v != "y" && v != "xy")
      r.fail("'" + std::string(v) + "' is not none, x, y or xy");
    page.repeatX = v == "x" || v == "xy";
    page.repeatY = v == "y" || v == "xy";
  } else if (key == "pma") {
    r.expectCount(1);
    page.premultipliedAlpha = r.boolean(0);
  }
  // `format`, `scale` and unknown page keys are skipped.
}

// A region still being read. The flags record which keys were seen, because zero is a valid
// position or size and cannot mean "not given".
struct PendingRegion {
  AtlasRegion region;
  int line = 0;
  bool hasXY = false, hasSize = false, hasOrig = false;
};

void readRegionEntry(const Reader& r, PendingRegion& p) {
  constexpr int kMax = kMaxPageSize;
  AtlasRegion& region = p.region;
  std::string_view key = r.key();
  if (key == "rotate") {
    r.expectCount(1);
    int degrees = 0;
    if (r.value(0) == "true")
      degrees = 90;
    else if (r.value(0) == "false")
      degrees = 0;
    else
      degrees = r.integer(0, -360, 360);
    // Negative angles are brought to their positive equivalent first: -270 becomes 90 and is
    // accepted, while -90 becomes 270 and is refused.
    if (degrees < 0) degrees += 360;
    if (degrees == 360) degrees = 0;
    if (degrees != 0 && degrees != 90)
      r.fail(std::to_string(degrees) + " degrees is not supported (only 0 and 90)");
    region.degrees = degrees;
    region.rotate = degrees == 90;
  } else if (key == "xy") {
    r.expectCount(2);
    region.x = r.integer(0, 0, kMax);
    region.y = r.integer(1, 0, kMax);
    p.hasXY = true;
  } else if (key == "size") {
    r.expectCount(2);
    region.width = r.integer(0, 0, kMax);
    region.height = r.integer(1, 0, kMax);
    p.hasSize = true;
  } else if (key == "bounds") {
    r.expectCount(4);
    region.x = r.integer(0, 0, kMax);
    region.y = r.integer(1, 0, kMax);
    region.width = r.integer(2, 0, kMax);
    region.height = r.integer(3, 0, kMax);
    // One bounds line does the work of xy plus size, so it satisfies both checks in finishRegion.
    p.hasXY = p.hasSize = true;
  } else if (key == "orig") {
    r.expectCount(2);
    region.originalWidth = r.integer(0, 0, kMax);
    region.originalHeight = r.integer(1, 0, kMax);
    p.hasOrig = true;
  } else if (key == "offset") {
    r.expectCount(2);
    region.offsetX = r.integer(0, -kMax, kMax);
    region.offsetY = r.integer(1, -kMax, kMax);
  } else if (key == "offsets") {
    r.expectCount(4);
    region.offsetX = r.integer(0, -kMax, kMax);
    region.offsetY = r.integer(1, -kMax, kMax);
    region.originalWidth = r.integer(2, 0, kMax);
    region.originalHeight = r.integer(3, 0, kMax);
    p.hasOrig = true;
  } else if (key == "index") {
    r.expectCount(1);
    // INT_MAX is excluded because the sort in parse() uses it as the key for regions without an
    // index.
    region.index = r.integer(0, -1, INT_MAX - 1);
  } else if (key == "split" || key == "pad") {
    r.expectCount(4);
    std::vector<int> v;
    for (std::size_t i = 0; i < 4; ++i) v.push_back(r.integer(i, -kMax, kMax));
    // Appended rather than replaced, so a repeated key appears more than once in the list.
    region.values.emplace_back(std::string(key), std::move(v));
  } else {
    // Unknown region keys are kept as integer lists when they are integers.
    std::vector<int> v;
    for (std::size_t i = 0; i < r.count(); ++i) {
      long long n = 0;
      // A single value that is not an int drops the whole entry without an error, including the
      // empty value of a bare "key:".
      if (!Reader::toInt(r.value(i), n) || n < INT_MIN || n > INT_MAX) return;
      v.push_back(static_cast<int>(n));
    }
    region.values.emplace_back(std::string(key), std::move(v));
  }
}

// Checks that the region is complete and on its page, then derives the UVs. Needs a page with a
// positive size, which parse() has checked by then.
void finishRegion(PendingRegion& p, const AtlasPage& page) {
  AtlasRegion& r = p.region;
  auto fail = [&](const std::string& what) {
    throw Failure{"line " + std::to_string(p.line) + ": region '" + r.name + "': " + what};
  };
  if (!p.hasXY || !p.hasSize) fail("missing its position and size (xy + size, or bounds)");
  // Without orig or offsets, the region counts as untrimmed, so its original size is its packed
  // size.
  if (!p.hasOrig) {
    r.originalWidth = r.width;
    r.originalHeight = r.height;
  }
  // Width and height are stored unrotated, so a turned region swaps them on the page: 30x10 at 90
  // degrees covers 10 across and 30 down.
  int spanW = r.rotate ? r.height : r.width;
  int spanH = r.rotate ? r.width : r.height;
  if (r.x + spanW > page.width || r.y + spanH > page.height)
    fail("covers x " + std::to_string(r.x) + ".." + std::to_string(r.x + spanW) + ", y " +
         std::to_string(r.y) + ".." + std::to_string(r.y + spanH) + ", outside the " +
         std::to_string(page.width) + "x" + std::to_string(page.height) + " page");
  float pw = static_cast<float>(page.width), ph = static_cast<float>(page.height);
  // For example, x 64 with a span of 32 on a 128 pixel wide page gives u = 0.5 and u2 = 0.75.
  r.u = r.x / pw;
  r.v = r.y / ph;
  r.u2 = (r.x + spanW) / pw;
  r.v2 = (r.y + spanH) / ph;
}

Atlas parse(std::string_view text) {
  std::vector<Line> lines = splitLines(text);
  const std::size_t n = lines.size();
  std::size_t i = 0;
  // Leading blank lines and 4.x header entries before the first page name.
  while (i < n && (lines[i].blank() || lines[i].isEntry())) ++i;

  Atlas atlas;
  while (i < n) {
    if (lines[i].blank()) {
      ++i;
      continue;
    }
    const Line& nameLine = lines[i++];
    // Only a blank line ends a page, so an entry found here follows one and has no page or region
    // to belong to.
    if (nameLine.isEntry())
      throw Failure{"line " + std::to_string(nameLine.number) + ": expected a page name, found '" +
                    std::string(nameLine.text) + "'"};
    AtlasPage page;
    page.name = std::string(nameLine.text);
    for (; i < n && !lines[i].blank() && lines[i].isEntry(); ++i)
      readPageEntry(Reader(lines[i]), page);
    if (page.width <= 0 || page.height <= 0)
      throw Failure{"line " + std::to_string(nameLine.number) + ": page '" + page.name +
                    "' has no size (needed for UVs)"};
    if (atlas.pages.size() == limits::kMaxAtlasPages)
      throw Failure{"line " + std::to_string(nameLine.number) + ": more than " +
                    std::to_string(limits::kMaxAtlasPages) + " pages"};
    // Copied, not moved, because finishRegion still reads the local page below.
    atlas.pages.push_back(page);
    const int pageIndex = static_cast<int>(atlas.pages.size()) - 1;

    // The entry loops stop only at a blank line, a name or the end, so the line met here is a
    // region name.
    while (i < n && !lines[i].blank()) {
      if (atlas.regions.size() == limits::kMaxAtlasRegions)
        throw Failure{"line " + std::to_string(lines[i].number) + ": more than " +
                      std::to_string(limits::kMaxAtlasRegions) + " regions"};
      PendingRegion pending;
      pending.line = lines[i].number;
      pending.region.name = std::string(lines[i].text);
      pending.region.page = pageIndex;
      ++i;
      for (; i < n && !lines[i].blank() && lines[i].isEntry(); ++i)
        readRegionEntry(Reader(lines[i]), pending);
      finishRegion(pending, page);
      atlas.regions.push_back(std::move(pending.region));
    }
  }
  if (atlas.pages.empty()) throw Failure{"no page found"};

  bool hasIndexes = std::any_of(atlas.regions.begin(), atlas.regions.end(),
                                [](const AtlasRegion& r) { return r.index != -1; });
  if (hasIndexes) {
    // Regions without an index sort last: -1, 2, 0 becomes 0, 2, -1. The stable sort keeps file
    // order among equal indexes.
    auto key = [](const AtlasRegion& r) { return r.index == -1 ? INT_MAX : r.index; };
    std::stable_sort(atlas.regions.begin(), atlas.regions.end(),
                     [&](const AtlasRegion& a, const AtlasRegion& b) { return key(a) < key(b); });
  }
  // Has to follow the sort, since it stores positions. With duplicate names emplace keeps the
  // earliest, which after sorting is the one with the lowest index.
  for (std::size_t r = 0; r < atlas.regions.size(); ++r)
    atlas.regionIndex.emplace(atlas.regions[r].name, static_cast<int>(r));  // the first stays
  return atlas;
}

}  // namespace

// The pointer refers into regions and is invalidated when that vector reallocates or is destroyed.
const AtlasRegion* Atlas::findRegion(std::string_view name) const {
  const int i = lookUp(regionIndex, name);
  return i < 0 ? nullptr : &regions[static_cast<std::size_t>(i)];
}

// Scans linearly because regionIndex knows only the first region of each name. Index -1 finds a
// region that has no frame number.
const AtlasRegion* Atlas::findRegion(std::string_view name, int index) const {
  for (const AtlasRegion& r : regions)
    if (r.name == name && r.index == index) return &r;
  return nullptr;
}

// Clears error on success, so a message from an earlier call does not linger.
std::optional<Atlas> parseAtlas(std::string_view text, std::string& error) {
  try {
    Atlas atlas = parse(text);
    error.clear();
    return atlas;
  } catch (const Failure& f) {
    error = f.message;
  } catch (const std::exception& e) {  // e.g. std::bad_alloc
    error = e.what();
  }
  return std::nullopt;
}

}  // namespace engine::skeleton
