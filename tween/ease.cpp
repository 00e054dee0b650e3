/*
 * Turns linear progress into eased progress and converts eases to and from their names. evaluate
 * settles both endpoints first, then picks a formula by ease; many Out curves are an In curve
 * mirrored as 1 - f(1 - t), and inOut joins two half-size copies of one. The name functions share
 * one table indexed by enum value. Nothing here keeps state, so calls may come in any order.
 */
#include "tween/ease.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace vorn::tween {
namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kBack = 1.70158f;  // about 10% overshoot
constexpr float kBackInOut = kBack * 1.525f;

float outBounce(float t) {
  constexpr float n = 7.5625f;
  constexpr float d = 2.75f;
  if (t < 1.f / d) return n * t * t;
  if (t < 2.f / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

// The second half mirrors the first, so the halves meet at 0.5 as long as in(1) is 1. For inQuad
// at 0.75: in(0.5) = 0.25, giving 1 - 0.125 = 0.875.
float inOut(float (*in)(float), float t) { return t < 0.5f ? in(2.f * t) * 0.5f : 1.f - in(2.f - 2.f * t) * 0.5f; }

float inQuad(float t) { return t * t; }
float inCubic(float t) { return t * t * t; }
float inQuart(float t) { return t * t * t * t; }
float inQuint(float t) { return t * t * t * t * t; }
// Gives 2^-10, about 0.001, at t = 0; the endpoint check in evaluate supplies the exact 0.
float inExpo(float t) { return std::exp2(10.f * t - 10.f); }
float inCirc(float t) { return 1.f - std::sqrt(std::max(0.f, 1.f - t * t)); }
// Dips below zero first: at t = 0.5 it is about -0.088.
float inBack(float t) { return (kBack + 1.f) * t * t * t - kBack * t * t; }

// Order must match the Ease enum, since both name functions convert between index and enum value.
constexpr std::array<std::string_view, kEaseCount> kNames = {
    "Linear",       "InSine",     "OutSine",   "InOutSine", "InQuad",     "OutQuad",   "InOutQuad",   "InCubic",
    "OutCubic",     "InOutCubic", "InQuart",   "OutQuart",  "InOutQuart", "InQuint",   "OutQuint",    "InOutQuint",
    "InExpo",       "OutExpo",    "InOutExpo", "InCirc",    "OutCirc",    "InOutCirc", "InElastic",   "OutElastic",
    "InOutElastic", "InBack",     "OutBack",   "InOutBack", "InBounce",   "OutBounce", "InOutBounce",
};

}  // namespace

float evaluate(Ease ease, float t) {
  // Exact endpoints, so a finished tween lands on its end value to the bit.
  if (t <= 0.f) return 0.f;
  if (t >= 1.f) return 1.f;
  switch (ease) {
    case Ease::Linear:
      return t;
    case Ease::InSine:
      return 1.f - std::cos(t * kPi * 0.5f);
    case Ease::OutSine:
      return std::sin(t * kPi * 0.5f);
    case Ease::InOutSine:
      return 0.5f * (1.f - std::cos(kPi * t));
    case Ease::InQuad:
      return inQuad(t);
    case Ease::OutQuad:
      return t * (2.f - t);
    case Ease::InOutQuad:
      return inOut(inQuad, t);
    case Ease::InCubic:
      return inCubic(t);
    case Ease::OutCubic:
      return 1.f - inCubic(1.f - t);
    case Ease::InOutCubic:
      return inOut(inCubic, t);
    case Ease::InQuart:
      return inQuart(t);
    case Ease::OutQuart:
      return 1.f - inQuart(1.f - t);
    case Ease::InOutQuart:
      return inOut(inQuart, t);
    case Ease::InQuint:
      return inQuint(t);
    case Ease::OutQuint:
      return 1.f - inQuint(1.f - t);
    case Ease::InOutQuint:
      return inOut(inQuint, t);
    case Ease::InExpo:
      return inExpo(t);
    case Ease::OutExpo:
      return 1.f - inExpo(1.f - t);
    case Ease::InOutExpo:
      return inOut(inExpo, t);
    case Ease::InCirc:
      return inCirc(t);
    case Ease::OutCirc:
      return 1.f - inCirc(1.f - t);
    case Ease::InOutCirc:
      return inOut(inCirc, t);
    case Ease::InElastic:  // period 0.3, amplitude 1
      return -std::exp2(10.f * t - 10.f) * std::sin((10.f * t - 10.75f) * (2.f * kPi / 3.f));
    case Ease::OutElastic:
      return std::exp2(-10.f * t) * std::sin((10.f * t - 0.75f) * (2.f * kPi / 3.f)) + 1.f;
    case Ease::InOutElastic: {  // period 0.45
      const float c = 2.f * kPi / 4.5f;
      const float s = std::sin((20.f * t - 11.125f) * c);
      // Both branches give 0.5 at t = 0.5, where s is -1, so the growing and the decaying half
      // join without a step.
      return t < 0.5f ? -0.5f * std::exp2(20.f * t - 10.f) * s : 0.5f * std::exp2(-20.f * t + 10.f) * s + 1.f;
    }
    case Ease::InBack:
      return inBack(t);
    case Ease::OutBack:
      return 1.f - inBack(1.f - t);
    case Ease::InOutBack: {
      const float k = kBackInOut;
      if (t < 0.5f) {
        const float u = 2.f * t;
        return 0.5f * (u * u * ((k + 1.f) * u - k));
      }
      const float u = 2.f * t - 2.f;
      return 0.5f * (u * u * ((k + 1.f) * u + k) + 2.f);
    }
    case Ease::InBounce:
      return 1.f - outBounce(1.f - t);
    case Ease::OutBounce:
      return outBounce(t);
    case Ease::InOutBounce:
      return t < 0.5f ? 0.5f * (1.f - outBounce(1.f - 2.f * t)) : 0.5f * (1.f + outBounce(2.f * t - 1.f));
  }
  // Reached by values outside the enum, which run as Linear; easeName names them the same way.
  return t;
}

std::string_view easeName(Ease ease) {
  const auto i = static_cast<size_t>(ease);
  return i < kNames.size() ? kNames[i] : std::string_view("Linear");
}

std::optional<Ease> easeFromName(std::string_view name) {
  // The match is exact, including case.
  for (size_t i = 0; i < kNames.size(); ++i)
    if (kNames[i] == name) return static_cast<Ease>(i);
  return std::nullopt;
}

}  // namespace vorn::tween
