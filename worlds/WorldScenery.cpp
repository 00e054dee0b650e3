/*
 * Builds the ground, horizon scenery and cloud meshes of a world from its theme, its road and a
 * seed. The road is first reduced to a centre, a radius and thinned points, which the placement
 * code uses to keep pieces away from it. Most solid shapes are stacks of point rings joined by
 * bands and closed by a cap, and they end up as separate flat triangles; cloud lumps are smooth
 * and share vertices. One random generator runs through everything, so adding, removing or
 * reordering a draw changes all that is built after it.
 */
#include "worlds/WorldScenery.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr float kTau = 6.2831853f;
constexpr float kSceneryReach = 1100.f;  // how far past the course the horizon scenery spreads
constexpr float kGroundMargin = 3000.f;  // the ground runs on under the fog past the scenery
// Bounds the search for a free spot, so a crowded site ends up with fewer pieces instead of
// looping without end.
constexpr int kTriesPerPiece = 30;

// Small, fixed generator: the same world on every machine.
class Random {
 public:
  explicit Random(uint32_t seed) : s_(seed * 2654435761u + 0x9e3779b9u) {
    // Zero is the one state the shifts in next() cannot leave, and every draw would then be 0.
    if (s_ == 0) s_ = 1;
  }
  float next() {  // [0, 1)
    s_ ^= s_ << 13;
    s_ ^= s_ >> 17;
    s_ ^= s_ << 5;
    // The top 24 bits divided by 2^24 fit a float exactly, so the largest result is
    // 16777215/16777216 and never rounds up to 1. Code that turns a draw into a whole number
    // depends on this.
    return static_cast<float>(s_ >> 8) / 16777216.f;
  }
  float range(float lo, float hi) { return lo + (hi - lo) * next(); }

 private:
  uint32_t s_;
};

// Clamping allows factors above 1: a channel of 0.95 brightened by 1.08 stops at 1 instead of
// reaching 1.026.
glm::vec4 shade(const glm::vec3& c, float k) { return {glm::clamp(c * k, 0.f, 1.f), 1.f}; }

struct Site {
  // Flat positions in this code are (x, z), so center.y is a world z, not a height.
  glm::vec2 center{0.f};
  float radius = 0.f;           // of the road around the centre
  std::vector<glm::vec3> road;  // thinned
  float groundY = 0.f;

  // Horizontal distance to the nearest road point.
  float clearance(glm::vec2 p) const {
    // With no road points this large value is returned, so every spot counts as clear.
    float best = 1e9f;
    for (const glm::vec3& r : road) best = std::min(best, glm::distance(p, glm::vec2(r.x, r.z)));
    return best;
  }
};

Site siteOf(const WorldSite& s) {
  Site out;
  out.groundY = s.groundY;
  // Without a road the centre and radius stay 0, and the scenery spreads around the world origin.
  if (s.road.empty()) return out;
  glm::vec2 lo(1e9f), hi(-1e9f);
  for (const glm::vec3& p : s.road) {
    lo = glm::min(lo, glm::vec2(p.x, p.z));
    hi = glm::max(hi, glm::vec2(p.x, p.z));
  }
  // The middle of the bounding box, not the mean of the points, so a densely sampled stretch does
  // not pull it aside.
  out.center = 0.5f * (lo + hi);
  // Every few metres is close enough for keeping scenery a hundred metres off.
  glm::vec3 last(1e9f);
  for (const glm::vec3& p : s.road) {
    // Measured over every point before thinning, so the circle holds the whole road.
    out.radius = std::max(out.radius, glm::distance(out.center, glm::vec2(p.x, p.z)));
    // A dropped point lies less than 10 m from the last kept one, so a clearance taken from the
    // thinned road is too large by less than 10 m.
    if (glm::distance(p, last) >= 10.f) {
      out.road.push_back(p);
      last = p;
    }
  }
  // Keeps the end of the road even if thinning dropped it. It may repeat the last kept point,
  // which does not change a nearest distance.
  out.road.push_back(s.road.back());
  return out;
}

