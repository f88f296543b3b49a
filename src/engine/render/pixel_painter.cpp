#include "engine/render/pixel_painter.hpp"

#include <cstring>
#if defined(__x86_64__)
#include <immintrin.h>
#endif
#include <type_traits>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/render/stretch_cache.hpp"

namespace engine {

namespace {

using u32 = std::uint32_t;
using i64 = std::int64_t;

constexpr u32 kWhite = 0xFFFFFFFFu;
constexpr u32 kAlpha = 0xFF000000u;
// Pixels are mixed in runs of this many, gathered first into a buffer on the stack.
constexpr int kRun = 256;

// A texture coordinate within 0..1 (NaN: 0) and the texel column SDL reckons from it.
float fraction(float f) {
  return f >= 0.0f ? (f <= 1.0f ? f : 1.0f) : 0.0f;
}
int texel(float f, int size) {
  return static_cast<int>(fraction(f) * static_cast<float>(size));
}

i64 floorDiv(i64 n, i64 d) {  // d > 0
  // In 32 bits where they fit, which divides several times faster: small triangles are set up
  // with a dozen divisions.
  if (n == static_cast<std::int32_t>(n) && d == static_cast<std::int32_t>(d)) {
    const std::int32_t n32 = static_cast<std::int32_t>(n), d32 = static_cast<std::int32_t>(d);
    const std::int32_t q = n32 / d32;
    return (n32 % d32 != 0 && n32 < 0) ? q - 1 : q;
  }
  const i64 q = n / d;
  return (n % d != 0 && n < 0) ? q - 1 : q;
}

// The mixing below works on 16-bit channels (every product of two of them fits), which the
// compiler turns into eight-lane vector arithmetic.
using u16 = std::uint16_t;
inline u16 times(u16 a, u16 b) {
  return static_cast<u16>(a * b);
}
// x / 255, exactly, for x up to 255 * 255.
inline u16 div255(u16 x) {
  return static_cast<u16>(static_cast<u16>(x + 1 + (x >> 8)) >> 8);
}
inline u16 channel(u32 p, int shift) {
  return static_cast<u16>((p >> shift) & 0xFF);
}
inline u32 pack(u32 a, u32 r, u32 g, u32 b) {
  return a << 24 | r << 16 | g << 8 | b;
}

// SDL's general blitter and triangle drawer: each channel times the tint / 255; blending, the
// colour then premultiplied by its alpha and laid over what is there.
inline u32 tinted(u32 s, u32 t) {
  return pack(
      div255(times(channel(s, 24), channel(t, 24))), div255(times(channel(s, 16), channel(t, 16))),
      div255(times(channel(s, 8), channel(t, 8))), div255(times(channel(s, 0), channel(t, 0))));
}
inline u32 tintedOver(u32 d, u32 s, u32 t) {
  const u16 a = div255(times(channel(s, 24), channel(t, 24)));
  const u16 r = div255(times(div255(times(channel(s, 16), channel(t, 16))), a));
  const u16 g = div255(times(div255(times(channel(s, 8), channel(t, 8))), a));
  const u16 b = div255(times(div255(times(channel(s, 0), channel(t, 0))), a));
  const u16 rest = static_cast<u16>(255 - a);
  return pack(static_cast<u16>(a + div255(times(rest, channel(d, 24)))),
              static_cast<u16>(r + div255(times(rest, channel(d, 16)))),
              static_cast<u16>(g + div255(times(rest, channel(d, 8)))),
              static_cast<u16>(b + div255(times(rest, channel(d, 0)))));
}
// SDL's blitter for an untinted picture blended at its own size: shifts by 8 for / 255, so
// opaque pixels are copied and clear ones left out.
inline u32 over(u32 d, u32 s) {
  const u16 a = channel(s, 24), rest = static_cast<u16>(255 - a);
  auto mixed = [&](int shift) {
    return static_cast<u16>((times(channel(s, shift), shift == 24 ? u16{255} : a) >> 8) +
                            (times(channel(d, shift), rest) >> 8));
  };
  const u32 blended = pack(mixed(24), mixed(16), mixed(8), mixed(0));
  return a == 0 ? d : (a == 255 ? s : blended);
}

// Loops written for AVX2 outright (with its intrinsics), called when the processor has it and
// the painter is not told to take its plain paths (usePlainPaths).
#if defined(__x86_64__) && defined(__GNUC__) && !defined(__clang__)
#define WOMBALOO_AVX2 __attribute__((target("avx2")))
#define WOMBALOO_WITHIN_AVX2 __attribute__((target("avx2"), always_inline)) inline
#define WOMBALOO_WITHIN_AVX2_LAMBDA __attribute__((target("avx2"), always_inline))

const bool kHasAvx2 = (__builtin_cpu_init(), __builtin_cpu_supports("avx2"));
bool useAvx2 = kHasAvx2;
#endif
// SSE2 is every x86-64 processor's, but not the tablets' nor the browser's: the plain paths
// leave its loops out too, so that the tests run what those run.
#if defined(__SSE2__)
bool useSse2 = true;
#endif

// On x86-64 the mixing loops are compiled twice from the same C++, for AVX2 (sixteen 16-bit
// lanes) and for the plain instruction set: WOMBALOO_BUILT_TWICE makes `name` call `name##Body`
// built the one way or the other, as useAvx2 says. A branch on a flag where the loader's pick
// (target_clones) had a call through a pointer: it costs nothing per pixel, and it lets the
// tests run the plain paths, the ARM tablets' and the browser's, on this processor too. What a
// body calls is built into it (a function of its own would be built once, for the plain set).
#if defined(WOMBALOO_AVX2)
#define WOMBALOO_WITHIN_WIDE __attribute__((always_inline)) inline
#define WOMBALOO_BUILT_TWICE(name, params, args) \
  WOMBALOO_AVX2 void name##OnAvx2 params {       \
    name##Body args;                             \
  }                                              \
  void name##Plain params {                      \
    name##Body args;                             \
  }                                              \
  void name params {                             \
    if (useAvx2)                                 \
      name##OnAvx2 args;                         \
    else                                         \
      name##Plain args;                          \
  }
#else
#define WOMBALOO_WITHIN_WIDE inline
#define WOMBALOO_BUILT_TWICE(name, params, args) \
  void name params {                             \
    name##Body args;                             \
  }
#endif

#if defined(WOMBALOO_AVX2)
// x / 255 on each 16-bit lane, as div255: (x * 0x8081) >> 23 is x / 255 for every 16-bit x,
// one multiply where div255 takes four steps.
WOMBALOO_WITHIN_AVX2 __m256i div255x16(__m256i x) {
  return _mm256_srli_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(static_cast<short>(0x8081))), 7);
}
#endif

enum class Mix { Copy, Tint, Over, TintOver };

template <Mix kMix>
WOMBALOO_WITHIN_WIDE void mixEach(u32* __restrict dst, const u32* __restrict src, int n, u32 t) {
  for (int i = 0; i < n; ++i) {
    if constexpr (kMix == Mix::Copy) dst[i] = src[i];
    if constexpr (kMix == Mix::Tint) dst[i] = tinted(src[i], t);
    if constexpr (kMix == Mix::Over) dst[i] = over(dst[i], src[i]);
    if constexpr (kMix == Mix::TintOver) dst[i] = tintedOver(dst[i], src[i], t);
  }
}

// Blending, a block of clear texels leaves the frame as it is and a block of opaque ones hides
// it: pictures are mostly one or the other, away from their edges. Under an opaque tint an
// opaque texel's alpha is div255(255 * 255) = 255, so nothing of the frame is left and each
// channel is div255(div255(s * t) * 255) = div255(s * t): the texel tinted, the texel itself
// when the tint is white (div255(s * 255) = s). A clear texel leaves the frame as it is under
// any tint. So a block of only clear and opaque texels (an edge) is the frame or the texel
// chosen pixel by pixel, with no blending arithmetic.
constexpr int kBlock = 16;

// What the texels of a block hold: any not clear, all opaque, any neither (an edge's).
struct BlockAlphas {
  bool anyShown, allOpaque, anySoft;
};
WOMBALOO_WITHIN_WIDE BlockAlphas alphasOf(const u32* __restrict src, int n) {
  u32 any = 0, all = kAlpha, soft = 0;
  for (int k = 0; k < n; ++k) {
    any |= src[k];
    all &= src[k];
    soft |= ((src[k] >> 24) + 1) & 0xFE;  // 0 for an alpha of 0 or 255
  }
  return {(any & kAlpha) != 0, (all & kAlpha) == kAlpha, soft != 0};
}

template <Mix kMix>
WOMBALOO_WITHIN_WIDE void blendBlock(u32* __restrict dst, const u32* __restrict src, u32 t,
                                     bool opaqueTint, bool copyOpaque) {
  constexpr int n = kBlock;
  // What alphasOf finds, two texels a word: on any processor a few instructions for the
  // block, where texel by texel it costs several for each.
  using u64 = std::uint64_t;
  constexpr u64 kAlphas = u64{kAlpha} << 32 | kAlpha, kOnes = u64{1} << 32 | 1;
  u64 any = 0, all = ~u64{0}, soft = 0;
  for (int k = 0; k < n; k += 2) {
    u64 two;
    std::memcpy(&two, src + k, sizeof two);
    any |= two;
    all &= two;
    soft |= (((two >> 24) & (0xFF * kOnes)) + kOnes) & (0xFE * kOnes);  // 0 for 0 or 255
  }
  if (!(any & kAlphas)) return;
  if (!opaqueTint || soft) {
    mixEach<kMix>(dst, src, n, t);
  } else if ((all & kAlphas) == kAlphas) {
    if (copyOpaque)
      std::memcpy(dst, src, static_cast<std::size_t>(n) * 4);
    else
      mixEach<Mix::Tint>(dst, src, n, t);
  } else if (copyOpaque) {
    for (int k = 0; k < n; ++k) dst[k] = (src[k] & kAlpha) ? src[k] : dst[k];
  } else {
    for (int k = 0; k < n; ++k) dst[k] = (src[k] & kAlpha) ? tinted(src[k], t) : dst[k];
  }
}

template <Mix kMix>
WOMBALOO_WITHIN_WIDE void blendRun(u32* __restrict dst, const u32* __restrict src, int n, u32 t) {
  const bool opaqueTint = kMix == Mix::Over || (t & kAlpha) == kAlpha;
  const bool copyOpaque = kMix == Mix::Over || t == kWhite;
  int i = 0;
  for (; i + kBlock <= n; i += kBlock)
    blendBlock<kMix>(dst + i, src + i, t, opaqueTint, copyOpaque);
  if (i == n) return;
  // The last few: clear ones, opaque ones copied and edges sorted as a block is, in place;
  // those to blend mixed as a whole block (not pixel by pixel), padded.
  const int rest = n - i;
  dst += i;
  src += i;
  const BlockAlphas alphas = alphasOf(src, rest);
  if (!alphas.anyShown) return;
  if (opaqueTint && !alphas.anySoft && copyOpaque) {
    for (int k = 0; k < rest; ++k)
      if (src[k] & kAlpha) dst[k] = src[k];
    return;
  }
  u32 frame[kBlock] = {}, texels[kBlock] = {};
  for (int k = 0; k < rest; ++k) {
    frame[k] = dst[k];
    texels[k] = src[k];
  }
  blendBlock<kMix>(frame, texels, t, opaqueTint, copyOpaque);
  for (int k = 0; k < rest; ++k) dst[k] = frame[k];
}

WOMBALOO_WITHIN_WIDE void mixRunBody(Mix mix, u32* dst, const u32* src, int n, u32 t) {
  switch (mix) {
    case Mix::Copy:
      std::memcpy(dst, src, static_cast<std::size_t>(n) * 4);
      break;
    case Mix::Tint:
      mixEach<Mix::Tint>(dst, src, n, t);
      break;
    case Mix::Over:
      blendRun<Mix::Over>(dst, src, n, t);
      break;
    case Mix::TintOver:
      blendRun<Mix::TintOver>(dst, src, n, t);
      break;
  }
}
WOMBALOO_BUILT_TWICE(mixRun, (Mix mix, u32* dst, const u32* src, int n, u32 t),
                     (mix, dst, src, n, t))

