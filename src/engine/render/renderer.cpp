#include "engine/render/renderer.hpp"

#include <algorithm>
#include <cmath>

#include "engine/display/metrics.hpp"
#include "engine/resources/resources.hpp"

namespace engine {

namespace {

SDL_Color toSdl(const Color& c, float alpha) {
  auto byte = [](float v) { return static_cast<Uint8>(std::clamp(v, 0.0f, 1.0f) * 255.0f + 0.5f); };
  return {byte(c.r), byte(c.g), byte(c.b), byte(c.a * alpha)};
}

constexpr float kPi = 3.14159265358979f;

}  // namespace

Affine contentToPixels(int pixelWidth, int pixelHeight, float contentWidth, float contentHeight) {
  return ContentMetrics::compute(pixelWidth, pixelHeight, contentWidth, contentHeight).toPixels();
}

Renderer::Renderer(Resources& resources) : resources_(resources) {
  if (!TTF_WasInit()) TTF_Init();
}

Renderer::~Renderer() {
  textCache_.clear();
  for (auto& [key, f] : fonts_)
    if (f) TTF_CloseFont(f);
}

void Renderer::build(const Node& root, const Affine& toPixels, double nowMs, DrawList& out) {
  visit(root, toPixels, 1.0f, nowMs, out);
}

void Renderer::visit(const Node& node, const Affine& parent, float parentAlpha, double nowMs,
                     DrawList& out) {
  if (!node.visible) return;
  const float alpha = parentAlpha * node.alpha;
  if (alpha <= 0.001f) return;
  const Affine m = parent * node.localTransform();
  switch (node.kind()) {
    case NodeKind::Image:
    case NodeKind::Sprite:
      image(out, static_cast<const Image&>(node), m, alpha, nowMs);
      break;
    case NodeKind::Rect:
      rect(out, static_cast<const Rect&>(node), m, alpha);
      break;
    case NodeKind::Circle:
      circle(out, static_cast<const Circle&>(node), m, alpha);
      break;
    case NodeKind::Text:
      text(out, static_cast<const Text&>(node), m, alpha);
      break;
    case NodeKind::Mesh:
      mesh(out, static_cast<const MeshNode&>(node), m, alpha);
      break;
    default:
      break;
  }
  if (auto* group = dynamic_cast<const Group*>(&node)) {
    for (const auto& child : group->children()) visit(*child, m, alpha, nowMs, out);
  }
}

void Renderer::triangleBatch(DrawList& out, SDL_Texture* texture, int indexCount) {
  if (!out.batches.empty() && out.batches.back().texture == texture) {
    out.batches.back().indexCount += indexCount;
  } else {
    out.batches.push_back({texture, static_cast<int>(out.indices.size()) - indexCount, indexCount});
  }
}

void Renderer::quad(DrawList& out, SDL_Texture* texture, const Affine& m, Box local, FrameRect uv,
                    SDL_Color color) {
  const int base = static_cast<int>(out.vertices.size());
  const Point corners[4] = {
      {local.x0, local.y0}, {local.x1, local.y0}, {local.x1, local.y1}, {local.x0, local.y1}};
  const SDL_FPoint uvs[4] = {
      {uv.x, uv.y}, {uv.x + uv.w, uv.y}, {uv.x + uv.w, uv.y + uv.h}, {uv.x, uv.y + uv.h}};
  for (int i = 0; i < 4; ++i) {
    const Point p = m.apply(corners[i]);
    out.vertices.push_back({{p.x, p.y}, color, uvs[i]});
  }
  for (int i : {0, 1, 2, 2, 3, 0}) out.indices.push_back(base + i);
  triangleBatch(out, texture, 6);
}

void Renderer::image(DrawList& out, const Image& img, const Affine& m, float alpha, double nowMs) {
  const auto& texture = img.texture();
  if (!texture) return;
  FrameRect frame{0, 0, static_cast<float>(texture->width()),
                  static_cast<float>(texture->height())};
  if (img.kind() == NodeKind::Sprite) {
    const FrameRect* f = static_cast<const Sprite&>(img).frameRect(nowMs);
    if (!f) return;
    frame = *f;
  }
  const float tw = static_cast<float>(texture->width()), th = static_cast<float>(texture->height());
  // Fractions of the picture, then of the texture it lives in (maybe a shared page).
  const float u0 = texture->mapU(frame.x / tw), v0 = texture->mapV(frame.y / th);
  const FrameRect uv{u0, v0, texture->mapU((frame.x + frame.w) / tw) - u0,
                     texture->mapV((frame.y + frame.h) / th) - v0};
  Box box;
  if (!img.localBox(box)) return;
  const SDL_Color color = toSdl(img.tint, alpha);
  const bool distorted = img.corners.any();
  const bool bulging = img.bulge && std::fabs(img.bulgeIntensity - 1) > 1e-4f;
  if (!distorted && !bulging) {
    quad(out, texture->sdl(), m, box, uv, color);
    return;
  }
  // A grid of small quads carries the distortion smoothly across the picture.
  const int n = bulging ? 12 : 6;
  const int base = static_cast<int>(out.vertices.size());
  const auto& c = img.corners;
  const float w = box.x1 - box.x0, h = box.y1 - box.y0;
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      const float s = static_cast<float>(i) / n, t = static_cast<float>(j) / n;
      float px = box.x0 + s * w, py = box.y0 + t * h;
      if (distorted) {
        // Bilinear blend of the corner offsets: 1 top-left, 2 bottom-left, 3 bottom-right, 4
        // top-right.
        px += (1 - s) * (1 - t) * c.x1 + (1 - s) * t * c.x2 + s * t * c.x3 + s * (1 - t) * c.x4;
        py += (1 - s) * (1 - t) * c.y1 + (1 - s) * t * c.y2 + s * t * c.y3 + s * (1 - t) * c.y4;
      }
      if (bulging) {
        // Swells the middle while every edge stays put; it never folds over for the small
        // intensities the game uses (the stretch stays positive below 1.5).
        const float cx = box.x0 + w / 2, cy = box.y0 + h / 2;
        const float u = (px - cx) / (w / 2), v = (py - cy) / (h / 2);
        const float k = std::min(img.bulgeIntensity - 1, 0.45f);
        const float falloff = (1 - u * u) * (1 - v * v);
        px = cx + (u + k * u * falloff) * (w / 2);
        py = cy + (v + k * v * falloff) * (h / 2);
      }
      const Point p = m.apply({px, py});
      out.vertices.push_back({{p.x, p.y}, color, {uv.x + s * uv.w, uv.y + t * uv.h}});
    }
  }
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const int a = base + j * (n + 1) + i, b = a + 1, d = a + (n + 1), e = d + 1;
      for (int k : {a, b, e, e, d, a}) out.indices.push_back(k);
    }
  }
  triangleBatch(out, texture->sdl(), n * n * 6);
}

