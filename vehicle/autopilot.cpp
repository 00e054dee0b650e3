/*
 * Turns a fixed drive line into a speed plan once, then steers a car along it frame by frame. The
 * constructor measures distance along the line, caps each point's speed by turn, bank and crest,
 * and sweeps backwards so braking starts early enough. Each drive call first moves the current
 * line index near the car, and the speed and steering choices both read from that index. Relocate
 * resets the index by searching the whole line, which suits a car that was moved.
 */
#include "vehicle/autopilot.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include <glm/gtc/constants.hpp>

namespace vorn {

namespace {

constexpr float kGravity = 9.81f;
constexpr float kNoLimit = 1e9f;
constexpr float kWindow = 5.f;  // metres either side for turn and crest measurements

// Zero faces -z and a left turn increases the angle, so positive curvature below means turning
// left.
float yawOf(const glm::vec3& d) { return std::atan2(-d.x, -d.z); }

float wrapAngle(float a) {
  while (a > glm::pi<float>()) a -= glm::two_pi<float>();
  while (a < -glm::pi<float>()) a += glm::two_pi<float>();
  return a;
}

}  // namespace

Autopilot::Autopilot(std::vector<DrivePoint> line, const CarParams& car, AutopilotTuning tuning)
    : line_(std::move(line)), car_(car), tuning_(tuning) {
  assert(line_.size() >= 2 && "a drive line needs two points");
  const size_t n = line_.size();
  s_.assign(n, 0.f);
  for (size_t i = 1; i < n; ++i) {
    const glm::vec3 d = line_[i].position - line_[i - 1].position;
    // A loop climbs straight up: there the length along it counts, not the ground covered.
    const float run = line_[i].twisted || line_[i - 1].twisted ? glm::length(d) : std::hypot(d.x, d.z);
    // The minimum step keeps distances strictly increasing even for coincident points, so later
    // divisions by a difference of distances never hit zero.
    s_[i] = s_[i - 1] + std::max(run, 1e-3f);
  }
  // Road stretches between gaps: measurements never look across one.
  std::vector<size_t> runStart(n), runEnd(n);
  // A lip belongs to the run before it; the point after it starts a new one.
  for (size_t i = 0; i < n; ++i)
    runStart[i] = (i > 0 && !line_[i].air && !line_[i - 1].air && !line_[i - 1].lip) ? runStart[i - 1] : i;
  for (size_t i = n; i-- > 0;)
    runEnd[i] = (i + 1 < n && !line_[i].air && !line_[i + 1].air && !line_[i].lip) ? runEnd[i + 1] : i;

  const float cruise = car_.topSpeedKmh / 3.6f * tuning_.speedMargin;
  const float mu = tuning_.lateralAccel / kGravity;
  std::vector<float> limit(n, cruise);
  for (size_t i = 0; i < n; ++i) {
    const DrivePoint& p = line_[i];
    if (p.air) {
      limit[i] = kNoLimit;
      continue;
    }
    if (p.twisted) {
      limit[i] = p.speedLimit > 0.f ? p.speedLimit : cruise;
      continue;
    }
    size_t a = i, b = i;
    while (a > runStart[i] && s_[i] - s_[a] < kWindow) --a;
    while (b < runEnd[i] && s_[b] - s_[i] < kWindow) ++b;
    // Heading change between the window's first and last segments, divided by its length, gives
    // curvature. With only two points both segments are the same and curvature is zero.
    if (b > a) {
      const size_t a1 = std::min(a + 1, b), b1 = std::max(b - 1, a);
      const float h0 = yawOf(line_[a1].position - line_[a].position);
      const float h1 = yawOf(line_[b].position - line_[b1].position);
      const float span = s_[b] - s_[a];
      const float kappa = wrapAngle(h1 - h0) / span;
      if (std::abs(kappa) > 1e-4f) {
        const float into = p.roll * (kappa > 0.f ? 1.f : -1.f);
        const float t = std::tan(into);
        // Banked-turn balance: speed squared times curvature equals this value. With mu 1, no roll
        // and a 50 m radius, the limit is sqrt(9.81 / 0.02), about 22 m/s. Near mu * t = 1 the
        // denominator vanishes, hence the fixed cap.
        const float grip = mu * t < 0.9f ? kGravity * (mu + t) / (1.f - mu * t) : kGravity * 10.f;
        limit[i] = std::min(limit[i], std::sqrt(std::max(grip, 1.f) / std::abs(kappa)));
      }
      // A crest throws a fast car off the road: stay under sqrt(g / curvature).
      if (i > a && b > i) {
        const float behind = (p.position.y - line_[a].position.y) / (s_[i] - s_[a]);
        const float ahead = (line_[b].position.y - p.position.y) / (s_[b] - s_[i]);
        // Slope change over half the window, the distance between the midpoints of its halves.
        // Going from +0.1 to -0.1 over 10 m gives 0.04, so about 15.7 m/s.
        const float crest = (behind - ahead) / (0.5f * span);
        if (crest > 1e-3f) limit[i] = std::min(limit[i], std::sqrt(kGravity / crest));
      }
    }
    // At a lip the given speed replaces the computed limit and may exceed it; elsewhere it can
    // only lower it.
    if (p.speedLimit > 0.f) limit[i] = p.lip ? p.speedLimit : std::min(limit[i], p.speedLimit);
  }
  // Brake in time: never plan more than the braking distance to a slower point allows.
  plan_ = limit;
  // Runs backwards so a slow point reaches all earlier ones. With 10 m/s next, 8 m/s² braking and
  // 5 m between, this point may plan sqrt(180), about 13.4 m/s.
  for (size_t i = n - 1; i-- > 0;) {
    if (line_[i].air || line_[i + 1].air || line_[i].lip) continue;
    const float ds = s_[i + 1] - s_[i];
    plan_[i] = std::min(plan_[i], std::sqrt(plan_[i + 1] * plan_[i + 1] + 2.f * tuning_.brakeDecel * ds));
  }
}

size_t Autopilot::nearest(const glm::vec3& position, size_t from, size_t to) const {
  to = std::min(to, line_.size() - 1);
  size_t best = from;
  float bestD = 1e30f;
  for (size_t i = from; i <= to; ++i) {
    const glm::vec3 d = line_[i].position - position;
    // Height normally counts half as much as ground distance, but fully on twisted points, where
    // parts of the line can lie above one another.
    const float dd = d.x * d.x + d.z * d.z + (line_[i].twisted ? 1.f : 0.25f) * d.y * d.y;
    if (dd < bestD) {
      bestD = dd;
      best = i;
    }
  }
  return best;
}

void Autopilot::relocate(const glm::vec3& position) { at_ = nearest(position, 0, line_.size() - 1); }

float Autopilot::distance() const { return s_[at_]; }

glm::vec3 Autopilot::pointAt(float s) const {
  if (s <= 0.f) return line_.front().position;
  if (s >= s_.back()) {
    const glm::vec3 d = line_.back().position - line_[line_.size() - 2].position;
    return line_.back().position + d / std::max(glm::length(d), 1e-3f) * (s - s_.back());
  }
  // The early returns leave s strictly inside the line, so i is at least 1 and both neighbours
  // exist.
  const size_t i = static_cast<size_t>(std::upper_bound(s_.begin(), s_.end(), s) - s_.begin());
  const float t = (s - s_[i - 1]) / (s_[i] - s_[i - 1]);
  return glm::mix(line_[i - 1].position, line_[i].position, t);
}

float Autopilot::planAhead(float s, float span) const {
  float v = kNoLimit;
  for (size_t i = at_; i < line_.size() && s_[i] <= s + span; ++i)
    if (!line_[i].air) v = std::min(v, plan_[i]);
  return v >= kNoLimit ? car_.topSpeedKmh / 3.6f : v;
}

AutopilotCommand Autopilot::drive(const glm::vec3& position, const glm::quat& rotation, const glm::vec3& velocity,
                                  bool grounded) {
  // The narrow search window keeps the index from jumping to a distant part of the line that
  // passes close by.
  const size_t back = at_ > 8 ? at_ - 8 : 0;
  at_ = nearest(position, back, at_ + 60);
  AutopilotCommand cmd;
  if (!grounded) return cmd;  // hands off in the air: the car levels itself

  const glm::vec3 fwd = rotation * glm::vec3(0.f, 0.f, -1.f);
  const float v = glm::dot(velocity, fwd);
  const float speed = std::max(v, 0.f);

  // Speed: a pedal proportional to the error, braking only when clearly too fast.
  const float target = planAhead(s_[at_], std::max(2.f, speed * 0.3f));
  const float e = target - v;
  // Holds 0.1 throttle at zero error and reaches full at 1.5 m/s too slow. Between about 0.17 and
  // 1 m/s too fast the car coasts, which avoids flicking between pedals.
  const float pedal = 0.1f + 0.6f * e;
  if (pedal >= 0.f)
    cmd.input.throttle = std::min(pedal, 1.f);
  else if (e < -1.f)
    cmd.input.brake = std::clamp(0.2f + 0.3f * (-e - 1.f), 0.f, 1.f);

  // Steering: pure pursuit of a point ahead on the line.
  const float lookAhead = tuning_.lookAhead + speed * tuning_.lookAheadTime;
  const glm::vec3 aim = pointAt(s_[at_] + lookAhead);
  const glm::vec3 local = glm::inverse(rotation) * (aim - position);
  const float alpha = std::atan2(local.x, -local.z);  // positive: aim is to the right
  // With a 2.5 m wheelbase, the aim 30 degrees aside and 10 m ahead, this gives about 14 degrees;
  // a 28 degree lock makes that half steer.
  const float wanted = std::atan(2.f * car_.wheelBase * std::sin(alpha) / lookAhead);
  const float share = std::clamp(speed * 3.6f / std::max(car_.topSpeedKmh, 1.f), 0.f, 1.f);
  const float lock = glm::radians(car_.maxSteerDeg + (car_.highSpeedSteerDeg - car_.maxSteerDeg) * share);
  cmd.input.steer = std::clamp(wanted / lock, -1.f, 1.f);

  const float top = car_.topSpeedKmh / 3.6f;
  cmd.nitrous = e > 2.f && (speed > 0.75f * top || target > top) && std::abs(cmd.input.steer) < 0.4f;
  return cmd;
}

AutopilotCommand Autopilot::drive(CarPhysics& car) {
  const PhysicsBody* b = car.body();
  if (!b) return {};
  const AutopilotCommand cmd = drive(b->position(), b->rotation(), b->velocity(), car.grounded());
  car.setInput(cmd.input);
  car.setNitrous(cmd.nitrous);
  return cmd;
}

}  // namespace vorn
