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
constexpr int kPageSize = 2048;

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

TexturePtr Resources::pack(SDL_Surface* surface, const std::string& name) {
  const int w = surface->w, h = surface->h;
  // Room for the picture, its gap and the clear border uploaded round it.
  auto fits = [&](Page& p) {
    if (p.shelfX + w + 2 * kPadding > kPageSize) {
      p.shelfX = 0;
      p.shelfY += p.shelfHeight;
      p.shelfHeight = 0;
    }
    return p.shelfY + h + 2 * kPadding <= kPageSize;
  };
  Page* page = pages_.empty() ? nullptr : &pages_.back();
  if (!page || !fits(*page)) {
    SDL_Texture* sdl = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888,
                                         SDL_TEXTUREACCESS_STATIC, kPageSize, kPageSize);
    if (!sdl) return nullptr;
    // The page is not cleared as a whole (16 MB written for every new page made a cold figure
    // load take 20 ms): each picture goes up with a clear border, and filtering never reads
    // further out than that.
    SDL_SetTextureBlendMode(sdl, SDL_BLENDMODE_BLEND);
    SDL_SetTextureScaleMode(sdl, SDL_ScaleModeLinear);
    pages_.push_back({std::shared_ptr<SDL_Texture>(sdl, SDL_DestroyTexture)});
    page = &pages_.back();
    if (!fits(*page)) return nullptr;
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
  const float s = 1.0f / kPageSize;
  return std::make_shared<Texture>(page->texture, w, h, name, at.x * s, at.y * s, (at.x + w) * s,
                                   (at.y + h) * s);
}

const TexturePtr& Resources::white() {
  if (!white_ && renderer_) {
    SDL_Surface* patch = SDL_CreateRGBSurfaceWithFormat(0, 8, 8, 32, SDL_PIXELFORMAT_ARGB8888);
    if (patch) {
      SDL_FillRect(patch, nullptr, 0xffffffffu);
      white_ = pack(patch, "white");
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
  return std::make_shared<Texture>(sdl, surface->w, surface->h, name);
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
