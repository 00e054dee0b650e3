/*
 * Describes each icon as a signed distance built from a few simple shapes, then samples those
 * distances into one grid of cells. The small sd functions give the distance to a box, circle,
 * segment, triangle, star or heart, negative inside; iconDistance combines them per icon.
 * bakeIconCell samples one icon over its square, and bakeIconField copies every such cell into its
 * place in the field. The field holds plain floats; encodeIconDistance is the separate step that
 * squeezes a distance into a byte.
 */
#include "engine/render/icon_field.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {

using glm::vec2;

float sign(float x) { return x > 0.f ? 1.f : x < 0.f ? -1.f : 0.f; }
// Eases from 0 at `e0` to 1 at `e1` with flat ends; the two must differ, as their difference is
// the divisor.
float smooth(float e0, float e1, float x) {
  const float t = std::clamp((x - e0) / (e1 - e0), 0.f, 1.f);
  return t * t * (3.f - 2.f * t);
}

// Outside, only the positive parts of `d` count, which gives the distance to the nearest side or
// corner. Inside, the larger negative part is the nearest side: the centre of a box with half
// sides 0.75 and 0.15 gives -0.15.
float sdBox(vec2 p, vec2 b) {
  const vec2 d = glm::abs(p) - b;
  return glm::length(glm::max(d, 0.f)) + std::min(std::max(d.x, d.y), 0.f);
}
// Measures to a box shrunk by `r`, then grows the result by `r`, so the outer half sides stay `b`.
// `r` should not exceed the smaller half side.
float sdRoundBox(vec2 p, vec2 b, float r) {
  const vec2 q = glm::abs(p) - b + r;
  return glm::length(glm::max(q, 0.f)) + std::min(std::max(q.x, q.y), 0.f) - r;
}
float sdCircle(vec2 p, float r) { return glm::length(p) - r; }
// A line from `a` to `b` with round ends of radius `r`. The ends must differ, or the projection
// divides zero by zero.
float sdSegment(vec2 p, vec2 a, vec2 b, float r) {
  const vec2 pa = p - a, ba = b - a;
  const float h = std::clamp(glm::dot(pa, ba) / glm::dot(ba, ba), 0.f, 1.f);
  return glm::length(pa - ba * h) - r;
}
// Each pq is the offset from the nearest point of one edge. The component-wise minimum then keeps
// the smallest squared distance in x and, in y, a value that is positive only when `p` is inside
// all three edges. `s` cancels the winding, so corners may come in either order.
float sdTriangle(vec2 p, vec2 p0, vec2 p1, vec2 p2) {
  const vec2 e0 = p1 - p0, e1 = p2 - p1, e2 = p0 - p2;
  const vec2 v0 = p - p0, v1 = p - p1, v2 = p - p2;
  const vec2 pq0 = v0 - e0 * std::clamp(glm::dot(v0, e0) / glm::dot(e0, e0), 0.f, 1.f);
  const vec2 pq1 = v1 - e1 * std::clamp(glm::dot(v1, e1) / glm::dot(e1, e1), 0.f, 1.f);
  const vec2 pq2 = v2 - e2 * std::clamp(glm::dot(v2, e2) / glm::dot(e2, e2), 0.f, 1.f);
  const float s = sign(e0.x * e2.y - e0.y * e2.x);
  const vec2 d = glm::min(glm::min(vec2(glm::dot(pq0, pq0), s * (v0.x * e0.y - v0.y * e0.x)),
                                   vec2(glm::dot(pq1, pq1), s * (v1.x * e1.y - v1.y * e1.x))),
                          vec2(glm::dot(pq2, pq2), s * (v2.x * e2.y - v2.y * e2.x)));
  return -std::sqrt(d.x) * sign(d.y);
}
// Mirrors the plane until one half-point of the star is left, then measures to that single edge.
// Tips lie at radius `r` and the inner corners at `r * rf`: 0.95 and 0.45 put them at about 0.43.
float sdStar5(vec2 p, float r, float rf) {
  const vec2 k1(0.809016994375f, -0.587785252292f);
  const vec2 k2(-k1.x, k1.y);
  p.x = std::abs(p.x);
  p -= 2.f * std::max(glm::dot(k1, p), 0.f) * k1;
  p -= 2.f * std::max(glm::dot(k2, p), 0.f) * k2;
  p.x = std::abs(p.x);
  p.y -= r;
  const vec2 ba = rf * vec2(-k1.y, k1.x) - vec2(0.f, 1.f);
  const float h = std::clamp(glm::dot(p, ba) / glm::dot(ba, ba), 0.f, r);
  return glm::length(p - ba * h) * sign(p.y * ba.x - p.x * ba.y);
}
// The heart stands with its tip at the origin and its notch at (0, 1). Mirrored in x, the upper
// part is a circle; below it the nearer of the notch and the diagonal side counts.
float sdHeart(vec2 p) {
  p.x = std::abs(p.x);
  if (p.y + p.x > 1.f) return glm::length(p - vec2(0.25f, 0.75f)) - std::sqrt(2.f) / 4.f;
  const vec2 a = p - vec2(0.f, 1.f), b = p - 0.5f * std::max(p.x + p.y, 0.f);
  return std::sqrt(std::min(glm::dot(a, a), glm::dot(b, b))) * sign(p.x - p.y);
}
float speaker(vec2 q) {
  return std::min(sdBox(q - vec2(-0.55f, 0.f), vec2(0.18f, 0.24f)),
                  sdTriangle(q, vec2(-0.5f, 0.f), vec2(-0.05f, 0.62f), vec2(-0.05f, -0.62f)));
}

}  // namespace

