/*
 * Turns interface rectangles, icons and glyphs into vertices and indices, kept in the order of the
 * calls. Both rect() overloads and text() work out screen corners and box coordinates and end in
 * quad(), which appends them with the style and the clip rectangle then on top of the stack. A
 * clip must therefore be pushed before the drawing it limits, and popping it leaves quads already
 * appended as they were. clear() empties the geometry, the clips and the icon mask together.
 */
#include "engine/render/ui_draw.h"

#include <algorithm>
#include <cassert>

namespace vorn {

namespace {
constexpr glm::vec4 kNoClip{-1e9f, -1e9f, 1e9f, 1e9f};

// Clamping comes first because a value above 1 would not fit a byte; adding 0.5 rounds to nearest,
// so 0.5 becomes 128 where plain truncation gives 127.
glm::u8vec4 toBytes(const glm::vec4& c) { return glm::u8vec4(glm::clamp(c, 0.f, 1.f) * 255.f + 0.5f); }
glm::vec2 apply(const glm::mat3& m, glm::vec2 p) { return glm::vec2(m * glm::vec3(p, 1.f)); }
}  // namespace

Icon iconFromName(std::string_view name) {
  struct Entry {
    const char* name;
    Icon icon;
  };
  static const Entry table[] = {
      {"play", Icon::Play},     {"pause", Icon::Pause},   {"gear", Icon::Gear},       {"settings", Icon::Gear},
      {"arrow", Icon::Arrow},   {"next", Icon::Arrow},    {"lock", Icon::Lock},       {"coin", Icon::Coin},
      {"star", Icon::Star},     {"home", Icon::Home},     {"restart", Icon::Restart}, {"retry", Icon::Restart},
      {"check", Icon::Check},   {"ok", Icon::Check},      {"cross", Icon::Cross},     {"close", Icon::Cross},
      {"plus", Icon::Plus},     {"minus", Icon::Minus},   {"sound", Icon::Sound},     {"mute", Icon::Mute},
      {"menu", Icon::Menu},     {"video", Icon::Video},   {"share", Icon::Share},     {"heart", Icon::Heart},
      {"info", Icon::Info},     {"circle", Icon::Circle}, {"ring", Icon::Ring},       {"car", Icon::Car},
      {"trophy", Icon::Trophy},
  };
  for (const Entry& e : table)
    if (name == e.name) return e.icon;
  return Icon::None;
}

glm::mat3 uiTranslate(glm::vec2 t) {
  glm::mat3 m(1.f);
  m[2] = glm::vec3(t, 1.f);
  return m;
}

glm::mat3 uiScale(glm::vec2 s) {
  glm::mat3 m(1.f);
  m[0][0] = s.x;
  m[1][1] = s.y;
  return m;
}

glm::mat3 uiRotate(float degrees) {
  const float a = glm::radians(degrees), c = std::cos(a), s = std::sin(a);
  glm::mat3 m(1.f);
  // With y down a positive angle turns clockwise: at 90 degrees (1, 0) goes to (0, 1), which
  // points down.
  m[0] = glm::vec3(c, s, 0.f);
  m[1] = glm::vec3(-s, c, 0.f);
  return m;
}

void UiDrawList::clear() {
  vertices_.clear();
  indices_.clear();
  clips_.clear();
  iconsUsed_ = 0;
}

void UiDrawList::pushClip(glm::vec2 min, glm::vec2 max) {
  glm::vec4 c(min, max);
  if (!clips_.empty()) {
    const glm::vec4& o = clips_.back();
    // Storing the intersection, not the request, lets quad() look at the top entry alone: x from 0
    // to 100, then 50 to 200, leaves 50 to 100. Areas that do not overlap leave a minimum beyond
    // the maximum.
    c = {std::max(c.x, o.x), std::max(c.y, o.y), std::min(c.z, o.z), std::min(c.w, o.w)};
  }
  clips_.push_back(c);
}

void UiDrawList::popClip() {
  assert(!clips_.empty() && "popClip pairs with pushClip");
  // With asserts compiled out, this test still keeps an unmatched call from popping an empty
  // vector.
  if (!clips_.empty()) clips_.pop_back();
}

void UiDrawList::quad(const glm::vec2 corners[4], const glm::vec2 local[4], glm::vec2 size, const glm::vec2 uv[4],
                      const glm::vec4 colors[4], const UiStyle& style, int kind) {
  const auto base = static_cast<uint32_t>(vertices_.size());
  const glm::vec4 clip = clips_.empty() ? kNoClip : clips_.back();
  const glm::vec4 shape(float(kind), float(style.icon), style.cornerRadius, style.borderWidth);
  const glm::vec4 fill(float(style.fill), glm::clamp(style.fillAmount, 0.f, 1.f), float(style.fillOrigin),
                       style.fillClockwise ? 1.f : 0.f);
  for (int i = 0; i < 4; ++i)
    vertices_.push_back({corners[i], local[i], size, uv[i], toBytes(colors[i]), toBytes(style.borderColor), shape, fill,
                         clip, std::max(style.feather, 0.01f)});
  // Corners run clockwise from the top-left, giving two triangles that share the diagonal 0-2; the
  // second quad has base 4 and gets 4, 5, 6, 4, 6, 7.
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) indices_.push_back(base + i);
}