// A place for a piece of `size` metres across: in the disc around the course, clear of the
// road. False when none was found.
bool place(const Site& site, Random& rnd, float size, glm::vec2& at) {
  const float reach = site.radius + kSceneryReach;
  for (int i = 0; i < kTriesPerPiece; ++i) {
    // The square root spreads places evenly by area instead of crowding them at the centre. The
    // 0.02 keeps an inner hole: with a road radius of 400 the reach is 1500, and the nearest place
    // is about 212 m from the centre.
    const float a = rnd.range(0.f, kTau), r = reach * std::sqrt(rnd.range(0.02f, 1.f));
    const glm::vec2 p = site.center + r * glm::vec2(std::cos(a), std::sin(a));
    // `size` is added to the distance from the piece's middle, so callers pass how far the piece
    // extends from there. `at` is written only on success.
    if (site.clearance(p) >= WorldScenery::kRoadClearance + size) {
      at = p;
      return true;
    }
  }
  return false;
}

// A ring of `n` points at height y, radius r (jittered by `jitter`), turned by `turn`.
std::vector<glm::vec3> ring(glm::vec2 c, float y, float r, int n, float turn, float jitter, Random& rnd) {
  std::vector<glm::vec3> pts;
  for (int i = 0; i < n; ++i) {
    const float a = turn + kTau * static_cast<float>(i) / static_cast<float>(n);
    // One draw is made per point. With r 100 and jitter 0.25 the point lands between 75 and 125
    // from the centre.
    const float k = r * (1.f + rnd.range(-jitter, jitter));
    pts.push_back({c.x + k * std::cos(a), y, c.y + k * std::sin(a)});
  }
  return pts;
}

// The band of faces between two rings of equal size (lower first), coloured by `color`.
template <class ColorOf>
void band(WorldMesh& m, const std::vector<glm::vec3>& lo, const std::vector<glm::vec3>& hi, ColorOf color) {
  // Points are paired by index, so both rings need the same count and nearly the same turn, or the
  // faces would twist across the shape.
  const size_t n = lo.size();
  for (size_t i = 0; i < n; ++i) {
    const size_t j = (i + 1) % n;
    // Rings run counter-clockwise seen from above; outward faces wind a, a+1 up.
    m.triangle(lo[i], hi[j], lo[j], color((lo[i].y + hi[j].y + lo[j].y) / 3.f));
    // `color` is called once per triangle with its mean height, so a colour function that draws
    // random numbers gives the two halves of a quad different shades.
    m.triangle(lo[i], hi[i], hi[j], color((lo[i].y + hi[i].y + hi[j].y) / 3.f));
  }
}

template <class ColorOf>
void cap(WorldMesh& m, const std::vector<glm::vec3>& rim, const glm::vec3& top, ColorOf color) {
  const size_t n = rim.size();
  // A fan from the rim to a single point. The height given to `color` is midway between rim and
  // top, not the mean of the three corners.
  for (size_t i = 0; i < n; ++i) m.triangle(rim[i], top, rim[(i + 1) % n], color((rim[i].y + top.y) * 0.5f));
}

