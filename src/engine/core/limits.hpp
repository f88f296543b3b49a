// Every bound the game puts on what it is given: the command line, the automation protocol and
// the files of the resource folder. Input beyond a bound is refused with a message, never
// followed, so that no input can make the game hang, run out of memory or crash.
//
// Each bound comes from what the game itself needs (measured on the cooked resources and the
// tests), times a generous margin; the comment says which.
#pragma once

#include <cstddef>

namespace engine::limits {

// ---- the screen ----

// Pixels per side of the screen (--size, the offscreen screen). The largest screens the game
// is played on are 4K (3840 x 2160) and 2732 x 2048 tablets; 4096 is also the largest texture
// many phone GPUs take. SDL's software renderer crashes in SDL_RenderGeometry somewhere above
// 7000 x 7000 (7000 x 7000 draws, 7600 x 7600 does not), so this stays well below that.
constexpr int kMaxScreenSide = 4096;

// ---- pictures ----

// Pixels per side of a picture, read from its header before it is decoded. The largest in the
// resources is 1280 x 720 (the wide backgrounds); 4096 is three times that with room to spare
// and keeps a decoded picture under 64 MB.
constexpr int kMaxPictureSide = 4096;
// Bytes of a picture file. The largest is 270,635 (logo/fondoa.png): about 60 times that.
constexpr std::size_t kMaxPictureFileBytes = 16u << 20;

// ---- figure files (texture atlas text, skeleton JSON) ----

// The largest atlas is 1,447 bytes (splash/splash.atlas, 104 lines): about 45 times that.
constexpr std::size_t kMaxAtlasFileBytes = 64u << 10;
// The largest skeleton JSON is 25,666 bytes (splash/splash.json): about 40 times that.
constexpr std::size_t kMaxSkeletonFileBytes = 1u << 20;
// Counts in one figure. The largest has 13 bones, 13 slots, 14 attachments, 1 skin, 2
// animations, 30 timelines and 159 keys in one animation; an atlas has one page and at most
// 14 regions. The bounds are 20 times that or more, and keep the animation state's table of
// timelines by property (animations x properties) small.
constexpr std::size_t kMaxAtlasPages = 16;
constexpr std::size_t kMaxAtlasRegions = 4096;
constexpr std::size_t kMaxBones = 256;
constexpr std::size_t kMaxSlots = 256;
constexpr std::size_t kMaxSkins = 64;
constexpr std::size_t kMaxAttachments = 4096;
constexpr std::size_t kMaxAnimations = 256;
constexpr std::size_t kMaxTimelinesPerAnimation = 4096;
constexpr std::size_t kMaxKeysPerTimeline = 4096;

// ---- the automation protocol ----

// Bytes in one command line. The longest a test sends is a screenshot path of about 150
// bytes; 64 KiB is far beyond any command and still cheap to read and refuse.
constexpr std::size_t kMaxCommandBytes = 64u << 10;
// Milliseconds one `advance` may run. The longest a test asks for at once is 10,500 (a
// celebration and the next character); a minute is six times that and takes about a second
// of frames. Longer play is many commands, and `quit` can get in between them.
constexpr double kMaxAdvanceMs = 60'000;
// Touch ids. Tests use 1 and 2; the platform numbers its fingers from 100 to 100,099.
constexpr long long kMaxTouchId = 1'000'000;
// Bytes of a key name (`key`): the platform's longest names ("keypad backspace") are under 20.
constexpr std::size_t kMaxKeyNameBytes = 64;
// Console lines kept for `console` between two calls. The game prints a handful per scene
// change and one per key; the tests ask every few commands. Beyond this the oldest half goes.
constexpr std::size_t kMaxConsoleLines = 10'000;
// Bytes of the input an error answer quotes (a command name, a phase, a path).
constexpr std::size_t kMaxQuotedBytes = 64;
// Bytes of a whole error message in an answer.
constexpr std::size_t kMaxErrorBytes = 256;

}  // namespace engine::limits