// tintedOver with one texel and one tint: the colour premultiplied once, then each pixel is
// that plus the frame's channels times what the colour leaves of them, as tintedOver has it.
struct ConstantOver {
  u16 a, r, g, b, rest;
};
inline ConstantOver constantOver(u32 s, u32 t) {
  const u16 a = div255(times(channel(s, 24), channel(t, 24)));
  return {a, div255(times(div255(times(channel(s, 16), channel(t, 16))), a)),
          div255(times(div255(times(channel(s, 8), channel(t, 8))), a)),
          div255(times(div255(times(channel(s, 0), channel(t, 0))), a)), static_cast<u16>(255 - a)};
}
inline u32 laidOver(u32 d, const ConstantOver& c) {
  return pack(static_cast<u16>(c.a + div255(times(c.rest, channel(d, 24)))),
              static_cast<u16>(c.r + div255(times(c.rest, channel(d, 16)))),
              static_cast<u16>(c.g + div255(times(c.rest, channel(d, 8)))),
              static_cast<u16>(c.b + div255(times(c.rest, channel(d, 0)))));
}
WOMBALOO_WITHIN_WIDE void layOverWideBody(u32* __restrict dst, int n, ConstantOver c) {
  for (int i = 0; i < n; ++i) dst[i] = laidOver(dst[i], c);
}
WOMBALOO_BUILT_TWICE(layOverWide, (u32* __restrict dst, int n, ConstantOver c), (dst, n, c))
#if defined(WOMBALOO_AVX2)
// Eight pixels at a time, the last few under a mask: the rows of a bubble's small triangles
// are a few pixels long.
// The colour's channels (premultiplied) over eight pixels, times what it leaves of them.
WOMBALOO_WITHIN_AVX2 __m256i laidOver8(__m256i d, __m256i colour, __m256i rest) {
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo =
      _mm256_add_epi16(colour, div255x16(_mm256_mullo_epi16(rest, _mm256_unpacklo_epi8(d, zero))));
  const __m256i hi =
      _mm256_add_epi16(colour, div255x16(_mm256_mullo_epi16(rest, _mm256_unpackhi_epi8(d, zero))));
  return _mm256_packus_epi16(lo, hi);
}
WOMBALOO_AVX2 void layOverAvx2(u32* __restrict dst, int n, const ConstantOver& c) {
  const __m256i colour = _mm256_setr_epi16(c.b, c.g, c.r, c.a, c.b, c.g, c.r, c.a, c.b, c.g, c.r,
                                           c.a, c.b, c.g, c.r, c.a);
  const __m256i rest = _mm256_set1_epi16(static_cast<short>(c.rest));
  int i = 0;
  for (; i + 8 <= n; i += 8) {
    __m256i* at = reinterpret_cast<__m256i*>(dst + i);
    _mm256_storeu_si256(at, laidOver8(_mm256_loadu_si256(at), colour, rest));
  }
  if (i < n) {
    const __m256i mask =
        _mm256_cmpgt_epi32(_mm256_set1_epi32(n - i), _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7));
    int* at = reinterpret_cast<int*>(dst + i);
    _mm256_maskstore_epi32(at, mask, laidOver8(_mm256_maskload_epi32(at, mask), colour, rest));
  }
}
#endif
// Rows of a small triangle are a few pixels long: those go without the call to pick the
// instruction set, and those of one or two pixels (a ring's thin triangles) pixel by pixel. An
// opaque colour hides the frame.
void layOver(u32* dst, int n, const ConstantOver& c) {
  if (c.rest == 0) {
    std::fill(dst, dst + n, pack(c.a, c.r, c.g, c.b));
#if defined(WOMBALOO_AVX2)
  } else if (useAvx2 && n >= 3) {
    layOverAvx2(dst, n, c);
#endif
  } else if (n >= 16) {
    layOverWide(dst, n, c);
  } else {
    for (int i = 0; i < n; ++i) dst[i] = laidOver(dst[i], c);
  }
}

// With a tint of its own for each pixel (corners of different colours).
WOMBALOO_WITHIN_WIDE void mixRunTintsBody(bool blend, u32* __restrict dst,
                                          const u32* __restrict src, const u32* __restrict tints,
                                          int n) {
  if (blend) {
    for (int i = 0; i < n; ++i) dst[i] = tintedOver(dst[i], src[i], tints[i]);
  } else {
    for (int i = 0; i < n; ++i) dst[i] = tinted(src[i], tints[i]);
  }
}
WOMBALOO_BUILT_TWICE(mixRunTints,
                     (bool blend, u32* __restrict dst, const u32* __restrict src,
                      const u32* __restrict tints, int n),
                     (blend, dst, src, tints, n))

u32 colorOf(const Vertex& v) {
  return pack(v.a, v.r, v.g, v.b);
}

PixelBox frameBox(const PixelFrame& frame, const PixelBox& clip) {
  return PixelBox{0, 0, frame.width, frame.height}.clipped(clip);
}

u32* frameRow(const PixelFrame& frame, int y) {
  return frame.pixels + static_cast<std::ptrdiff_t>(y) * frame.pitch;
}
const u32* pictureRow(const PixelPicture& p, int y) {
  return p.pixels + static_cast<std::ptrdiff_t>(y) * p.pitch;
}

// floor(n / den) kept exactly as the pixel moves a pixel right or left or a row down: the
// triangle's rows are set up from the row above, dividing only now and then.
// Left unset until built (a triangle sets up only those it walks: clearing arrays of them
// costs a small triangle more than walking them).
struct Walker {
  i64 q, r, den;
  i64 dq, dr;        // a pixel right
  i64 downQ, downR;  // a row down
  Walker() = default;
  Walker(i64 across, i64 down, i64 d) : q(0), r(0), den(d) {
    dq = across == 0 ? 0 : floorDiv(across, d);
    dr = across - dq * d;
    downQ = floorDiv(down, d);
    downR = down - downQ * d;
  }
  void at(i64 n) {
    q = floorDiv(n, den);
    r = n - q * den;
  }
  // Without branches: whether a row's edge or texel carries follows no pattern a processor
  // guesses well.
  void right() {
    q += dq;
    r += dr;
    const i64 carried = r >= den ? 1 : 0;
    r -= carried * den;
    q += carried;
  }
  void left() {
    q -= dq;
    r -= dr;
    const i64 borrowed = r < 0 ? 1 : 0;
    r += borrowed * den;
    q -= borrowed;
  }
  void down() {
    q += downQ;
    r += downR;
    const i64 carried = r >= den ? 1 : 0;
    r -= carried * den;
    q += carried;
  }
};

// floor(n / den) and its remainder, stepped by a constant without dividing again; in 32 bits
// when the denominator allows (every triangle on a screen), else in 64.
template <typename T>
struct Stepper {
  T q = 0, r = 0, dq = 0, dr = 0, den = 1;
  Stepper() = default;
  explicit Stepper(const Walker& w)
      : q(static_cast<T>(w.q)),
        r(static_cast<T>(w.r)),
        dq(static_cast<T>(w.dq)),
        dr(static_cast<T>(w.dr)),
        den(static_cast<T>(w.den)) {}
  void step() {
    q += dq;
    r += dr;
    const bool carry = r >= den;
    r -= carry ? den : 0;
    q += carry ? 1 : 0;
  }
};

template <typename T>
int clampTo(T v, int hi) {
  return static_cast<int>(v < 0 ? 0 : (v > hi ? hi : v));
}

struct Fixed {
  i64 x, y;
};

i64 cross(const Fixed& a, const Fixed& b, i64 cx, i64 cy) {
  return (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x);
}

// Without branches: a fan's edges turn every way, which no processor guesses.
bool topLeft(const Fixed& a, const Fixed& b, bool clockwise) {
  const Fixed& from = clockwise ? a : b;
  const Fixed& to = clockwise ? b : a;
  return ((from.y == to.y) & (from.x < to.x)) | (to.y < from.y);
}

// Texels along a row whose every texel lies in the picture: the column stepped by its
// quotient and remainder, the row as an offset stepped by whole rows. Held in locals, so that
// they stay in registers.
template <typename T>
void gatherInside(u32* __restrict to, int run, const u32* __restrict pixels, u32 opaque, T dq, T dr,
                  T rowStep, T rowDr, T den, T pitch, T& column, T& columnRest, T& offset,
                  T& rowRest) {
  T c = column, cr = columnRest, o = offset, rr = rowRest;
  for (int i = 0; i < run; ++i) {
    to[i] = pixels[o + c] | opaque;
    c += dq;
    cr += dr;
    const bool nextColumn = cr >= den;
    cr -= nextColumn ? den : 0;
    c += nextColumn ? 1 : 0;
    o += rowStep;
    rr += rowDr;
    const bool nextRow = rr >= den;
    rr -= nextRow ? den : 0;
    o += nextRow ? pitch : 0;
  }
  column = c;
  columnRest = cr;
  offset = o;
  rowRest = rr;
}

// The same in eight lanes, each a pixel on from the one before, stepping together by eight
// pixels' worth of quotient and remainder (one vector of arithmetic, without branches, for
// eight pixels), their texels then read one by one. A triangle's steps are set up once; each
// remainder is held less the denominator, in [-den, 0), so that its sign says whether it
// carried.
constexpr int kLanes = 8;
using i32 = std::int32_t;
typedef i32 Lanes __attribute__((vector_size(4 * kLanes)));

// Lanes stay in 32 bits while two remainders' sum does (triangles up to thousands of pixels
// across), and while their places do, eight pixels on and past a row's end: for steps of at
// most the picture's size, pictures up to 2^27 texels.
bool lanesFit(i64 area, const PixelPicture& p, const Walker& u, const Walker& v) {
  return area < (i64{1} << 28) && i64{p.pitch} * p.height < (i64{1} << 27) && u.dq >= -p.width &&
         u.dq <= p.width && v.dq >= -p.height && v.dq <= p.height;
}

struct LaneSteps {
  Lanes column, columnRest, offset, rowRest;  // from the first pixel to each lane's
  Lanes groupColumn, groupColumnRest, groupOffset, groupRowRest;  // eight pixels on
  LaneSteps() = default;
  LaneSteps(i32 dq, i32 dr, i32 rowStep, i32 rowDr, i32 den, i32 pitch) {
    i32 c = 0, cr = 0, o = 0, rr = 0;
    for (int k = 0; k <= kLanes; ++k) {
      if (k == kLanes) {
        groupColumn = c - Lanes{};
        groupColumnRest = cr - Lanes{};
        groupOffset = o - Lanes{};
        groupRowRest = rr - Lanes{};
        break;
      }
      column[k] = c;
      columnRest[k] = cr;
      offset[k] = o;
      rowRest[k] = rr;
      c += dq;
      cr += dr;
      if (cr >= den) cr -= den, ++c;
      o += rowStep;
      rr += rowDr;
      if (rr >= den) rr -= den, o += pitch;
    }
  }
};

// Eight lanes' places in the picture, stepped together: each lane's column and row offset,
// their remainders held less the denominator.
struct LanePlaces {
  Lanes column, columnRest, offset, rowRest;
  // The pixel at the place given and the seven after it.
  WOMBALOO_WITHIN_WIDE LanePlaces(const LaneSteps& steps, i32 den, i32 column0, i32 columnRest0,
                                  i32 offset0, i32 rowRest0, const Lanes& dens,
                                  const Lanes& pitches)
      : column(column0 + steps.column),
        columnRest(columnRest0 - den + steps.columnRest),
        offset(offset0 + steps.offset),
        rowRest(rowRest0 - den + steps.rowRest) {
    carry(dens, pitches);
  }
  // Eight pixels on.
  WOMBALOO_WITHIN_WIDE void step(const LaneSteps& steps, const Lanes& dens, const Lanes& pitches) {
    column += steps.groupColumn;
    columnRest += steps.groupColumnRest;
    offset += steps.groupOffset;
    rowRest += steps.groupRowRest;
    carry(dens, pitches);
  }
  WOMBALOO_WITHIN_WIDE void carry(const Lanes& dens, const Lanes& pitches) {
    Lanes carried = ~(columnRest >> 31);  // all ones where it carried
    columnRest -= dens & carried;
    column -= carried;
    carried = ~(rowRest >> 31);
    rowRest -= dens & carried;
    offset += pitches & carried;
  }
};

// Gathers whole groups of eight from the place given, the place left at the next, then the
// few left over from one more group's lanes (those past the run are not read). A run that is
// not whole groups ends its row (rows go in runs of kRun, whole groups, but for the last),
// so the place is not needed after those: it is left at the group left over.
WOMBALOO_WITHIN_WIDE void gatherLanesBody(u32* __restrict to, int run, const u32* __restrict pixels,
                                          u32 opaque, const LaneSteps& steps, i32 den, i32 pitch,
                                          i32& column, i32& columnRest, i32& offset, i32& rowRest) {
  const int groups = run / kLanes, rest = run - groups * kLanes;
  const Lanes dens = den - Lanes{}, pitches = pitch - Lanes{};
  LanePlaces lanes(steps, den, column, columnRest, offset, rowRest, dens, pitches);
  for (int g = 0; g < groups; ++g) {
    const Lanes at = lanes.offset + lanes.column;
    u32* out = to + g * kLanes;
    for (int k = 0; k < kLanes; ++k) out[k] = pixels[at[k]] | opaque;
    lanes.step(steps, dens, pitches);
  }
  column = lanes.column[0];
  columnRest = lanes.columnRest[0] + den;
  offset = lanes.offset[0];
  rowRest = lanes.rowRest[0] + den;
  if (rest > 0) {
    const Lanes at = lanes.offset + lanes.column;
    u32* out = to + groups * kLanes;
    for (int k = 0; k < rest; ++k) out[k] = pixels[at[k]] | opaque;
  }
}
WOMBALOO_BUILT_TWICE(gatherLanes,
                     (u32* __restrict to, int run, const u32* __restrict pixels, u32 opaque,
                      const LaneSteps& steps, i32 den, i32 pitch, i32& column, i32& columnRest,
                      i32& offset, i32& rowRest),
                     (to, run, pixels, opaque, steps, den, pitch, column, columnRest, offset,
                      rowRest))

// How many rows of the frame ahead a row painter asks for the texels it will read then: a
// picture is read from memory further than the caches in the game (the sea's weed is read
// again for each damaged box, with the frame's pixels in between), and a row takes a tenth of
// a microsecond.
constexpr int kRowsAhead = 8;