void peak(WorldMesh& m, const WorldTheme& t, const Site& s, glm::vec2 c, float h, float r, Random& rnd) {
  // Gives 7, 8 or 9 sides, as the draw stays below 1.
  const int n = 7 + static_cast<int>(rnd.next() * 3.f);
  // The foot is sunk below the ground to hide its lower edge. The top is measured from here too,
  // so a peak of height 100 rises 96 above the ground.
  const float y0 = s.groundY - 4.f;
  // Rings keep their vertices above each other (a small twist at most) and narrow upwards,
  // so no face turns over.
  const float turn = rnd.range(0.f, kTau), step = kTau / static_cast<float>(n);
  const auto base = ring(c, y0, r, n, turn, 0.25f, rnd);
  const auto mid = ring(c + glm::vec2(rnd.range(-0.1f, 0.1f), rnd.range(-0.1f, 0.1f)) * r, y0 + 0.55f * h, 0.5f * r, n,
                        turn + rnd.range(-0.2f, 0.2f) * step, 0.2f, rnd);
  const glm::vec3 top(c.x + rnd.range(-0.15f, 0.15f) * r, y0 + h, c.y + rnd.range(-0.15f, 0.15f) * r);
  // The snow line falls between 55% and 70% of the height. Band faces average at most about 37%
  // and cap faces 77.5%, so the lower band takes the first scenery colour and the cap the second.
  // Moving the middle ring or this range can mix them.
  const float snow = y0 + h * rnd.range(0.55f, 0.7f);
  auto color = [&](float y) {
    return y > snow ? shade(t.sceneryColor2, rnd.range(0.93f, 1.f)) : shade(t.sceneryColor, rnd.range(0.8f, 1.08f));
  };
  band(m, base, mid, color);
  cap(m, mid, top, color);
}

void mesa(WorldMesh& m, const WorldTheme& t, const Site& s, glm::vec2 c, float h, float r, Random& rnd) {
  const int n = 6 + static_cast<int>(rnd.next() * 4.f);
  // All three rings share this turn, so the walls run straight up without a twist.
  const float y0 = s.groundY - 4.f, turn = rnd.range(0.f, kTau);
  const auto a = ring(c, y0, r, n, turn, 0.1f, rnd);
  const auto b = ring(c, y0 + 0.45f * h, 0.85f * r, n, turn, 0.05f, rnd);
  const auto d = ring(c, y0 + h, 0.75f * r, n, turn, 0.05f, rnd);
  // One brightness for the whole mesa; the smaller draw per face varies around it.
  const float k = rnd.range(0.85f, 1.05f);
  band(m, a, b, [&](float) { return shade(t.sceneryColor, k * rnd.range(0.9f, 1.f)); });
  band(m, b, d, [&](float) { return shade(t.sceneryColor2, k * rnd.range(0.9f, 1.f)); });
  // The middle point is at rim height, which makes the top flat.
  cap(m, d, {c.x, y0 + h, c.y},
      [&](float) { return shade(glm::mix(t.sceneryColor, t.sceneryColor2, 0.5f), k * 1.08f); });
}

void island(WorldMesh& m, const WorldTheme& t, const Site& s, glm::vec2 c, float h, float r, Random& rnd) {
  const int n = 8 + static_cast<int>(rnd.next() * 3.f);
  // Only the foot is measured from here. The upper rings and the top count from the ground, so an
  // island rises its full height above it.
  const float y0 = s.groundY - 3.f;
  const float turn = rnd.range(0.f, kTau), step = kTau / static_cast<float>(n);
  const auto a = ring(c, y0, r, n, turn, 0.1f, rnd);  // the beach is shallow: no twist there
  // The beach climbs from 3 m below the ground to 12% of the height. For a height of 50 that is -3
  // to 6, so it comes out of the ground a third of the way in.
  const auto b = ring(c, s.groundY + 0.12f * h, 0.7f * r, n, turn, 0.05f, rnd);
  // Even at full jitter this ring reaches 0.494 r, inside the 0.665 r that is the least radius of
  // the ring below, so the slope keeps narrowing.
  const auto d = ring(c, s.groundY + 0.6f * h, 0.38f * r, n, turn + rnd.range(-0.2f, 0.2f) * step, 0.3f, rnd);
  const glm::vec3 top(c.x + rnd.range(-0.1f, 0.1f) * r, s.groundY + h, c.y + rnd.range(-0.1f, 0.1f) * r);
  band(m, a, b, [&](float) { return shade(t.sceneryColor2, rnd.range(0.92f, 1.f)); });  // the beach
  band(m, b, d, [&](float) { return shade(t.sceneryColor, rnd.range(0.85f, 1.05f)); });
  cap(m, d, top, [&](float) { return shade(t.sceneryColor, rnd.range(0.75f, 0.95f)); });
}

