#pragma once
/// Penner's easing curves, by name. Every curve maps 0 to 0 and 1 to 1 exactly.
#include <cstdint>
#include <optional>
#include <string_view>

namespace vorn::tween {

/// An easing curve. Tweens default to OutQuad; sequences run their timeline Linear.
enum class Ease : uint8_t {
  Linear,
  InSine,
  OutSine,
  InOutSine,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InQuart,
  OutQuart,
  InOutQuart,
  InQuint,
  OutQuint,
  InOutQuint,
  InExpo,
  OutExpo,
  InOutExpo,
  InCirc,
  OutCirc,
  InOutCirc,
  InElastic,
  OutElastic,
  InOutElastic,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
};

/// Number of Ease values.
inline constexpr int kEaseCount = static_cast<int>(Ease::InOutBounce) + 1;

/// The ease a new tween gets when none is set.
inline constexpr Ease kDefaultEase = Ease::OutQuad;

/// Eased progress for linear progress t in [0, 1] (Back and Elastic overshoot in between).
float evaluate(Ease ease, float t);

/// The ease's name as written in code and data ("OutQuad").
std::string_view easeName(Ease ease);

/// The ease with that name, or nothing for an unknown name.
std::optional<Ease> easeFromName(std::string_view name);

}  // namespace vorn::tween
