#include "engine/resources/resources.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "engine/core/limits.hpp"
#include "engine/core/say.hpp"
#include "engine/resources/files.hpp"
#include "engine/resources/memory.hpp"

namespace engine {

namespace {
bool isCutOffJpeg(const std::string& bytes);
// Width and height from a PNG or JPEG header; nullopt with `error` for anything else.
std::optional<std::pair<int, int>> pictureSize(const std::string& bytes, std::string& error);
}  // namespace

Resources::Resources(std::filesystem::path root, std::size_t cacheBytes)
    : root_(std::move(root)), limit_(cacheBytes) {
  memory::mapLargeBlocksApart();  // pictures are the large blocks that come and go
}

bool Resources::exists(const std::string& relative) const {
  std::error_code ec;
  return std::filesystem::is_regular_file(path(relative), ec);
}

void Resources::report(const std::string& relative, const std::string& what) {
  if (!reported_.insert(relative).second) return;
  sayError("wombaloo: " + path(relative).string() + ": " + what + "\n");
}

TexturePtr Resources::texture(const std::string& relative) {
  if (auto it = textures_.find(relative); it != textures_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second.position);
    return it->second.texture;
  }
  if (reported_.count(relative)) return nullptr;
  std::string error;
  const auto bytes = files::readRegular(path(relative), limits::kMaxPictureFileBytes, error);
  if (!bytes) {
    report(relative, error);
    return nullptr;
  }
  // The size comes from the header, so that a picture too large to decode is never decoded.
  const auto size = pictureSize(*bytes, error);
  if (!size) {
    report(relative, "cannot decode picture (" + error + ")");
    return nullptr;
  }
  if (size->first > limits::kMaxPictureSide || size->second > limits::kMaxPictureSide) {
    report(relative, "picture of " + std::to_string(size->first) + " x " +
                         std::to_string(size->second) + " pixels, more than the " +
                         std::to_string(limits::kMaxPictureSide) + " a side may have");
    return nullptr;
  }
  SDL_Surface* surface =
      IMG_Load_RW(SDL_RWFromConstMem(bytes->data(), static_cast<int>(bytes->size())), 1);
  if (!surface) {
    report(relative, std::string("cannot decode picture (") + IMG_GetError() + ")");
    return nullptr;
  }
  // The JPEG decoder shows what it has of a cut-off file: show it, but say so.
  if (isCutOffJpeg(*bytes)) report(relative, "picture is cut off (no end marker)");
  TexturePtr texture = upload(surface, relative);
  if (!texture) {
    report(relative, std::string("cannot upload picture (") + SDL_GetError() + ")");
    return nullptr;
  }
  lru_.push_front(relative);
  textures_[relative] = {texture, lru_.begin()};
  if (!texture->shared()) bytes_ += texture->bytes();  // shared pages are bounded on their own
  trim();
  return texture;
}