// On a processor with AVX2 a row of a turned picture is painted eight pixels at a time, with
// no buffer between reading and mixing: the eight texels read into a register, mixed with
// the frame's eight pixels with SDL's arithmetic on sixteen 16-bit lanes, written back; a
// row's last few as its last eight (a masked write costs several plain ones), a row shorter
// than eight under a mask. The arithmetic is exact for clear and
// opaque texels too; only a whole group of eight clear ones, or of opaque ones under a white
// tint, is told apart (one test of the eight at once): pixel by pixel, along a blade's edges
// where clear, soft and opaque texels alternate, sorting costs more in guesses the processor
// gets wrong than the arithmetic saved.
#if defined(WOMBALOO_AVX2)
// Four pixels' channels, one 16-bit lane each (blue, green, red, alpha), tinted or laid over
// the frame's as tinted and tintedOver have it.
// Under a white tint each channel is the texel's own (div255(s * 255) = s).
template <Mix kMix, bool kWhite>
WOMBALOO_WITHIN_AVX2 __m256i mixed16(__m256i d, __m256i s, __m256i t) {
  const __m256i x = kWhite ? s : div255x16(_mm256_mullo_epi16(s, t));
  if constexpr (kMix == Mix::Tint) {
    return x;
  } else {
    // Each pixel's alpha in its four lanes; its colour times alpha, its alpha kept (times 255).
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(x, 0xFF), 0xFF);
    const __m256i full = _mm256_set1_epi16(255);
    const __m256i by = _mm256_blend_epi16(a, full, 0x88);
    const __m256i p = div255x16(_mm256_mullo_epi16(x, by));
    return _mm256_add_epi16(p, div255x16(_mm256_mullo_epi16(_mm256_sub_epi16(full, a), d)));
  }
}
template <Mix kMix, bool kWhite>
WOMBALOO_WITHIN_AVX2 __m256i mixed8(__m256i d, __m256i s, __m256i tint16) {
  if constexpr (kMix == Mix::Copy) return s;
  const __m256i zero = _mm256_setzero_si256();
  const __m256i lo =
      mixed16<kMix, kWhite>(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(s, zero), tint16);
  const __m256i hi =
      mixed16<kMix, kWhite>(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(s, zero), tint16);
  return _mm256_packus_epi16(lo, hi);
}

// Eight texels read one by one (faster here than a gather instruction).
// The places lie in the picture, so are not negative: read as unsigned, each is used as it is
// taken from the register, with no widening of its sign.
// With kOrAlpha (a picture without alpha) each is made opaque; a picture with alpha has
// nothing to add, so nothing is done.
template <bool kOrAlpha>
WOMBALOO_WITHIN_AVX2 __m256i texelsAt(const int* from, Lanes k) {
  auto at = [&](int lane) { return from[static_cast<u32>(k[lane])]; };
  const __m256i s = _mm256_setr_epi32(at(0), at(1), at(2), at(3), at(4), at(5), at(6), at(7));
  return kOrAlpha ? _mm256_or_si256(s, _mm256_set1_epi32(static_cast<int>(kAlpha))) : s;
}

// The eight lanes' places as the row painter steps them: the texel's offset in the picture
// (row and column in one), and the remainders counted down, what is left of each below den
// (in [0, den)): a lane carries where a step leaves it below zero, told by its sign alone.
struct WidePlaces {
  Lanes place, columnLeft, rowLeft;
  WidePlaces() = default;
  WOMBALOO_WITHIN_AVX2 explicit WidePlaces(const LanePlaces& p)
      : place(p.offset + p.column), columnLeft(~p.columnRest), rowLeft(~p.rowRest) {}
  // By a move whose remainders lie in [0, den): one carry brings each lane's back.
  WOMBALOO_WITHIN_AVX2 void moveBy(const Lanes& byPlace, const Lanes& byColumnRest,
                                   const Lanes& byRowRest, const Lanes& dens,
                                   const Lanes& pitches) {
    columnLeft -= byColumnRest;
    rowLeft -= byRowRest;
    Lanes carried = columnLeft >> 31;  // all ones where it carried
    columnLeft += dens & carried;
    place += byPlace - carried;
    carried = rowLeft >> 31;
    rowLeft += dens & carried;
    place += pitches & carried;
  }
};

// Blending, a group of eight clear texels leaves the frame as it is, under any tint (their
// alpha times the tint's is 0); under a white tint a group of eight opaque ones is the texels
// themselves (div255(s * 255) = s, nothing of the frame left): neither needs the arithmetic.
template <Mix kMix, bool kWhite, bool kOrAlpha>
WOMBALOO_WITHIN_AVX2 void paintRowWide(u32* __restrict out, int count, const u32* __restrict pixels,
                                       const LaneSteps& steps, const Lanes& groupPlace, i32 den,
                                       i32 pitch, const WidePlaces& first, u32 tint,
                                       std::intptr_t ahead) {
  const Lanes dens = den - Lanes{}, pitches = pitch - Lanes{};
  WidePlaces lanes = first;
  const __m256i tint16 =
      _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(tint)), _mm256_setzero_si256());
  const int* from = reinterpret_cast<const int*>(pixels);
  const __m256i alphas = _mm256_set1_epi32(static_cast<int>(kAlpha));
  // Eight texels mixed and laid over the frame's eight pixels `d` at `to`.
  auto lay = [&](int* to, __m256i s, __m256i d) WOMBALOO_WITHIN_AVX2_LAMBDA {
    if constexpr (kMix == Mix::TintOver) {
      if (_mm256_testz_si256(s, alphas)) return;
      if (kWhite && _mm256_testc_si256(s, alphas)) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), s);
        return;
      }
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), mixed8<kMix, kWhite>(d, s, tint16));
  };
  // A row of eight pixels or more ends with the last eight, mixed with the frame as it was
  // (read first): the pixels the last whole group painted are painted again the same.
  const bool endsWithEight = count > kLanes && count % kLanes != 0;
  int* const last = reinterpret_cast<int*>(out + count - kLanes);
  const __m256i lastFrame = kMix == Mix::TintOver && endsWithEight
                                ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(last))
                                : __m256i{};
  Lanes before = lanes.place;  // the last whole group's places
  int n = 0;
  for (; n + kLanes <= count; n += kLanes) {
    const Lanes k = lanes.place;
    int* to = reinterpret_cast<int*>(out + n);
    // The texels this group's place reads kRowsAhead rows down (an address that may lie
    // outside the picture: asking for it reads nothing and never faults).
    _mm_prefetch(
        reinterpret_cast<const char*>(reinterpret_cast<std::intptr_t>(from + k[0]) + ahead),
        _MM_HINT_T0);
    const __m256i s = texelsAt<kOrAlpha>(from, k);
    lay(to, s,
        kMix == Mix::TintOver ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(to)) : s);
    before = k;
    lanes.moveBy(groupPlace, steps.groupColumnRest, steps.groupRowRest, dens, pitches);
  }
  if (n == count) return;
  if (endsWithEight) {
    // The last eight pixels' places: the last whole group's last lanes, then the rest's.
    const int rest = count - n;
    const Lanes turn = (Lanes{0, 1, 2, 3, 4, 5, 6, 7} + rest) & 7;
    const Lanes fromRest = Lanes{0, 1, 2, 3, 4, 5, 6, 7} >= kLanes - rest;
    auto rotated = [&](const Lanes& whole, const Lanes& restOf) WOMBALOO_WITHIN_AVX2_LAMBDA {
      const __m256i t = reinterpret_cast<__m256i>(turn);
      return reinterpret_cast<Lanes>(
          _mm256_blendv_epi8(_mm256_permutevar8x32_epi32(reinterpret_cast<__m256i>(whole), t),
                             _mm256_permutevar8x32_epi32(reinterpret_cast<__m256i>(restOf), t),
                             reinterpret_cast<__m256i>(fromRest)));
    };
    const Lanes k = rotated(before, lanes.place);
    const __m256i s = texelsAt<kOrAlpha>(from, k);
    lay(last, s, kMix == Mix::TintOver ? lastFrame : s);
    return;
  }
  // A row shorter than eight pixels: lanes past the row read the first lane's texel and write
  // nothing.
  int* to = reinterpret_cast<int*>(out + n);
  Lanes k = lanes.place;
  const Lanes past = (count - n - Lanes{}) <= Lanes{0, 1, 2, 3, 4, 5, 6, 7};
  k = (k & ~past) | (k[0] & past);
  const __m256i mask = reinterpret_cast<__m256i>(~past);
  const __m256i s = texelsAt<kOrAlpha>(from, k);
  const __m256i d = kMix == Mix::TintOver ? _mm256_maskload_epi32(to, mask) : s;
  _mm256_maskstore_epi32(to, mask, mixed8<kMix, kWhite>(d, s, tint16));
}

#endif

// Interpolated numerators: the sum of w_k * value_k, over the area.
i64 numerator(const i64 w[3], const i64 value[3]) {
  return w[0] * value[0] + w[1] * value[1] + w[2] * value[2];
}

// What a triangle paints along one row, from the edge functions at its first pixel.
// Built with a constructor, so that what a triangle does not use (the lanes' steps above all)
// is left unset rather than cleared.
struct TriangleRows {
  TriangleRows(const PixelPicture* picture, i64 area, bool uniform, bool blend, Mix mix, u32 color)
      : picture(picture), area(area), uniform(uniform), blend(blend), mix(mix), color(color) {}
  const PixelPicture* picture;
  i64 area;
  bool uniform, blend;
  Mix mix;
  u32 color;
  u32 opaque = 0;
  int lastU = 0, lastV = 0;
  bool inside = false;    // every corner's texel lies in the picture
  bool lanesFit = false;  // whether the lanes may be used
  // Every pixel shows this one texel (the corners pick the same): nothing is stepped or read.
  bool oneTexel = false;
  u32 texel = 0;
  // With one texel and one tint, blending lays one premultiplied colour over the frame.
  ConstantOver over{};
  mutable bool lanesReady = false;  // the lanes are set up at the first row long enough
  mutable LaneSteps lanes;

  // From `at` (the texel's column and row, then the tint's channels) at its first pixel.
  template <typename T>
  void span(u32* out, int count, const Walker* at) const {
    if (oneTexel && uniform) {
      if (mix == Mix::TintOver)
        layOver(out, count, over);
      else
        std::fill(out, out + count, texel);  // copied, or tinted once for all
      return;
    }
    Stepper<T> u, v, tint[4];
    if (picture && !oneTexel) {
      u = Stepper<T>(at[0]);
      v = Stepper<T>(at[1]);
    }
    if (!uniform)
      for (int ch = 0; ch < 4; ++ch) tint[ch] = Stepper<T>(at[2 + ch]);
    // With every corner's texel inside the picture, so is every pixel's (a weighted mean of
    // them): the texel's place is then stepped as one offset, the row's part by whole rows.
    const T pitch = picture ? static_cast<T>(picture->pitch) : 0;
    T column = u.q, columnRest = u.r, offset = v.q * pitch, rowRest = v.r;
    const T rowStep = v.dq * pitch, den = static_cast<T>(area);
    auto gather = [&](u32* __restrict to, int run) {
      const u32* __restrict pixels = picture->pixels;
      if (oneTexel) {
        std::fill(to, to + run, texel);
      } else if (inside) {
        // The lanes are set up at a triangle's first row of eight pixels or more, then used
        // for its shorter rows too.
        if constexpr (std::is_same_v<T, i32>)
          if (lanesFit && (run >= kLanes || lanesReady)) {
            if (!lanesReady) {
              lanes = LaneSteps(u.dq, u.dr, rowStep, v.dr, den, pitch);
              lanesReady = true;
            }
            gatherLanes(to, run, pixels, opaque, lanes, den, pitch, column, columnRest, offset,
                        rowRest);
            return;
          }
        gatherInside(to, run, pixels, opaque, u.dq, u.dr, rowStep, v.dr, den, pitch, column,
                     columnRest, offset, rowRest);
      } else {
        for (int i = 0; i < run; ++i) {
          to[i] = pixels[clampTo(v.q, lastV) * static_cast<std::ptrdiff_t>(pitch) +
                         clampTo(u.q, lastU)] |
                  opaque;
          u.step();
          v.step();
        }
      }
    };
    if (picture && uniform && mix == Mix::Copy) {
      gather(out, count);  // straight into the frame
      return;
    }
    u32 texels[kRun], tints[kRun];
    for (int n = 0; n < count; n += kRun) {
      const int run = std::min(kRun, count - n);
      if (!uniform) {
        for (int i = 0; i < run; ++i) {
          tints[i] = pack(clampTo(tint[0].q, 255), clampTo(tint[1].q, 255), clampTo(tint[2].q, 255),
                          clampTo(tint[3].q, 255));
          for (auto& t : tint) t.step();
        }
      }
      if (picture)
        gather(texels, run);
      else if (uniform)
        for (int i = 0; i < run; ++i) texels[i] = color;
      else
        std::memcpy(texels, tints, static_cast<std::size_t>(run) * 4);
      if (picture && !uniform)
        mixRunTints(blend, out + n, texels, tints, run);
      else
        mixRun(mix, out + n, texels, run, color);
    }
  }
};

