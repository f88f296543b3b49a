// Hostile files in the resource folder: a FIFO, a symlink to /dev/zero, a file far larger than
// any the game has, a picture whose header asks for gigabytes. Each is refused at once with a
// message naming the file, and the game goes on loading the good ones.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "engine/core/limits.hpp"
#include "engine/engine.hpp"
#include "engine/resources/files.hpp"
#include "engine/skeleton/figure.hpp"

namespace {

namespace fs = std::filesystem;
using engine::Figure;

// The good figure that each case copies into its own folder; only the copies are spoiled.
const fs::path kBuddy = fs::path(WOMBALOO_FIXTURES) / "loader" / "scene" / "buddy";

// Big-endian PNG signature and IHDR chunk of a picture of `w` x `h` pixels, and nothing else.
std::string pngHeader(unsigned w, unsigned h) {
  // The length is given because the bytes contain zeros; built from the literal alone, the string
  // would end at the first one.
  std::string b("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR", 16);
  // Four bytes each, highest first, width before height: 60000 becomes 00 00 EA 60.
  for (unsigned v : {w, h})
    for (int shift = 24; shift >= 0; shift -= 8) b.push_back(static_cast<char>(v >> shift));
  b += std::string("\x08\x06\0\0\0", 5) + std::string(4, '\0');  // depth, colour, crc
  return b;
}

// A JPEG start, then a baseline frame header for `w` x `h`.
std::string jpegHeader(unsigned w, unsigned h) {
  std::string b("\xff\xd8\xff\xe0\0\x10JFIF\0\x01\x01\0\0\x01\0\x01\0\0", 20);
  b += std::string("\xff\xc0\0\x11\x08", 5);
  // JPEG puts the height before the width, in two bytes each, so a side can be at most 65535;
  // 60000 becomes EA 60.
  b += {static_cast<char>(h >> 8), static_cast<char>(h & 255), static_cast<char>(w >> 8),
        static_cast<char>(w & 255)};
  b += std::string("\x03\x01\x22\0\x02\x11\x01\x03\x11\x01", 10);
  return b;
}

// Removing first matters to all three spoilers: the good copy may already stand at this path, and
// neither a symlink nor a FIFO can be made over an existing file. A path with nothing there, as
// for pic.*, is no error.
void write(const fs::path& file, const std::string& bytes) {
  fs::remove(file);
  std::ofstream(file, std::ios::binary) << bytes;
}
void linkToZero(const fs::path& file) {
  fs::remove(file);
  fs::create_symlink("/dev/zero", file);
}
// Opening a FIFO for plain reading blocks until someone writes to it, so a loader that does not
// look at the kind of file first would hang here. A failed ASSERT leaves only this function, which
// is why the test checks for fatal failures around the call.
void makeFifo(const fs::path& file) {
  fs::remove(file);
  ASSERT_EQ(::mkfifo(file.c_str(), 0644), 0);
}

// One way to spoil one file. `spoil` gets the full path of `file`, and `refusal` is a piece of the
// message expected on stderr, so a file refused for some other reason fails the case.
struct BadFile {
  const char* name;
  const char* file;  // in the figure's folder: buddy.atlas, buddy.json, buddy.png, or pic.*
  std::function<void(const fs::path&)> spoil;
  const char* refusal;
};

// gtest finds this by the argument's type and prints the case's name instead of the raw bytes of
// the struct.
void PrintTo(const BadFile& c, std::ostream* os) {
  *os << c.name;
}

class BadResourceFiles : public ::testing::TestWithParam<BadFile> {
 protected:
  void SetUp() override {
    // A folder for each case, named after it and emptied first, so that FIFOs and links left by an
    // earlier run or another case cannot get in the way.
    root = fs::path(::testing::TempDir()) / ("bad_resource_files_" + std::string(GetParam().name));
    fs::remove_all(root);
    fs::create_directories(root / "buddy");
    for (const char* f : {"buddy.atlas", "buddy.json", "buddy.png"})
      fs::copy_file(kBuddy / f, root / "buddy" / f);
    // No case spoils this copy; it is what shows that loading still works after a refusal.
    fs::copy_file(kBuddy / "buddy.png", root / "buddy" / "good.png");
    engine::EngineOptions o;
    o.headless = true;
    o.resources = root;
    o.keepConsole = true;
    game = std::make_unique<engine::Engine>(o);
    // A figure parsed for an earlier case must not stand in for the files of this one.
    Figure::clearParsedCache();
  }
  void TearDown() override {
    game.reset();
    Figure::clearParsedCache();
  }
  std::shared_ptr<Figure> loadBuddy() {
    return Figure::load(*game, "buddy/buddy.atlas", "buddy/buddy.png", "buddy/buddy.json", "buddy");
  }
  fs::path root;
  std::unique_ptr<engine::Engine> game;
};

// There is no time limit in the test itself: a loader that reads a FIFO or /dev/zero to its end
// would simply not come back.
TEST_P(BadResourceFiles, RefusedAtOnceNamingTheFile) {
  const BadFile& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(c.spoil(root / "buddy" / c.file));
  ::testing::internal::CaptureStderr();
  // Files named pic.* are loaded as plain textures, the buddy.* ones through the whole figure. So
  // buddy.png, though a picture too, tests that a bad page makes the figure's load return null.
  const bool picture = std::string(c.file).rfind("pic.", 0) == 0;
  const bool loaded = picture ? game->resources().texture(std::string("buddy/") + c.file) != nullptr
                              : loadBuddy() != nullptr;
  const std::string errors = ::testing::internal::GetCapturedStderr();
  EXPECT_FALSE(loaded);
  EXPECT_NE(errors.find((root / "buddy" / c.file).string() + ": "), std::string::npos) << errors;
  EXPECT_NE(errors.find(c.refusal), std::string::npos) << errors;
  // The game goes on: a good picture still loads.
  EXPECT_NE(game->resources().texture("buddy/good.png"), nullptr);
}

// A root and n - 1 bones hanging directly from it: 3 gives root, b1 and b2. The JSON is well
// formed, and 200'000 bones come to nearly 7 MB, so the case expects a refusal by file size, not
// by a parsing error.
std::string figureOfBones(std::size_t n) {
  std::string bones = R"({"name":"root"})";
  for (std::size_t i = 1; i < n; ++i)
    bones += R"(,{"name":"b)" + std::to_string(i) + R"(","parent":"root"})";
  return R"({"bones":[)" + bones + "]}";
}

// The case names become test names and folder names, so they must be unique and made of letters,
// digits or underscores. The width 0xffffffff is there because it turns into -1 in a signed 32-bit
// integer, which would pass a simple upper bound.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadResourceFiles,
    ::testing::Values(
        BadFile{"SkeletonLinkedToDevZero", "buddy.json", linkToZero, "not a regular file"},
        BadFile{"AtlasLinkedToDevZero", "buddy.atlas", linkToZero, "not a regular file"},
        BadFile{"SkeletonThatIsAFifo", "buddy.json", makeFifo, "not a regular file"},
        BadFile{"AtlasThatIsAFifo", "buddy.atlas", makeFifo, "not a regular file"},
        BadFile{"SkeletonOfTwoHundredThousandBones", "buddy.json",
                [](const fs::path& f) { write(f, figureOfBones(200'000)); }, "bytes, more than"},
        BadFile{"SkeletonOneByteOverItsBound", "buddy.json",
                [](const fs::path& f) {
                  // Two bytes and the bound less one make the bound plus one. Trailing spaces keep
                  // the JSON valid, leaving the size as the only reason to refuse it.
                  write(f, "{}" + std::string(engine::limits::kMaxSkeletonFileBytes - 1, ' '));
                },
                "bytes, more than"},
        BadFile{"AtlasOneByteOverItsBound", "buddy.atlas",
                [](const fs::path& f) {
                  write(f, std::string(engine::limits::kMaxAtlasFileBytes + 1, '\n'));
                },
                "bytes, more than"},
        BadFile{"FigurePageOfSixtyThousandSquared", "buddy.png",
                [](const fs::path& f) { write(f, pngHeader(60000, 60000)); }, "60000 x 60000"},
        BadFile{"PngOfSixtyThousandSquared", "pic.png",
                [](const fs::path& f) { write(f, pngHeader(60000, 60000)); }, "60000 x 60000"},
        BadFile{
            "PngOneWiderThanItsBound", "pic.png",
            [](const fs::path& f) { write(f, pngHeader(engine::limits::kMaxPictureSide + 1, 1)); },
            "pixels, more than"},
        BadFile{"PngOfTheLargestWidth", "pic.png",
                [](const fs::path& f) { write(f, pngHeader(0xffffffffu, 0xffffffffu)); },
                "pixels, more than"},
        BadFile{"JpegOfSixtyThousandSquared", "pic.jpg",
                [](const fs::path& f) { write(f, jpegHeader(60000, 60000)); }, "60000 x 60000"},
        BadFile{"PictureLinkedToDevZero", "pic.png", linkToZero, "not a regular file"},
        BadFile{"PictureThatIsAFifo", "pic.png", makeFifo, "not a regular file"},
        BadFile{"PictureOverItsFileBound", "pic.png",
                [](const fs::path& f) {
                  // The 33 bytes of the header take the file over its bound, while 8 x 8 pixels
                  // keep the picture's own size out of question.
                  write(f,
                        pngHeader(8, 8) + std::string(engine::limits::kMaxPictureFileBytes, '\0'));
                },
                "bytes, more than"},
        BadFile{"PictureOfAnotherKind", "pic.png", [](const fs::path& f) { write(f, "GIF89a"); },
                "neither PNG nor JPEG"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SafeFiles, PathsAreConfinedBelowTheirFolder) {
  const fs::path root = fs::path(::testing::TempDir()) / "safe_files_below";
  fs::remove_all(root);
  fs::create_directories(root / "in");
  // Through this link "up/tmp/a.png" leads to /tmp/a.png without any "..", so comparing the text
  // of paths is not enough; links have to be followed.
  fs::create_directory_symlink("/", root / "in" / "up");
  struct Case {
    std::string requested;
    bool below;
  };
  // What counts is where the path ends up: x/../a.png stays inside although x does not exist, one
  // more ".." leaves, and an absolute path is accepted when it points inside. The folder itself is
  // not below itself.
  for (const Case& c : {Case{"a.png", true}, Case{"x/../a.png", true}, Case{"new/a.png", true},
                        Case{(root / "in" / "a.png").string(), true}, Case{"../a.png", false},
                        Case{"x/../../a.png", false}, Case{"/tmp/a.png", false},
                        Case{(root / "a.png").string(), false}, Case{"up/tmp/a.png", false},
                        Case{".", false}, Case{"", false}}) {
    const auto got = engine::files::below(root / "in", c.requested);
    EXPECT_EQ(got.has_value(), c.below) << "'" << c.requested << "'";
  }
  // A folder written with a final slash, or relative, confines the same way.
  EXPECT_TRUE(engine::files::below((root / "in").string() + "/", "a.png"));
  // The sibling's name begins with "in" too, so a bare comparison of leading characters would let
  // it through.
  EXPECT_FALSE(engine::files::below((root / "in").string() + "/", "../in2/a.png"));
}

TEST(SafeFiles, AFailedWriteIsReported) {
  std::string error;
  // /dev/full opens normally and fails only when bytes reach it. So few bytes can wait in a
  // stream's buffer, so the failure may show only at the flush.
  EXPECT_FALSE(engine::files::writeChecked("/dev/full", "some bytes", error));
  EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
  EXPECT_FALSE(engine::files::writeChecked("/nonexistent/a.png", "x", error));
  const fs::path ok = fs::path(::testing::TempDir()) / "safe_files_ok.bin";
  EXPECT_TRUE(engine::files::writeChecked(ok, std::string(100000, 'x'), error)) << error;
  EXPECT_EQ(fs::file_size(ok), 100000u);
  // The bound is inclusive: 100000 bytes pass a limit of 100000 and fail one of 99999.
  auto back = engine::files::readRegular(ok, 100000, error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->size(), 100000u);
  EXPECT_FALSE(engine::files::readRegular(ok, 99999, error));
  EXPECT_FALSE(engine::files::readRegular("/nonexistent", 10, error));
  // The exact text also shows that `error` is replaced, not added to, since the call before left
  // its own message there.
  EXPECT_EQ(error, "missing");
}

}  // namespace