// A tower block; its walls carry texture coordinates in metres for the window pattern.
void tower(WorldMesh& m, const Site& s, glm::vec2 c, float h, float w, float d, float yaw, Random& rnd) {
  // Two perpendicular unit directions. `w` and `d` are half widths along them, so a value of 8 to
  // 22 makes a side 16 to 44 m long.
  const glm::vec2 ax(std::cos(yaw), std::sin(yaw)), az(-ax.y, ax.x);
  const float y0 = s.groundY, y1 = s.groundY + h;
  const glm::vec2 corner[4] = {c - ax * w - az * d, c + ax * w - az * d, c + ax * w + az * d, c - ax * w + az * d};
  const glm::vec4 tint = shade(glm::vec3(1.f), rnd.range(0.7f, 1.f));
  for (int i = 0; i < 4; ++i) {
    const glm::vec2 p = corner[i], q = corner[(i + 1) % 4];
    const float len = glm::distance(p, q);
    const glm::vec3 a(p.x, y0, p.y), b(q.x, y0, q.y), bt(q.x, y1, q.y), at(p.x, y1, p.y);
    // Both triangles of a wall share its corner coordinates, running from 0 to the wall's length
    // and from 0 to its height, so the pattern keeps its scale on towers of any size.
    m.triangle(a, bt, b, tint, {0, 0}, {len, h}, {len, 0});
    m.triangle(a, at, bt, tint, {0, 0}, {0, h}, {len, h});
  }
  const glm::vec4 roof = tint * glm::vec4(0.3f, 0.3f, 0.3f, 1.f);
  const glm::vec3 r0(corner[0].x, y1, corner[0].y), r1(corner[1].x, y1, corner[1].y), r2(corner[2].x, y1, corner[2].y),
      r3(corner[3].x, y1, corner[3].y);
  // The corners are ordered so that the roof normals point up.
  m.triangle(r0, r2, r1, roof);
  m.triangle(r0, r3, r2, roof);
}

void buildScenery(WorldMesh& m, const WorldTheme& t, const Site& s, Random& rnd) {
  if (t.scenery == WorldSceneryKind::Skyline) {
    // Blocks of towers, tallest in the middle of each block.
    const int perBlock = 9;
    // Only the inner loop advances the count. A count of 20 gives blocks of 9, 9 and 2.
    for (int placed = 0; placed < t.sceneryCount;) {
      glm::vec2 c;
      // Towers stand up to 200 m from the block's middle and their corners reach about 31 m
      // further, which 260 covers. If no block fits, the remaining towers are dropped.
      if (!place(s, rnd, 260.f, c)) break;
      for (int i = 0; i < perBlock && placed < t.sceneryCount; ++i, ++placed) {
        const float a = rnd.range(0.f, kTau), r = rnd.range(0.f, 200.f);
        // Height falls quickly away from the middle: 50 m out, the square root is 0.5, so a range
        // of 40 to 200 gives 120 before the random cut to between 84 and 120. The cut can go below
        // the minimum, so the tower call raises it again.
        const float h = glm::mix(t.sceneryMax, t.sceneryMin, std::sqrt(r / 200.f)) * rnd.range(0.7f, 1.f);
        tower(m, s, c + r * glm::vec2(std::cos(a), std::sin(a)), std::max(h, t.sceneryMin), rnd.range(8.f, 22.f),
              rnd.range(8.f, 22.f), rnd.range(-0.2f, 0.2f), rnd);
      }
    }
    return;
  }
  for (int i = 0; i < t.sceneryCount; ++i) {
    const float h = rnd.range(t.sceneryMin, t.sceneryMax);
    // Width follows height, so tall pieces are also broad; islands are the widest for their
    // height.
    const float r = h * (t.scenery == WorldSceneryKind::Peaks   ? rnd.range(1.f, 1.5f)
                         : t.scenery == WorldSceneryKind::Mesas ? rnd.range(0.7f, 1.6f)
                                                                : rnd.range(2.f, 3.5f));
    glm::vec2 c;
    // A piece without a free spot is skipped and the loop goes on, so the theme's count is an
    // upper limit.
    if (!place(s, rnd, 1.3f * r, c)) continue;  // rings are jittered out to 1.25 r
    if (t.scenery == WorldSceneryKind::Peaks)
      peak(m, t, s, c, h, r, rnd);
    else if (t.scenery == WorldSceneryKind::Mesas)
      mesa(m, t, s, c, h, r, rnd);
    else
      island(m, t, s, c, h, r, rnd);
  }
}