// SDL's blitter arithmetic (over above) for one colour `s` over the frame: the colour's part
// of each channel reckoned once. Neither clear nor opaque (those leave the frame or hide it).
struct ShiftedOver {
  u16 a, r, g, b, rest;
};
inline ShiftedOver shiftedOver(u32 s) {
  const u16 a = channel(s, 24);
  return {static_cast<u16>(times(a, 255) >> 8), static_cast<u16>(times(channel(s, 16), a) >> 8),
          static_cast<u16>(times(channel(s, 8), a) >> 8),
          static_cast<u16>(times(channel(s, 0), a) >> 8), static_cast<u16>(255 - a)};
}
inline u32 shiftedOver(u32 d, const ShiftedOver& c) {
  return pack(static_cast<u16>(c.a + (times(channel(d, 24), c.rest) >> 8)),
              static_cast<u16>(c.r + (times(channel(d, 16), c.rest) >> 8)),
              static_cast<u16>(c.g + (times(channel(d, 8), c.rest) >> 8)),
              static_cast<u16>(c.b + (times(channel(d, 0), c.rest) >> 8)));
}

// A short row under one colour laid over it (constantOver), as laidOver has it: rows of a
// bubble's thin triangles are one to a few pixels long, too short to pay for a call or a
// masked store. With SSE2 four or two pixels at a time on 16-bit channels, the last four (or
// two) read before any is written and laid at the row's end, over pixels laid already, with
// the same arithmetic from the same pixels: a row ends with no branch on its length.
inline void layOverShort(u32* __restrict out, int n, const ConstantOver& c) {
#if defined(__SSE2__)
  if (useSse2) {
    const __m128i zero = _mm_setzero_si128(), one = _mm_set1_epi16(1);
    const __m128i colour =
        _mm_setr_epi16(static_cast<short>(c.b), static_cast<short>(c.g), static_cast<short>(c.r),
                       static_cast<short>(c.a), static_cast<short>(c.b), static_cast<short>(c.g),
                       static_cast<short>(c.r), static_cast<short>(c.a));
    const __m128i rest = _mm_set1_epi16(static_cast<short>(c.rest));
    // The colour over two pixels' channels: colour + div255(rest * channel).
    auto laid = [&](__m128i d) {
      const __m128i x = _mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), rest);
      return _mm_add_epi16(
          colour, _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(x, one), _mm_srli_epi16(x, 8)), 8));
    };
    auto four = [&](__m128i d) { return _mm_packus_epi16(laid(d), laid(_mm_srli_si128(d, 8))); };
    if (n >= 4) {
      __m128i* last = reinterpret_cast<__m128i*>(out + n - 4);
      const __m128i end = _mm_loadu_si128(last);
      for (int i = 0; i + 4 < n; i += 4) {
        __m128i* at = reinterpret_cast<__m128i*>(out + i);
        _mm_storeu_si128(at, four(_mm_loadu_si128(at)));
      }
      _mm_storeu_si128(last, four(end));
    } else if (n >= 2) {
      __m128i* first = reinterpret_cast<__m128i*>(out);
      __m128i* last = reinterpret_cast<__m128i*>(out + n - 2);
      const __m128i end = _mm_loadl_epi64(last);
      _mm_storel_epi64(first, _mm_packus_epi16(laid(_mm_loadl_epi64(first)), zero));
      _mm_storel_epi64(last, _mm_packus_epi16(laid(end), zero));
    } else if (n == 1) {
      out[0] = static_cast<u32>(_mm_cvtsi128_si32(
          _mm_packus_epi16(laid(_mm_cvtsi32_si128(static_cast<int>(out[0]))), zero)));
    }
    return;
  }
#endif
  for (int i = 0; i < n; ++i) out[i] = laidOver(out[i], c);
}

// Corners this many pixels apart or less: each edge function is at most 2 (2 kNear)^2 = 2^27
// over the triangle's bounds (and a few columns past them), far within 32 bits.
constexpr i64 kNear = 1 << 12;

// A triangle's corners cut to whole pixels in fixed point with one fractional bit (as SDL
// cuts them), the pixels it may cover within the clip box, and its three edge functions there:
// each one's value at the centre of the box's first pixel and its steps a pixel right and a
// row down, signed so that inside is where all three are at least their bias (the top-left
// rule: 0 on a top or left edge, else 1).
struct TriangleEdges {
  PixelBox box;
  i64 area;  // of the fixed-point corners, doubled: positive
  // Its corners lie within kNear pixels of one another, so that its edge functions over its
  // box (and a few columns past it) fit in 32 bits.
  bool near;
  i64 rowStart[3], stepX[3], stepY[3], bias[3];
  // The three edge functions at the pixel `x` columns right of the box's first and row `y`.
  void valuesAt(int y, i64 x, i64 w[3]) const {
    const i64 down = y - box.y0;
    for (int k = 0; k < 3; ++k) w[k] = rowStart[k] + down * stepY[k] + x * stepX[k];
  }
};

// False when it covers no pixel of the frame within `clip`.
bool findEdges(const PixelFrame& frame, const PixelBox& clip, const Vertex* const v[3],
               TriangleEdges& e) {
  Fixed d[3];
  for (int k = 0; k < 3; ++k) d[k] = {i64{wholePixel(v[k]->x)} * 2, i64{wholePixel(v[k]->y)} * 2};
  const i64 area = cross(d[0], d[1], d[2].x, d[2].y);
  if (area == 0) return false;
  const i64 minX = std::min({d[0].x, d[1].x, d[2].x}), maxX = std::max({d[0].x, d[1].x, d[2].x});
  const i64 minY = std::min({d[0].y, d[1].y, d[2].y}), maxY = std::max({d[0].y, d[1].y, d[2].y});
  const PixelBox bounds{static_cast<int>(minX >> 1), static_cast<int>(minY >> 1),
                        static_cast<int>((minX >> 1) + ((maxX - minX) >> 1)),
                        static_cast<int>((minY >> 1) + ((maxY - minY) >> 1))};
  e.box = bounds.clipped(frameBox(frame, clip));
  if (e.box.empty()) return false;
  e.near = maxX - minX <= 2 * kNear && maxY - minY <= 2 * kNear;
  const bool clockwise = area > 0;
  const i64 sign = clockwise ? 1 : -1;
  e.area = clockwise ? area : -area;
  const i64 px = i64{e.box.x0} * 2 + 1, py = i64{e.box.y0} * 2 + 1;
  for (int k = 0; k < 3; ++k) {
    // The edge facing corner k.
    const Fixed &a = d[(k + 1) % 3], &b = d[(k + 2) % 3];
    e.stepX[k] = sign * (a.y - b.y) * 2;
    e.stepY[k] = sign * (b.x - a.x) * 2;
    e.rowStart[k] = sign * cross(a, b, px, py);
    e.bias[k] = topLeft(a, b, clockwise) ? 0 : -1;
  }
  return true;
}

// What a triangle of one colour does to each pixel it covers: plain colour, or a picture's one
// texel under one tint (its corners pick the same texel, as shapes drawn from the white page
// do) make the same colour everywhere, so that every pixel inside becomes the same function of
// what the frame holds there.
struct OneColour {
  enum class Kind { None, Fill, LayOver, Over } kind = Kind::None;
  u32 fill = 0;  // Fill: the pixel; LayOver: the colour laid, premultiplied; Over: the colour
  ConstantOver laid{};  // LayOver: the texel tinted, premultiplied, laid over (tintedOver)
  ShiftedOver over{};   // Over: plain colour blended (over)
};

// False for a triangle of more than one colour; `one` says what it paints (None: nothing).
bool oneColourOf(const Vertex* const v[3], const PixelPicture* picture, bool blend,
                 OneColour& one) {
  using Kind = OneColour::Kind;
  const u32 color = colorOf(*v[0]);
  if (colorOf(*v[1]) != color || colorOf(*v[2]) != color) return false;
  if (!picture) {
    const u32 a = color >> 24;
    one.fill = color;
    if (!blend || a == 255) {
      one.kind = Kind::Fill;
    } else if (a > 0) {
      one.over = shiftedOver(color);
      one.kind = Kind::Over;
    }
    return true;
  }
  int sx = texel(v[0]->u, picture->width), sy = texel(v[0]->v, picture->height);
  // Corners at one place in the picture (as a shape's are) pick one texel without reckoning.
  const bool samePlace =
      v[1]->u == v[0]->u && v[2]->u == v[0]->u && v[1]->v == v[0]->v && v[2]->v == v[0]->v;
  if (!samePlace)
    for (int k = 1; k < 3; ++k)
      if (texel(v[k]->u, picture->width) != sx || texel(v[k]->v, picture->height) != sy)
        return false;
  sx = clampTo(sx, picture->width - 1);
  sy = clampTo(sy, picture->height - 1);
  const u32 shown = pictureRow(*picture, sy)[sx] | (picture->alpha ? 0 : kAlpha);
  if (!blend) {
    one.fill = color == kWhite ? shown : tinted(shown, color);
    one.kind = Kind::Fill;
  } else {
    // The last texel and tint laid are kept with what they make: a bubble's triangles, painted
    // one after another, share them.
    thread_local u32 lastShown = 0, lastColor = 0;
    thread_local OneColour lastLaid;
    if (shown != lastShown || color != lastColor || lastLaid.kind == Kind::None) {
      OneColour made;
      made.laid = constantOver(shown, color);
      made.fill = pack(made.laid.a, made.laid.r, made.laid.g, made.laid.b);
      // Opaque, it hides the frame; clear, it leaves the frame as it is.
      if (made.laid.rest == 0) made.kind = Kind::Fill;
      if (made.laid.rest > 0 && made.laid.rest < 255) made.kind = Kind::LayOver;
      lastShown = shown;
      lastColor = color;
      lastLaid = made;
    }
    one = lastLaid;
  }
  return true;
}

// An edge's last column inside on each row (or first, for an edge met from the left) as
// floor((n + row * down) / den), stepped down the rows without dividing: its remainder kept in
// [0, den), carried without a branch.
struct EdgeColumn {
  i64 q, r, den, downQ, downR;
  EdgeColumn() = default;
  EdgeColumn(i64 n, i64 down, i64 d) : den(d) {
    q = floorDiv(n, d);
    r = n - q * d;
    downQ = floorDiv(down, d);
    downR = down - downQ * d;
  }
  void down() {
    q += downQ;
    r += downR;
    const i64 carried = (den - 1 - r) >> 63;  // all ones when r reached den
    r -= den & carried;
    q -= carried;
  }
};

// Hands `row(y, first column, count)` each row's pixels inside, from the edges alone. The
// steps of the three edges along a row sum to nothing, so a triangle has two edges met from
// the left (where the function grows) and one from the right, or one and two, or one of each
// and a flat one: each a loop of its own, its edges in registers. A flat edge lets in every
// row of the box: it lies on a whole row's boundary, half a pixel from any pixel's centre.
template <int kFirsts, int kLasts, typename Row>
void eachRowOf(const PixelBox& box, const EdgeColumn* first, const EdgeColumn* last, Row&& row) {
  EdgeColumn f0 = first[0], f1 = first[kFirsts - 1], l0 = last[0], l1 = last[kLasts - 1];
  const i64 columns = box.x1 - box.x0;
  for (int y = box.y0; y < box.y1; ++y) {
    i64 lo = std::max(i64{0}, f0.q), hi = std::min(columns, l0.q + 1);
    f0.down();
    l0.down();
    if constexpr (kFirsts == 2) {
      lo = std::max(lo, f1.q);
      f1.down();
    }
    if constexpr (kLasts == 2) {
      hi = std::min(hi, l1.q + 1);
      l1.down();
    }
    if (lo < hi) row(y, static_cast<int>(lo), static_cast<int>(hi - lo));
  }
}
template <typename Row>
void eachRow(const TriangleEdges& e, Row&& row) {
  EdgeColumn first[2], last[2];
  int firsts = 0, lasts = 0;
  for (int k = 0; k < 3; ++k) {
    const i64 a = e.rowStart[k] + e.bias[k];
    if (e.stepX[k] > 0)
      first[firsts++] = EdgeColumn(-a + e.stepX[k] - 1, -e.stepY[k], e.stepX[k]);
    else if (e.stepX[k] < 0)
      last[lasts++] = EdgeColumn(a, e.stepY[k], -e.stepX[k]);
  }
  if (firsts == 2)
    eachRowOf<2, 1>(e.box, first, last, row);
  else if (lasts == 2)
    eachRowOf<1, 2>(e.box, first, last, row);
  else
    eachRowOf<1, 1>(e.box, first, last, row);
}

// A triangle of one colour: only each row's ends are found, no texel or tint stepped.
void paintOneColourPlain(const PixelFrame& frame, const TriangleEdges& e, const OneColour& one) {
  using Kind = OneColour::Kind;
  auto at = [&](int y, int x) { return frameRow(frame, y) + e.box.x0 + x; };
  switch (one.kind) {
    case Kind::Fill:
      eachRow(e, [&](int y, int x, int n) { std::fill_n(at(y, x), n, one.fill); });
      break;
    case Kind::LayOver:
      eachRow(e, [&](int y, int x, int n) { layOverShort(at(y, x), n, one.laid); });
      break;
    case Kind::Over:
      eachRow(e, [&](int y, int x, int n) {
        u32* out = at(y, x);
        for (int i = 0; i < n; ++i) out[i] = shiftedOver(out[i], one.over);
      });
      break;
    case Kind::None:
      break;
  }
}

// A small triangle of one colour, with no division: the centre of each pixel of its box tested
// against the three edge functions in 32 bits, inside where each is at least its bias, as
// eachRow finds them (a flat edge is above its bias over the whole box). Small: a box of at
// most kSmallColumns columns, four groups of eight, as a bubble's triangles are (and any
// triangle clipped to a damaged cell). The pixels inside a row are one run: the triangle is
// convex.
constexpr int kSmallColumns = 32;
bool paintsSmall(const TriangleEdges& e) {
  return e.near && e.box.x1 - e.box.x0 <= kSmallColumns;
}