void UiDrawList::rect(const glm::mat3& transform, glm::vec2 size, const UiStyle& style) {
  if (style.color.a <= 0.f && (style.borderWidth <= 0.f || style.borderColor.a <= 0.f)) return;
  if (size.x <= 0.f || size.y <= 0.f) return;
  if (style.fill != UiFill::None && style.fillAmount <= 0.f) return;
  // The quad grows by the feather so soft edges are not cut off.
  const float pad = style.feather > 1.f ? style.feather : 1.f;
  // The box coordinates run past the rectangle while the size handed on stays the true one: width
  // 100 with feather 4 spans -4 to 104.
  const glm::vec2 local[4] = {{-pad, -pad}, {size.x + pad, -pad}, {size.x + pad, size.y + pad}, {-pad, size.y + pad}};
  glm::vec2 corners[4];
  for (int i = 0; i < 4; ++i) corners[i] = apply(transform, local[i]);
  const glm::vec2 uv[4] = {};
  const glm::vec4 bottom = style.gradientBottom.a >= 0.f ? style.gradientBottom : style.color;
  const glm::vec4 colors[4] = {style.color, style.color, bottom, bottom};
  if (style.icon != Icon::None) {
    const int id = int(style.icon);
    // One bit per icon, Gear (3) setting 8. Icon::Count must stay at 32 or below for the shift to
    // fit the mask.
    iconsUsed_ |= 1u << (id > 0 && id < int(Icon::Count) ? id : 0);
  }
  quad(corners, local, size, uv, colors, style, style.icon == Icon::None ? 0 : 2);
}

void UiDrawList::rect(glm::vec2 min, glm::vec2 max, const UiStyle& style) { rect(uiTranslate(min), max - min, style); }

void UiDrawList::text(const glm::mat3& transform, const TextLayout& layout, const glm::vec4& color,
                      const std::vector<CharStyle>* chars) {
  UiStyle style;
  for (const PlacedGlyph& g : layout.glyphs) {
    glm::vec4 c = color;
    glm::vec2 local[4] = {g.min, {g.max.x, g.min.y}, g.max, {g.min.x, g.max.y}};
    if (chars && g.charIndex < int(chars->size())) {
      const CharStyle& cs = (*chars)[size_t(g.charIndex)];
      c *= cs.color;
      const glm::vec2 centre = (g.min + g.max) * 0.5f;
      // Read from right to left: centre to the origin, scale, rotate, then back with the offset
      // added, so the glyph turns and grows in place.
      const glm::mat3 m =
          uiTranslate(centre + cs.offset) * uiRotate(cs.rotation) * uiScale(glm::vec2(cs.scale)) * uiTranslate(-centre);
      for (auto& p : local) p = apply(m, p);
    }
    if (c.a <= 0.f) continue;
    glm::vec2 corners[4];
    for (int i = 0; i < 4; ++i) corners[i] = apply(transform, local[i]);
    const glm::vec2 uv[4] = {glm::vec2(g.atlasMin),
                             {float(g.atlasMax.x), float(g.atlasMin.y)},
                             glm::vec2(g.atlasMax),
                             {float(g.atlasMin.x), float(g.atlasMax.y)}};
    const glm::vec4 colors[4] = {c, c, c, c};
    quad(corners, local, g.max - g.min, uv, colors, style, 1);
  }
}

}  // namespace vorn
