#include "engine/resources/resources.hpp"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>

namespace engine {

namespace {
bool isCutOffJpeg(const std::filesystem::path& file);
}

Resources::Resources(std::filesystem::path root, std::size_t cacheBytes)
    : root_(std::move(root)), limit_(cacheBytes) {}

bool Resources::exists(const std::string& relative) const {
  std::error_code ec;
  return std::filesystem::is_regular_file(path(relative), ec);
}

void Resources::report(const std::string& relative, const std::string& what) {
  if (!reported_.insert(relative).second) return;
  std::cerr << "wombaloo: " << path(relative).string() << ": " << what << "\n";
}

TexturePtr Resources::texture(const std::string& relative) {
  if (auto it = textures_.find(relative); it != textures_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second.position);
    return it->second.texture;
  }
  if (reported_.count(relative)) return nullptr;
  if (!exists(relative)) {
    report(relative, "missing");
    return nullptr;
  }
  SDL_Surface* surface = IMG_Load(path(relative).string().c_str());
  if (!surface) {
    report(relative, std::string("cannot decode picture (") + IMG_GetError() + ")");
    return nullptr;
  }
  // The JPEG decoder shows what it has of a cut-off file: show it, but say so.
  if (isCutOffJpeg(path(relative))) report(relative, "picture is cut off (no end marker)");
  TexturePtr texture = textureFromSurface(surface, relative);
  SDL_FreeSurface(surface);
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
constexpr int kPageSize = 2048;      // the most a shared page grows to
constexpr int kFirstPageSize = 128;  // a new page starts this small

bool isCutOffJpeg(const std::filesystem::path& file) {
  const auto ext = file.extension().string();
  if (ext != ".jpg" && ext != ".jpeg") return false;
  std::ifstream in(file, std::ios::binary | std::ios::ate);
  if (!in || in.tellg() < 4) return true;
  in.seekg(-2, std::ios::end);
  unsigned char tail[2] = {0, 0};
  in.read(reinterpret_cast<char*>(tail), 2);
  return !(tail[0] == 0xFF && tail[1] == 0xD9);
}
constexpr int kSmallPicture = 256;  // both sides at most this: packed into a shared page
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
  SDL_Surface* argb = SDL_ConvertSurfaceFormat(surface, SDL_PIXELFORMAT_ARGB8888, 0);
  if (!argb) {
    c.opaque = false;
    return c;
  }
  const int w = argb->w, h = argb->h, cell = Texture::kCell;
  c.columns = (w + cell - 1) / cell;
  const int rows = (h + cell - 1) / cell;
  // A cell shows something when any pixel in it, or one pixel round it, is not clear.
  std::vector<bool> shows(static_cast<std::size_t>(c.columns) * rows, false);
  for (int y = 0; y < h; ++y) {
    const auto* row = reinterpret_cast<const Uint32*>(static_cast<const Uint8*>(argb->pixels) +
                                                      static_cast<std::size_t>(y) * argb->pitch);
    for (int x = 0; x < w; ++x) {
      const Uint32 a = row[x] >> 24;
      if (a != 0xFF) c.opaque = false;
      if (a == 0) continue;
      shows[static_cast<std::size_t>(y / cell) * c.columns + x / cell] = true;
      const int rx = x % cell, ry = y % cell;
      if (rx != 0 && rx != cell - 1 && ry != 0 && ry != cell - 1) continue;
      for (int cy = std::max(0, (y - 1) / cell); cy <= std::min(rows - 1, (y + 1) / cell); ++cy)
        for (int cx = std::max(0, (x - 1) / cell); cx <= std::min(c.columns - 1, (x + 1) / cell);
             ++cx)
          shows[static_cast<std::size_t>(cy) * c.columns + cx] = true;
    }
  }
  SDL_FreeSurface(argb);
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

std::shared_ptr<TexturePage> Resources::newPage() {
  SDL_Texture* sdl = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_TARGET, kFirstPageSize, kFirstPageSize);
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
  SDL_Texture* sdl = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                       SDL_TEXTUREACCESS_TARGET, bigger, bigger);
  if (!sdl) return false;
  SDL_SetTextureScaleMode(sdl, SDL_ScaleModeLinear);
  // What the page holds goes over as it is, into the top-left corner of the bigger one; the
  // pictures keep their pixel places, and their texture coordinates follow the new size.
  SDL_Texture* target = SDL_GetRenderTarget(renderer_);
  SDL_SetRenderTarget(renderer_, sdl);
  SDL_SetTextureBlendMode(page.texture.get(), SDL_BLENDMODE_NONE);
  const SDL_Rect old{0, 0, page.size, page.size};
  SDL_RenderCopy(renderer_, page.texture.get(), &old, &old);
  SDL_SetRenderTarget(renderer_, target);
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
  // The last page grows until the picture fits; a full-sized page that is full gets a new one.
  auto room = [&](TexturePage& p) {
    while (!fits(p))
      if (!grow(p)) return false;
    return true;
  };
  TexturePage* page = pages_.empty() ? nullptr : pages_.back().get();
  if (!page || !room(*page)) {
    auto fresh = newPage();
    if (!fresh) return nullptr;
    pages_.push_back(fresh);
    page = fresh.get();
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
  return std::make_shared<Texture>(pages_.back(), w, h, name, at.x, at.y, opaque);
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

TexturePtr Resources::textureFromSurface(SDL_Surface* surface, const std::string& name) {
  if (!renderer_ || !surface) return nullptr;
  if (surface->w <= kSmallPicture && surface->h <= kSmallPicture && name.rfind("text:", 0) != 0) {
    white();  // the white patch comes first, on the first page
    if (TexturePtr packed = pack(surface, name)) return packed;
  }
  SDL_Texture* sdl = SDL_CreateTextureFromSurface(renderer_, surface);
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

std::optional<std::string> Resources::readText(const std::string& relative) {
  std::ifstream in(path(relative), std::ios::binary);
  if (!in) {
    report(relative, "missing");
    return std::nullopt;
  }
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void Resources::trim() {
  // From the most recently used on: pictures nobody shows are kept while they fit the budget.
  // A shown picture stays (dropping it would free nothing), and so does a packed one (its page
  // is shared; reloading would pack it again).
  std::size_t keptUnused = 0;
  for (auto it = lru_.begin(); it != lru_.end();) {
    auto entry = textures_.find(*it);
    const TexturePtr& texture = entry->second.texture;
    if (texture->shared() || texture.use_count() > 1) {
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
}

void Resources::clearCache() {
  white_.reset();
  pages_.clear();
  textures_.clear();
  lru_.clear();
  bytes_ = 0;
}

}  // namespace engine