void paintSmallPlain(const PixelFrame& frame, const TriangleEdges& e, const OneColour& one) {
  const int width = e.box.x1 - e.box.x0;
  i32 w[3], across[3], down[3];
  for (int k = 0; k < 3; ++k) {
    w[k] = static_cast<i32>(e.rowStart[k] + e.bias[k]);
    across[k] = static_cast<i32>(e.stepX[k]);
    down[k] = static_cast<i32>(e.stepY[k]);
  }
  for (int y = e.box.y0; y < e.box.y1; ++y) {
    i32 a = w[0], b = w[1], c = w[2];
    int x = 0;
    auto next = [&] {
      a += across[0];
      b += across[1];
      c += across[2];
      ++x;
    };
    while (x < width && (a | b | c) < 0) next();
    const int lo = x;
    while (x < width && (a | b | c) >= 0) next();
    for (int k = 0; k < 3; ++k) w[k] += down[k];
    if (x == lo) continue;
    u32* out = frameRow(frame, y) + e.box.x0 + lo;
    const int n = x - lo;
    switch (one.kind) {
      case OneColour::Kind::Fill:
        std::fill_n(out, n, one.fill);
        break;
      case OneColour::Kind::LayOver:
        layOverShort(out, n, one.laid);
        break;
      case OneColour::Kind::Over:
        for (int i = 0; i < n; ++i) out[i] = shiftedOver(out[i], one.over);
        break;
      case OneColour::Kind::None:
        return;
    }
  }
}

#if defined(WOMBALOO_AVX2)
// What a triangle of one colour makes of eight pixels: the colour taken from `fill` (for
// LayOver the premultiplied colour, for Over the colour itself), a word read whole.
template <OneColour::Kind kKind>
struct ColourLanes {
  __m256i word, colour, rest;
  WOMBALOO_WITHIN_AVX2 explicit ColourLanes(u32 fill) {
    const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255);
    word = _mm256_set1_epi32(static_cast<int>(fill));
    // The colour's four channels, one 16-bit lane each, and its alpha in all four.
    const __m256i channels = _mm256_unpacklo_epi8(word, zero);
    const __m256i alpha = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(channels, 0xFF), 0xFF);
    rest = _mm256_sub_epi16(full, alpha);
    // Over: each channel times alpha (alpha times 255) shifted by 8, as shiftedOver.
    colour = kKind == OneColour::Kind::Over
                 ? _mm256_srli_epi16(
                       _mm256_mullo_epi16(channels, _mm256_blend_epi16(alpha, full, 0x88)), 8)
                 : channels;
  }
  WOMBALOO_WITHIN_AVX2 __m256i painted(__m256i d) const {
    if constexpr (kKind == OneColour::Kind::Fill) {
      return word;
    } else if constexpr (kKind == OneColour::Kind::LayOver) {
      return laidOver8(d, colour, rest);
    } else {
      const __m256i zero = _mm256_setzero_si256();
      const __m256i lo = _mm256_add_epi16(
          colour, _mm256_srli_epi16(_mm256_mullo_epi16(rest, _mm256_unpacklo_epi8(d, zero)), 8));
      const __m256i hi = _mm256_add_epi16(
          colour, _mm256_srli_epi16(_mm256_mullo_epi16(rest, _mm256_unpackhi_epi8(d, zero)), 8));
      return _mm256_packus_epi16(lo, hi);
    }
  }
};

// A larger triangle of one colour, its rows found by eachRow: a row of eight pixels or more
// painted eight at a time, its last eight read before any is written and painted at its end,
// over pixels painted already, from the same pixels with the same arithmetic; a shorter row
// as eight pixels, those past it written back as they were, where the eight lie in the
// frame's row (else a laid colour's as layOverShort lays it, any other's under a mask). Built
// whole for AVX2, as paintRowsWide is.
template <OneColour::Kind kKind>
WOMBALOO_AVX2 __attribute__((flatten)) void paintOneColourAvx2(const PixelFrame& frame,
                                                               const TriangleEdges& e,
                                                               const OneColour& one) {
  const ColourLanes<kKind> colour(one.fill);
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  eachRow(e, [&](int y, int x, int n) WOMBALOO_AVX2 {
    u32* out = frameRow(frame, y) + e.box.x0 + x;
    if (n >= kLanes) {
      __m256i* last = reinterpret_cast<__m256i*>(out + n - kLanes);
      const __m256i end = _mm256_loadu_si256(last);
      for (int i = 0; i + kLanes < n; i += kLanes) {
        __m256i* at = reinterpret_cast<__m256i*>(out + i);
        _mm256_storeu_si256(at, colour.painted(_mm256_loadu_si256(at)));
      }
      _mm256_storeu_si256(last, colour.painted(end));
    } else if (e.box.x0 + x + kLanes <= frame.width) {
      __m256i* at = reinterpret_cast<__m256i*>(out);
      const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), lanes);
      const __m256i d = _mm256_loadu_si256(at);
      _mm256_storeu_si256(at, _mm256_blendv_epi8(d, colour.painted(d), mask));
    } else if (kKind == OneColour::Kind::LayOver) {
      layOverShort(out, n, one.laid);
    } else {
      int* at = reinterpret_cast<int*>(out);
      const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(n), lanes);
      _mm256_maskstore_epi32(at, mask, colour.painted(_mm256_maskload_epi32(at, mask)));
    }
  });
}
#endif

#if defined(WOMBALOO_AVX2)
// The three edge functions at eight pixels of a row, stepped a row down.
struct EdgeLanes {
  __m256i w0, w1, w2;
  // All ones where any of the three is below its bias: the pixel lies outside.
  WOMBALOO_WITHIN_AVX2 __m256i outside() const {
    return _mm256_srai_epi32(_mm256_or_si256(_mm256_or_si256(w0, w1), w2), 31);
  }
  WOMBALOO_WITHIN_AVX2 void down(const EdgeLanes& by) {
    w0 = _mm256_add_epi32(w0, by.w0);
    w1 = _mm256_add_epi32(w1, by.w1);
    w2 = _mm256_add_epi32(w2, by.w2);
  }
};

// Eight pixels of a row at once, kGroups groups of eight side by side, each painted through
// the mask of those inside: read and written whole where the eight lie in the frame's row
// (those outside written back as they were), else under the mask (a masked write costs
// several plain ones).
template <OneColour::Kind kKind, int kGroups>
WOMBALOO_AVX2 void paintSmallAvx2(const PixelFrame& frame, const TriangleEdges& e, u32 fill) {
  const PixelBox& box = e.box;
  const int width = box.x1 - box.x0;
  const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  auto start = [&](int k) WOMBALOO_WITHIN_AVX2_LAMBDA {
    return _mm256_add_epi32(
        _mm256_set1_epi32(static_cast<int>(e.rowStart[k] + e.bias[k])),
        _mm256_mullo_epi32(lanes, _mm256_set1_epi32(static_cast<int>(e.stepX[k]))));
  };
  const EdgeLanes down{_mm256_set1_epi32(static_cast<int>(e.stepY[0])),
                       _mm256_set1_epi32(static_cast<int>(e.stepY[1])),
                       _mm256_set1_epi32(static_cast<int>(e.stepY[2]))};
  const EdgeLanes eightOn{_mm256_set1_epi32(static_cast<int>(kLanes * e.stepX[0])),
                          _mm256_set1_epi32(static_cast<int>(kLanes * e.stepX[1])),
                          _mm256_set1_epi32(static_cast<int>(kLanes * e.stepX[2]))};
  EdgeLanes groups[kGroups];
  __m256i columns[kGroups];
  bool whole[kGroups];
  for (int g = 0; g < kGroups; ++g) {
    if (g == 0) {
      groups[0] = {start(0), start(1), start(2)};
    } else {
      groups[g] = groups[g - 1];
      groups[g].down(eightOn);
    }
    columns[g] = _mm256_cmpgt_epi32(_mm256_set1_epi32(width - kLanes * g), lanes);
    whole[g] = box.x0 + kLanes * (g + 1) <= frame.width;
  }
  const ColourLanes<kKind> colour(fill);
  auto paint = [&](u32* row, __m256i inside, bool whole) WOMBALOO_WITHIN_AVX2_LAMBDA {
    if (_mm256_testz_si256(inside, inside)) return;
    if (whole) {
      __m256i* to = reinterpret_cast<__m256i*>(row);
      const __m256i d = _mm256_loadu_si256(to);
      _mm256_storeu_si256(to, _mm256_blendv_epi8(d, colour.painted(d), inside));
    } else {
      int* at = reinterpret_cast<int*>(row);
      _mm256_maskstore_epi32(at, inside, colour.painted(_mm256_maskload_epi32(at, inside)));
    }
  };
  u32* row = frameRow(frame, box.y0) + box.x0;
  const std::ptrdiff_t pitch = frame.pitch;
  for (int y = box.y0; y < box.y1; ++y, row += pitch)
    for (int g = 0; g < kGroups; ++g) {
      paint(row + kLanes * g, _mm256_andnot_si256(groups[g].outside(), columns[g]), whole[g]);
      groups[g].down(down);
    }
}

template <OneColour::Kind kKind>
void paintSmallAvx2(const PixelFrame& frame, const TriangleEdges& e, u32 fill) {
  const int width = e.box.x1 - e.box.x0;
  if (width <= kLanes)
    paintSmallAvx2<kKind, 1>(frame, e, fill);
  else if (width <= 2 * kLanes)
    paintSmallAvx2<kKind, 2>(frame, e, fill);
  else if (width <= 3 * kLanes)
    paintSmallAvx2<kKind, 3>(frame, e, fill);
  else
    paintSmallAvx2<kKind, 4>(frame, e, fill);
}
#endif

void paintOneColour(const PixelFrame& frame, const TriangleEdges& e, const OneColour& one) {
#if defined(WOMBALOO_AVX2)
  if (useAvx2) {
    switch (one.kind) {
      case OneColour::Kind::Fill:
        return paintOneColourAvx2<OneColour::Kind::Fill>(frame, e, one);
      case OneColour::Kind::LayOver:
        return paintOneColourAvx2<OneColour::Kind::LayOver>(frame, e, one);
      case OneColour::Kind::Over:
        return paintOneColourAvx2<OneColour::Kind::Over>(frame, e, one);
      case OneColour::Kind::None:
        return;
    }
  }
#endif
  paintOneColourPlain(frame, e, one);
}

void paintSmall(const PixelFrame& frame, const TriangleEdges& e, const OneColour& one) {
#if defined(WOMBALOO_AVX2)
  if (useAvx2) {
    switch (one.kind) {
      case OneColour::Kind::Fill:
        return paintSmallAvx2<OneColour::Kind::Fill>(frame, e, one.fill);
      case OneColour::Kind::LayOver:
        return paintSmallAvx2<OneColour::Kind::LayOver>(frame, e, one.fill);
      case OneColour::Kind::Over:
        return paintSmallAvx2<OneColour::Kind::Over>(frame, e, one.fill);
      case OneColour::Kind::None:
        return;
    }
  }
#endif
  paintSmallPlain(frame, e, one);
}

// The rows of a triangle of one tint read through the lanes, painted by paintRowWide: its
// edges stepped down (eachRow), the eight lanes' places in the picture moved from the row
// above's by one of three vectors (a row down and a column left, none or right: the move its
// first pixel made, a turned picture's edges being steep); placed afresh from the texel's
// column and row (`u`, `v`, unset), with two divisions, only after a row left out or a longer
// move. Built whole for AVX2 (`flatten`: the rows' loop and the row painter in one function,
// with no call a row; without it the row, met from each of eachRowOf's three loops, stays a
// function of its own, and a row's call and its constants set up again cost the sea's weed a
// sixteenth of its painting).
using WideRows = void (*)(const PixelFrame&, const TriangleEdges&, const PixelPicture&, u32,
                          const i64* const*, Walker, Walker, const LaneSteps&, std::intptr_t);
