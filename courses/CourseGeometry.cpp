#include "courses/CourseGeometry.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <unordered_map>

#include <glm/gtc/constants.hpp>

namespace {

constexpr float kGravity = 9.81f;
constexpr float kThin = 1e9f;   // `base` of a thin slab: no solid body under it
constexpr float kKerb = 0.05f;  // kerb share of the width on each side
constexpr float kRailHeight = 0.9f;
constexpr float kRailThickness = 0.3f;
constexpr float kFinishLine = 12.f;  // finish line, metres into the finish piece
constexpr float kExitCell = 40.f;
constexpr float kExitReach = 60.f;           // exit tops follow road within this distance
constexpr float kExitBelow = 5.f;            // exit top below the lowest road near it
constexpr float kExitGround = 12.f;          // ground below the lowest road (when the course sets none)
constexpr float kExitDepth = 30.f;           // the exit volume reaches this far below the ground
constexpr float kExitBorder = 400.f;         // the wide box under everything reaches this far out
constexpr float kExitWideAboveGround = 4.f;  // top of that wide box
// Zones along the road and gates across it.
constexpr float kZoneBoxLength = 12.f;  // longest box of a zone along the road
constexpr float kZoneAboveRoad = 4.f;
constexpr float kZoneBelowRoad = 1.5f;
constexpr float kZoneSideMargin = 1.5f;  // beyond the road's edges
constexpr float kGateLift = 2.5f;        // gate centre above the road
constexpr float kGateHalfHeight = 4.f;
constexpr float kGateHalfDepth = 1.5f;
// Flight zones over gaps.
constexpr float kFlightSpeedMargin = 1.15f;  // apex planned for this share over the launch speed
constexpr float kFlightBeforeLip = 2.f;
constexpr float kFlightMinReach = 12.f;    // past the landing's start, at the least
constexpr float kFlightReachMargin = 8.f;  // past the planned touchdown
constexpr float kFlightBelow = 6.f;
constexpr float kFlightAbove = 4.f;
constexpr float kFlightSideMargin = 4.f;
const glm::vec3 kUp{0.f, 1.f, 0.f};
// Supports and decoration.
constexpr float kBracketIn = 1.f;  // a beam under the slab reaches this far in from the edge
constexpr float kBracketDepth = 0.3f;
constexpr float kPillarMinHeight = 1.f;
constexpr float kPillarSize = 1.4f;
constexpr float kSolidPillarSize = 2.4f;  // under ramps, landings and drops
constexpr float kPillarSpacing = 24.f;
constexpr float kBankedPillarRoll = 0.2f;  // radians of banking past which pillars move to the low edge
constexpr float kStartTowerSize = 10.f;
constexpr float kGantryMargin = 2.f;  // posts this far beyond the road's edge
constexpr float kGantryPost = 1.2f;
constexpr float kGantryBeam = 1.f;
constexpr float kRingMargin = 1.5f;  // ring radius beyond the road's half width
constexpr float kRingLift = 0.6f;    // ring centre above the road, share of its radius
constexpr int kRingSegments = 16;
// Design speeds.
constexpr float kLoopSpeedFactor = 7.5f;         // entry speed² over g·radius (5 only just makes the top)
constexpr float kCorkscrewTopMargin = 2.f;       // press at the top, in g, over what holds the car there
constexpr float kWallRideMaxDesignSpeed = 45.f;  // m/s
constexpr float kRunOutDesignSpeed = 20.f;       // m/s at the top of a drop that runs out level
// Twisted pieces and half-pipes.
constexpr float kTwistStep = 1.f;        // metres between stations of a loop or corkscrew
constexpr float kLoopShiftMargin = 4.f;  // a loop's way out lies its width and this beside the way in
constexpr float kPipeRamp = 10.f;        // metres over which a half-pipe's walls rise and fall
constexpr float kRoadCell = 2.5f;        // width of the road's cells across
constexpr float kPipeCell = 0.7f;        // ... where half-pipe walls curve

float smooth(float t) {
  t = std::clamp(t, 0.f, 1.f);
  return t * t * (3.f - 2.f * t);
}

glm::vec3 forwardOf(float yaw) { return {-std::sin(yaw), 0.f, -std::cos(yaw)}; }
glm::vec3 rightOf(float yaw) { return {std::cos(yaw), 0.f, -std::sin(yaw)}; }
float yawOf(const glm::vec3& d) { return std::atan2(-d.x, -d.z); }

// Height along a piece: stretches whose slope changes evenly.
struct Profile {
  struct Seg {
    float u0, u1, h0, k0, k1;
  };
  std::vector<Seg> segs;
  float uEnd = 0.f, hEnd = 0.f;

  explicit Profile(float h) : hEnd(h) {}
  void add(float len, float k0, float k1) {
    if (len <= 0.f) return;
    segs.push_back({uEnd, uEnd + len, hEnd, k0, k1});
    uEnd += len;
    hEnd += len * (k0 + k1) * 0.5f;
  }
  const Seg& at(float u) const {
    for (const Seg& g : segs)
      if (u <= g.u1) return g;
    return segs.back();
  }
  float height(float u) const {
    if (segs.empty()) return hEnd;
    const Seg& g = at(u);
    const float d = std::clamp(u, g.u0, g.u1) - g.u0;
    return g.h0 + g.k0 * d + (g.k1 - g.k0) / (2.f * (g.u1 - g.u0)) * d * d;
  }
  float slope(float u) const {
    if (segs.empty()) return 0.f;
    const Seg& g = at(u);
    const float d = std::clamp(u, g.u0, g.u1) - g.u0;
    return g.k0 + (g.k1 - g.k0) * d / (g.u1 - g.u0);
  }
};

std::string fmt(float v) {
  std::ostringstream o;
  o.precision(3);
  o << v;
  return o.str();
}

bool isSolid(CoursePieceType t) {
  return t == CoursePieceType::Ramp || t == CoursePieceType::MegaRamp || t == CoursePieceType::Landing;
}

bool isLip(CoursePieceType t) { return t == CoursePieceType::Ramp || t == CoursePieceType::MegaRamp; }

// Zero-length markers: they place something at the station where they stand.
bool isMarker(CoursePieceType t) {
  return t == CoursePieceType::Checkpoint || t == CoursePieceType::Ring || t == CoursePieceType::Arch;
}

// Loops and corkscrews: pieces whose road leaves the upright, with a frame of their own.
bool isTwisted(CoursePieceType t) { return t == CoursePieceType::Loop || t == CoursePieceType::Corkscrew; }

// Pieces laid along a turn.
bool isTurn(CoursePieceType t) { return t == CoursePieceType::Curve || t == CoursePieceType::WallRide; }

}  // namespace

// --- small types ----------------------------------------------------------------------------

