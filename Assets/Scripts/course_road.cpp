#include "Assets/Scripts/course_road.h"

#include <algorithm>
#include <cmath>

#include "courses/CourseGeometry.h"

namespace course_road {

namespace {

const glm::vec3 kUp{0.f, 1.f, 0.f};
constexpr size_t kBack = 30, kAhead = 60;  // stations searched around the hint
constexpr float kHalfCar = 3.f;            // road a car needs before and behind its middle

float distance2(const CourseStation& st, const glm::vec3& p) {
  const glm::vec3 d = st.center - p;
  return glm::dot(d, d);
}

glm::vec3 pitched(const CourseStation& st) { return glm::normalize(st.forward() + kUp * st.slope); }

RoadPoint at(const CourseGeometry& g, size_t i) {
  const CourseStation& st = g.stations()[i];
  RoadPoint r;
  r.station = i;
  r.s = st.s;
  r.center = st.center;
  r.forward = st.twisted() ? glm::normalize(glm::cross(st.normal, st.side)) : pitched(st);
  r.lateral = st.lateral();
  r.yaw = st.yaw;
  r.width = st.width;
  r.air = st.air;
  return r;
}

constexpr float kSteepest = 0.36f;  // rise per metre (20 degrees) a car at rest stays on
constexpr float kMostBank = 0.35f;  // radians of banking a car at rest stays on

bool restfulStation(const CourseGeometry& g, const CourseStation& st) {
  switch (g.plan().pieces[st.piece].type) {
    case CoursePieceType::Ramp:  // too little of it is left before the lip to reach the jump's speed
    case CoursePieceType::MegaRamp:
    case CoursePieceType::Loop:
    case CoursePieceType::Corkscrew:
    case CoursePieceType::WallRide:
      return false;
    default:
      return !st.twisted() && std::abs(st.slope) <= kSteepest && std::abs(st.roll) <= kMostBank;
  }
}

// Whether the road is solid from `before` metres behind station i to `after` ahead: no
// stretch between two stations there has a gap's station at either end.
bool solidAround(const CourseGeometry& g, size_t i, float before, float after) {
  const auto& st = g.stations();
  if (st[i].air || st[i].s < before || st[i].s + after > st.back().s) return false;
  for (size_t k = i; k > 0 && st[k].s > st[i].s - before; --k)
    if (st[k - 1].air) return false;
  for (size_t k = i; k + 1 < st.size() && st[k].s < st[i].s + after; ++k)
    if (st[k + 1].air) return false;
  return true;
}

}  // namespace

glm::vec3 RoadPoint::surface(float x) const {
  const float half = 0.5f * width;
  return center + lateral * std::clamp(x, -half, half);
}

size_t nearestStation(const CourseGeometry& g, const glm::vec3& p, size_t hint) {
  const auto& st = g.stations();
  hint = std::min(hint, st.size() - 1);
  size_t best = hint;
  float bestD = distance2(st[hint], p);
  const size_t from = hint > kBack ? hint - kBack : 0, to = std::min(st.size(), hint + kAhead);
  for (size_t i = from; i < to; ++i) {
    const float d = distance2(st[i], p);
    if (d < bestD) bestD = d, best = i;
  }
  // Best at the window's edge: the car may be further along (or back) than the window reaches.
  const bool edge = (best == from && from > 0) || (best + 1 == to && to < st.size());
  const float reach = 0.5f * st[best].width + 15.f;
  if (!edge && bestD <= reach * reach) return best;
  for (size_t i = 0; i < st.size(); ++i) {
    const float d = distance2(st[i], p);
    if (d < bestD) bestD = d, best = i;
  }
  return best;
}

RoadPoint locate(const CourseGeometry& g, const glm::vec3& p, size_t hint) {
  const auto& st = g.stations();
  const size_t i = nearestStation(g, p, hint);
  // Between the nearest station and whichever neighbour lies on p's side of it.
  size_t a = i, b = i;
  float t = 0.f;
  for (size_t j : {i > 0 ? i - 1 : i, i + 1 < st.size() ? i + 1 : i}) {
    if (j == i) continue;
    glm::vec3 seg = st[j].center - st[i].center, off = p - st[i].center;
    // Inside a loop the road runs up and over: there the stations are apart in height too.
    if (!st[i].twisted() && !st[j].twisted()) seg.y = off.y = 0.f;
    const float len2 = glm::dot(seg, seg);
    if (len2 < 1e-6f) continue;
    const float u = glm::dot(off, seg) / len2;
    if (u > 0.f) {
      a = i, b = j, t = std::min(u, 1.f);
      break;
    }
  }
  RoadPoint r = at(g, i);
  if (a != b) {
    const RoadPoint ra = at(g, a), rb = at(g, b);
    r.s = glm::mix(ra.s, rb.s, t);
    r.center = glm::mix(ra.center, rb.center, t);
    r.forward = glm::normalize(glm::mix(ra.forward, rb.forward, t));
    r.lateral = glm::normalize(glm::mix(ra.lateral, rb.lateral, t));
    r.width = glm::mix(ra.width, rb.width, t);
    r.yaw = std::atan2(-r.forward.x, -r.forward.z);
    r.air = ra.air || rb.air;
  }
  if (g.stations()[r.station].twisted()) {
    r.across = glm::dot(p - r.center, r.lateral);
    return r;
  }
  glm::vec3 right = glm::cross(r.forward, kUp);
  right.y = 0.f;
  right = glm::length(right) > 1e-4f ? glm::normalize(right) : glm::vec3(1.f, 0.f, 0.f);
  r.across = glm::dot(p - r.center, right);
  return r;
}

bool insideEdges(const RoadPoint& at, float margin) { return std::abs(at.across) <= 0.5f * at.width - margin; }

Placement safePlacement(const CourseGeometry& g, const glm::vec3& wanted, size_t hint) {
  const auto& st = g.stations();
  const auto& pieces = g.plan().pieces;
  RoadPoint road = locate(g, wanted, hint);
  size_t i = road.station;
  bool moved = false;
  auto toSolid = [&] {
    // The whole car on solid road: back from a lip or a gap, forward off a landing's front edge.
    if (solidAround(g, i, kHalfCar, kHalfCar)) return;
    size_t k = i;
    while (k > 0 && !solidAround(g, k, kHalfCar, kHalfCar)) --k;
    size_t f = i;
    while (f + 1 < st.size() && !solidAround(g, f, kHalfCar, kHalfCar)) ++f;
    const bool backOk = solidAround(g, k, kHalfCar, kHalfCar);
    const bool aheadOk = solidAround(g, f, kHalfCar, kHalfCar);
    // Ahead only where the car had already landed (it sits on the landing, not before the gap).
    const bool landed = !st[i].air && i > 0 && st[i - 1].air;
    i = (landed && aheadOk) || !backOk ? f : k;
    moved = true;
  };
  toSolid();
  // A standing car on a ramp has too little run left to make the jump, one on a mega ramp
  // rolls down into its dip with no way up to the lip, and one in a loop, a corkscrew or on a
  // wall ride falls off it: back before the piece, and before the booster that leads into it,
  // so the whole strip gives the car its speed again.
  while (!restfulStation(g, st[i])) {
    const int piece = st[i].piece;
    while (i > 0 && st[i].piece >= piece) --i;
    while (i > 0 && pieces[st[i].piece].type == CoursePieceType::Booster) --i;
    moved = true;
    toSolid();
    if (i == 0) break;
  }
  // Sent back to a run-up: in the middle, lined up with the booster and what it leads into
  // (kept off to the side, the car would fly the same crooked line again).
  if (moved) road = at(g, i);
  const float room = std::max(0.f, 0.5f * road.width - kEdgeMargin);
  const float x = std::clamp(road.across, -room, room);
  const glm::vec3 up = road.up();
  const glm::vec3 forward = glm::normalize(road.forward - up * glm::dot(road.forward, up));
  const glm::vec3 right = glm::cross(forward, up);
  Placement out;
  out.station = i;
  out.position = road.surface(x) + up * (CourseGeometry::kRideHeight + 0.25f);
  out.rotation = glm::normalize(glm::quat_cast(glm::mat3(right, up, -forward)));
  return out;
}

}  // namespace course_road
