// One parsed SVG file: its size, its groups by id, and drawing of the whole or of one group
// (with its ancestors' transforms) into a picture. Parse once, draw many groups from it.
#pragma once

#include <cairo.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "cook/image.hpp"

namespace cook {

struct Box {
  double x = 0, y = 0, w = 0, h = 0;
};

class Svg {
 public:
  // Throws std::runtime_error naming the file if it is missing, broken or has no size.
  // `css` is added to the file's own style sheet (e.g. to hide some groups).
  explicit Svg(const std::filesystem::path& path, const std::string& css = {});
  ~Svg();
  Svg(const Svg&) = delete;
  Svg& operator=(const Svg&) = delete;

  double width() const { return width_; }
  double height() const { return height_; }
  const std::filesystem::path& path() const { return path_; }

  bool has(const std::string& id) const;
  // The drawn extent (strokes included) of group `id` in document units; nullopt if it draws
  // nothing. Throws if there is no such group.
  std::optional<Box> inkBounds(const std::string& id) const;
  // Draws into `cr` in document units (the caller sets the transform).
  void drawLayer(cairo_t* cr, const std::string& id) const;
  void drawWhole(cairo_t* cr) const;

 private:
  std::filesystem::path path_;
  struct Handle;
  std::unique_ptr<Handle> handle_;
  double width_ = 0, height_ = 0;
};

// A transparent w x h canvas; `paint` draws with cairo; the result is straight-alpha RGBA.
Image renderImage(int w, int h, const std::function<void(cairo_t*)>& paint);

}  // namespace cook