// Shapes are joined with min, intersected with max, and cut out with max(d, -hole). The sign stays
// right through these steps, but away from the outline the value can differ from the true
// distance.
float iconDistance(Icon icon, vec2 q) {
  using std::max;
  using std::min;
  switch (icon) {
    case Icon::Play:
      // Subtracting 0.05 grows the triangle by that much and rounds its corners.
      return sdTriangle(q, vec2(-0.55f, -0.75f), vec2(0.8f, 0.f), vec2(-0.55f, 0.75f)) - 0.05f;
    case Icon::Pause:
      return min(sdRoundBox(q - vec2(-0.35f, 0.f), vec2(0.18f, 0.72f), 0.06f),
                 sdRoundBox(q - vec2(0.35f, 0.f), vec2(0.18f, 0.72f), 0.06f));
    case Icon::Gear: {
      const float a = std::atan2(q.y, q.x);
      // The cosine of eight times the angle makes eight teeth, between radius 0.62 and 0.82, with
      // eased flanks. The 0.8 below tempers the radial difference, which overstates the distance
      // beside a flank.
      const float r = 0.62f + 0.2f * smooth(-0.25f, 0.25f, std::cos(a * 8.f));
      return max((glm::length(q) - r) * 0.8f, -(glm::length(q) - 0.26f));
    }
    case Icon::Arrow:
      return min(sdBox(q - vec2(-0.25f, 0.f), vec2(0.45f, 0.14f)),
                 sdTriangle(q, vec2(0.05f, 0.6f), vec2(0.85f, 0.f), vec2(0.05f, -0.6f)));
    case Icon::Lock: {
      const float body = sdRoundBox(q - vec2(0.f, -0.32f), vec2(0.62f, 0.48f), 0.1f);
      const vec2 c(0.f, 0.22f);
      // A half ring above `c` continues as two straight legs below it; both formulas agree at the
      // height of `c`, so there is no seam.
      const float shackle =
          q.y > c.y ? std::abs(glm::length(q - c) - 0.36f) - 0.1f : std::abs(std::abs(q.x) - 0.36f) - 0.1f;
      // The legs would run down without end, so they are cut at y = -0.1, hidden in the body,
      // whose top is at 0.16.
      const float d = min(body, max(shackle, -(q.y + 0.1f)));
      const float hole = min(sdCircle(q - vec2(0.f, -0.22f), 0.12f), sdBox(q - vec2(0.f, -0.4f), vec2(0.05f, 0.16f)));
      return max(d, -hole);
    }
    case Icon::Coin:
      return max(sdCircle(q, 0.9f), -(std::abs(glm::length(q) - 0.64f) - 0.07f));
    case Icon::Star:
      return sdStar5(q + vec2(0.f, 0.08f), 0.95f, 0.45f);
    case Icon::Home: {
      const float roof = sdTriangle(q, vec2(-0.92f, 0.05f), vec2(0.f, 0.88f), vec2(0.92f, 0.05f));
      const float body = sdBox(q - vec2(0.f, -0.38f), vec2(0.58f, 0.45f));
      return max(min(roof, body), -sdBox(q - vec2(0.f, -0.55f), vec2(0.15f, 0.28f)));
    }
    case Icon::Restart: {
      const float a = std::atan2(q.y, q.x);
      float ring = std::abs(glm::length(q) - 0.62f) - 0.13f;
      // Opens the ring between about 52 and 109 degrees, where the arrow head sits, by giving a
      // distance well outside.
      ring = (a > 0.9f && a < 1.9f) ? 1.f : ring;
      const float head = sdTriangle(q, vec2(0.05f, 0.3f), vec2(0.05f, 1.f), vec2(0.6f, 0.62f));
      return min(ring, head);
    }
    case Icon::Check:
      return min(sdSegment(q, vec2(-0.62f, 0.02f), vec2(-0.18f, -0.45f), 0.14f),
                 sdSegment(q, vec2(-0.18f, -0.45f), vec2(0.68f, 0.52f), 0.14f));
    case Icon::Cross:
      return min(sdSegment(q, vec2(-0.6f, -0.6f), vec2(0.6f, 0.6f), 0.15f),
                 sdSegment(q, vec2(-0.6f, 0.6f), vec2(0.6f, -0.6f), 0.15f));
    case Icon::Plus:
      return min(sdBox(q, vec2(0.75f, 0.15f)), sdBox(q, vec2(0.15f, 0.75f)));
    case Icon::Minus:
      return sdBox(q, vec2(0.75f, 0.15f));
    case Icon::Sound: {
      const float a = std::atan2(q.y, q.x - 0.05f);
      const float l = glm::length(q - vec2(0.05f, 0.f));
      float waves = min(std::abs(l - 0.38f) - 0.07f, std::abs(l - 0.68f) - 0.07f);
      // Keeps the arcs within 0.8 radians of the x axis. This limit is an angle and not a length,
      // so values near the arcs' ends are approximate.
      waves = max(waves, std::abs(a) - 0.8f);
      return min(speaker(q), waves);
    }
    case Icon::Mute:
      return min(speaker(q), min(sdSegment(q, vec2(0.25f, -0.3f), vec2(0.85f, 0.3f), 0.08f),
                                 sdSegment(q, vec2(0.25f, 0.3f), vec2(0.85f, -0.3f), 0.08f)));
    case Icon::Menu:
      return min(
          min(sdRoundBox(q - vec2(0.f, 0.55f), vec2(0.8f, 0.11f), 0.08f), sdRoundBox(q, vec2(0.8f, 0.11f), 0.08f)),
          sdRoundBox(q + vec2(0.f, 0.55f), vec2(0.8f, 0.11f), 0.08f));
    case Icon::Video:
      return min(sdRoundBox(q - vec2(-0.2f, 0.f), vec2(0.55f, 0.45f), 0.12f),
                 sdTriangle(q, vec2(0.3f, 0.f), vec2(0.9f, 0.45f), vec2(0.9f, -0.45f)));
    case Icon::Share: {
      const vec2 a(0.55f, 0.6f), b(-0.55f, 0.f), c(0.55f, -0.6f);
      const float dots = min(min(sdCircle(q - a, 0.24f), sdCircle(q - b, 0.24f)), sdCircle(q - c, 0.24f));
      return min(dots, min(sdSegment(q, a, b, 0.07f), sdSegment(q, b, c, 0.07f)));
    }
    case Icon::Heart:
      // The scaling of `q` also scales the distance, so dividing by 1.1 brings it back to icon
      // units. The shift puts the tip at y = -0.5.
      return sdHeart(q * 1.1f + vec2(0.f, 0.55f)) / 1.1f;
    case Icon::Info: {
      const float mark =
          min(sdCircle(q - vec2(0.f, 0.42f), 0.13f), sdRoundBox(q - vec2(0.f, -0.2f), vec2(0.11f, 0.38f), 0.05f));
      return max(sdCircle(q, 0.92f), -mark);
    }
    case Icon::Circle:
      return sdCircle(q, 0.9f);
    case Icon::Ring:
      return std::abs(glm::length(q) - 0.76f) - 0.14f;
    case Icon::Car: {
      float body = min(sdRoundBox(q - vec2(0.f, -0.12f), vec2(0.92f, 0.26f), 0.12f),
                       sdRoundBox(q - vec2(-0.08f, 0.26f), vec2(0.5f, 0.24f), 0.14f));
      const vec2 w1 = q - vec2(-0.5f, -0.38f), w2 = q - vec2(0.5f, -0.38f);
      // Wheel wells are cut before the wheels are added, or the cut would remove the wheels too.
      // Radii 0.28 and 0.19 leave a gap of 0.09.
      body = max(body, -min(sdCircle(w1, 0.28f), sdCircle(w2, 0.28f)));
      return min(body, min(sdCircle(w1, 0.19f), sdCircle(w2, 0.19f)));
    }
    case Icon::Trophy: {
      const float cup = max(sdCircle(q - vec2(0.f, 0.42f), 0.58f), q.y - 0.85f);
      float handles = std::abs(glm::length(vec2(std::abs(q.x), q.y) - vec2(0.52f, 0.5f)) - 0.24f) - 0.07f;
      // Drops the part of each handle ring nearer the middle than 0.52, which would otherwise show
      // beside the cup and stem.
      handles = max(handles, 0.52f - std::abs(q.x));
      const float stem = sdBox(q - vec2(0.f, -0.35f), vec2(0.1f, 0.25f));
      const float foot = sdRoundBox(q - vec2(0.f, -0.72f), vec2(0.42f, 0.12f), 0.04f);
      return min(min(min(cup, handles), stem), foot);
    }
    case Icon::None:
    case Icon::Count:
      break;
  }
  return sdBox(q, vec2(0.9f));
}

