#pragma once
/// Interface drawing: screen-space quads with rounded corners, procedural icons, fills and
/// text, collected in draw order and drawn over the scene in one or a few calls.
#include <cstdint>
#include <string_view>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/font.h"

namespace vorn {

/// Icons drawn as distance fields in the shader; each fills its rectangle's inner square.
enum class Icon : int {
  None = 0,
  Play,
  Pause,
  Gear,
  Arrow,
  Lock,
  Coin,
  Star,
  Home,
  Restart,
  Check,
  Cross,
  Plus,
  Minus,
  Sound,
  Mute,
  Menu,
  Video,
  Share,
  Heart,
  Info,
  Circle,
  Ring,
  Car,
  Trophy,
  Count
};

/// The icon called `name` ("play", "gear", "lock", ...; see the .cpp), or Icon::None.
Icon iconFromName(std::string_view name);

/// How an image shows a part of itself (fill amount).
enum class UiFill : int { None = 0, Horizontal, Vertical, Radial };
/// Where the fill starts: Horizontal Left/Right, Vertical Bottom/Top, Radial the edge the
/// sweep starts at (Top is twelve o'clock).
enum class UiFillOrigin : int { Left = 0, Right = 1, Bottom = 2, Top = 3 };

/// Look of one interface rectangle.
struct UiStyle {
  glm::vec4 color{1.f};
  /// Colour of the bottom edge for a vertical gradient; alpha < 0 means no gradient.
  glm::vec4 gradientBottom{0.f, 0.f, 0.f, -1.f};
  float cornerRadius = 0.f;  ///< box units
  float borderWidth = 0.f;
  glm::vec4 borderColor{0.f, 0.f, 0.f, 1.f};
  float feather = 1.f;     ///< edge softness in pixels (large values make soft shadows)
  Icon icon = Icon::None;  ///< draws the icon shape instead of the rectangle
  UiFill fill = UiFill::None;
  float fillAmount = 1.f;
  UiFillOrigin fillOrigin = UiFillOrigin::Left;
  bool fillClockwise = true;
};

/// Per-character adjustments for labels (animators tween these).
struct CharStyle {
  glm::vec2 offset{0.f};  ///< box units
  float scale = 1.f;      ///< about the glyph's centre
  float rotation = 0.f;   ///< degrees, about the glyph's centre, clockwise on screen
  glm::vec4 color{1.f};   ///< multiplies the label colour
};

/// A vertex of the interface batch (public so tests can check what was built).
struct UiVertex {
  glm::vec2 position;  ///< screen pixels, origin top-left
  glm::vec2 local;     ///< box units inside the rectangle (0..size)
  glm::vec2 size;      ///< rectangle size, box units
  glm::vec2 uv;        ///< atlas texels for glyphs
  glm::u8vec4 color;
  glm::u8vec4 color2;  ///< border colour
  glm::vec4 shape;     ///< kind (0 rect, 1 glyph, 2 icon), icon, corner radius, border width
  glm::vec4 fill;      ///< method, amount, origin, clockwise
  glm::vec4 clip;      ///< x0, y0, x1, y1 screen pixels
  float feather;
};

/// Draw-order list of interface quads; the renderer draws it after the scene.
class UiDrawList {
 public:
  void clear();
  /// Limits later drawing to a screen rectangle (intersected with the current one).
  void pushClip(glm::vec2 min, glm::vec2 max);
  void popClip();
  /// A rectangle of `size` box units; `transform` maps its local box (origin top-left,
  /// y down) to screen pixels (2D affine).
  void rect(const glm::mat3& transform, glm::vec2 size, const UiStyle& style);
  /// Axis-aligned rectangle in screen pixels.
  void rect(glm::vec2 min, glm::vec2 max, const UiStyle& style);
  /// Laid-out text in a box mapped by `transform`; `chars`, when given, holds one entry per
  /// code point of the text (TextLayout::charCount).
  void text(const glm::mat3& transform, const TextLayout& layout, const glm::vec4& color,
            const std::vector<CharStyle>* chars = nullptr);

  const std::vector<UiVertex>& vertices() const { return vertices_; }
  const std::vector<uint32_t>& indices() const { return indices_; }
  size_t quadCount() const { return vertices_.size() / 4; }
  /// Whether any quad is an icon.
  bool hasIcons() const { return iconsUsed_ != 0; }
  /// The icons drawn, a bit per Icon value (bit 0 for any outside the enumeration).
  uint32_t iconsUsed() const { return iconsUsed_; }

 private:
  void quad(const glm::vec2 corners[4], const glm::vec2 local[4], glm::vec2 size, const glm::vec2 uv[4],
            const glm::vec4 colors[4], const UiStyle& style, int kind);
  std::vector<UiVertex> vertices_;
  std::vector<uint32_t> indices_;
  std::vector<glm::vec4> clips_;
  uint32_t iconsUsed_ = 0;
};

/// 2D affine helpers for interface transforms (y down, angles clockwise on screen).
glm::mat3 uiTranslate(glm::vec2 t);
glm::mat3 uiScale(glm::vec2 s);
glm::mat3 uiRotate(float degrees);

}  // namespace vorn