// A flattened ball, smooth, lit from above: one lump of a cloud.
void lump(WorldMesh& m, const glm::vec3& c, const glm::vec3& radius, const glm::vec3& color) {
  constexpr int kSeg = 8, kRings = 4;
  // The mesh already holds earlier lumps, so this one's indices have to start after their
  // vertices.
  const uint32_t first = static_cast<uint32_t>(m.positions.size());
  for (int j = 0; j <= kRings; ++j) {
    // Runs from the top pole to the bottom one, so five rows of eight points make the four rings
    // of faces.
    const float v = static_cast<float>(j) / kRings * 3.1415927f;
    for (int i = 0; i < kSeg; ++i) {
      const float u = static_cast<float>(i) / kSeg * kTau;
      const glm::vec3 n(std::sin(v) * std::cos(u), std::cos(v), std::sin(v) * std::sin(u));
      m.positions.push_back(c + n * radius);
      // On a flattened ball the normal is the direction divided by the radii, not the direction
      // itself. No radius may be zero.
      m.normals.push_back(glm::normalize(n / radius));
      m.uvs.push_back({0, 0});
      // Brightness runs from 0.78 underneath through 0.89 at the sides to 1 on top.
      m.colors.push_back(shade(color, 0.78f + 0.22f * (n.y * 0.5f + 0.5f)));
    }
  }
  for (int j = 0; j < kRings; ++j)
    for (int i = 0; i < kSeg; ++i) {
      // The modulo joins the last segment to the first, so no seam vertices are needed. At the
      // poles a whole row shares one spot, and one triangle of each quad there has practically no
      // area.
      const uint32_t a = first + static_cast<uint32_t>(j * kSeg + i),
                     b = first + static_cast<uint32_t>(j * kSeg + (i + 1) % kSeg);
      const uint32_t c2 = a + kSeg, d = b + kSeg;
      m.indices.insert(m.indices.end(), {a, b, c2, b, d, c2});
    }
}

// The road must not be empty. Only the middle element is put in its place, without a full sort;
// for an even count it is the upper of the two middle heights, so 1, 2, 3, 4 gives 3.
float medianHeight(const std::vector<glm::vec3>& road) {
  std::vector<float> ys;
  for (const glm::vec3& p : road) ys.push_back(p.y);
  std::nth_element(ys.begin(), ys.begin() + static_cast<long>(ys.size() / 2), ys.end());
  return ys[ys.size() / 2];
}