uint8_t encodeIconDistance(float d) {
  // The outline lands mid-range: d = 0 gives 128, 0.25 gives 191 and -0.25 gives 64.
  const float x = d / (std::abs(d) + IconField::kScale);
  return uint8_t(std::lround(std::clamp(x * 0.5f + 0.5f, 0.f, 1.f) * 255.f));
}

void bakeIconCell(Icon icon, float* out) {
  // Dividing by kCell - 1 puts the first and last samples exactly on -kExtent and kExtent. `out`
  // must have room for kCell * kCell floats.
  constexpr float step = 2.f * IconField::kExtent / float(IconField::kCell - 1);
  for (int j = 0; j < IconField::kCell; ++j)
    for (int i = 0; i < IconField::kCell; ++i)
      *out++ = iconDistance(icon, vec2(-IconField::kExtent + step * float(i), -IconField::kExtent + step * float(j)));
}

IconField bakeIconField() {
  IconField f;
  f.texels.assign(size_t(IconField::kWidth) * size_t(IconField::kHeight), 0.f);
  std::vector<float> cell(size_t(IconField::kCell) * IconField::kCell);
  for (int id = 0; id < int(Icon::Count); ++id) {
    bakeIconCell(Icon(id), cell.data());
    // The id counts cells from left to right, then by rows: id kColumns starts the second row, at
    // x0 = 0 and y0 = kCell.
    const int x0 = id % IconField::kColumns * IconField::kCell, y0 = id / IconField::kColumns * IconField::kCell;
    for (int j = 0; j < IconField::kCell; ++j)
      std::copy_n(cell.data() + size_t(j) * IconField::kCell, IconField::kCell,
                  f.texels.data() + size_t(y0 + j) * IconField::kWidth + size_t(x0));
  }
  return f;
}

}  // namespace vorn
