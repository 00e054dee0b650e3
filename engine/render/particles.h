#pragma once
/// Particles: a fixed pool per emitter kind, simulated on scaled time, drawn as instanced
/// quads: one call for the kinds that cover (smoke, dust, confetti, skid marks), one for
/// those that glow (nitrous, sparks, speed lines). Nothing is allocated once the pools exist;
/// emitting into a full pool drops the newcomer. Skid marks are a ring of flat quads on the
/// road that fade; the oldest is overwritten.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/runtime.h"

namespace vorn {

enum class ParticleKind : int { Nitro, Smoke, Dust, Sparks, Confetti, SpeedLines, Count };
inline constexpr int kParticleKinds = static_cast<int>(ParticleKind::Count);

/// "nitro", "smoke", "dust", "sparks", "confetti", "lines"; nullopt for any other name.
std::optional<ParticleKind> particleKindNamed(std::string_view name);
const char* particleKindName(ParticleKind kind);

/// How a kind looks and moves.
struct ParticleLook {
  int budget = 256;       ///< live particles at most
  float drag = 0.f;       ///< 1/s
  float gravity = 0.f;    ///< share of world gravity (negative rises)
  float grow = 0.f;       ///< size change, metres per second
  bool additive = false;  ///< glows (fire, sparks) rather than covers (smoke)
  bool streak = false;    ///< stretched along its motion
  bool square = false;    ///< hard-edged (confetti) rather than a soft disc
};

/// One particle to emit.
struct ParticleSpawn {
  glm::vec3 position{0.f};
  glm::vec3 velocity{0.f};
  glm::vec4 color{1.f};
  float size = 0.3f;  ///< half width, metres
  float life = 1.f;   ///< seconds
};

/// Instance data of one quad, as the draw reads it.
struct ParticleInstance {
  glm::vec4 centerSize;  ///< xyz centre, w half width
  glm::vec4 color;
  glm::vec4 axis;  ///< xyz long half-axis; w: 0 soft billboard, 1 streak, 2 flat mark, 3 card
};

class ParticleSystem final : public System {
 public:
  static constexpr int kSkidMarks = 768;
  static constexpr float kSkidLife = 12.f;  ///< seconds a mark takes to fade away

  ParticleSystem();
  /// The one registered on `runtime`, or nullptr.
  static ParticleSystem* of(Runtime& runtime);

  /// Adds one particle; false (and nothing added) when the kind's pool is full.
  bool emit(ParticleKind kind, const ParticleSpawn& p);
  /// A flat mark on the road from `from` to `to`, `width` wide, facing `normal`.
  void skid(const glm::vec3& from, const glm::vec3& to, float width, const glm::vec3& normal);
  /// Advances every particle by `dt` seconds (scaled time: a paused game freezes them).
  void step(float dt);
  /// Removes every particle and mark (a new scene).
  void clear();

  int live(ParticleKind kind) const { return pools_[static_cast<size_t>(kind)].count; }
  int liveTotal() const;
  int budget(ParticleKind kind) const { return looks_[static_cast<size_t>(kind)].budget; }
  int dropped() const { return dropped_; }
  int skidMarks() const { return skidCount_; }
  const ParticleLook& look(ParticleKind kind) const { return looks_[static_cast<size_t>(kind)]; }

  /// Writes the kind's quads (or the skid marks, for Count) into `out`, which keeps its
  /// capacity: `out` is cleared, then filled up to the budget.
  void instances(ParticleKind kind, std::vector<ParticleInstance>& out) const;

  /// Off: nothing is emitted or drawn (the effects switch; benchmarks compare).
  void setEnabled(bool on);
  bool enabled() const { return enabled_; }

  void afterRoutines(Runtime& rt) override;
  void sceneLoaded(Runtime&, int) override { clear(); }

 private:
  struct Particle {
    glm::vec3 position, velocity;
    glm::vec4 color;
    float size, age, life;
  };
  struct Pool {
    std::vector<Particle> items;  // sized to the budget once
    int count = 0;
  };
  struct Mark {
    glm::vec3 center, axis, normal;
    float width, age;
  };
  std::array<ParticleLook, kParticleKinds> looks_;
  std::array<Pool, kParticleKinds> pools_;
  std::vector<Mark> marks_;
  int skidNext_ = 0, skidCount_ = 0;
  int dropped_ = 0;
  bool enabled_ = true;
};

}  // namespace vorn