#if defined(WOMBALOO_AVX2)
template <Mix kMix, bool kWhite, bool kOrAlpha>
WOMBALOO_AVX2 __attribute__((flatten)) void paintRowsWide(
    const PixelFrame& frame, const TriangleEdges& e, const PixelPicture& picture, u32 tint,
    const i64* const* values, Walker u, Walker v, const LaneSteps& steps, std::intptr_t ahead) {
  const i64 den = e.area;
  const i32 pitch = picture.pitch;
  const Lanes dens = static_cast<i32>(den) - Lanes{}, pitches = pitch - Lanes{};
  // The lanes' move a row down and -1, 0 or 1 columns along, each remainder brought into
  // [0, den) (it lies within (-den, 2 den) before). A move used is in 32 bits: the first lane
  // lies inside the triangle on both rows, so its texel in the picture.
  struct Move {
    Lanes place, columnRest, rowRest;
  } moves[3];
  for (int m = 0; m < 3; ++m) {
    auto move = [&](const Walker& w, i64& q, i64& r) {
      q = w.downQ + (m - 1) * w.dq;
      r = w.downR + (m - 1) * w.dr;
      const i64 carried = r >= den ? 1 : 0, borrowed = r < 0 ? 1 : 0;
      r += (borrowed - carried) * den;
      q += carried - borrowed;
    };
    i64 uq, ur, vq, vr;
    move(u, uq, ur);
    move(v, vq, vr);
    moves[m] = {static_cast<i32>(vq * pitch + uq) - Lanes{}, static_cast<i32>(ur) - Lanes{},
                static_cast<i32>(vr) - Lanes{}};
  }
  const Lanes groupPlace = steps.groupOffset + steps.groupColumn;
  WidePlaces lanes{};  // placed at the first row
  const std::intptr_t frameAhead = std::intptr_t{4} * kRowsAhead * frame.pitch;
  int lastY = e.box.y0 - 2, column = 0;
  eachRow(e, [&](int y, int lo, int count) WOMBALOO_AVX2 {
    const int moved = lo - column;
    if (y == lastY + 1 && moved >= -1 && moved <= 1) {
      // The row's lanes are the row above's, moved: no walker stepped, no lane set up again.
      const Move& m = moves[moved + 1];
      lanes.moveBy(m.place, m.columnRest, m.rowRest, dens, pitches);
    } else {
      i64 w[3];
      e.valuesAt(y, lo, w);
      u.at(numerator(w, values[0]));
      v.at(numerator(w, values[1]));
      lanes = WidePlaces(LanePlaces(steps, static_cast<i32>(den), static_cast<i32>(u.q),
                                    static_cast<i32>(u.r), static_cast<i32>(v.q * pitch),
                                    static_cast<i32>(v.r), dens, pitches));
    }
    lastY = y;
    column = lo;
    u32* const out = frameRow(frame, y) + e.box.x0 + lo;
    // The frame's pixels kRowsAhead rows down, at this row's first, middle and last (an address
    // that may lie outside the frame: asking for it reads nothing and never faults).
    const std::intptr_t at = reinterpret_cast<std::intptr_t>(out) + frameAhead;
    _mm_prefetch(reinterpret_cast<const char*>(at), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(at + 2 * count), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(at + 4 * count - 4), _MM_HINT_T0);
    paintRowWide<kMix, kWhite, kOrAlpha>(out, count, picture.pixels, steps, groupPlace,
                                         static_cast<i32>(den), pitch, lanes, tint, ahead);
  });
}

// The rows' painter for `mix` under `tint` when the processor has AVX2 and it does that mix,
// else null (the rows are left to the lanes and mixRun).
// A picture without alpha (`opaque` set) has its texels made opaque as they are read.
template <bool kOrAlpha>
WideRows wideRowsFor(Mix mix, u32 tint) {
  switch (mix) {
    case Mix::Copy:
      return paintRowsWide<Mix::Copy, false, kOrAlpha>;
    case Mix::Tint:
      return paintRowsWide<Mix::Tint, false, kOrAlpha>;
    case Mix::TintOver:
      return tint == kWhite ? paintRowsWide<Mix::TintOver, true, kOrAlpha>
                            : paintRowsWide<Mix::TintOver, false, kOrAlpha>;
    default:
      return nullptr;
  }
}
WideRows wideRowsFor(Mix mix, u32 tint, u32 opaque) {
  if (!useAvx2) return nullptr;
  return opaque ? wideRowsFor<true>(mix, tint) : wideRowsFor<false>(mix, tint);
}
#else
WideRows wideRowsFor(Mix, u32, u32) {
  return nullptr;
}
#endif

// As SDL_SW_BlitTriangle (and SDL_SW_FillTriangle for plain colour): corners cut to whole
// pixels in fixed point with one fractional bit, pixel centres tested with edge functions
// stepped along each row, texels and colours interpolated by integer division (here stepped,
// exactly, with no division per pixel).
void paintTriangle(const PixelFrame& frame, const TriangleEdges& e, const Vertex* const v[3],
                   const PixelPicture* picture, bool blend) {
  const PixelBox& box = e.box;
  const i64 area = e.area;
  const i64 *stepX = e.stepX, *stepY = e.stepY;

  // Texels of the corners; SDL reaches up to the largest one included, so it steps back one.
  i64 sx[3] = {0, 0, 0}, sy[3] = {0, 0, 0};
  bool oneTexel = false;
  if (picture) {
    for (int k = 0; k < 3; ++k) {
      sx[k] = texel(v[k]->u, picture->width);
      sy[k] = texel(v[k]->v, picture->height);
    }
    const i64 maxU = std::max({sx[0], sx[1], sx[2]}), maxV = std::max({sy[0], sy[1], sy[2]});
    const bool wide = maxU > std::min({sx[0], sx[1], sx[2]});
    const bool tall = maxV > std::min({sy[0], sy[1], sy[2]});
    // Every pixel's texel is then the corners' (their weights sum to the whole area).
    oneTexel = !wide && !tall;
    for (int k = 0; k < 3; ++k) {
      if (wide && sx[k] == maxU) --sx[k];
      if (tall && sy[k] == maxV) --sy[k];
    }
  }

  const u32 c[3] = {colorOf(*v[0]), colorOf(*v[1]), colorOf(*v[2])};
  const bool uniform = c[0] == c[1] && c[1] == c[2];
  i64 colors[4][3];
  for (int ch = 0; ch < 4; ++ch)
    for (int k = 0; k < 3; ++k) colors[ch][k] = channel(c[k], 24 - 8 * ch);

  Mix mix;
  if (!picture)
    mix = blend ? Mix::Over : Mix::Copy;  // the colour is the pixel
  else if (blend)
    mix = Mix::TintOver;
  else
    mix = (uniform && c[0] == kWhite) ? Mix::Copy : Mix::Tint;

  TriangleRows rows(picture, area, uniform, blend, mix, c[0]);
  if (picture) {
    rows.opaque = picture->alpha ? 0 : kAlpha;
    rows.lastU = picture->width - 1;
    rows.lastV = picture->height - 1;
    rows.inside = true;
    for (int k = 0; k < 3; ++k)
      rows.inside =
          rows.inside && sx[k] >= 0 && sx[k] <= rows.lastU && sy[k] >= 0 && sy[k] <= rows.lastV;
    if (oneTexel) {
      rows.oneTexel = true;
      rows.texel = pictureRow(*picture, clampTo(sy[0], rows.lastV))[clampTo(sx[0], rows.lastU)] |
                   rows.opaque;
      if (uniform && mix == Mix::Tint) rows.texel = tinted(rows.texel, c[0]);
      if (uniform && mix == Mix::TintOver) {
        rows.over = constantOver(rows.texel, c[0]);
        if (rows.over.rest == 255) return;  // clear: the frame stays as it is
      }
    }
  }
  // The texel's column and row, then the tint's channels, at the row's first pixel inside.
  Walker at[6];
  const i64* values[6] = {sx, sy, colors[0], colors[1], colors[2], colors[3]};
  const int first = picture && !oneTexel ? 0 : 2, last = uniform ? 2 : 6;
  for (int i = first; i < last; ++i)
    at[i] = Walker(numerator(stepX, values[i]), numerator(stepY, values[i]), area);
  rows.lanesFit = picture && !oneTexel && rows.inside && lanesFit(area, *picture, at[0], at[1]);
  // 32-bit steppers hold any remainder below the area, and a step of one below it again.
  const bool small = area < (i64{1} << 30);
  // A picture of one tint read through the lanes goes to the row painter for AVX2, if any.
  LaneSteps wideSteps;
  const WideRows wideRows =
      rows.lanesFit && small && uniform ? wideRowsFor(mix, c[0], rows.opaque) : nullptr;
  // Bytes from a texel to the one kRowsAhead rows down, for reading ahead.
  std::intptr_t ahead = 0;
  if (wideRows) {
    wideSteps = LaneSteps(static_cast<i32>(at[0].dq), static_cast<i32>(at[0].dr),
                          static_cast<i32>(at[1].dq * picture->pitch), static_cast<i32>(at[1].dr),
                          static_cast<i32>(area), picture->pitch);
    const double down =
        (static_cast<double>(at[1].downQ) + static_cast<double>(at[1].downR) / area) *
            picture->pitch +
        static_cast<double>(at[0].downQ) + static_cast<double>(at[0].downR) / area;
    ahead = 4 * static_cast<std::intptr_t>(kRowsAhead * down);
    wideRows(frame, e, *picture, c[0], values, at[0], at[1], wideSteps, ahead);
    return;
  }
  // Row by row (eachRow): the values stepped down from the row above and along it by a few
  // columns to the row's first pixel; further, or after a row left out, placed afresh.
  constexpr i64 kReach = 8;
  int lastY = box.y0 - 2;
  i64 column = 0;
  eachRow(e, [&](int y, int lo, int count) {
    if (y == lastY + 1 && lo - column <= kReach && column - lo <= kReach) {
      for (int i = first; i < last; ++i) at[i].down();
      for (; column < lo; ++column)
        for (int i = first; i < last; ++i) at[i].right();
      for (; column > lo; --column)
        for (int i = first; i < last; ++i) at[i].left();
    } else {
      i64 w[3];
      e.valuesAt(y, lo, w);
      for (int i = first; i < last; ++i) at[i].at(numerator(w, values[i]));
      column = lo;
    }
    lastY = y;
    u32* out = frameRow(frame, y) + box.x0 + lo;
    if (small)
      rows.span<std::int32_t>(out, count, at);
    else
      rows.span<i64>(out, count, at);
  });
}

// A plain rectangle, as SDL fills one blended: the colour premultiplied once, then laid over.
void fillRectangle(const PixelFrame& frame, const PixelBox& clip, const PixelBox& rect, u32 color) {
  const PixelBox box = rect.clipped(frameBox(frame, clip));
  if (box.empty()) return;
  const u16 a = channel(color, 24), rest = static_cast<u16>(255 - a);
  const u16 r = div255(times(channel(color, 16), a)), g = div255(times(channel(color, 8), a)),
            b = div255(times(channel(color, 0), a));
  for (int y = box.y0; y < box.y1; ++y) {
    u32* __restrict out = frameRow(frame, y);
    for (int x = box.x0; x < box.x1; ++x) {
      const u32 p = out[x];
      out[x] = pack(static_cast<u16>(div255(times(rest, channel(p, 24))) + a),
                    static_cast<u16>(div255(times(rest, channel(p, 16))) + r),
                    static_cast<u16>(div255(times(rest, channel(p, 8))) + g),
                    static_cast<u16>(div255(times(rest, channel(p, 0))) + b));
    }
  }
}

// Where each pixel of a stretched row or column reads from: SDL's bilinear scaler walks
// 16.16 fixed point from the first pixel's centre, and holds the ends.
struct Tap {
  int first, second, weight;  // weight of the second, of 128
  int weights;                // both as 16-bit halves, the first's low: (weight, 128 - weight)
};

void stretchTaps(int from, int to, int skip, int count, bool mirrored, std::vector<Tap>& taps) {
  taps.resize(static_cast<std::size_t>(count));
  const i64 step =
      static_cast<i64>(static_cast<int>((static_cast<u32>(from) << 16) / static_cast<u32>(to)));
  const i64 start = ((step * 0x8000 + 0x8000) >> 16) - 0x8000;
  for (int i = 0; i < count; ++i) {
    const i64 at = mirrored ? to - 1 - (skip + i) : skip + i;
    const i64 fp = start + at * step;
    Tap t;
    if (fp < 0) {
      t = {0, 0, 0, 0};
    } else if ((fp >> 16) > from - 2) {
      t = {from - 1, from - 1, 0, 0};
    } else {
      const int k = static_cast<int>(fp >> 16);
      t = {k, k + 1, static_cast<int>((fp >> 9) & 127), 0};
    }
    t.weights = t.weight << 16 | (128 - t.weight);
    taps[static_cast<std::size_t>(i)] = t;
  }
}

// SDL's bilinear scaler (the SSE2 path of SDL_SoftStretchLinear) mixes two rows, then two
// columns of that, each channel exactly as (left * (128 - f) + right * f) >> 14 in the end.
// A row of two rows mixed holds four 16-bit channels a column (blue, green, red, alpha, as the
// bytes of a pixel lie), each top * (128 - f) + bottom * f: at most 255 * 128, within a signed
// 16 bits, so that with SSE2 one multiply-and-add of pairs mixes a pixel's two columns.
void mixRows(const u32* __restrict top, const u32* __restrict bottom, int count, int lower,
             u16* __restrict out) {
  const int upper = 128 - lower;
  int c = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128(), up = _mm_set1_epi16(static_cast<short>(upper)),
                down = _mm_set1_epi16(static_cast<short>(lower));
  if (useSse2)
    for (; c + 4 <= count; c += 4) {
      const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + c));
      const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + c));
      const __m128i first = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(t, zero), up),
                                          _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), down));
      const __m128i second = _mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(t, zero), up),
                                           _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), down));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * c), first);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4 * c + 8), second);
    }
#endif
  for (; c < count; ++c)
    for (int k = 0; k < 4; ++k)
      out[4 * c + k] =
          static_cast<u16>(channel(top[c], 8 * k) * upper + channel(bottom[c], 8 * k) * lower);
}

#if defined(WOMBALOO_AVX2)
// Two pixels of a stretched row, one in each half of a register: each one's two columns read
// at once (sixteen bytes side by side), their channels paired and mixed by one multiply-and-add.
// `b` follows `a` in the taps.
WOMBALOO_WITHIN_AVX2 __m256i twoStretched(const u16* __restrict mixed, int from, const Tap& a,
                                          const Tap& b) {
  const __m256i pairs = _mm256_setr_epi8(0, 1, 8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15, 0, 1,
                                         8, 9, 2, 3, 10, 11, 4, 5, 12, 13, 6, 7, 14, 15);
  const __m128i first =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixed + 4 * (a.first - from)));
  const __m128i second =
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(mixed + 4 * (b.first - from)));
  const __m256i both =
      _mm256_shuffle_epi8(_mm256_inserti128_si256(_mm256_castsi128_si256(first), second, 1), pairs);
  // The two taps side by side (a register's worth), each one's weights spread over its half.
  static_assert(sizeof(Tap) == 16);
  const __m256i weights = _mm256_shuffle_epi32(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(&a)), _MM_SHUFFLE(3, 3, 3, 3));
  return _mm256_srai_epi32(_mm256_madd_epi16(both, weights), 14);
}