namespace {
// The most a shared page grows to: 4 MiB, one or two for a scene's small pictures, so that a
// page fills up with one scene's pictures and can go with it (a 2048 page was 16 MiB, mostly
// empty, and held every scene's pictures at once).
constexpr int kPageSize = 1024;
constexpr int kFirstPageSize = 128;  // a new page starts this small

bool isJpeg(const std::string& b) {
  return b.size() >= 3 && static_cast<unsigned char>(b[0]) == 0xFF &&
         static_cast<unsigned char>(b[1]) == 0xD8 && static_cast<unsigned char>(b[2]) == 0xFF;
}

bool isCutOffJpeg(const std::string& b) {
  if (!isJpeg(b)) return false;
  return b.size() < 4 || static_cast<unsigned char>(b[b.size() - 2]) != 0xFF ||
         static_cast<unsigned char>(b[b.size() - 1]) != 0xD9;
}

unsigned bigEndian(const std::string& b, std::size_t at, int bytes) {
  unsigned v = 0;
  for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(b[at + i]);
  return v;
}

std::optional<std::pair<int, int>> pictureSize(const std::string& b, std::string& error) {
  static constexpr char kPng[] = "\x89PNG\r\n\x1a\n";
  if (b.size() >= 8 && b.compare(0, 8, kPng, 8) == 0) {
    // The first chunk is IHDR: width and height, four bytes each, big-endian.
    if (b.size() < 24 || b.compare(12, 4, "IHDR") != 0) {
      error = "PNG without its header chunk";
      return std::nullopt;
    }
    const unsigned w = bigEndian(b, 16, 4), h = bigEndian(b, 20, 4);
    constexpr unsigned kLargest = 1u << 30;  // beyond any bound, and still an int
    return std::pair<int, int>(static_cast<int>(std::min(w, kLargest)),
                               static_cast<int>(std::min(h, kLargest)));
  }
  if (isJpeg(b)) {
    // Markers up to the first start of frame (SOF0 to SOF15 but DHT, JPG and DAC), whose
    // segment holds the precision, then height and width, two bytes each.
    std::size_t at = 2;
    while (at + 4 <= b.size()) {
      if (static_cast<unsigned char>(b[at]) != 0xFF) break;
      const unsigned marker = static_cast<unsigned char>(b[at + 1]);
      if (marker == 0xFF) {  // fill byte
        ++at;
        continue;
      }
      if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {  // no segment
        at += 2;
        continue;
      }
      const unsigned length = bigEndian(b, at + 2, 2);
      if (marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC) {
        if (length < 7 || at + 9 > b.size()) break;
        return std::pair<int, int>(static_cast<int>(bigEndian(b, at + 7, 2)),
                                   static_cast<int>(bigEndian(b, at + 5, 2)));
      }
      if (marker == 0xD9 || marker == 0xDA || length < 2) break;  // no frame before the data
      at += 2 + length;
    }
    error = "JPEG without a frame header";
    return std::nullopt;
  }
  error = "neither PNG nor JPEG";
  return std::nullopt;
}
constexpr int kSmallPicture = 256;  // both sides at most this: packed into a shared page

// The game's own interface (its buttons, cards, frames, sparkles: pictures in images/ or at the
// top of the folder) is shown by every scene, so its pictures share pages of their own; put on
// a scene's page, one would keep that whole page for as long as any scene shows it.
bool isInterfacePicture(const std::string& name) {
  return name == "white" || name.find('/') == std::string::npos || name.rfind("images/", 0) == 0;
}
constexpr int kPadding = 2;
}  // namespace

namespace {

// What a picture's pixels say about painting it: whether all are opaque (at once for formats
// without transparency, such as a JPEG) and which cells of the texture's grid are clear.
struct Coverage {
  bool opaque = true;
  std::vector<bool> clear;
  int columns = 0;
};

Coverage coverage(SDL_Surface* surface) {
  Coverage c;
  const SDL_PixelFormat* f = surface->format;
  if (!f->Amask && !f->palette && !SDL_HasColorKey(surface)) return c;
  const bool asItIs = f->format == SDL_PIXELFORMAT_ARGB8888 && !SDL_HasColorKey(surface);
  SDL_Surface* argb =
      asItIs ? surface : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!argb) {
    c.opaque = false;
    return c;
  }
  const int w = argb->w, h = argb->h, cell = Texture::kCell;
  constexpr Uint32 kAlpha = 0xFF000000u;
  c.columns = (w + cell - 1) / cell;
  const int rows = (h + cell - 1) / cell;
  // A cell shows something when any pixel in it, or one pixel round it, is not clear: row by
  // row, whether the row has such a pixel in each cell's columns or one column either side,
  // which then counts for the cells whose rows, or one row either side, hold it.
  std::vector<Uint8> shows(static_cast<std::size_t>(c.columns) * rows, 0);
  std::vector<Uint8> rowShows(c.columns);
  Uint32 every = kAlpha;
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) +
                                                      static_cast<std::size_t>(y) * argb->pitch);
    Uint32 all = kAlpha;
    for (int x = 0; x < w; ++x) all &= row[x];
    every &= all;
    for (int cx = 0; cx < c.columns; ++cx) {
      const int x0 = std::max(0, cx * cell - 1), x1 = std::min(w - 1, cx * cell + cell);
      Uint32 any = 0;
      for (int x = x0; x <= x1; ++x) any |= row[x];
      rowShows[cx] = (any & kAlpha) != 0;
    }
    const int cy0 = std::max(0, (y - 1) / cell), cy1 = std::min(rows - 1, (y + 1) / cell);
    for (int cy = cy0; cy <= cy1; ++cy)
      for (int cx = 0; cx < c.columns; ++cx)
        shows[static_cast<std::size_t>(cy) * c.columns + cx] |= rowShows[cx];
  }
  c.opaque = (every & kAlpha) == kAlpha;
  if (argb != surface) SDL_FreeSurface(argb);
  bool anyClear = false;
  c.clear.resize(shows.size());
  for (std::size_t i = 0; i < shows.size(); ++i) {
    c.clear[i] = !shows[i];
    anyClear = anyClear || c.clear[i];
  }
  if (!anyClear) c.clear.clear();
  return c;
}

}  // namespace