void CourseMesh::quad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d,
                      const glm::vec2& ua, const glm::vec2& ub, const glm::vec2& uc, const glm::vec2& ud) {
  glm::vec3 n = glm::cross(b - a, d - a) + glm::cross(d - c, b - c);
  const float len = glm::length(n);
  n = len > 1e-9f ? n / len : kUp;
  const uint32_t base = static_cast<uint32_t>(positions.size());
  for (const auto& [p, uv] : {std::pair{a, ua}, {b, ub}, {c, uc}, {d, ud}}) {
    positions.push_back(p);
    normals.push_back(n);
    uvs.push_back(uv);
  }
  indices.insert(indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

void CourseMesh::box(const glm::vec3& center, const glm::vec3& size, float yaw) {
  // x right, y up, z backward: a right-handed frame, so each face below winds outward.
  const glm::vec3 r = rightOf(yaw) * (size.x * 0.5f), u = kUp * (size.y * 0.5f), b = -forwardOf(yaw) * (size.z * 0.5f);
  auto p = [&](float x, float y, float z) { return center + r * x + u * y + b * z; };
  const glm::vec2 X(size.x, 0.f), Y(0.f, size.y), Z(size.z, 0.f);
  quad(p(1, -1, -1), p(1, 1, -1), p(1, 1, 1), p(1, -1, 1), {0, 0}, {0, size.y}, Z + Y, Z);
  quad(p(-1, -1, -1), p(-1, -1, 1), p(-1, 1, 1), p(-1, 1, -1), {0, 0}, Z, Z + Y, {0, size.y});
  quad(p(-1, 1, -1), p(-1, 1, 1), p(1, 1, 1), p(1, 1, -1), {0, 0}, {0, size.z}, {size.x, size.z}, X);
  quad(p(-1, -1, -1), p(1, -1, -1), p(1, -1, 1), p(-1, -1, 1), {0, 0}, X, {size.x, size.z}, {0, size.z});
  quad(p(-1, -1, 1), p(1, -1, 1), p(1, 1, 1), p(-1, 1, 1), {0, 0}, X, X + Y, Y);
  quad(p(-1, -1, -1), p(-1, 1, -1), p(1, 1, -1), p(1, -1, -1), {0, 0}, Y, X + Y, X);
}

void CourseMesh::box(const glm::vec3& center, const glm::vec3& size, const glm::quat& rotation) {
  CourseMesh unit;
  unit.box(glm::vec3(0.f), size, 0.f);
  const uint32_t base = static_cast<uint32_t>(positions.size());
  for (size_t v = 0; v < unit.positions.size(); ++v) {
    positions.push_back(center + rotation * unit.positions[v]);
    normals.push_back(rotation * unit.normals[v]);
    uvs.push_back(unit.uvs[v]);
  }
  for (uint32_t i : unit.indices) indices.push_back(base + i);
}

bool CourseBox::contains(const glm::vec3& p) const {
  const glm::vec3 d = p - center;
  const float x = glm::dot(d, rightOf(yaw)), z = glm::dot(d, forwardOf(yaw));
  return std::abs(x) <= halfExtents.x && std::abs(d.y) <= halfExtents.y && std::abs(z) <= halfExtents.z;
}

const char* CourseZone::tag() const {
  switch (kind) {
    case CourseZoneKind::Finish:
      return "complete";
    case CourseZoneKind::Checkpoint:
      return "slowcar";
    case CourseZoneKind::SlowMotion:
      return "camera";
    case CourseZoneKind::Downforce:
      return "downF";
    case CourseZoneKind::Exit:
      return "exit";
    case CourseZoneKind::AirDrag:
    case CourseZoneKind::Booster:
      return "";
  }
  return "";
}

bool CourseZone::contains(const glm::vec3& p) const {
  return std::any_of(boxes.begin(), boxes.end(), [&](const CourseBox& b) { return b.contains(p); });
}

glm::quat CoursePose::rotation() const { return glm::angleAxis(yaw, kUp); }

glm::vec3 CourseStation::forward() const { return forwardOf(yaw); }
glm::vec3 CourseStation::right() const { return rightOf(yaw); }
glm::vec3 CourseStation::lateral() const {
  if (twisted()) return side;
  return right() * std::cos(roll) + kUp * std::sin(roll);
}
glm::vec3 CourseStation::up() const {
  if (twisted()) return normal;
  return kUp * std::cos(roll) - right() * std::sin(roll);
}
glm::vec3 CourseStation::surface(float x) const {
  if (pipe <= 0.f) return center + lateral() * x;
  // Past the flat floor the surface bends up a quarter circle of radius `pipe`.
  const float flat = std::max(0.f, 0.5f * width - pipe * glm::half_pi<float>());
  const float ax = std::abs(x);
  if (ax <= flat) return center + lateral() * x;
  const float a = std::min((ax - flat) / pipe, glm::half_pi<float>());
  const float sign = x < 0.f ? -1.f : 1.f;
  return center + lateral() * (sign * (flat + pipe * std::sin(a))) + up() * (pipe * (1.f - std::cos(a)));
}

// --- laying the pieces ------------------------------------------------------------------------

// Loops and corkscrews: stations with their own surface frame, a metre or so apart.
void CourseGeometry::layTwisted(size_t i, float width) {
  const CoursePiece& p = plan_.pieces[i];
  const CourseStation from = stations_.back();
  const glm::vec3 start = from.center, F = forwardOf(from.yaw), R = rightOf(from.yaw);
  const bool loop = p.type == CoursePieceType::Loop;
  const float shift = p.shift > 0.f ? p.shift : width + kLoopShiftMargin;
  const float roll = p.angle < 0.f ? -1.f : 1.f;
  const float span = loop ? glm::two_pi<float>() * p.radius : p.length;
  // Position and the surface's up (towards the loop's or the roll's axis) at share t.
  auto at = [&](float t, glm::vec3& normal) {
    if (loop) {
      const float a = glm::two_pi<float>() * t;
      normal = -std::sin(a) * F + std::cos(a) * kUp;
      return start + F * (p.radius * std::sin(a)) + kUp * (p.radius * (1.f - std::cos(a))) + R * (shift * smooth(t));
    }
    const float a = roll * glm::two_pi<float>() * smooth(t);
    normal = std::cos(a) * kUp - std::sin(a) * R;
    return start + F * (p.length * t) + kUp * p.radius - normal * p.radius;
  };
  const int n = std::max(8, static_cast<int>(std::ceil(span / kTwistStep)));
  glm::vec3 prev = start;
  float s = from.s;
  for (int k = 1; k <= n; ++k) {
    const float t = static_cast<float>(k) / n;
    glm::vec3 normal;
    const glm::vec3 c = at(t, normal);
    glm::vec3 n1, n0;
    const glm::vec3 tangent = glm::normalize(at(std::min(t + 1e-3f, 1.f), n1) - at(std::max(t - 1e-3f, 0.f), n0));
    normal = glm::normalize(normal - tangent * glm::dot(normal, tangent));
    CourseStation st;
    s += glm::length(c - prev);
    prev = c;
    st.s = s;
    st.center = c;
    st.yaw = from.yaw;
    st.width = width;
    st.piece = static_cast<int>(i);
    st.base = kThin;
    st.normal = normal;
    st.side = glm::cross(tangent, normal);
    stations_.push_back(st);
  }
  // The last station is back upright, so the road that follows joins it square.
  stations_.back().normal = kUp;
  stations_.back().side = glm::vec3(0.f);
}

CoursePose CourseGeometry::startPose() { return {{0.f, kRideHeight, -kStartDistance}, 0.f}; }

std::optional<CourseGeometry> CourseGeometry::build(const CoursePlan& plan, std::string& error) {
  // Courses made in code skip the loader; the cars' spot and the piece order still hold.
  if (!CourseFile::check(plan, error)) return std::nullopt;
  CourseGeometry g;
  g.plan_ = plan;
  if (!g.lay(error) || !g.checkCrossings(error)) return std::nullopt;
  g.planJumps(CourseFlight{}, g.jumps_);
  g.buildMeshes();
  g.buildZones();
  g.buildDecoration();
  return g;
}

bool CourseGeometry::lay(std::string& error) {
  const auto& pieces = plan_.pieces;
  glm::vec3 pos(0.f);
  float yaw = 0.f, s = 0.f;
  float prevWidth = pieces.front().width > 0.f ? pieces.front().width : plan_.width;
  {
    CourseStation st;
    st.width = prevWidth;
    st.base = kThin;
    stations_.push_back(st);
  }
  for (size_t i = 0; i < pieces.size(); ++i) {
    const CoursePiece& p = pieces[i];
    const float width = p.width > 0.f ? p.width : plan_.width;
    const glm::vec3 start = pos;
    const float yaw0 = yaw;
    if (p.type == CoursePieceType::Checkpoint) {
      checkpointStations_.push_back(stations_.size() - 1);
      continue;
    }
    if (isMarker(p.type)) {
      decorStations_.push_back({stations_.size() - 1, p.type});
      continue;
    }
    if (isTwisted(p.type)) {
      layTwisted(i, width);
      pos = stations_.back().center;
      s = stations_.back().s;
      prevWidth = width;
      continue;
    }
    CourseRails rails = p.rails;
    if (rails == CourseRails::Default)
      rails = isTurn(p.type)                        ? CourseRails::Outside
              : p.type == CoursePieceType::MegaRamp ? CourseRails::Both
                                                    : CourseRails::None;
    if (rails == CourseRails::Outside) rails = p.angle > 0.f ? CourseRails::Right : CourseRails::Left;
    const bool railL = rails == CourseRails::Left || rails == CourseRails::Both;
    const bool railR = rails == CourseRails::Right || rails == CourseRails::Both;

    if (p.type == CoursePieceType::Gap) {
      const CoursePiece& landing = pieces[i + 1];  // the loader guarantees it
      const float landWidth = landing.width > 0.f ? landing.width : plan_.width;
      const float h0 = pos.y, h1 = pos.y - landing.drop;
      const int n = std::max(1, static_cast<int>(std::ceil(p.length / 2.f)));
      for (int k = 1; k <= n; ++k) {
        const float u = p.length * k / n;
        CourseStation st;
        st.s = s + u;
        st.center = start + forwardOf(yaw) * u;
        st.center.y = h0 + (h1 - h0) * u / p.length;
        st.yaw = yaw;
        st.slope = -std::tan(glm::radians(landing.angle));
        st.width = landWidth;
        st.piece = static_cast<int>(i);
        st.air = k < n;
        st.base = kThin;
        stations_.push_back(st);
      }
      pos = stations_.back().center;
      s += p.length;
      prevWidth = landWidth;
      continue;
    }

    Profile prof(pos.y);
    float length = p.length;
    float base = kThin;
    switch (p.type) {
      case CoursePieceType::Booster:
      case CoursePieceType::HalfPipe:
      case CoursePieceType::WallRide:
        prof.add(length, 0.f, 0.f);
        break;
      case CoursePieceType::Straight:
      case CoursePieceType::Bridge:
      case CoursePieceType::Curve:
        if (p.rise != 0.f) {
          const float g = 4.f * p.rise / (3.f * length), a = length * 0.25f;
          prof.add(a, 0.f, g);
          prof.add(length - 2.f * a, g, g);
          prof.add(a, g, 0.f);
        } else {
          prof.add(length, 0.f, 0.f);
        }
        break;
      case CoursePieceType::Ramp:
        prof.add(length, 0.f, std::tan(glm::radians(p.angle)));
        base = pos.y - kThickness;
        break;
      case CoursePieceType::Landing: {
        const float t = std::tan(glm::radians(p.angle));
        prof.add(length, -t, 0.f);
        base = prof.hEnd - kThickness;
        break;
      }
      case CoursePieceType::MegaRamp: {
        const float t1 = std::tan(glm::radians(p.angle)), t2 = std::tan(glm::radians(p.lipAngle));
        const float bends = t1 * t1 * p.radius;  // height lost in the two bends of the descent
        if (p.drop < bends) {
          error = CourseFile::where(plan_, i) + "drop: at least " + fmt(bends) + " m for angle " + fmt(p.angle) +
                  " and radius " + fmt(p.radius) + ", got " + fmt(p.drop);
          return false;
        }
        prof.add(t1 * p.radius, 0.f, -t1);
        prof.add((p.drop - bends) / t1, -t1, -t1);
        prof.add((t1 + t2) * p.radius, -t1, t2);
        length = prof.uEnd;
        base = pos.y - p.drop - kThickness;
        break;
      }
      case CoursePieceType::Finish:
        prof.add(length, 0.f, 0.f);
        finishS_ = s + kFinishLine;
        break;
      default:
        break;
    }
    const bool curve = isTurn(p.type);
    const float ds = isSolid(p.type) ? 1.f : curve ? std::min(2.f, p.radius * glm::radians(3.f)) : 2.f;
    const int n = std::max(1, static_cast<int>(std::ceil(length / ds)));
    const float turn = curve ? (p.angle > 0.f ? 1.f : -1.f) : 0.f;
    const glm::vec3 centre = start + (turn > 0.f ? -rightOf(yaw0) : rightOf(yaw0)) * p.radius;
    const float rollTarget = curve ? turn * glm::radians(p.bank) : 0.f;
    // A wall ride leans in over a longer stretch: it banks much further.
    const float rollRamp = p.type == CoursePieceType::WallRide ? length / 3.f : std::min(25.f, length / 3.f);
    // Wider changes of width take longer, so the edges never splay.
    const float taper = std::min(std::max(10.f, 1.5f * std::abs(width - prevWidth)), length * 0.5f);
    const float fromWidth = p.type == CoursePieceType::Landing ? width : prevWidth;
    for (int k = 1; k <= n; ++k) {
      const float u = length * k / n;
      CourseStation st;
      st.s = s + u;
      if (curve) {
        st.yaw = yaw0 + turn * u / p.radius;
        st.center = centre + (turn > 0.f ? rightOf(st.yaw) : -rightOf(st.yaw)) * p.radius;
      } else {
        st.yaw = yaw0;
        st.center = start + forwardOf(yaw0) * u;
      }
      st.center.y = prof.height(u);
      st.slope = prof.slope(u);
      st.roll = rollTarget * smooth(u / rollRamp) * smooth((length - u) / rollRamp);
      st.width = fromWidth + (width - fromWidth) * smooth(u / taper);
      if (p.type == CoursePieceType::HalfPipe)
        st.pipe = p.wall * smooth(u / kPipeRamp) * smooth((length - u) / kPipeRamp);
      st.piece = static_cast<int>(i);
      st.base = base;
      st.railLeft = railL;
      st.railRight = railR;
      stations_.push_back(st);
    }
    pos = stations_.back().center;
    yaw = stations_.back().yaw;
    s += length;
    prevWidth = width;
  }
  // The station a solid piece starts on carries its rails and underside too.
  for (size_t i = 1; i < stations_.size(); ++i) {
    if (stations_[i].piece == stations_[i - 1].piece || stations_[i - 1].air) continue;
    const CoursePieceType t = plan_.pieces[stations_[i].piece].type;
    if (t == CoursePieceType::Gap) continue;
    if (isSolid(t)) stations_[i - 1].base = std::min(stations_[i - 1].base, stations_[i].base);
  }
  // Checkpoints and the finish marker stand on the road, facing along it.
  for (size_t idx : checkpointStations_) {
    const CourseStation& st = stations_[idx];
    checkpoints_.push_back({st.center + kUp * kRideHeight, st.yaw});
  }
  const CourseStation& marker = stationAt(finishS_ + std::min(35.f, plan_.pieces.back().length - kFinishLine - 8.f));
  finishMarker_ = {marker.center + kUp * kRideHeight, marker.yaw};
  return true;
}

const CourseStation& CourseGeometry::stationAt(float s) const {
  auto it = std::lower_bound(stations_.begin(), stations_.end(), s,
                             [](const CourseStation& st, float v) { return st.s < v; });
  if (it == stations_.end()) return stations_.back();
  return *it;
}

bool CourseGeometry::checkCrossings(std::string& error) const {
  // Stations far apart along the course may not share the same bit of space.
  std::unordered_map<int64_t, std::vector<size_t>> grid;
  constexpr float kCell = 20.f;
  auto key = [](int x, int z) { return (static_cast<int64_t>(x) << 32) ^ static_cast<uint32_t>(z); };
  for (size_t i = 0; i < stations_.size(); ++i) {
    const glm::vec3& c = stations_[i].center;
    grid[key(static_cast<int>(std::floor(c.x / kCell)), static_cast<int>(std::floor(c.z / kCell)))].push_back(i);
  }
  for (size_t i = 0; i < stations_.size(); ++i) {
    const CourseStation& a = stations_[i];
    const int cx = static_cast<int>(std::floor(a.center.x / kCell)),
              cz = static_cast<int>(std::floor(a.center.z / kCell));
    for (int dx = -1; dx <= 1; ++dx)
      for (int dz = -1; dz <= 1; ++dz) {
        auto it = grid.find(key(cx + dx, cz + dz));
        if (it == grid.end()) continue;
        for (size_t j : it->second) {
          if (j <= i) continue;
          const CourseStation& b = stations_[j];
          if (b.s - a.s < std::max(a.width, b.width) * 2.f + 20.f) continue;
          if (a.piece == b.piece && isTwisted(plan_.pieces[a.piece].type)) continue;  // a loop passes over itself
          const float d = std::hypot(a.center.x - b.center.x, a.center.z - b.center.z);
          if (d < (a.width + b.width) * 0.5f + 2.f && std::abs(a.center.y - b.center.y) < 8.f) {
            error = CourseFile::where(plan_, b.piece) + "runs into piece " + std::to_string(a.piece + 1) + " (" +
                    CourseFile::typeName(plan_.pieces[a.piece].type) + ") at x " + fmt(b.center.x) + ", z " +
                    fmt(b.center.z) + ": pieces may only cross 8 m or more above each other";
            return false;
          }
        }
      }
  }
  return true;
}

// --- jumps ---------------------------------------------------------------------------------------

float CourseGeometry::landingPoint(const CourseJump& j, float speed, const CourseFlight& flight) const {
  const CourseStation& lip = stations_[j.lip];
  const CourseStation& land = stations_[j.landing];
  const glm::vec3 dir = lip.forward();
  glm::vec3 v = glm::normalize(dir + kUp * lip.slope) * speed;
  glm::vec3 p = lip.center;
  const float dt = 1.f / 120.f;
  const float press = flight.downforce * vorn::kDownforceScale / flight.mass;
  for (int step = 0; step < 120 * 20; ++step) {
    v += (glm::vec3(0.f, -kGravity, 0.f) - kUp * (press * glm::dot(v, v))) * dt;
    v *= 1.f / (1.f + j.airDrag * dt);
    p += v * dt;
    const float s = lip.s + glm::dot(p - lip.center, dir);
    // Past the landing's end still in the air: an overshoot, whatever lies beyond.
    if (s >= stations_[j.landingEnd].s) return s - land.s;
    if (s >= land.s) {
      const CourseStation& under = stationAt(s);
      if (p.y <= under.center.y) return s - land.s;
    }
    if (p.y < land.center.y - 60.f) return -1.f;
  }
  return -1.f;
}

void CourseGeometry::planJumps(const CourseFlight& flight, std::vector<CourseJump>& jumps) const {
  jumps.clear();
  for (size_t i = 0; i + 1 < stations_.size(); ++i) {
    if (stations_[i].air || !stations_[i + 1].air) continue;
    CourseJump j;
    j.lip = i;
    j.rampPiece = stations_[i].piece;
    j.landing = i + 1;
    while (stations_[j.landing].air) ++j.landing;
    const int landingPiece = stations_[j.landing].piece + 1;
    j.landingEnd = j.landing;
    while (j.landingEnd + 1 < stations_.size() && stations_[j.landingEnd + 1].piece == landingPiece) ++j.landingEnd;
    const CoursePiece& gap = plan_.pieces[stations_[j.landing].piece];
    j.airDrag = gap.airDrag > 0.f ? gap.airDrag : 0.f;
    j.slowMotion = gap.slowMotion;
    const float landLength = stations_[j.landingEnd].s - stations_[j.landing].s;
    // Bisection on the launch speed: touchdown grows with speed.
    auto solve = [&](float wanted) {
      float lo = 3.f, hi = 110.f;
      for (int k = 0; k < 40; ++k) {
        const float mid = 0.5f * (lo + hi);
        (landingPoint(j, mid, flight) < wanted ? lo : hi) = mid;
      }
      return 0.5f * (lo + hi);
    };
    j.minSpeed = solve(3.f);
    j.maxSpeed = solve(0.85f * landLength);
    j.launchSpeed = solve(std::clamp(0.3f * landLength, 8.f, 30.f));
    const CoursePiece& ramp = plan_.pieces[j.rampPiece];
    if (ramp.speedKmh > 0.f) j.launchSpeed = ramp.speedKmh / 3.6f;
    jumps.push_back(j);
  }
}

std::vector<vorn::DrivePoint> CourseGeometry::driveLine(const vorn::CarParams& car) const {
  std::vector<CourseJump> jumps;
  planJumps({car.mass, car.downforce}, jumps);
  std::vector<vorn::DrivePoint> line;
  line.reserve(stations_.size());
  for (const CourseStation& st : stations_) {
    vorn::DrivePoint d;
    d.position = st.center;
    d.width = st.width;
    d.roll = st.roll;
    d.air = st.air;
    d.twisted = st.twisted();
    const CoursePiece& p = plan_.pieces[st.piece];
    if (p.speedKmh > 0.f && !isLip(p.type)) d.speedLimit = p.speedKmh / 3.6f;
    line.push_back(d);
  }
  // Loops and corkscrews are driven at their design speed, and the booster before one too.
  for (size_t i = 0; i < stations_.size(); ++i) {
    const size_t piece = static_cast<size_t>(stations_[i].piece);
    const CoursePieceType t = plan_.pieces[piece].type;
    if (isTwisted(t)) line[i].speedLimit = designSpeed(piece);
    if (t == CoursePieceType::Booster && piece + 1 < plan_.pieces.size() && isTwisted(plan_.pieces[piece + 1].type))
      line[i].speedLimit = designSpeed(piece + 1);
  }
  const float cruise = car.topSpeedKmh / 3.6f * vorn::AutopilotTuning{}.speedMargin;
  for (const CourseJump& j : jumps) {
    const float v = std::min(j.launchSpeed, car.nitrousTopSpeedKmh / 3.6f * 0.97f);
    line[j.lip].lip = true;
    line[j.lip].speedLimit = v;
    // The whole ramp holds the launch speed; a launch faster than cruising also takes the
    // straight run-up before it.
    size_t k = j.lip;
    while (k > 0 && stations_[k - 1].piece == j.rampPiece) line[--k].speedLimit = v;
    if (v > cruise)
      for (float run = 0.f; k > 0 && run < 500.f; --k) {
        const CourseStation& st = stations_[k - 1];
        const CoursePieceType t = plan_.pieces[st.piece].type;
        if (st.air || (t != CoursePieceType::Straight && t != CoursePieceType::Bridge && t != CoursePieceType::Landing))
          break;
        line[k - 1].speedLimit = line[k - 1].speedLimit > 0.f ? std::min(line[k - 1].speedLimit, v) : v;
        run = stations_[j.lip].s - st.s;
      }
  }
  return line;
}

// --- meshes --------------------------------------------------------------------------------------

void CourseGeometry::buildMeshes() {
  const size_t n = stations_.size();
  auto pieceType = [&](size_t i) { return plan_.pieces[stations_[i].piece].type; };
  // The quad from station i to i + 1 belongs to the piece of i + 1.
  auto roadQuad = [&](size_t i) { return pieceType(i + 1) != CoursePieceType::Gap; };
  CourseMesh& road = meshes_[static_cast<int>(CourseSurface::Road)];
  CourseMesh& kerb = meshes_[static_cast<int>(CourseSurface::Kerb)];
  CourseMesh& ramp = meshes_[static_cast<int>(CourseSurface::Ramp)];
  CourseMesh& structure = meshes_[static_cast<int>(CourseSurface::Structure)];
  CourseMesh& rail = meshes_[static_cast<int>(CourseSurface::Rail)];
  CourseMesh& line = meshes_[static_cast<int>(CourseSurface::Line)];
  CourseMesh& booster = meshes_[static_cast<int>(CourseSurface::Booster)];

  auto addCollision = [&](const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d) {
    const uint32_t base = static_cast<uint32_t>(collision_.vertices.size());
    collision_.vertices.insert(collision_.vertices.end(), {a, b, c, d});
    collision_.indices.insert(collision_.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  };

  size_t a = 0;
  while (a + 1 < n) {
    if (!roadQuad(a)) {
      ++a;
      continue;
    }
    size_t b = a;
    float maxWidth = 0.f;
    while (b + 1 < n && roadQuad(b)) ++b;
    bool pipe = false;
    for (size_t i = a; i <= b; ++i)
      maxWidth = std::max(maxWidth, stations_[i].width), pipe = pipe || stations_[i].pipe > 0.f;
    // Columns across: kerb, interior cells about 2.5 m (finer where half-pipe walls curve), kerb.
    std::vector<float> f = {0.f, kKerb};
    const float cell = pipe ? kPipeCell : kRoadCell;
    const int cells = std::max(1, static_cast<int>(std::ceil(maxWidth * (1.f - 2.f * kKerb) / cell)));
    for (int c = 1; c < cells; ++c) f.push_back(kKerb + (1.f - 2.f * kKerb) * c / cells);
    f.push_back(1.f - kKerb);
    f.push_back(1.f);
    const size_t m = f.size() - 1;
    auto top = [&](size_t i, size_t k) {
      const CourseStation& st = stations_[i];
      return st.surface(st.width * (f[k] - 0.5f));
    };
    auto bottom = [&](size_t i, size_t k) {
      const glm::vec3 t = top(i, k);
      const CourseStation& st = stations_[i];
      if (st.twisted() || st.pipe > 0.f) return t - st.up() * kThickness;
      return glm::vec3(t.x, std::min(t.y - kThickness, st.base), t.z);
    };
    // Collision rows share vertices.
    const uint32_t first = static_cast<uint32_t>(collision_.vertices.size());
    for (size_t i = a; i <= b; ++i)
      for (size_t k = 0; k <= m; ++k) collision_.vertices.push_back(top(i, k));
    for (size_t i = a; i < b; ++i)
      for (size_t k = 0; k < m; ++k) {
        const uint32_t p0 = first + static_cast<uint32_t>((i - a) * (m + 1) + k), p1 = p0 + 1;
        const uint32_t q0 = p0 + static_cast<uint32_t>(m + 1), q1 = q0 + 1;
        // Counter-clockwise from above: left to right across, then forward.
        collision_.indices.insert(collision_.indices.end(), {p0, p1, q1, p0, q1, q0});
      }

    for (size_t i = a; i < b; ++i) {
      const CourseStation& s0 = stations_[i];
      const CourseStation& s1 = stations_[i + 1];
      const CoursePieceType t = pieceType(i + 1);
      const bool isRamp = isLip(t);
      const bool isBooster = t == CoursePieceType::Booster;
      for (size_t k = 0; k < m; ++k) {
        const glm::vec3 p00 = top(i, k), p01 = top(i, k + 1), p10 = top(i + 1, k), p11 = top(i + 1, k + 1);
        const float x0 = s0.width * (f[k] - 0.5f), x1 = s0.width * (f[k + 1] - 0.5f);
        const bool edge = k == 0 || k == m - 1;
        if (isRamp)
          ramp.quad(p00, p01, p11, p10, {s0.s, x0}, {s0.s, x1}, {s1.s, x1}, {s1.s, x0});
        else if (edge)
          kerb.quad(p00, p01, p11, p10, {s0.s, x0}, {s0.s, x1}, {s1.s, x1}, {s1.s, x0});
        else if (isBooster)  // arrows along the strip: the pattern runs across it
          booster.quad(p00, p01, p11, p10, {s0.s, x0}, {s0.s, x1}, {s1.s, x1}, {s1.s, x0});
        else
          road.quad(p00, p01, p11, p10, {x0, s0.s}, {x1, s0.s}, {x1, s1.s}, {x0, s1.s});
      }
      // Sides (also solid, so a car sliding off scrapes along them) and the underside.
      const float d0 = top(i, 0).y - bottom(i, 0).y, d1 = top(i + 1, 0).y - bottom(i + 1, 0).y;
      const float e0 = top(i, m).y - bottom(i, m).y, e1 = top(i + 1, m).y - bottom(i + 1, m).y;
      structure.quad(top(i, 0), top(i + 1, 0), bottom(i + 1, 0), bottom(i, 0), {s0.s, 0}, {s1.s, 0}, {s1.s, -d1},
                     {s0.s, -d0});
      structure.quad(top(i + 1, m), top(i, m), bottom(i, m), bottom(i + 1, m), {s1.s, 0}, {s0.s, 0}, {s0.s, -e0},
                     {s1.s, -e1});
      addCollision(top(i, 0), top(i + 1, 0), bottom(i + 1, 0), bottom(i, 0));
      addCollision(top(i + 1, m), top(i, m), bottom(i, m), bottom(i + 1, m));
      structure.quad(bottom(i, 0), bottom(i + 1, 0), bottom(i + 1, m), bottom(i, m), {0, s0.s}, {0, s1.s},
                     {s1.width, s1.s}, {s0.width, s0.s});
      // Rails on the edges that ask for them.
      for (int side = 0; side < 2; ++side) {
        const bool on = side == 0 ? (s0.railLeft && s1.railLeft) : (s0.railRight && s1.railRight);
        if (!on) continue;
        // A then B runs so that the road lies to the left of A->B seen from above.
        const float sign = side == 0 ? -1.f : 1.f;
        const glm::vec3 A = side == 0 ? top(i, 0) : top(i + 1, m), B = side == 0 ? top(i + 1, 0) : top(i, m);
        const CourseStation& sa = side == 0 ? s0 : s1;
        const CourseStation& sb = side == 0 ? s1 : s0;
        const glm::vec3 oA = sa.lateral() * (sign * kRailThickness), oB = sb.lateral() * (sign * kRailThickness);
        const glm::vec3 railUp = sa.twisted() ? sa.up() : kUp;
        const glm::vec3 h = railUp * kRailHeight, drop = railUp * 0.3f;
        // Inner face, top, outer face; the inner face and top are solid.
        rail.quad(A, B, B + h, A + h, {0, 0}, {1, 0}, {1, 1}, {0, 1});
        rail.quad(A + h, B + h, B + h + oB, A + h + oA, {0, 0}, {1, 0}, {1, 1}, {0, 1});
        rail.quad(A + oA - drop, A + oA + h, B + oB + h, B + oB - drop, {0, 0}, {0, 1}, {1, 1}, {1, 0});
        addCollision(A, B, B + h, A + h);
        addCollision(A + h, B + h, B + h + oB, A + h + oA);
      }
      // Dashed centre line on the road proper.
      if (!isRamp && !isBooster && std::fmod(0.5f * (s0.s + s1.s), 9.f) < 3.f) {
        const glm::vec3 l0 = s0.lateral() * 0.12f, l1 = s1.lateral() * 0.12f;
        const glm::vec3 up0 = s0.up() * 0.025f, up1 = s1.up() * 0.025f;
        line.quad(s0.center - l0 + up0, s0.center + l0 + up0, s1.center + l1 + up1, s1.center - l1 + up1, {0, 0},
                  {0.24f, 0}, {0.24f, 1}, {0, 1});
      }
    }
    // End caps: the front of a landing or run, its back at a lip or the course's end.
    for (size_t i : {a, b}) {
      const bool front = i == a;
      for (size_t k = 0; k < m; ++k) {
        glm::vec3 t0 = top(i, k), t1 = top(i, k + 1);
        glm::vec3 b0 = bottom(i, k), b1 = bottom(i, k + 1);
        if (front) {
          std::swap(t0, t1);
          std::swap(b0, b1);
        }
        structure.quad(t0, t1, b1, b0, {0, 0}, {1, 0}, {1, -1}, {0, -1});
        addCollision(t0, t1, b1, b0);
      }
    }
    a = b;
  }
}

// --- zones ---------------------------------------------------------------------------------------

void CourseGeometry::buildZones() {
  buildGateZones();
  buildFlightZones();
  buildStretchZones();
  buildBoosterZones();
  buildExitZone();
}

glm::vec3 boostedVelocity(const glm::vec3& velocity, const glm::vec3& direction, float designSpeed, float dt) {
  // Along the road, not the car's nose: a car a little askew is not shot off the edge.
  const float along = glm::dot(velocity, direction);
  if (along >= designSpeed) return velocity;
  return velocity + direction * std::min(kBoosterAccel * dt, designSpeed - along);
}

float CourseGeometry::designSpeed(size_t piece) const {
  const CoursePiece& p = plan_.pieces[piece];
  if (p.speedKmh > 0.f && p.type != CoursePieceType::Ramp && p.type != CoursePieceType::MegaRamp)
    return p.speedKmh / 3.6f;
  switch (p.type) {
    case CoursePieceType::Ramp:
    case CoursePieceType::MegaRamp:
      for (const CourseJump& j : jumps_)
        if (j.rampPiece == static_cast<int>(piece)) return j.launchSpeed;
      return kRunOutDesignSpeed;
    case CoursePieceType::Loop:  // over the top with some to spare
      return std::sqrt(kLoopSpeedFactor * kGravity * p.radius);
    case CoursePieceType::Corkscrew: {
      // Over the top only the roll's share of the speed presses the car to the road.
      const float a = p.radius * glm::two_pi<float>() * 1.5f / p.length;  // fastest roll, per metre along
      const float share = a * a / (1.f + a * a);
      return std::sqrt(kGravity * p.radius * (kCorkscrewTopMargin / share + 4.f));
    }
    case CoursePieceType::WallRide:  // where the banking alone holds the car
      return std::min(std::sqrt(kGravity * p.radius * std::tan(glm::radians(std::min(p.bank, 85.f)))),
                      kWallRideMaxDesignSpeed);
    default:
      return 0.f;
  }
}

// A booster's zone covers its strip and, before a ramp, the ramp too: a car put back on the
// ramp after a fall is still pushed.
void CourseGeometry::buildBoosterZones() {
  const auto& ps = plan_.pieces;
  for (size_t i = 0; i + 1 < ps.size(); ++i) {
    if (ps[i].type != CoursePieceType::Booster) continue;
    const bool ramp = ps[i + 1].type == CoursePieceType::Ramp || ps[i + 1].type == CoursePieceType::MegaRamp;
    const int last = static_cast<int>(ramp ? i + 1 : i);
    size_t from = stations_.size(), to = 0;
    for (size_t k = 0; k < stations_.size(); ++k)
      if (stations_[k].piece >= static_cast<int>(i) && stations_[k].piece <= last) {
        from = std::min(from, k > 0 ? k - 1 : k);
        to = std::max(to, k);
      }
    if (from >= to) continue;
    CourseZone z;
    z.kind = CourseZoneKind::Booster;
    z.piece = static_cast<int>(i);
    z.speed = ps[i].speedKmh > 0.f ? ps[i].speedKmh / 3.6f : designSpeed(i + 1);
    z.direction = stations_[to].forward();
    zoneAlong(from, to, z);
    zones_.push_back(z);
  }
}

// Boxes of at most kZoneBoxLength following the road from station `from` to `to`.
void CourseGeometry::zoneAlong(size_t from, size_t to, CourseZone& z) const {
  size_t a = from;
  while (a < to) {
    size_t b = a;
    while (b < to && stations_[b + 1].s - stations_[a].s <= kZoneBoxLength) ++b;
    if (b == a) ++b;
    const CourseStation& s0 = stations_[a];
    const CourseStation& s1 = stations_[b];
    glm::vec3 chord = s1.center - s0.center;
    chord.y = 0.f;
    const float len = glm::length(chord);
    const float yaw = len > 0.1f ? yawOf(chord) : s0.yaw;
    float lo = 1e9f, hi = -1e9f, w = 0.f;
    for (size_t i = a; i <= b; ++i) {
      const CourseStation& st = stations_[i];
      const float lean = 0.5f * st.width * std::abs(std::sin(st.roll));
      lo = std::min(lo, st.center.y - lean - kZoneBelowRoad);
      hi = std::max(hi, st.center.y + lean + kZoneAboveRoad);
      w = std::max(w, st.width);
    }
    CourseBox box;
    box.center = 0.5f * (s0.center + s1.center);
    box.center.y = 0.5f * (lo + hi);
    box.halfExtents = {0.5f * w + kZoneSideMargin + 0.1f * len, 0.5f * (hi - lo), 0.5f * len + 0.5f};
    box.yaw = yaw;
    z.boxes.push_back(box);
    a = b;
  }
}

// The finish line and the checkpoints: thin gates across the road.
void CourseGeometry::buildGateZones() {
  auto across = [&](const CourseStation& st) {
    CourseBox box;
    box.center = st.center + kUp * kGateLift;
    box.halfExtents = {0.5f * st.width + kZoneSideMargin, kGateHalfHeight, kGateHalfDepth};
    box.yaw = st.yaw;
    return box;
  };
  CourseZone finish;
  finish.kind = CourseZoneKind::Finish;
  finish.piece = static_cast<int>(plan_.pieces.size()) - 1;
  finish.boxes.push_back(across(stationAt(finishS_)));
  zones_.push_back(finish);
  for (size_t c = 0; c < checkpointStations_.size(); ++c) {
    CourseZone z;
    z.kind = CourseZoneKind::Checkpoint;
    z.piece = stations_[checkpointStations_[c]].piece;
    z.boxes.push_back(across(stations_[checkpointStations_[c]]));
    zones_.push_back(z);
  }
}

// Over each gap: from just before the lip to past the touchdown, up over the apex.
void CourseGeometry::buildFlightZones() {
  for (const CourseJump& j : jumps_) {
    const CourseStation& lip = stations_[j.lip];
    const CourseStation& land = stations_[j.landing];
    const float v = j.launchSpeed * kFlightSpeedMargin;
    const float vy = v * lip.slope / std::sqrt(1.f + lip.slope * lip.slope);
    const float apex = lip.center.y + vy * vy / (2.f * kGravity);
    const float reach = std::max(kFlightMinReach, landingPoint(j, j.launchSpeed, {}) + kFlightReachMargin);
    const float s0 = lip.s - kFlightBeforeLip, s1 = land.s + reach;
    const float lo = std::min(lip.center.y, land.center.y) - kFlightBelow, hi = apex + kFlightAbove;
    CourseBox box;
    box.center = lip.center + lip.forward() * (0.5f * (s0 + s1) - lip.s);
    box.center.y = 0.5f * (lo + hi);
    box.halfExtents = {0.5f * std::max(lip.width, land.width) + kFlightSideMargin, 0.5f * (hi - lo), 0.5f * (s1 - s0)};
    box.yaw = lip.yaw;
    const CoursePiece& gap = plan_.pieces[land.piece];
    if (gap.slowMotion) {
      CourseZone z;
      z.kind = CourseZoneKind::SlowMotion;
      z.piece = land.piece;
      z.boxes.push_back(box);
      zones_.push_back(z);
    }
    if (gap.airDrag >= 0.f) {
      CourseZone z;
      z.kind = CourseZoneKind::AirDrag;
      z.airDrag = gap.airDrag;
      z.piece = land.piece;
      z.boxes.push_back(box);
      zones_.push_back(z);
    }
  }
}

// Downforce and air-drag stretches of road; neighbouring pieces with the same setting make one zone.
void CourseGeometry::buildStretchZones() {
  const auto& ps = plan_.pieces;
  for (const CourseZoneKind kind : {CourseZoneKind::Downforce, CourseZoneKind::AirDrag}) {
    const bool downforce = kind == CourseZoneKind::Downforce;
    size_t i = 0;
    while (i < ps.size()) {
      auto has = [&](size_t k) {
        if (ps[k].type == CoursePieceType::Gap) return false;
        return downforce ? ps[k].downforce : ps[k].airDrag >= 0.f;
      };
      if (!has(i)) {
        ++i;
        continue;
      }
      size_t j = i;
      while (j + 1 < ps.size() && (ps[j + 1].type == CoursePieceType::Checkpoint ||
                                   (has(j + 1) && (downforce || ps[j + 1].airDrag == ps[i].airDrag))))
        ++j;
      size_t from = stations_.size(), to = 0;
      for (size_t k = 0; k < stations_.size(); ++k)
        if (stations_[k].piece >= static_cast<int>(i) && stations_[k].piece <= static_cast<int>(j)) {
          from = std::min(from, k > 0 ? k - 1 : k);
          to = std::max(to, k);
        }
      if (from < to) {
        CourseZone z;
        z.kind = kind;
        z.airDrag = downforce ? 0.f : ps[i].airDrag;
        z.piece = static_cast<int>(i);
        zoneAlong(from, to, z);
        zones_.push_back(z);
      }
      i = j + 1;
    }
  }
}

// The fall-off volume: under every bit of road a few metres below its lowest point near
// there, and one wide box below everything.
void CourseGeometry::buildExitZone() {
  glm::vec3 lo(1e9f), hi(-1e9f);
  for (const CourseStation& st : stations_) {
    lo = glm::min(lo, st.center);
    hi = glm::max(hi, st.center);
  }
  groundY_ = lo.y - kExitGround;
  if (plan_.height > 0.f) groundY_ = std::min(groundY_, -plan_.height);
  const float bottom = groundY_ - kExitDepth;
  const int gx0 = static_cast<int>(std::floor((lo.x - kExitReach) / kExitCell));
  const int gz0 = static_cast<int>(std::floor((lo.z - kExitReach) / kExitCell));
  const int gx1 = static_cast<int>(std::floor((hi.x + kExitReach) / kExitCell));
  const int gz1 = static_cast<int>(std::floor((hi.z + kExitReach) / kExitCell));
  const int nx = gx1 - gx0 + 1, nz = gz1 - gz0 + 1;
  std::vector<float> cellTop(static_cast<size_t>(nx) * nz, 1e9f);
  const int reach = static_cast<int>(std::ceil(kExitReach / kExitCell)) + 1;
  for (const CourseStation& st : stations_) {
    if (st.air) continue;
    const float low = st.center.y - 0.5f * st.width * std::abs(std::sin(st.roll));
    const int cx = static_cast<int>(std::floor(st.center.x / kExitCell)) - gx0;
    const int cz = static_cast<int>(std::floor(st.center.z / kExitCell)) - gz0;
    for (int dx = -reach; dx <= reach; ++dx)
      for (int dz = -reach; dz <= reach; ++dz) {
        const int x = cx + dx, z = cz + dz;
        if (x < 0 || z < 0 || x >= nx || z >= nz) continue;
        // Distance from the station to the nearest point of the cell.
        const float x0 = (gx0 + x) * kExitCell, z0 = (gz0 + z) * kExitCell;
        const float ex = std::max({x0 - st.center.x, 0.f, st.center.x - x0 - kExitCell});
        const float ez = std::max({z0 - st.center.z, 0.f, st.center.z - z0 - kExitCell});
        if (std::hypot(ex, ez) > kExitReach) continue;
        float& top = cellTop[static_cast<size_t>(z) * nx + x];
        top = std::min(top, low - kExitBelow);
      }
  }
  CourseZone exit;
  exit.kind = CourseZoneKind::Exit;
  for (int z = 0; z < nz; ++z) {
    int x = 0;
    while (x < nx) {
      const float top = cellTop[static_cast<size_t>(z) * nx + x];
      if (top >= 1e8f) {
        ++x;
        continue;
      }
      int e = x;
      while (e + 1 < nx && cellTop[static_cast<size_t>(z) * nx + e + 1] == top) ++e;
      CourseBox box;
      box.center = {(gx0 + x + (e - x + 1) * 0.5f) * kExitCell, 0.5f * (top + bottom), (gz0 + z + 0.5f) * kExitCell};
      box.halfExtents = {(e - x + 1) * kExitCell * 0.5f, 0.5f * (top - bottom), kExitCell * 0.5f};
      exit.boxes.push_back(box);
      x = e + 1;
    }
  }
  CourseBox below;
  const float wideTop = groundY_ + kExitWideAboveGround;
  below.center = {0.5f * (lo.x + hi.x), 0.5f * (wideTop + bottom), 0.5f * (lo.z + hi.z)};
  below.halfExtents = {0.5f * (hi.x - lo.x) + kExitBorder, 0.5f * (wideTop - bottom),
                       0.5f * (hi.z - lo.z) + kExitBorder};
  exit.boxes.push_back(below);
  zones_.push_back(exit);
}

// --- decoration ----------------------------------------------------------------------------------

void CourseGeometry::buildDecoration() {
  CourseMesh& structure = meshes_[static_cast<int>(CourseSurface::Structure)];
  CourseMesh& checker = meshes_[static_cast<int>(CourseSurface::Checker)];
  CourseMesh& accent = meshes_[static_cast<int>(CourseSurface::Accent)];
  CourseMesh& lamp = meshes_[static_cast<int>(CourseSurface::Lamp)];
  CourseMesh& kerb = meshes_[static_cast<int>(CourseSurface::Kerb)];
  CourseMesh& ground = meshes_[static_cast<int>(CourseSurface::Ground)];
  auto type = [&](const CourseStation& st) { return plan_.pieces[st.piece].type; };

  // A beam under the slab, reaching `out` metres past the edge on `side`: what a post beside
  // the road stands on, so nothing floats.
  auto bracket = [&](const CourseStation& st, float side, float out) {
    const float half = 0.5f * st.width;
    const float x = side * (half + out - 0.5f * (out + kBracketIn));
    // Tilted with the road's banking, so it stays under the slab.
    structure.box(st.center + st.lateral() * x - st.up() * (kThickness + 0.5f * kBracketDepth),
                  {out + kBracketIn, kBracketDepth, 0.5f},
                  glm::angleAxis(st.yaw, kUp) * glm::angleAxis(st.roll, glm::vec3(0, 0, 1)));
  };
  // Arches over the start, each checkpoint and the finish; painted lines under them.
  auto arch = [&](const CourseStation& st, CourseMesh& banner) {
    const float half = 0.5f * st.width + 0.8f;
    for (float side : {-1.f, 1.f}) {
      const glm::vec3 foot = st.center + st.right() * (side * half);
      structure.box(foot + kUp * 3.f, {0.4f, 6.f + 2.f * kThickness, 0.4f}, st.yaw);
      bracket(st, side, 1.1f);
    }
    banner.box(st.center + kUp * 6.4f, {2.f * half + 0.4f, 1.2f, 0.3f}, st.yaw);
  };
  // A ring over the road, its lower arc through the slab: the car drives through it.
  auto ring = [&](const CourseStation& st) {
    const float r = 0.5f * st.width + kRingMargin;
    const glm::vec3 c = st.center + kUp * (r * kRingLift);
    for (int k = 0; k < kRingSegments; ++k) {
      const float a0 = glm::two_pi<float>() * k / kRingSegments, a1 = glm::two_pi<float>() * (k + 1) / kRingSegments;
      const glm::vec3 p0 = c + st.right() * (r * std::cos(a0)) + kUp * (r * std::sin(a0));
      const glm::vec3 p1 = c + st.right() * (r * std::cos(a1)) + kUp * (r * std::sin(a1));
      const glm::vec3 mid = 0.5f * (p0 + p1);
      if (mid.y < st.center.y - kThickness) continue;  // hidden inside and under the road
      // Each segment is a short box laid along the chord, tilted in the road's cross-section.
      const glm::vec3 d = p1 - p0;
      const float tilt = std::atan2(d.y, glm::dot(d, st.right()));
      accent.box(mid, {glm::length(d) + 0.2f, 0.6f, 0.6f},
                 glm::angleAxis(st.yaw, kUp) * glm::angleAxis(tilt, glm::vec3(0, 0, 1)));
    }
  };
  auto band = [&](float s0, float s1, CourseMesh& mesh) {
    const CourseStation& a = stationAt(s0);
    const CourseStation& b = stationAt(s1);
    const float wa = a.width * (0.5f - kKerb), wb = b.width * (0.5f - kKerb);
    const glm::vec3 lift(0.f, 0.025f, 0.f);
    mesh.quad(a.center - a.lateral() * wa + lift, a.center + a.lateral() * wa + lift,
              b.center + b.lateral() * wb + lift, b.center - b.lateral() * wb + lift, {0, 0}, {2 * wa, 0},
              {2 * wb, b.s - a.s}, {0, b.s - a.s});
  };
  const float startLine = kStartDistance + 4.f;
  arch(stationAt(startLine), checker);
  band(startLine, startLine + 2.f, checker);
  arch(stationAt(finishS_), checker);
  band(finishS_ - 1.f, finishS_ + 1.f, checker);
  for (size_t idx : checkpointStations_) {
    arch(stations_[idx], accent);
    band(stations_[idx].s, stations_[idx].s + 1.2f, accent);
  }
  for (const Decor& d : decorStations_) {
    if (d.type == CoursePieceType::Ring) ring(stations_[d.station]);
    if (d.type == CoursePieceType::Arch) arch(stations_[d.station], accent);
  }

  // A pillar from `top` down to the ground, unless some road lies under it.
  auto pillar = [&](const glm::vec3& top, float yaw, float size) {
    const float h = top.y - groundY_;
    if (h < kPillarMinHeight) return;
    for (const CourseStation& other : stations_) {
      if (other.air || other.center.y > top.y - 1.f) continue;
      if (std::hypot(other.center.x - top.x, other.center.z - top.z) < 0.5f * other.width + size) return;
    }
    structure.box(top - kUp * (0.5f * h), {size, h, size}, yaw);
  };
  // The tower the start stands on.
  {
    const CourseStation& st = stationAt(kStartDistance);
    pillar(st.center - kUp * kThickness, st.yaw, kStartTowerSize);
  }
  // Loops and corkscrews hang from a gantry: two towers beside them and a beam over the top.
  for (size_t i = 0; i < plan_.pieces.size(); ++i) {
    const CoursePiece& p = plan_.pieces[i];
    if (!isTwisted(p.type)) continue;
    size_t first = stations_.size(), last = 0;
    for (size_t k = 0; k < stations_.size(); ++k)
      if (stations_[k].piece == static_cast<int>(i)) first = std::min(first, k), last = std::max(last, k);
    if (first >= last) continue;
    // The station at the top of the turn, and the span across the piece there.
    size_t topAt = first;
    for (size_t k = first; k <= last; ++k)
      if (stations_[k].normal.y < stations_[topAt].normal.y) topAt = k;
    const CourseStation& top = stations_[topAt];
    const CourseStation& base = stations_[first > 0 ? first - 1 : first];
    float left = 0.f, right = 0.f;
    for (size_t k = first; k <= last; ++k) {
      const float x = glm::dot(stations_[k].center - base.center, base.right());
      left = std::min(left, x);
      right = std::max(right, x);
    }
    const float reach = 0.5f * (p.width > 0.f ? p.width : plan_.width) + kGantryMargin;
    left -= reach;
    right += reach;
    const float beamY = top.center.y + kThickness + 0.5f * kGantryBeam;
    // A loop hangs from one gantry over its top; a corkscrew, longer, from three along it.
    std::vector<glm::vec3> spots = {top.center};
    if (p.type == CoursePieceType::Corkscrew)
      spots = {stations_[first + (last - first) / 4].center, top.center,
               stations_[first + 3 * (last - first) / 4].center};
    for (const glm::vec3& spot : spots) {
      const glm::vec3 mid = base.center + base.forward() * glm::dot(spot - base.center, base.forward());
      for (float x : {left, right}) {
        const glm::vec3 foot = mid + base.right() * x;
        const float h = beamY + 0.5f * kGantryBeam - groundY_;
        structure.box(glm::vec3(foot.x, groundY_ + 0.5f * h, foot.z), {kGantryPost, h, kGantryPost}, base.yaw);
      }
      structure.box(mid + base.right() * (0.5f * (left + right)) + kUp * (beamY - mid.y),
                    {right - left + kGantryPost, kGantryBeam, kGantryBeam}, base.yaw);
    }
  }

  float nextLamp = 20.f, nextPillar = 0.f, nextChevron = 0.f;
  bool lampLeft = false;
  for (size_t i = 1; i < stations_.size(); ++i) {
    const CourseStation& st = stations_[i];
    if (st.air) continue;
    const CoursePieceType t = type(st);
    const float half = 0.5f * st.width;
    const bool plain = !st.twisted() && st.pipe <= 0.f && std::abs(st.roll) < glm::radians(30.f);
    // Lamps along the ordinary road, alternating sides, each on a beam under the road.
    if (st.s >= nextLamp && plain && !isLip(t) && t != CoursePieceType::Gap) {
      const float side = lampLeft ? -1.f : 1.f;
      const bool rail = side < 0.f ? st.railLeft : st.railRight;
      const float out = rail ? 1.2f : 0.9f;
      const glm::vec3 foot = st.center + st.lateral() * (side * (half + out));
      structure.box(foot + kUp * 3.2f, {0.22f, 7.f, 0.22f}, st.yaw);
      lamp.box(foot + kUp * 6.7f - st.right() * (side * 0.6f), {1.4f, 0.25f, 0.5f}, st.yaw);
      bracket(st, side, out + 0.3f);
      lampLeft = !lampLeft;
      nextLamp = st.s + 40.f;
    }
    // Chevrons on the outside of curves, on the same beams.
    if (t == CoursePieceType::Curve && plain && st.s >= nextChevron) {
      const CoursePiece& p = plan_.pieces[st.piece];
      const float side = p.angle > 0.f ? 1.f : -1.f;
      const glm::vec3 foot = st.center + st.lateral() * (side * (half + 1.4f));
      structure.box(foot + kUp * 0.6f, {0.12f, 1.2f + kThickness, 0.12f}, st.yaw);
      kerb.box(foot + kUp * 1.6f, {0.1f, 0.9f, 1.8f}, st.yaw);
      bracket(st, side, 1.7f);
      nextChevron = st.s + 14.f;
    }
    // Pillars under every raised piece: from the slab's (or solid block's) underside to the ground.
    const bool upright = !st.twisted() || (type(st) == CoursePieceType::Corkscrew && st.up().y > 0.6f);
    if (upright && st.s >= nextPillar) {
      const float under = st.twisted() || st.pipe > 0.f ? st.center.y - kThickness - st.pipe
                                                        : std::min(st.center.y - kThickness, st.base);
      if (under - groundY_ > kPillarMinHeight) {
        if (std::abs(st.roll) > kBankedPillarRoll) {
          // A steeply banked road stands on its low edge: a pillar from the middle would pierce it.
          const glm::vec3 edge = st.surface((st.roll > 0.f ? -0.5f : 0.5f) * (st.width - kPillarSize));
          pillar(edge - kUp * kThickness, st.yaw, kPillarSize);
        } else {
          for (float x : st.width > 14.f ? std::vector<float>{-0.3f, 0.3f} : std::vector<float>{0.f}) {
            glm::vec3 top = st.center + st.right() * (x * st.width);
            top.y = under;
            pillar(top, st.yaw, st.base < kThin ? kSolidPillarSize : kPillarSize);
          }
        }
        nextPillar = st.s + kPillarSpacing;
      }
    }
    // Flags on the lip corners.
    if (i + 1 < stations_.size() && stations_[i + 1].air) {
      for (float side : {-1.f, 1.f}) {
        const glm::vec3 foot = st.center + st.lateral() * (side * (half - 0.2f));
        structure.box(foot + kUp * 1.5f, {0.1f, 3.f, 0.1f}, st.yaw);
        accent.box(foot + kUp * 2.6f + st.right() * (side * 0.6f), {1.2f, 0.7f, 0.04f}, st.yaw);
      }
    }
  }

  glm::vec3 lo(1e9f), hi(-1e9f);
  for (const CourseStation& st : stations_) {
    lo = glm::min(lo, st.center);
    hi = glm::max(hi, st.center);
  }
  lo -= glm::vec3(500.f);
  hi += glm::vec3(500.f);
  ground.quad({lo.x, groundY_, hi.z}, {hi.x, groundY_, hi.z}, {hi.x, groundY_, lo.z}, {lo.x, groundY_, lo.z},
              {lo.x, hi.z}, {hi.x, hi.z}, {hi.x, lo.z}, {lo.x, lo.z});
}