void buildClouds(WorldMeshes& out, const WorldTheme& t, const Site& s, Random& rnd) {
  // The empty road has to be ruled out before its median height is taken.
  if (s.road.empty() || t.cloudCount == 0) return;
  const float above = medianHeight(s.road) - s.groundY;
  if (above < WorldScenery::kCloudsAbove) return;
  // A little under halfway from the ground to the typical road height: with the road 200 above the
  // ground, the clouds centre on 90.
  out.cloudY = s.groundY + 0.45f * above;
  const float reach = s.radius + 0.6f * kSceneryReach;
  for (int i = 0; i < t.cloudCount; ++i)
    for (int tries = 0; tries < kTriesPerPiece; ++tries) {
      const float size = rnd.range(18.f, 40.f);
      // Unlike the scenery there is no inner hole, so clouds may lie beneath the middle of the
      // course.
      const float a = rnd.range(0.f, kTau), r = reach * std::sqrt(rnd.next());
      const glm::vec2 p = s.center + r * glm::vec2(std::cos(a), std::sin(a));
      const float y = out.cloudY + rnd.range(-8.f, 8.f);
      // Clear of the road: nowhere near it unless the road passes well above.
      bool clear = true;
      // A road point rules the spot out only if it is both near and not well above. For size 20
      // that means within 69 m sideways and less than 35 m above the cloud's height. The 2.2
      // covers the largest sideways offset of a lump, 1.2, plus its largest radius along x, 1.
      for (const glm::vec3& q : s.road)
        if (glm::distance(p, glm::vec2(q.x, q.z)) < 2.2f * size + 25.f && q.y < y + size + 15.f) clear = false;
      // The next try draws a new size as well as a new spot, so a smaller cloud may fit where a
      // larger one did not.
      if (!clear) continue;
      const int lumps = 3 + static_cast<int>(rnd.next() * 3.f);
      for (int k = 0; k < lumps; ++k) {
        const float rk = size * rnd.range(0.5f, 1.f);
        const glm::vec3 at(p.x + rnd.range(-1.2f, 1.2f) * size, y + rnd.range(0.f, 0.25f) * rk,
                           p.y + rnd.range(-0.8f, 0.8f) * size);
        lump(out.clouds, at, {rk, 0.45f * rk, rk * rnd.range(0.8f, 1.2f)}, t.cloudColor);
      }
      // Ends the tries for this cloud once it is built; without it each free try would add
      // another.
      break;
    }
}

}  // namespace

void WorldMesh::triangle(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec4& color,
                         const glm::vec2& ua, const glm::vec2& ub, const glm::vec2& uc) {
  // The corner order decides which way the face points; swapping two corners turns the normal
  // round.
  glm::vec3 n = glm::cross(b - a, c - a);
  const float len = glm::length(n);
  // A triangle with almost no area gets an upward normal instead of a division by zero.
  n = len > 1e-9f ? n / len : glm::vec3(0, 1, 0);
  const uint32_t first = static_cast<uint32_t>(positions.size());
  // Corners are not shared between triangles, which keeps each face flat shaded. Positions,
  // normals, colours and texture coordinates must all grow by three together, since one index
  // addresses them all.
  for (const glm::vec3& p : {a, b, c}) {
    positions.push_back(p);
    normals.push_back(n);
    colors.push_back(color);
  }
  uvs.insert(uvs.end(), {ua, ub, uc});
  indices.insert(indices.end(), {first, first + 1, first + 2});
}

WorldMeshes WorldScenery::build(const WorldTheme& theme, const WorldSite& worldSite, uint32_t seed) {
  WorldMeshes out;
  const Site site = siteOf(worldSite);
  out.reach = site.radius + kSceneryReach;
  Random rnd(seed);

  // The ground: one wide square, its pattern in world metres.
  const float half = out.reach + kGroundMargin;
  // With a road radius of 400 the reach is 1500 and the half side 4500, so the ground is 9 km
  // across.
  const glm::vec2 c = site.center;
  const float y = site.groundY;
  const glm::vec3 p0(c.x - half, y, c.y - half), p1(c.x + half, y, c.y - half), p2(c.x + half, y, c.y + half),
      p3(c.x - half, y, c.y + half);
  // World x and z are used directly, so the pattern stays fixed to the world wherever the course's
  // centre lies.
  auto uv = [](const glm::vec3& p) { return glm::vec2(p.x, p.z); };
  out.ground.triangle(p0, p3, p2, glm::vec4(1.f), uv(p0), uv(p3), uv(p2));
  out.ground.triangle(p0, p2, p1, glm::vec4(1.f), uv(p0), uv(p2), uv(p1));

  // Scenery goes first on the shared generator, so changing its kind or count also moves the
  // clouds.
  buildScenery(out.scenery, theme, site, rnd);
  buildClouds(out, theme, site, rnd);
  return out;
}
