/*
 * Wraps librsvg so that one parse serves many measurements and drawings, with failures turned into
 * exceptions that name the file. The constructor fixes the document's size, and the measuring and
 * drawing methods pass it as the viewport, so results come out at the document's own scale.
 * renderImage stands apart: it supplies a cairo canvas to draw on and converts the finished pixels
 * for Image.
 */
#include "cook/svg.hpp"

#include <librsvg/rsvg.h>

#include <algorithm>
#include <stdexcept>

namespace cook {

struct Svg::Handle {
  RsvgHandle* rsvg = nullptr;
  // Also runs when the Svg constructor throws after parsing, since handle_ is a finished member by
  // then.
  ~Handle() {
    if (rsvg) g_object_unref(rsvg);
  }
};

namespace {

// Takes ownership of the error and frees it, so it may be called only once per error; null gives a
// stock message.
std::string takeError(GError* error) {
  std::string message = error && error->message ? error->message : "unknown error";
  if (error) g_error_free(error);
  return message;
}

}  // namespace

Svg::Svg(const std::filesystem::path& path, const std::string& css)
    : path_(path), handle_(std::make_unique<Handle>()) {
  if (!std::filesystem::exists(path)) throw std::runtime_error(path.string() + ": file not found");
  GError* error = nullptr;
  GFile* file = g_file_new_for_path(path.c_str());
  handle_->rsvg = rsvg_handle_new_from_gfile_sync(file, RSVG_HANDLE_FLAGS_NONE, nullptr, &error);
  g_object_unref(file);
  if (!handle_->rsvg)
    throw std::runtime_error(path.string() + ": not a valid SVG: " + takeError(error));
  rsvg_handle_set_dpi(handle_->rsvg, 96);
  if (!css.empty() &&
      !rsvg_handle_set_stylesheet(handle_->rsvg, reinterpret_cast<const guint8*>(css.data()),
                                  css.size(), &error))
    throw std::runtime_error(path.string() + ": style sheet refused: " + takeError(error));
  gboolean hasW = FALSE, hasH = FALSE, hasViewBox = FALSE;
  RsvgLength w{}, h{};
  RsvgRectangle viewBox{};
  rsvg_handle_get_intrinsic_dimensions(handle_->rsvg, &hasW, &w, &hasH, &h, &hasViewBox, &viewBox);
  // Percentages and units such as mm are refused, because the lengths are used as plain pixels
  // from here on; a viewBox alone does not supply a size.
  if (!hasW || !hasH || w.unit != RSVG_UNIT_PX || h.unit != RSVG_UNIT_PX || w.length <= 0 ||
      h.length <= 0)
    throw std::runtime_error(path.string() +
                             ": the <svg> element needs a width and height in plain units");
  width_ = w.length;
  height_ = h.length;
}

// Has to be defined here, where Handle is a complete type, so that unique_ptr can delete it.
Svg::~Svg() = default;

bool Svg::has(const std::string& id) const {
  return rsvg_handle_has_sub(handle_->rsvg, ("#" + id).c_str());
}

std::optional<Box> Svg::inkBounds(const std::string& id) const {
  if (!has(id)) throw std::runtime_error(path_.string() + ": no group with id '" + id + "'");
  RsvgRectangle viewport{0, 0, width_, height_}, ink{}, logical{};
  GError* error = nullptr;
  if (!rsvg_handle_get_geometry_for_layer(handle_->rsvg, ("#" + id).c_str(), &viewport, &ink,
                                          &logical, &error))
    throw std::runtime_error(path_.string() + ": cannot measure '" + id + "': " + takeError(error));
  if (ink.width <= 0 || ink.height <= 0) return std::nullopt;
  return Box{ink.x, ink.y, ink.width, ink.height};
}

void Svg::drawLayer(cairo_t* cr, const std::string& id) const {
  RsvgRectangle viewport{0, 0, width_, height_};
  GError* error = nullptr;
  if (!rsvg_handle_render_layer(handle_->rsvg, cr, ("#" + id).c_str(), &viewport, &error))
    throw std::runtime_error(path_.string() + ": cannot draw '" + id + "': " + takeError(error));
}

void Svg::drawWhole(cairo_t* cr) const {
  RsvgRectangle viewport{0, 0, width_, height_};
  GError* error = nullptr;
  if (!rsvg_handle_render_document(handle_->rsvg, cr, &viewport, &error))
    throw std::runtime_error(path_.string() + ": cannot draw: " + takeError(error));
}

Image renderImage(int w, int h, const std::function<void(cairo_t*)>& paint) {
  if (w <= 0 || h <= 0) throw std::runtime_error("cannot draw an empty picture");
  cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  cairo_t* cr = cairo_create(surface);
  // C++ unwinding does not free cairo's objects, so if `paint` throws they are released by hand
  // before the exception goes on.
  try {
    paint(cr);
  } catch (...) {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
    throw;
  }
  cairo_destroy(cr);
  // Finishes any pending drawing; the pixels may be read only after this.
  cairo_surface_flush(surface);
  Image image(w, h);
  const unsigned char* data = cairo_image_surface_get_data(surface);
  // In bytes, and possibly more than 4 * w, since cairo may pad its rows.
  const int stride = cairo_image_surface_get_stride(surface);
  for (int y = 0; y < h; ++y) {
    const auto* row =
        reinterpret_cast<const std::uint32_t*>(data + static_cast<std::size_t>(y) * stride);
    for (int x = 0; x < w; ++x) {
      const std::uint32_t p = row[x];  // premultiplied ARGB in native order
      const unsigned a = p >> 24;
      std::uint8_t* o = image.at(x, y);
      o[3] = static_cast<std::uint8_t>(a);
      if (a == 0) continue;
      const unsigned rgb[3] = {(p >> 16) & 255u, (p >> 8) & 255u, p & 255u};
      // Divides the alpha back out, rounding to nearest: colour 64 at alpha 128 gives (16320 + 64)
      // / 128 = 128. Alpha 0 has been skipped above, as it would divide by zero.
      for (int c = 0; c < 3; ++c)
        o[c] = static_cast<std::uint8_t>(std::min(255u, (rgb[c] * 255u + a / 2) / a));
    }
  }
  cairo_surface_destroy(surface);
  return image;
}

}  // namespace cook
