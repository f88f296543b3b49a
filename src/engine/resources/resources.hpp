// The resource folder: every file the game reads is named relative to it. Pictures are loaded
// once per path and shared; the cache is bounded by bytes and drops the least recently used
// pictures that nothing shows any more. A picture is read only from a regular file within the
// bounds of engine/core/limits.hpp, and its size is read from its header before it is decoded.
// Small pictures are packed into shared pages so that scenes full of them draw in few batches;
// plain shapes draw from a white patch of the interface's first page for the same reason. The
// interface's pictures and each scene's go on pages apart, and a page on which nothing is shown
// any more counts as one unused picture of its own size, and goes whole. A missing or broken
// file is reported once on stderr.
#pragma once

#include <filesystem>
#include <list>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/render/texture.hpp"

struct SDL_Renderer;
struct SDL_Surface;
struct SDL_Texture;

namespace engine {

class Resources {
 public:
  // Pictures that nothing shows any more may stay cached for the next visit up to this many
  // bytes. None do: a scene change already holds two scenes' pictures at once, the whole game
  // is to fit in 60 MiB in a window, and a long play meets every scene. A scene's pictures load
  // again when it comes back, as on its first visit (the main menu's in about 30 ms).
  static constexpr std::size_t kUnusedPictureBytes = 0;
  explicit Resources(std::filesystem::path root, std::size_t cacheBytes = kUnusedPictureBytes);
  const std::filesystem::path& root() const { return root_; }
  std::filesystem::path path(const std::string& relative) const { return root_ / relative; }
  bool exists(const std::string& relative) const;

  void setRenderer(SDL_Renderer* renderer) { renderer_ = renderer; }
  SDL_Renderer* renderer() const { return renderer_; }

  // The picture at `relative`, or null (reported once) when it is missing or broken.
  TexturePtr texture(const std::string& relative);
  TexturePtr textureFromSurface(SDL_Surface* surface, const std::string& name);
  // Reads a whole text file of at most `maxBytes`; nullopt (reported once) when it is missing,
  // not a regular file or larger.
  std::optional<std::string> readText(const std::string& relative, std::size_t maxBytes);
  // A small white patch on the first shared page, for untextured shapes (null headless-less).
  const TexturePtr& white();

  // Reports a problem with a file once per path: "wombaloo: <path>: <what>".
  void report(const std::string& relative, const std::string& what);
  // The cached pictures that have a texture of their own, and the shared pages, in bytes.
  std::size_t cachedBytes() const { return bytes_; }
  std::size_t pageBytes() const;
  std::size_t reportedCount() const { return reported_.size(); }
  // The small pictures of a scene loaded from now on go on a page of their own, not on one
  // that already holds others' pictures (which would keep them all for as long as either is
  // shown); the scene manager calls it before it builds a view.
  // Until it is first called, all small pictures share pages.
  void packApart() {
    apart_ = true;
    scenePage_ = nullptr;
  }
  // Drops the least recently used pictures (and pages) nothing shows, beyond the budget; the
  // scene manager calls it when a scene's view has gone.
  void releaseUnused() { trim(); }
  void clearCache();

 private:
  // Makes the texture of a decoded picture, and frees the picture.
  TexturePtr upload(SDL_Surface* decoded, const std::string& name);
  // A streaming texture holding `surface`'s pixels, for SDL's software renderer.
  SDL_Texture* streamingTexture(SDL_Surface* surface);
  void trim();
  std::filesystem::path root_;
  std::size_t limit_;
  std::size_t bytes_ = 0;
  SDL_Renderer* renderer_ = nullptr;
  std::list<std::string> lru_;  // front = most recent
  struct Entry {
    TexturePtr texture;
    std::list<std::string>::iterator position;
  };
  std::unordered_map<std::string, Entry> textures_;
  std::set<std::string> reported_;

  // Shared pages, filled shelf by shelf; each starts small and grows as it fills.
  // A packed picture counts as opaque only when asked: a filtered edge may read its clear
  // border.
  TexturePtr pack(SDL_Surface* surface, const std::string& name, bool opaque = false);
  std::shared_ptr<TexturePage> newPage();
  bool grow(TexturePage& page);
  std::vector<std::shared_ptr<TexturePage>> pages_;
  TexturePage* interfacePage_ = nullptr;  // the pages being filled: the interface's
  TexturePage* scenePage_ = nullptr;      // and the scenes'
  bool apart_ = false;

  TexturePtr white_;
};

}  // namespace engine