namespace {
bool isSoftware(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  return renderer && SDL_GetRendererInfo(renderer, &info) == 0 &&
         (info.flags & SDL_RENDERER_SOFTWARE);
}

// On SDL's software renderer every texture is a streaming one: locking it lends the texture's
// own pixels, which the CPU painter then reads where they are (DamagePainter). Elsewhere pages
// are render targets, grown by a copy on the GPU.
int pageAccess(SDL_Renderer* renderer) {
  return isSoftware(renderer) ? SDL_TEXTUREACCESS_STREAMING : SDL_TEXTUREACCESS_TARGET;
}
}  // namespace

std::shared_ptr<TexturePage> Resources::newPage() {
  SDL_Texture* sdl = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, pageAccess(renderer_),
                                       kFirstPageSize, kFirstPageSize);
  if (!sdl) return nullptr;
  // The page is not cleared as a whole (16 MB written for every new page made a cold figure
  // load take 20 ms): each picture goes up with a clear border, and filtering never reads
  // further out than that.
  SDL_SetTextureBlendMode(sdl, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(sdl, SDL_ScaleModeLinear);
  auto page = std::make_shared<TexturePage>();
  page->texture = std::shared_ptr<SDL_Texture>(sdl, SDL_DestroyTexture);
  page->size = kFirstPageSize;
  return page;
}

bool Resources::grow(TexturePage& page) {
  const int bigger = page.size * 2;
  if (bigger > kPageSize) return false;
  const int access = pageAccess(renderer_);
  SDL_Texture* sdl = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, access, bigger, bigger);
  if (!sdl) return false;
  SDL_SetTextureScaleMode(sdl, SDL_ScaleModeLinear);
  // What the page holds goes over as it is, into the top-left corner of the bigger one; the
  // pictures keep their pixel places, and their texture coordinates follow the new size.
  if (access == SDL_TEXTUREACCESS_STREAMING) {
    void *from = nullptr, *to = nullptr;
    int fromPitch = 0, toPitch = 0;
    const bool locked = SDL_LockTexture(page.texture.get(), nullptr, &from, &fromPitch) == 0;
    if (!locked || SDL_LockTexture(sdl, nullptr, &to, &toPitch) != 0) {
      if (locked) SDL_UnlockTexture(page.texture.get());
      SDL_DestroyTexture(sdl);
      return false;
    }
    for (int row = 0; row < page.size; ++row)
      std::memcpy(static_cast<Uint8*>(to) + static_cast<std::size_t>(row) * toPitch,
                  static_cast<const Uint8*>(from) + static_cast<std::size_t>(row) * fromPitch,
                  static_cast<std::size_t>(page.size) * 4);
    SDL_UnlockTexture(sdl);
    SDL_UnlockTexture(page.texture.get());
  } else {
    SDL_Texture* target = SDL_GetRenderTarget(renderer_);
    SDL_SetRenderTarget(renderer_, sdl);
    SDL_SetTextureBlendMode(page.texture.get(), SDL_BLENDMODE_NONE);
    const SDL_Rect old{0, 0, page.size, page.size};
    SDL_RenderCopy(renderer_, page.texture.get(), &old, &old);
    SDL_SetRenderTarget(renderer_, target);
  }
  SDL_SetTextureBlendMode(sdl, SDL_BLENDMODE_BLEND);
  page.texture = std::shared_ptr<SDL_Texture>(sdl, SDL_DestroyTexture);
  page.size = bigger;
  Texture::changed();
  return true;
}

