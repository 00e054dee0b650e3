#pragma once
/// Surface look of a mesh: a colour with an optional procedural pattern.
#include <glm/glm.hpp>

namespace vorn {

/// Procedural patterns drawn by the surface shader over the mesh's texture coordinates.
enum class Pattern : int {
  None = 0,
  Stripes = 1,  ///< bands across u
  Checker = 2,  ///< squares in u and v
  Grid = 3,     ///< lines along u and v on `color`
};

/// A surface material. Texture coordinates of generated meshes are in metres, so a
/// `patternScale` of 1 gives one pattern cell per metre.
struct Material {
  glm::vec4 color{0.8f, 0.8f, 0.8f, 1.f};   ///< base colour; alpha < 1 draws blended
  glm::vec4 color2{0.2f, 0.2f, 0.2f, 1.f};  ///< second colour of the pattern
  Pattern pattern = Pattern::None;
  float patternScale = 1.f;  ///< cells per texture-coordinate unit
  float lineWidth = 0.1f;    ///< stripe or grid-line width as a fraction of a cell
  float specular = 0.15f;    ///< strength of the light's highlight
  float emissive = 0.f;      ///< 0 lit, 1 shows the colour unlit
  bool castsShadow = true;

  bool transparent() const { return color.a < 0.999f; }
  bool operator==(const Material&) const = default;
};

}  // namespace vorn