// Eight pixels at a time, as mixColumns below; answers how many it painted.
WOMBALOO_AVX2 int mixColumnsWide(const u16* __restrict mixed, int from, const Tap* __restrict taps,
                                 int count, u32 opaque, u32* __restrict out) {
  const __m256i order = _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7);
  const __m256i orAlpha = _mm256_set1_epi32(static_cast<int>(opaque));
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    // Packed in the halves' order (0, 2, 4, 6 | 1, 3, 5, 7), then put in order.
    const __m256i low = _mm256_packs_epi32(twoStretched(mixed, from, taps[i], taps[i + 1]),
                                           twoStretched(mixed, from, taps[i + 2], taps[i + 3]));
    const __m256i high = _mm256_packs_epi32(twoStretched(mixed, from, taps[i + 4], taps[i + 5]),
                                            twoStretched(mixed, from, taps[i + 6], taps[i + 7]));
    const __m256i pixels = _mm256_permutevar8x32_epi32(_mm256_packus_epi16(low, high), order);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), _mm256_or_si256(pixels, orAlpha));
  }
  return i;
}
#endif

// Pixels of a stretched row from its mixed row (`mixed` holding columns from `from` on, and
// one more past the last a tap reads): each its tap's two columns mixed. Where a tap holds an
// end of the row its weight is 0, so its second column may be read as the next one.
void mixColumns(const u16* __restrict mixed, int from, const Tap* __restrict taps, int count,
                u32 opaque, u32* __restrict out) {
  int i = 0;
#if defined(WOMBALOO_AVX2)
  if (useAvx2) i = mixColumnsWide(mixed, from, taps, count, opaque, out);
#endif
#if defined(__SSE2__)
  auto pixel = [&](const Tap& t) {
    const u16* l = mixed + 4 * (t.first - from);
    const __m128i pair =
        _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(l)),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(l + 4)));
    const __m128i weights = _mm_set1_epi32(t.weights);
    return _mm_srai_epi32(_mm_madd_epi16(pair, weights), 14);
  };
  const __m128i orAlpha = _mm_set1_epi32(static_cast<int>(opaque));
  if (useSse2)
    for (; i + 4 <= count; i += 4) {
      const __m128i low = _mm_packs_epi32(pixel(taps[i]), pixel(taps[i + 1]));
      const __m128i high = _mm_packs_epi32(pixel(taps[i + 2]), pixel(taps[i + 3]));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i),
                       _mm_or_si128(_mm_packus_epi16(low, high), orAlpha));
    }
#endif
  for (; i < count; ++i) {
    const Tap& t = taps[i];
    const u16* l = mixed + 4 * (t.first - from);
    const int right = t.weight, left = 128 - right;
    u32 p = opaque;
    for (int k = 0; k < 4; ++k)
      p |= static_cast<u32>((l[k] * left + l[4 + k] * right) >> 14) << (8 * k);
    out[i] = p;
  }
}

// Whether SDL's test for a copy's screen rectangle meeting the target passes.
bool meetsTarget(float x, float y, float w, float h, const PixelFrame& frame) {
  if (!(w > 0) || !(h > 0) || frame.width <= 0 || frame.height <= 0) return false;
  const float x0 = std::max(x, 0.0f), x1 = std::min(x + w, static_cast<float>(frame.width));
  const float y0 = std::max(y, 0.0f), y1 = std::min(y + h, static_cast<float>(frame.height));
  return x0 < x1 && y0 < y1;
}

// The region `region` of `part` of `picture` scaled to `w` by `h` (mirrored as asked), handed
// on in runs: emit(row within the region, column within it, pixels, count); or, with `into`,
// written there, rows `intoPitch` apart.
template <typename Emit>
void stretch(const PixelPicture& picture, const PixelBox& part, int w, int h,
             const PixelBox& region, bool flipX, bool flipY, Emit&& emit, u32* into = nullptr,
             int intoPitch = 0) {
  const int sx = part.x0, sy = part.y0, sw = part.x1 - part.x0, sh = part.y1 - part.y0;
  const int columns = region.x1 - region.x0, rows = region.y1 - region.y0;
  const u32 opaque = picture.alpha ? 0 : kAlpha;
  thread_local std::vector<Tap> across, down;
  stretchTaps(sw, w, region.x0, columns, flipX, across);
  stretchTaps(sh, h, region.y0, rows, flipY, down);
  // The picture's columns the rows read, from the first pixel's taps to the last's.
  const int from = std::min(across.front().first, across.back().first);
  const int to = std::max(across.front().second, across.back().second);
  thread_local std::vector<u16> mixedRow;  // a row of the picture, its two rows mixed
  mixedRow.assign(4 * static_cast<std::size_t>(to - from + 2), 0);
  u32 run[kRun];
  for (int r = 0; r < rows; ++r) {
    const Tap& row = down[static_cast<std::size_t>(r)];
    const u32* top = pictureRow(picture, sy + row.first) + sx;
    const u32* bottom = pictureRow(picture, sy + row.second) + sx;
    mixRows(top + from, bottom + from, to - from + 1, row.weight, mixedRow.data());
    if (into) {
      mixColumns(mixedRow.data(), from, across.data(), columns, opaque,
                 into + static_cast<std::ptrdiff_t>(r) * intoPitch);
      continue;
    }
    for (int n = 0; n < columns; n += kRun) {
      const int count = std::min(kRun, columns - n);
      mixColumns(mixedRow.data(), from, across.data() + n, count, opaque, run);
      emit(r, n, run, count);
    }
  }
}

// A picture faded (tinted white at some alpha, as the space scene's nebulae are), blended: each
// channel of the tinted texel is the texel's own (div255(s * 255) = s), so only its alpha is
// multiplied by the tint's; the rest as tintedOver has it. Clear texels leave the frame as it
// is, so a block of them is left out.
WOMBALOO_WITHIN_WIDE u32 fadedOver(u32 d, u32 s, u16 fade) {
  const u16 a = div255(times(channel(s, 24), fade)), rest = static_cast<u16>(255 - a);
  return pack(
      static_cast<u16>(a + div255(times(rest, channel(d, 24)))),
      static_cast<u16>(div255(times(channel(s, 16), a)) + div255(times(rest, channel(d, 16)))),
      static_cast<u16>(div255(times(channel(s, 8), a)) + div255(times(rest, channel(d, 8)))),
      static_cast<u16>(div255(times(channel(s, 0), a)) + div255(times(rest, channel(d, 0)))));
}
WOMBALOO_WITHIN_WIDE void fadeRunBody(u32* __restrict dst, const u32* __restrict src, int n,
                                      u16 fade) {
  int i = 0;
  for (; i + kBlock <= n; i += kBlock) {
    u32 any = 0;
    for (int k = 0; k < kBlock; ++k) any |= src[i + k];
    if (!(any & kAlpha)) continue;
    for (int k = 0; k < kBlock; ++k) dst[i + k] = fadedOver(dst[i + k], src[i + k], fade);
  }
  for (; i < n; ++i) dst[i] = fadedOver(dst[i], src[i], fade);
}
WOMBALOO_BUILT_TWICE(fadeRun, (u32* __restrict dst, const u32* __restrict src, int n, u16 fade),
                     (dst, src, n, fade))

// A picture without alpha faded and blended at its own size, as SDL's blitter for one (an
// alpha of its own for the whole picture) mixes it: red and blue side by side in one word,
// green in another, each moved from the frame towards the texel by alpha / 256, borrows and
// all; the frame left opaque.
inline u32 fadedOpaqueOver(u32 d, u32 s, u32 alpha) {
  const u32 redBlue =
      ((d & 0xFF00FFu) + (((s & 0xFF00FFu) - (d & 0xFF00FFu)) * alpha >> 8)) & 0xFF00FFu;
  const u32 green = ((d & 0xFF00u) + (((s & 0xFF00u) - (d & 0xFF00u)) * alpha >> 8)) & 0xFF00u;
  return redBlue | green | kAlpha;
}
void fadeOpaqueRun(u32* __restrict dst, const u32* __restrict src, int n, u32 alpha) {
  for (int i = 0; i < n; ++i) dst[i] = fadedOpaqueOver(dst[i], src[i], alpha);
}

// A row of a rectangle laid on the frame as mixRun lays it, a faded picture the shorter way.
void layRow(Mix mix, u32* dst, const u32* src, int n, u32 tint) {
  if (mix == Mix::TintOver && (tint | kAlpha) == kWhite)
    fadeRun(dst, src, n, channel(tint, 24));
  else
    mixRun(mix, dst, src, n, tint);
}

#if defined(WOMBALOO_AVX2)
// A picture laid at its own size, blended, on a processor with AVX2: its rows (often a few
// dozen pixels, clipped to a damaged rectangle) painted eight pixels at a time, with no buffer
// between reading and mixing. Most groups of eight texels are wholly clear (the frame stays as
// it is, under any tint) or, under a white tint, wholly opaque (the texels themselves): one
// test of the eight tells them; only the rest are mixed, with SDL's arithmetic, which is exact
// for clear and opaque texels too. A row's last few are mixed as its last eight, from the
// frame's pixels as they were before the row was painted, so those painted twice come out the
// same; a row shorter than eight goes under a mask.

// SDL's blitter for an untinted picture at its own size (over above) on eight pixels: each
// channel shifted by 8 for / 255, the texel where it is opaque, the frame where it is clear.
WOMBALOO_WITHIN_AVX2 __m256i over8(__m256i d, __m256i s) {
  const __m256i zero = _mm256_setzero_si256(), full = _mm256_set1_epi16(255);
  auto half = [&](__m256i d16, __m256i s16) WOMBALOO_WITHIN_AVX2_LAMBDA {
    const __m256i a = _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(s16, 0xFF), 0xFF);
    const __m256i by = _mm256_blend_epi16(a, full, 0x88);
    return _mm256_add_epi16(
        _mm256_srli_epi16(_mm256_mullo_epi16(s16, by), 8),
        _mm256_srli_epi16(_mm256_mullo_epi16(d16, _mm256_sub_epi16(full, a)), 8));
  };
  const __m256i mixed =
      _mm256_packus_epi16(half(_mm256_unpacklo_epi8(d, zero), _mm256_unpacklo_epi8(s, zero)),
                          half(_mm256_unpackhi_epi8(d, zero), _mm256_unpackhi_epi8(s, zero)));
  const __m256i alpha = _mm256_srli_epi32(s, 24);
  const __m256i clear = _mm256_cmpeq_epi32(alpha, zero);
  const __m256i opaque = _mm256_cmpeq_epi32(alpha, _mm256_set1_epi32(255));
  return _mm256_blendv_epi8(_mm256_blendv_epi8(mixed, d, clear), s, opaque);
}

// kMix: Over (untinted) or TintOver (any tint); kMirrored: pixel i shows texel -i from `from`.
template <Mix kMix, bool kMirrored>
WOMBALOO_AVX2 void layRowsWideAs(u32* out, std::ptrdiff_t outPitch, const u32* from,
                                 std::ptrdiff_t fromPitch, int count, int rows, u32 tint,
                                 u32 orAlpha) {
  const __m256i alphas = _mm256_set1_epi32(static_cast<int>(kAlpha));
  const __m256i orAlpha8 = _mm256_set1_epi32(static_cast<int>(orAlpha));
  const __m256i tint16 =
      _mm256_unpacklo_epi8(_mm256_set1_epi32(static_cast<int>(tint)), _mm256_setzero_si256());
  const __m256i reversed = _mm256_setr_epi32(7, 6, 5, 4, 3, 2, 1, 0);
  const bool opaqueTint = (tint & kAlpha) == kAlpha;
  // The eight texels of pixels [i, i + 8) of a row.
  auto texels = [&](const u32* row, int i) WOMBALOO_WITHIN_AVX2_LAMBDA {
    const __m256i s =
        kMirrored ? _mm256_permutevar8x32_epi32(
                        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row - i - 7)), reversed)
                  : _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
    return _mm256_or_si256(s, orAlpha8);
  };
  // Eight texels `s` mixed with the frame's eight pixels `d` into `result`; false when they
  // leave the frame as it is.
  auto mixed = [&](__m256i s, const __m256i& d, __m256i& result) WOMBALOO_WITHIN_AVX2_LAMBDA {
    if (_mm256_testz_si256(s, alphas)) return false;
    if constexpr (kMix == Mix::Over) {
      result = _mm256_testc_si256(s, alphas) ? s : over8(d, s);
    } else {
      result = opaqueTint && _mm256_testc_si256(s, alphas)
                   ? mixed8<Mix::Tint, false>(d, s, tint16)
                   : mixed8<Mix::TintOver, false>(d, s, tint16);
    }
    return true;
  };
  const std::ptrdiff_t ahead = kRowsAhead * fromPitch;
  for (int r = 0; r < rows; ++r, out += outPitch, from += fromPitch) {
    // The texels this row's end reads kRowsAhead rows down (asking reads nothing and never
    // faults, outside the picture too).
    _mm_prefetch(reinterpret_cast<const char*>(from + ahead), _MM_HINT_T0);
    _mm_prefetch(reinterpret_cast<const char*>(from + ahead + (kMirrored ? 1 - count : count - 1)),
                 _MM_HINT_T0);
    __m256i result;
    if (count < kLanes) {
      const __m256i lanes = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
      const __m256i mask = _mm256_cmpgt_epi32(_mm256_set1_epi32(count), lanes);
      __m256i s;
      if constexpr (kMirrored) {
        const __m256i high = _mm256_cmpgt_epi32(lanes, _mm256_set1_epi32(kLanes - 1 - count));
        s = _mm256_permutevar8x32_epi32(
            _mm256_maskload_epi32(reinterpret_cast<const int*>(from - 7), high), reversed);
      } else {
        s = _mm256_maskload_epi32(reinterpret_cast<const int*>(from), mask);
      }
      s = _mm256_or_si256(s, orAlpha8);
      int* to = reinterpret_cast<int*>(out);
      if (mixed(s, _mm256_maskload_epi32(to, mask), result))
        _mm256_maskstore_epi32(to, mask, result);
      continue;
    }
    __m256i* const last = reinterpret_cast<__m256i*>(out + count - kLanes);
    const __m256i lastFrame = _mm256_loadu_si256(last);
    int i = 0;
    for (; i + kLanes <= count; i += kLanes) {
      __m256i* to = reinterpret_cast<__m256i*>(out + i);
      const __m256i s = texels(from, i);
      if (mixed(s, _mm256_loadu_si256(to), result)) _mm256_storeu_si256(to, result);
    }
    if (i < count && mixed(texels(from, count - kLanes), lastFrame, result))
      _mm256_storeu_si256(last, result);
  }
}