TexturePtr Resources::pack(SDL_Surface* surface, const std::string& name, bool opaque) {
  const int w = surface->w, h = surface->h;
  // Room for the picture, its gap and the clear border uploaded round it.
  auto fits = [&](TexturePage& p) {
    if (p.shelfX + w + 2 * kPadding > p.size) {
      if (p.shelfY + p.shelfHeight + h + 2 * kPadding > p.size) return false;
      p.shelfX = 0;
      p.shelfY += p.shelfHeight;
      p.shelfHeight = 0;
    }
    return p.shelfY + h + 2 * kPadding <= p.size;
  };
  // The page being filled for pictures of its kind grows until the picture fits; a full-sized
  // page that is full gets a new one.
  auto room = [&](TexturePage& p) {
    while (!fits(p))
      if (!grow(p)) return false;
    return true;
  };
  TexturePage*& filling = apart_ && !isInterfacePicture(name) ? scenePage_ : interfacePage_;
  TexturePage* page = filling;
  std::shared_ptr<TexturePage> owner;
  if (page && room(*page)) {
    for (const auto& p : pages_)
      if (p.get() == page) owner = p;
  } else {
    owner = newPage();
    if (!owner) return nullptr;
    pages_.push_back(owner);
    page = filling = owner.get();
    if (!room(*page)) return nullptr;
  }
  const SDL_Rect at{page->shelfX + kPadding, page->shelfY + kPadding, w, h};
  // The picture inside a one-pixel clear border, converted straight into place.
  const int bw = w + 2, bh = h + 2;
  std::vector<Uint32> bordered(static_cast<std::size_t>(bw) * bh, 0);
  if (SDL_ConvertPixels(w, h, surface->format->format, surface->pixels, surface->pitch,
                        SDL_PIXELFORMAT_ARGB8888, bordered.data() + bw + 1, bw * 4) != 0) {
    SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
    if (!argb) return nullptr;
    for (int row = 0; row < h; ++row)
      std::memcpy(bordered.data() + static_cast<std::size_t>(row + 1) * bw + 1,
                  static_cast<const Uint8*>(argb->pixels) + row * argb->pitch,
                  static_cast<std::size_t>(w) * 4);
    SDL_FreeSurface(argb);
  }
  const SDL_Rect border{at.x - 1, at.y - 1, bw, bh};
  SDL_UpdateTexture(page->texture.get(), &border, bordered.data(), bw * 4);
  page->shelfX += w + kPadding;
  page->shelfHeight = std::max(page->shelfHeight, h + kPadding);
  return std::make_shared<Texture>(owner, w, h, name, at.x, at.y, opaque);
}

const TexturePtr& Resources::white() {
  if (!white_ && renderer_) {
    SDL_Surface* patch = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    if (patch) {
      SDL_FillRect(patch, nullptr, 0xffffffffu);
      // Shapes sample only its middle, so it paints opaquely wherever their colour is opaque.
      white_ = pack(patch, "white", true);
      SDL_FreeSurface(patch);
    }
  }
  return white_;
}

namespace {
// The format SDL_CreateTextureFromSurface picks for `surface` on `renderer`: the renderer's first
// one with an alpha channel when the surface has one, else its first without.
Uint32 textureFormatFor(SDL_Renderer* renderer, const SDL_Surface* surface) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0 || info.num_texture_formats == 0)
    return surface->format->format;
  const bool alpha = surface->format->Amask != 0;
  for (Uint32 i = 0; i < info.num_texture_formats; ++i) {
    const Uint32 f = info.texture_formats[i];
    if (!SDL_ISPIXELFORMAT_FOURCC(f) && static_cast<bool>(SDL_ISPIXELFORMAT_ALPHA(f)) == alpha)
      return f;
  }
  return info.texture_formats[0];
}