SDL_Texture* Renderer::whiteTexture() {
  const TexturePtr& white = resources_.white();
  return white ? white->sdl() : nullptr;
}

SDL_FPoint Renderer::whitePoint() {
  const TexturePtr& white = resources_.white();
  return white ? SDL_FPoint{white->mapU(0.5f), white->mapV(0.5f)} : SDL_FPoint{0, 0};
}

FrameRect Renderer::whiteUv() {
  const SDL_FPoint p = whitePoint();
  return {p.x, p.y, 0, 0};
}

void Renderer::rect(DrawList& out, const Rect& r, const Affine& m, float alpha) {
  const float hw = r.width / 2, hh = r.height / 2;
  if (r.fill.a > 0) {
    Box box;
    box.add({-hw, -hh});
    box.add({hw, hh});
    quad(out, whiteTexture(), m, box, whiteUv(), toSdl(r.fill, alpha));
  }
  if (r.strokeWidth > 0 && r.stroke.a > 0) {
    const float s = r.strokeWidth / 2;
    const SDL_Color color = toSdl(r.stroke, alpha);
    const Box edges[4] = {{-hw - s, -hh - s, hw + s, -hh + s},
                          {-hw - s, hh - s, hw + s, hh + s},
                          {-hw - s, -hh + s, -hw + s, hh - s},
                          {hw - s, -hh + s, hw + s, hh - s}};
    for (const Box& e : edges) quad(out, whiteTexture(), m, e, whiteUv(), color);
  }
}

const std::vector<Point>& Renderer::unitCircle(int segments) {
  if (unitCircles_.size() <= static_cast<std::size_t>(segments)) unitCircles_.resize(segments + 1);
  std::vector<Point>& points = unitCircles_[segments];
  if (points.empty()) {
    for (int i = 0; i < segments; ++i) {
      const float a = 2 * kPi * i / segments;
      points.push_back({std::cos(a), std::sin(a)});
    }
  }
  return points;
}

void Renderer::circle(DrawList& out, const Circle& c, const Affine& m, float alpha) {
  // As many segments as its size on the screen needs: a confetti dot of ten pixels gets 16, a
  // large ring up to 72. The corners come from one table per segment count.
  const float axis = std::sqrt(std::max(m.a * m.a + m.b * m.b, m.c * m.c + m.d * m.d));
  const int segments = std::clamp(static_cast<int>(c.radius * axis * 0.8f), 16, 72);
  const std::vector<Point>& unit = unitCircle(segments);
  SDL_Texture* white = whiteTexture();
  const SDL_FPoint w = whitePoint();
  if (c.fill.a > 0) {
    const SDL_Color color = toSdl(c.fill, alpha);
    const int base = static_cast<int>(out.vertices.size());
    const Point centre = m.apply({0, 0});
    out.vertices.push_back({{centre.x, centre.y}, color, w});
    for (const Point& u : unit) {
      const Point p = m.apply({c.radius * u.x, c.radius * u.y});
      out.vertices.push_back({{p.x, p.y}, color, w});
    }
    for (int i = 0; i < segments; ++i) {
      out.indices.push_back(base);
      out.indices.push_back(base + 1 + i);
      out.indices.push_back(base + 1 + (i + 1) % segments);
    }
    triangleBatch(out, white, segments * 3);
  }
  if (c.strokeWidth > 0 && c.stroke.a > 0) {
    const SDL_Color color = toSdl(c.stroke, alpha);
    const int base = static_cast<int>(out.vertices.size());
    const float r0 = c.radius - c.strokeWidth / 2, r1 = c.radius + c.strokeWidth / 2;
    for (const Point& u : unit) {
      const Point p0 = m.apply({r0 * u.x, r0 * u.y});
      const Point p1 = m.apply({r1 * u.x, r1 * u.y});
      out.vertices.push_back({{p0.x, p0.y}, color, w});
      out.vertices.push_back({{p1.x, p1.y}, color, w});
    }
    for (int i = 0; i < segments; ++i) {
      const int a = base + 2 * i, b = base + 2 * ((i + 1) % segments);
      for (int k : {a, a + 1, b + 1, b + 1, b, a}) out.indices.push_back(k);
    }
    triangleBatch(out, white, segments * 6);
  }
}

