#pragma once
/// Graphics presets: what Low, Medium and High cost and show (shadows, multisampling, the
/// 3D view's resolution, sky detail, effect budgets).
#include <optional>
#include <string_view>

namespace vorn {

/// The presets, in the order the settings panels list them (the saved value).
enum class Quality : int { Low = 0, Medium = 1, High = 2 };

/// What one preset sets.
struct QualitySettings {
  Quality quality = Quality::High;
  int shadowMapSize = 2048;  ///< texels on a side; 0: no shadows
  int shadowTaps = 9;        ///< comparison taps per pixel: 4 or 9
  int msaaSamples = 4;       ///< multisampling of the window: 0, 2 or 4
  float renderScale = 1.f;   ///< the 3D view's resolution against the frame (the interface stays sharp)
  bool skySun = true;        ///< the sun's disc and glow in the sky
  bool skyPerPixel = true;   ///< the sky worked out per pixel; false: blended from a coarse grid (no sun)
  int particleBudget = 400;  ///< most effect particles alive at once
};

/// The settings of preset `q`.
QualitySettings qualitySettings(Quality q);
/// "low", "medium" or "high".
const char* qualityName(Quality q);
/// The preset called `name` (as qualityName, any case), or nothing.
std::optional<Quality> parseQuality(std::string_view name);
/// The saved value `value` as a preset, or nothing when it is none of them.
std::optional<Quality> qualityFromSaved(int value);

/// The preset a first start picks for a driver: Low for software renderers and for a
/// phone's browser, High otherwise.
Quality defaultQuality(std::string_view glRenderer, std::string_view glVersion, bool phone = false);

}  // namespace vorn