void swapRedAndBlue(SDL_Surface* surface) {
  for (int y = 0; y < surface->h; ++y) {
    auto* row = reinterpret_cast<Uint32*>(static_cast<Uint8*>(surface->pixels) +
                                          static_cast<std::size_t>(y) * surface->pitch);
    for (int x = 0; x < surface->w; ++x) {
      const Uint32 p = row[x];
      row[x] = (p & 0xFF00FF00u) | ((p >> 16) & 0xFFu) | ((p & 0xFFu) << 16);
    }
  }
}
}  // namespace

TexturePtr Resources::upload(SDL_Surface* decoded, const std::string& name) {
  if (decoded->w <= kSmallPicture && decoded->h <= kSmallPicture) {
    white();  // the white patch comes first, on the first page
    TexturePtr packed = pack(decoded, name);
    if (packed) {
      SDL_FreeSurface(decoded);
      return packed;
    }
  }
  // A large picture goes into the texture's own format first and the decoded one is freed
  // before the texture is made, which SDL then fills as it is: two copies of a full-screen
  // picture at any moment instead of three (the decoded one, SDL's converted one and the
  // texture), and one conversion instead of two. A colour key or palette SDL converts its way.
  SDL_Surface* surface = decoded;
  if (renderer_ && !SDL_HasColorKey(decoded) && !decoded->format->palette) {
    const Uint32 format = textureFormatFor(renderer_, decoded);
    if (format == SDL_PIXELFORMAT_ARGB8888 && decoded->format->format == SDL_PIXELFORMAT_ABGR8888) {
      // A decoded PNG with alpha: red and blue change places where they are, and the same
      // pixels are then read as the texture's format.
      swapRedAndBlue(decoded);
      SDL_Surface* same = SDL_CreateRGBSurfaceWithFormatFrom(
          decoded->pixels, decoded->w, decoded->h, 32, decoded->pitch, format);
      TexturePtr texture = same ? textureFromSurface(same, name) : nullptr;
      SDL_FreeSurface(same);
      SDL_FreeSurface(decoded);
      return texture;
    }
    if (format != decoded->format->format)
      if (SDL_Surface* converted = SDL_ConvertSurfaceFormat(decoded, format, 0)) {
        SDL_FreeSurface(decoded);
        surface = converted;
      }
  }
  TexturePtr texture = textureFromSurface(surface, name);
  SDL_FreeSurface(surface);
  return texture;
}

SDL_Texture* Resources::streamingTexture(SDL_Surface* surface) {
  // In a format the CPU painter reads (the surface's own when it is one), filled once.
  const Uint32 own = surface->format->format;
  const bool readable = (own == SDL_PIXELFORMAT_ARGB8888 || own == SDL_PIXELFORMAT_RGB888) &&
                        !SDL_HasColorKey(surface);
  SDL_Surface* converted =
      readable ? nullptr : SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
  const SDL_Surface* from = readable ? surface : converted;
  if (!from) return nullptr;
  SDL_Texture* sdl = SDL_CreateTexture(renderer_, from->format->format, SDL_TEXTUREACCESS_STREAMING,
                                       from->w, from->h);
  if (sdl && SDL_UpdateTexture(sdl, nullptr, from->pixels, from->pitch) != 0) {
    SDL_DestroyTexture(sdl);
    sdl = nullptr;
  }
  if (converted) SDL_FreeSurface(converted);
  return sdl;
}