TTF_Font* Renderer::font(const std::string& file, int size) {
  const auto key = std::make_pair(file, size);
  if (auto it = fonts_.find(key); it != fonts_.end()) return it->second;
  TTF_Font* f = nullptr;
  if (resources_.exists(file)) {
    f = TTF_OpenFont(resources_.path(file).string().c_str(), size);
    if (!f) resources_.report(file, std::string("cannot open font (") + TTF_GetError() + ")");
  } else {
    resources_.report(file, "missing");
  }
  fonts_[key] = f;
  return f;
}

bool Renderer::preloadFont(const std::string& file, float size) {
  return font(file, std::max(1, static_cast<int>(std::lround(size)))) != nullptr;
}

TexturePtr Renderer::textTexture(const Text& text, const Color& color) {
  const int size = std::max(1, static_cast<int>(std::lround(text.size)));
  std::string key = text.font + "\n" + std::to_string(size) + "\n" + text.text;
  if (auto it = textCache_.find(key); it != textCache_.end()) return it->second;
  TexturePtr texture;
  if (TTF_Font* f = font(text.font, size)) {
    // Rendered white: the vertex colour tints it, so one texture serves every colour.
    (void)color;
    if (SDL_Surface* s =
            TTF_RenderUTF8_Blended(f, text.text.c_str(), SDL_Color{255, 255, 255, 255})) {
      texture = resources_.textureFromSurface(s, "text:" + text.text);
      SDL_FreeSurface(s);
    }
  }
  if (textCache_.size() > 512) textCache_.clear();
  textCache_[key] = texture;
  return texture;
}

void Renderer::text(DrawList& out, const Text& t, const Affine& m, float alpha) {
  if (t.text.empty()) return;
  TexturePtr texture = textTexture(t, t.color);
  if (!texture) return;
  auto& mutableText = const_cast<Text&>(t);  // measured size feeds hit tests and bounds
  mutableText.measuredWidth = static_cast<float>(texture->width());
  mutableText.measuredHeight = static_cast<float>(texture->height());
  const float w = mutableText.measuredWidth, h = mutableText.measuredHeight;
  auto at = [&](float dx, float dy) {
    Box box;
    box.add({-w / 2 + dx, -h / 2 + dy});
    box.add({w / 2 + dx, h / 2 + dy});
    return box;
  };
  if (t.embossed) {
    quad(out, texture->sdl(), m, at(1, 1), {0, 0, 1, 1}, toSdl({1, 1, 1, 0.5f}, alpha));
    quad(out, texture->sdl(), m, at(-1, -1), {0, 0, 1, 1}, toSdl({0, 0, 0, 0.5f}, alpha));
  }
  quad(out, texture->sdl(), m, at(0, 0), {0, 0, 1, 1}, toSdl(t.color, alpha));
}

void Renderer::mesh(DrawList& out, const MeshNode& node, const Affine& m, float alpha) {
  if (!node.texture || node.vertices.empty()) return;
  const int base = static_cast<int>(out.vertices.size());
  const int n = static_cast<int>(node.vertices.size());
  for (const auto& v : node.vertices) {
    const Point p = m.apply({v.x, v.y});
    out.vertices.push_back(
        {{p.x, p.y},
         {v.r, v.g, v.b, static_cast<Uint8>(v.a * std::clamp(alpha, 0.0f, 1.0f))},
         // A figure's picture may live in a region of a shared page.
         {node.texture->mapU(v.u), node.texture->mapV(v.v)}});
  }
  int count = 0;
  for (int i : node.indices) {
    if (i < 0 || i >= n) continue;  // a bad index would read past the vertices
    out.indices.push_back(base + i);
    ++count;
  }
  const int whole = count - count % 3;
  out.indices.resize(out.indices.size() - static_cast<std::size_t>(count - whole));
  count = whole;
  triangleBatch(out, node.texture->sdl(), count);
}

void Renderer::draw(SDL_Renderer* renderer, const DrawList& list) {
  for (const auto& batch : list.batches) {
    SDL_RenderGeometry(renderer, batch.texture, list.vertices.data(),
                       static_cast<int>(list.vertices.size()),
                       list.indices.data() + batch.firstIndex, batch.indexCount);
  }
}

}  // namespace engine
