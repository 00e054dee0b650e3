/*
 * Simulates particles in pools sized once in the constructor, each pool keeping its live particles
 * packed at the front. Emitting writes just past the live count, stepping ages and moves the live
 * ones and closes the gaps left by expired ones, and `instances` turns what remains into quads for
 * the draw. Skid marks live apart in a ring buffer and are asked for with `ParticleKind::Count`.
 * The runtime drives `step` through `afterRoutines`.
 */
#include "engine/render/particles.h"

#include <algorithm>
#include <cmath>

namespace vorn {

namespace {
// Indexed by the enum's value in both lookups, so the order must match `ParticleKind`.
constexpr const char* kNames[kParticleKinds] = {"nitro", "smoke", "dust", "sparks", "confetti", "lines"};
constexpr float kGravity = 9.81f;
}  // namespace

std::optional<ParticleKind> particleKindNamed(std::string_view name) {
  for (int i = 0; i < kParticleKinds; ++i)
    if (name == kNames[i]) return static_cast<ParticleKind>(i);
  return std::nullopt;
}

const char* particleKindName(ParticleKind kind) {
  const int i = static_cast<int>(kind);
  return i >= 0 && i < kParticleKinds ? kNames[i] : "?";
}

ParticleSystem::ParticleSystem() {
  auto set = [&](ParticleKind k, ParticleLook l) { looks_[static_cast<size_t>(k)] = l; };
  //                                 budget drag gravity grow  additive streak square
  set(ParticleKind::Nitro, {384, 3.f, -0.1f, -0.5f, true, false, false});
  set(ParticleKind::Smoke, {512, 1.5f, -0.05f, 0.9f, false, false, false});
  set(ParticleKind::Dust, {512, 2.f, 0.1f, 0.8f, false, false, false});
  set(ParticleKind::Sparks, {512, 0.8f, 1.f, 0.f, true, true, false});
  set(ParticleKind::Confetti, {900, 1.8f, 0.25f, 0.f, false, false, true});
  set(ParticleKind::SpeedLines, {96, 0.f, 0.f, 0.f, true, true, false});
  // Runs after the looks are set, since their budgets size the pools; `emit` then takes the
  // vector's size as its limit.
  for (int i = 0; i < kParticleKinds; ++i)
    pools_[static_cast<size_t>(i)].items.resize(static_cast<size_t>(looks_[static_cast<size_t>(i)].budget));
  marks_.resize(kSkidMarks);
}

ParticleSystem* ParticleSystem::of(Runtime& runtime) {
  for (System* s : runtime.systems())
    if (auto* p = dynamic_cast<ParticleSystem*>(s)) return p;
  return nullptr;
}

// `Count` is refused because it has no pool. Only a full pool adds to `dropped_`; a switched-off
// system does not.
bool ParticleSystem::emit(ParticleKind kind, const ParticleSpawn& p) {
  if (!enabled_ || kind == ParticleKind::Count) return false;
  Pool& pool = pools_[static_cast<size_t>(kind)];
  if (pool.count >= static_cast<int>(pool.items.size())) {
    ++dropped_;
    return false;
  }
  // The floor on life keeps `instances` from dividing an age by zero.
  pool.items[static_cast<size_t>(pool.count++)] = {p.position, p.velocity, p.color,
                                                   p.size,     0.f,        std::max(p.life, 0.01f)};
  return true;
}

void ParticleSystem::skid(const glm::vec3& from, const glm::vec3& to, float width, const glm::vec3& normal) {
  if (!enabled_) return;
  const glm::vec3 along = (to - from) * 0.5f;
  // `along` is half the segment, so anything shorter than about 2 mm leaves no mark.
  if (glm::dot(along, along) < 1e-6f) return;
  // Lifted off the road a little so the mark never fights the surface for depth.
  marks_[static_cast<size_t>(skidNext_)] = {(from + to) * 0.5f + normal * 0.02f, along, normal, width, 0.f};
  // Once all slots are used, the next one to write holds the oldest mark.
  skidNext_ = (skidNext_ + 1) % kSkidMarks;
  skidCount_ = std::min(skidCount_ + 1, kSkidMarks);
}

void ParticleSystem::step(float dt) {
  if (dt <= 0.f) return;
  for (int k = 0; k < kParticleKinds; ++k) {
    const ParticleLook& look = looks_[static_cast<size_t>(k)];
    Pool& pool = pools_[static_cast<size_t>(k)];
    // Dividing keeps the factor between 0 and 1 however long the step: drag 1.5 over 1 s gives
    // 0.4, where 1 - drag * dt would give -0.5 and reverse the motion.
    const float damp = 1.f / (1.f + look.drag * dt);
    for (int i = 0; i < pool.count;) {
      Particle& p = pool.items[static_cast<size_t>(i)];
      p.age += dt;
      if (p.age >= p.life) {
        // `i` stays put so that the particle moved into this slot is also aged and moved in this
        // step.
        p = pool.items[static_cast<size_t>(--pool.count)];  // swap the last in; order does not matter
        continue;
      }
      p.velocity.y -= look.gravity * kGravity * dt;
      p.velocity *= damp;
      p.position += p.velocity * dt;
      p.size = std::max(0.01f, p.size + look.grow * dt);
      ++i;
    }
  }
  for (int i = 0; i < skidCount_; ++i) marks_[static_cast<size_t>(i)].age += dt;
}

// Storage keeps its size and `dropped_` its total; only the counts and the ring position restart.
void ParticleSystem::clear() {
  for (Pool& p : pools_) p.count = 0;
  skidCount_ = 0;
  skidNext_ = 0;
}

void ParticleSystem::setEnabled(bool on) {
  enabled_ = on;
  if (!on) clear();
}

int ParticleSystem::liveTotal() const {
  int n = 0;
  for (const Pool& p : pools_) n += p.count;
  return n;
}

void ParticleSystem::instances(ParticleKind kind, std::vector<ParticleInstance>& out) const {
  out.clear();
  if (kind == ParticleKind::Count) {
    for (int i = 0; i < skidCount_; ++i) {
      const Mark& m = marks_[static_cast<size_t>(i)];
      // Linear over `kSkidLife`: 3 s into 12 leaves 0.75. Fully faded marks keep their slot but
      // give no quad.
      const float fade = 1.f - std::clamp(m.age / kSkidLife, 0.f, 1.f);
      if (fade <= 0.f) continue;
      out.push_back(
          {glm::vec4(m.center, m.width * 0.5f), glm::vec4(0.05f, 0.05f, 0.05f, 0.55f * fade), glm::vec4(m.axis, 2.f)});
    }
    return;
  }
  const ParticleLook& look = looks_[static_cast<size_t>(kind)];
  const Pool& pool = pools_[static_cast<size_t>(kind)];
  for (int i = 0; i < pool.count; ++i) {
    const Particle& p = pool.items[static_cast<size_t>(i)];
    const float t = p.age / p.life;
    glm::vec4 c = p.color;
    // Both branches meet at full strength at t = 0.1; t = 0.05 and t = 0.55 each give half the
    // spawn alpha.
    c.a *= t < 0.1f ? t / 0.1f : 1.f - (t - 0.1f) / 0.9f;  // in quickly, out slowly
    glm::vec4 axis(0.f);
    // The half-axis is 0.03 s of travel, so 10 m/s draws a streak 0.6 m long.
    if (look.streak)
      axis = glm::vec4(p.velocity * 0.03f, 1.f);
    else if (look.square) {
      // Confetti tumbles: its long axis turns with its age.
      const float a = p.age * 9.f + static_cast<float>(i);
      axis = glm::vec4(std::cos(a) * p.size, std::sin(a * 0.7f) * p.size, std::sin(a) * p.size * 0.6f, 3.f);
    }
    out.push_back({glm::vec4(p.position, p.size), c, axis});
  }
}

void ParticleSystem::afterRoutines(Runtime& rt) { step(rt.time().deltaTime); }

}  // namespace vorn