TexturePtr Resources::textureFromSurface(SDL_Surface* surface, const std::string& name) {
  if (!renderer_ || !surface) return nullptr;
  if (surface->w <= kSmallPicture && surface->h <= kSmallPicture && name.rfind("text:", 0) != 0) {
    white();  // the white patch comes first, on the first page
    if (TexturePtr packed = pack(surface, name)) return packed;
  }
  SDL_Texture* sdl = isSoftware(renderer_) ? streamingTexture(surface)
                                           : SDL_CreateTextureFromSurface(renderer_, surface);
  if (!sdl) return nullptr;
  SDL_SetTextureBlendMode(sdl, SDL_BLENDMODE_BLEND);
  SDL_SetTextureScaleMode(sdl, SDL_ScaleModeLinear);
  if (name.rfind("text:", 0) == 0)
    return std::make_shared<Texture>(sdl, surface->w, surface->h, name, false);
  Coverage c = coverage(surface);
  auto texture = std::make_shared<Texture>(sdl, surface->w, surface->h, name, c.opaque);
  texture->setClearCells(std::move(c.clear), c.columns);
  return texture;
}

std::optional<std::string> Resources::readText(const std::string& relative, std::size_t maxBytes) {
  std::string error;
  auto text = files::readRegular(path(relative), maxBytes, error);
  if (!text) report(relative, error);
  return text;
}

std::size_t Resources::pageBytes() const {
  std::size_t bytes = 0;
  for (const auto& page : pages_) bytes += static_cast<std::size_t>(page->size) * page->size * 4;
  return bytes;
}

void Resources::trim() {
  // A page shows something when a picture on it is held outside the cache (or is the white
  // patch), or when it carries a picture the cache does not know (made straight from a
  // surface): only a page that holds nothing but cached, unused pictures may go.
  std::unordered_map<const SDL_Texture*, const TexturePage*> pageOf;
  for (const auto& page : pages_) pageOf[page->texture.get()] = page.get();
  std::unordered_map<const TexturePage*, long> cachedOn;
  std::set<const TexturePage*> shown;
  for (const auto& [path, entry] : textures_) {
    if (!entry.texture->shared()) continue;
    const TexturePage* page = pageOf[entry.texture->sdl()];
    ++cachedOn[page];
    if (entry.texture.use_count() > 1) shown.insert(page);
  }
  for (const auto& page : pages_)
    if (page.use_count() != 1 + cachedOn[page.get()]) shown.insert(page.get());

  // From the most recently used on: pictures (and pages) nobody shows are kept while they fit
  // the budget; a page's last use is that of its most recently used picture. A shown picture
  // stays (dropping it would free nothing).
  std::size_t keptUnused = 0;
  std::set<const TexturePage*> seen, dropped;
  for (auto it = lru_.begin(); it != lru_.end();) {
    auto entry = textures_.find(*it);
    const TexturePtr& texture = entry->second.texture;
    if (texture->shared()) {
      const TexturePage* page = pageOf[texture->sdl()];
      if (!shown.count(page) && seen.insert(page).second) {
        const std::size_t bytes = static_cast<std::size_t>(page->size) * page->size * 4;
        if (keptUnused + bytes <= limit_)
          keptUnused += bytes;
        else
          dropped.insert(page);
      }
      ++it;
    } else if (texture.use_count() > 1) {
      ++it;
    } else if (keptUnused + texture->bytes() <= limit_) {
      keptUnused += texture->bytes();
      ++it;
    } else {
      bytes_ -= texture->bytes();
      textures_.erase(entry);
      it = lru_.erase(it);
    }
  }
  if (dropped.empty()) return;
  for (auto it = lru_.begin(); it != lru_.end();) {
    auto entry = textures_.find(*it);
    const TexturePtr& texture = entry->second.texture;
    if (texture->shared() && dropped.count(pageOf[texture->sdl()])) {
      textures_.erase(entry);
      it = lru_.erase(it);
    } else {
      ++it;
    }
  }
  if (dropped.count(interfacePage_)) interfacePage_ = nullptr;
  if (dropped.count(scenePage_)) scenePage_ = nullptr;
  std::erase_if(pages_, [&](const auto& page) { return dropped.count(page.get()) > 0; });
}

void Resources::clearCache() {
  interfacePage_ = scenePage_ = nullptr;
  white_.reset();
  pages_.clear();
  textures_.clear();
  lru_.clear();
  bytes_ = 0;
}

}  // namespace engine
