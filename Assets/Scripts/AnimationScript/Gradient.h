#pragma once
// A colour gradient: colour keys and alpha keys, each at a time in 0..1, blended linearly.
// A new gradient has no keys and reads as opaque white everywhere.
#include <vector>

#include "engine/core/math.h"
#include "engine/reflect/field_codec.h"

/// A colour at a time in 0..1 (its alpha is not used; alpha keys give the alpha).
struct GradientColorKey {
  vorn::Color color{1.f, 1.f, 1.f, 1.f};
  float time = 0.f;
  static void describe(vorn::RecordBuilder<GradientColorKey>& b);
};

/// An alpha at a time in 0..1.
struct GradientAlphaKey {
  float alpha = 1.f;
  float time = 0.f;
  static void describe(vorn::RecordBuilder<GradientAlphaKey>& b);
};

class Gradient {
 public:
  std::vector<GradientColorKey> colorKeys;
  std::vector<GradientAlphaKey> alphaKeys;

  /// Replaces both key lists.
  void SetKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas);
  /// The colour at `time` (clamped to the first and last keys); white / alpha 1 with no keys.
  vorn::Color Evaluate(float time) const;

  static void describe(vorn::RecordBuilder<Gradient>& b);
};
