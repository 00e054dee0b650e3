/*
 * Turns a time into a colour by running one search-and-mix routine over two independent key lists,
 * one for red, green and blue and one for alpha. The lists may therefore differ in length and in
 * key times.
 */
#include "Assets/Scripts/AnimationScript/Gradient.h"

#include <algorithm>
#include <cmath>

namespace {

// Linear blend between the keys on either side of `t`; keys may come in any order from
// scene data, so the neighbours are searched rather than assumed sorted.
template <class Key, class V, class Get>
V blend(const std::vector<Key>& keys, float t, V none, Get value) {
  if (keys.empty()) return none;
  const Key* lo = nullptr;
  const Key* hi = nullptr;
  for (const Key& k : keys) {
    // Among keys with equal times, lo keeps the last listed and hi the first, so two keys at one
    // time make a hard step.
    if (k.time <= t && (!lo || k.time >= lo->time)) lo = &k;
    if (k.time >= t && (!hi || k.time < hi->time)) hi = &k;
  }
  if (!lo) return value(*hi);
  if (!hi) return value(*lo);
  const float span = hi->time - lo->time;
  // A key exactly at t is both neighbours; returning here avoids dividing by zero.
  if (span <= 0.f) return value(*lo);
  // Keys at 0.2 and 0.6 with t = 0.3 give f = 0.25: three quarters lo, one quarter hi.
  const float f = (t - lo->time) / span;
  return value(*lo) * (1.f - f) + value(*hi) * f;
}

}  // namespace

void GradientColorKey::describe(vorn::RecordBuilder<GradientColorKey>& b) {
  b.field("color", &GradientColorKey::color);
  b.field("time", &GradientColorKey::time);
}

void GradientAlphaKey::describe(vorn::RecordBuilder<GradientAlphaKey>& b) {
  b.field("alpha", &GradientAlphaKey::alpha);
  b.field("time", &GradientAlphaKey::time);
}

void Gradient::describe(vorn::RecordBuilder<Gradient>& b) {
  b.field("colorKeys", &Gradient::colorKeys);
  b.field("alphaKeys", &Gradient::alphaKeys);
}

void Gradient::SetKeys(std::vector<GradientColorKey> colors, std::vector<GradientAlphaKey> alphas) {
  colorKeys = std::move(colors);
  alphaKeys = std::move(alphas);
}

vorn::Color Gradient::Evaluate(float time) const {
  // Infinity reads as 0, not 1, because the finite check precedes the clamp.
  const float t = std::isfinite(time) ? std::clamp(time, 0.f, 1.f) : 0.f;
  const glm::vec3 rgb =
      blend(colorKeys, t, glm::vec3(1.f), [](const GradientColorKey& k) { return glm::vec3(k.color); });
  const float a = blend(alphaKeys, t, 1.f, [](const GradientAlphaKey& k) { return k.alpha; });
  return {rgb, a};
}
