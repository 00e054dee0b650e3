#pragma once
/// The interface icons as signed distance fields, worked out once on the CPU into rows of the
/// interface's atlas below the glyphs: one texture read per pixel serves glyphs and icons,
/// instead of a program holding every icon's shape (large, and slow on a software renderer).
#include <cstdint>
#include <vector>

#include <glm/glm.hpp>

#include "engine/render/ui_draw.h"

namespace vorn {

/// Signed distance from `q` (the icon's square is -1..1, y up) to `icon`'s outline, in the
/// same units; negative inside. Unknown icons are a plain square.
float iconDistance(Icon icon, glm::vec2 q);

/// Every icon's distances on a grid of cells, one cell per Icon value (its index in the
/// enumeration), row by row. Texel (i, j) of a cell holds the distance at
/// q = -kExtent + 2 kExtent (i, j) / (kCell - 1), so the outer texels sit on the cell's rim.
struct IconField {
  static constexpr int kCell = 64;
  static constexpr int kColumns = GlyphAtlas::kWidth / kCell;
  static constexpr int kRows = (int(Icon::Count) + kColumns - 1) / kColumns;
  /// Half the side of the square a cell covers: a little past the icon's own so soft edges
  /// (shadows) keep their shape; further out the distance is extended from the rim.
  static constexpr float kExtent = 1.25f;
  static constexpr int kWidth = kCell * kColumns;
  static constexpr int kHeight = kCell * kRows;
  /// Stored distances d are x = d / (|d| + kScale), -1..1 as 0..255: fine steps near the
  /// outline, where edges are worked out, and still a sign far from it (soft shadows).
  static constexpr float kScale = 0.25f;
  std::vector<float> texels;  ///< kWidth * kHeight, rows from the bottom of a cell up
};

/// A distance as the atlas stores it (see IconField::kScale).
uint8_t encodeIconDistance(float d);

/// One icon's cell: kCell * kCell distances, row by row, into `out`.
void bakeIconCell(Icon icon, float* out);
/// Every cell at once.
IconField bakeIconField();

}  // namespace vorn