// Paints `rows` rows of `count` pixels from `out` on (rows `outPitch` words apart), pixel i of
// a row showing texel i (mirrored: -i) from `from` (rows `fromPitch` apart) made opaque by
// `orAlpha`, mixed as `mix` (Over or TintOver) under `tint`.
void layRowsWide(Mix mix, bool mirrored, u32* out, std::ptrdiff_t outPitch, const u32* from,
                 std::ptrdiff_t fromPitch, int count, int rows, u32 tint, u32 orAlpha) {
  if (mix == Mix::Over)
    (mirrored ? layRowsWideAs<Mix::Over, true>
              : layRowsWideAs<Mix::Over, false>)(out, outPitch, from, fromPitch, count, rows, tint,
                                                 orAlpha);
  else
    (mirrored ? layRowsWideAs<Mix::TintOver, true>
              : layRowsWideAs<Mix::TintOver, false>)(out, outPitch, from, fromPitch, count, rows,
                                                     tint, orAlpha);
}
#endif

// As SDL_SW_RenderGeometryRaw then SDL's copy of a rectangle: a part of the picture at its own
// size, or stretched to the rectangle as a whole, mirrored when the corners say so, then tinted
// and blended as the blitter for its flags mixes; with no picture to show, a blended fill.
void paintRectangle(const PixelFrame& frame, const PixelBox& clip, const DrawList& list,
                    const int* index, const PixelPicture* picture, bool blend,
                    StretchCache* stretches) {
  int a, b;
  rectangleCorners(list, index + 3, a, b);
  const Vertex &va = list.vertices[a], &vb = list.vertices[b];
  const u32 tint = colorOf(list.vertices[index[3]]);
  const float dx = heldPixel(va.x), dy = heldPixel(va.y), dw = heldPixel(vb.x) - dx,
              dh = heldPixel(vb.y) - dy;

  int sx = 0, sy = 0, sw = 0, sh = 0;
  if (picture) {
    sx = texel(va.u, picture->width);
    sy = texel(va.v, picture->height);
    sw = static_cast<int>(fraction(vb.u) * static_cast<float>(picture->width) -
                          static_cast<float>(sx));
    sh = static_cast<int>(fraction(vb.v) * static_cast<float>(picture->height) -
                          static_cast<float>(sy));
  }
  if (!picture || sw == 0 || sh == 0) {
    if (dw != 0 && dh != 0)
      fillRectangle(frame, clip,
                    {wholePixel(dx), wholePixel(dy), wholePixel(dx) + std::max(wholePixel(dw), 1),
                     wholePixel(dy) + std::max(wholePixel(dh), 1)},
                    tint);
    return;
  }
  const bool flipX = sw < 0, flipY = sh < 0;
  if (flipX) {
    sw = -sw;
    sx -= sw;
  }
  if (flipY) {
    sh = -sh;
    sy -= sh;
  }
  // The part of the picture, within the picture.
  const PixelBox part =
      PixelBox{sx, sy, sx + sw, sy + sh}.clipped({0, 0, picture->width, picture->height});
  if (part.empty()) return;
  sx = part.x0;
  sy = part.y0;
  sw = part.x1 - part.x0;
  sh = part.y1 - part.y0;
  if (!flipX && !flipY && !meetsTarget(dx, dy, dw, dh, frame)) return;
  const int x0 = wholePixel(dx), y0 = wholePixel(dy), w = wholePixel(dw), h = wholePixel(dh);
  if (w <= 0 || h <= 0 || w > 65535 || h > 65535) return;
  const PixelBox box = PixelBox{x0, y0, x0 + w, y0 + h}.clipped(frameBox(frame, clip));
  if (box.empty()) return;

  Mix mix;
  if (blend)
    mix = tint == kWhite ? Mix::Over : Mix::TintOver;
  else
    mix = tint == kWhite ? Mix::Copy : Mix::Tint;
  const u32 opaque = picture->alpha ? 0 : kAlpha;
  const int columns = box.x1 - box.x0;
  u32 run[kRun];

  // A picture without alpha, faded and not mirrored, SDL blends with a blitter of its own, at
  // its own size and once stretched alike (it stretches it first, then blits the stretched copy).
  const bool fadedOpaque =
      mix == Mix::TintOver && opaque && (tint | kAlpha) == kWhite && !flipX && !flipY;
  const u32 fade = channel(tint, 24);
  // A picture at the rectangle's own size: rows `pitch` apart from `base`, mirrored as asked.
  auto copy = [&](const u32* base, std::ptrdiff_t pitch, u32 orAlpha) {
    if (fadedOpaque) {
      for (int y = box.y0; y < box.y1; ++y)
        fadeOpaqueRun(frameRow(frame, y) + box.x0, base + (y - y0) * pitch + (box.x0 - x0), columns,
                      fade);
      return;
    }
#if defined(WOMBALOO_AVX2)
    if (useAvx2 && (mix == Mix::Over || mix == Mix::TintOver)) {
      const int j = flipY ? h - 1 - (box.y0 - y0) : box.y0 - y0;
      const int i = flipX ? w - 1 - (box.x0 - x0) : box.x0 - x0;
      layRowsWide(mix, flipX, frameRow(frame, box.y0) + box.x0, frame.pitch, base + j * pitch + i,
                  flipY ? -pitch : pitch, columns, box.y1 - box.y0, tint, orAlpha);
      return;
    }
#endif
    for (int y = box.y0; y < box.y1; ++y) {
      const int j = flipY ? h - 1 - (y - y0) : y - y0;
      const u32* from = base + j * pitch;
      u32* out = frameRow(frame, y) + box.x0;
      if (!flipX && !orAlpha) {
        layRow(mix, out, from + (box.x0 - x0), columns, tint);
        continue;
      }
      for (int n = 0; n < columns; n += kRun) {
        const int count = std::min(kRun, columns - n);
        for (int i = 0; i < count; ++i) {
          const int at = box.x0 - x0 + n + i;
          run[i] = from[flipX ? w - 1 - at : at] | orAlpha;
        }
        layRow(mix, out + n, run, count, tint);
      }
    }
  };
  if (sw == w && sh == h) {
    copy(pictureRow(*picture, sy) + sx, picture->pitch, opaque);
    return;
  }
  const PixelBox needed{box.x0 - x0, box.y0 - y0, box.x1 - x0, box.y1 - y0};
  if (stretches) {
    const StretchKey key{picture->pixels, picture->pitch, picture->alpha, part, w, h, flipX, flipY};
    const KeptStretch* kept = stretches->find(key, needed);
    if (!kept) {
      // Stretched whole where it lies on the frame (not only in this clip box), so that the
      // next boxes copy from it too.
      const PixelBox onFrame =
          PixelBox{0, 0, w, h}.clipped({-x0, -y0, frame.width - x0, frame.height - y0});
      if (KeptStretch* made = stretches->make(key, onFrame)) {
        stretch(
            *picture, part, w, h, onFrame, flipX, flipY, [](int, int, const u32*, int) {},
            made->pixels.get(), made->pitch());
        kept = made;
      }
    }
    if (kept) {
      if (fadedOpaque) {
        for (int y = box.y0; y < box.y1; ++y)
          fadeOpaqueRun(frameRow(frame, y) + box.x0, kept->at(box.x0 - x0, y - y0), columns, fade);
        return;
      }
#if defined(WOMBALOO_AVX2)
      if (useAvx2 && (mix == Mix::Over || mix == Mix::TintOver)) {
        layRowsWide(mix, false, frameRow(frame, box.y0) + box.x0, frame.pitch,
                    kept->at(box.x0 - x0, box.y0 - y0), kept->pitch(), columns, box.y1 - box.y0,
                    tint, 0);
        return;
      }
#endif
      for (int y = box.y0; y < box.y1; ++y)
        layRow(mix, frameRow(frame, y) + box.x0, kept->at(box.x0 - x0, y - y0), columns, tint);
      return;
    }
  }
  stretch(*picture, part, w, h, needed, flipX, flipY,
          [&](int row, int n, const u32* pixels, int count) {
            u32* out = frameRow(frame, box.y0 + row) + box.x0 + n;
            if (fadedOpaque)
              fadeOpaqueRun(out, pixels, count, fade);
            else
              layRow(mix, out, pixels, count, tint);
          });
}

}  // namespace

void usePlainPaths(bool plain) {
#if defined(WOMBALOO_AVX2)
  useAvx2 = kHasAvx2 && !plain;
#endif
#if defined(__SSE2__)
  useSse2 = !plain;
#endif
  (void)plain;
}

void paintPiece(const PixelFrame& frame, const PixelBox& clip, const DrawList& list,
                const int* index, int triangles, const PixelPicture* picture, bool blend,
                StretchCache* stretches) {
  if (!frame.pixels || frame.width <= 0 || frame.height <= 0) return;
  if (picture && (!picture->pixels || picture->width <= 0 || picture->height <= 0))
    picture = nullptr;
  const int count = static_cast<int>(list.vertices.size());
  for (int k = 0; k < 3 * triangles; ++k)
    if (index[k] < 0 || index[k] >= count) return;
  if (triangles == 2) {
    paintRectangle(frame, clip, list, index, picture, blend, stretches);
    return;
  }
  const Vertex* v[3] = {&list.vertices[index[0]], &list.vertices[index[1]],
                        &list.vertices[index[2]]};
  // Its pixels in the box found first: a triangle painted in each rectangle it may meet
  // misses many, and then nothing else is looked at.
  TriangleEdges e;
  if (!findEdges(frame, clip, v, e)) return;
  OneColour one;
  if (oneColourOf(v, picture, blend, one)) {
    if (paintsSmall(e))
      paintSmall(frame, e, one);
    else
      paintOneColour(frame, e, one);
  } else
    paintTriangle(frame, e, v, picture, blend);
}

void TexelRuns::from(const std::uint32_t* texels, const PixelBox& at) {
  box = at;
  values.clear();
  ends.clear();
  rowStart.clear();
  const int width = at.x1 - at.x0;
  for (int y = at.y0; y < at.y1; ++y) {
    rowStart.push_back(static_cast<std::int32_t>(values.size()));
    const std::uint32_t* row = texels + static_cast<std::ptrdiff_t>(y - at.y0) * width;
    for (int x = 0; x < width;) {
      int end = x + 1;
      while (end < width && row[end] == row[x]) ++end;
      values.push_back(row[x]);
      ends.push_back(end);
      x = end;
    }
  }
  rowStart.push_back(static_cast<std::int32_t>(values.size()));
}

void layRunsOver(const PixelFrame& frame, const PixelBox& clip, const TexelRuns& runs) {
  if (!frame.pixels || runs.rowStart.empty()) return;
  const PixelBox box = runs.box.clipped(frameBox(frame, clip));
  if (box.empty()) return;
  const int from = box.x0 - runs.box.x0, to = box.x1 - runs.box.x0;
  for (int y = box.y0; y < box.y1; ++y) {
    const int r = y - runs.box.y0;
    const std::int32_t* ends = runs.ends.data();
    // The run holding the first column, found by halving: a row of a mesh's texels holds many.
    int k = static_cast<int>(
        std::upper_bound(ends + runs.rowStart[r], ends + runs.rowStart[r + 1], from) - ends);
    u32* const out = frameRow(frame, y) + runs.box.x0;
    for (int x = from; x < to; ++k) {
      const int end = std::min(static_cast<int>(ends[k]), to);
      const u32 v = runs.values[k];
      if ((v & kAlpha) == kAlpha)
        std::fill(out + x, out + end, v);
      else if (v & kAlpha)
        layOver(out + x, end - x, constantOver(v, kWhite));
      x = end;
    }
  }
}

}  // namespace engine
