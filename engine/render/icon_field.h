#pragma once
/// The interface icons as signed distance fields, worked out once on the CPU into one small
/// texture the interface program samples: a texture read per pixel instead of a program
/// holding every icon's shape (large, and slow on a software renderer).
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
  static constexpr int kColumns = 5;
  static constexpr int kRows = (int(Icon::Count) + kColumns - 1) / kColumns;
  /// Half the side of the square a cell covers: a little past the icon's own so soft edges
  /// (shadows) keep their shape; further out the distance is extended from the rim.
  static constexpr float kExtent = 1.25f;
  static constexpr int kWidth = kCell * kColumns;
  static constexpr int kHeight = kCell * kRows;
  std::vector<float> texels;  ///< kWidth * kHeight, rows from the bottom of a cell up
};

/// One icon's cell: kCell * kCell distances, row by row, into `out`.
void bakeIconCell(Icon icon, float* out);
/// Every cell at once.
IconField bakeIconField();

}  // namespace vorn
