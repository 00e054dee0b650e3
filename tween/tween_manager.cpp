/*
 * Runs tweens and sequences from pooled slots, with a generation in each handle so that old
 * handles stop resolving. Builders acquire a Pending slot; begin reads the start value once the
 * delay is over, advance counts time and loops, and the render functions write eased values
 * through the slot's accessor. update drives top-level slots, while a sequence positions its
 * linked children by local time, nested sequences included. Finished or killed slots turn Dead and
 * are released when update next visits them, so user callbacks may kill tweens while one is being
 * processed.
 */
#include "tween/tween_manager.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>

#include "tween/rotation.h"

namespace vorn::tween {
namespace detail {

inline constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
// A slot index splits into a chunk number and the low 10 bits: index 2500 is slot 452 of chunk 2.
inline constexpr uint32_t kChunkBits = 10;
inline constexpr uint32_t kChunkSize = 1u << kChunkBits;
// Time closer than this to a boundary counts as on it, so 1/60 s frames land exactly.
inline constexpr double kEps = 1e-6;
// A tween much shorter than the frame still finishes in bounded work.
inline constexpr int kMaxLoopsPerUpdate = 10000;

// Selects which member of the union Slot::p is in use. The two absolute rotations share rotate,
// the two shakes share shake, and Callback uses none.
enum class Kind : uint8_t {
  Value,
  RotateFull,
  RotateShortest,
  RotateBy,
  Jump,
  ShakePosition,
  ShakeRotation,
  Punch,
  Callback,
  Sequence,
};
// Pending lasts until begin has been called, Running until the tween is retired. Dead slots keep
// their accessor and callbacks until release returns them to Free.
enum class State : uint8_t { Free, Pending, Running, Dead };

enum Flag : uint8_t {
  kRelative = 1,
  kInert = 2,        // nested tween whose target is gone: skipped from now on
  kChildDone = 4,    // nested tween that reached its end
  kAtLoopStart = 8,  // sequence: the next move includes callbacks placed at its start
};

// One bit per callback that is set, so the update loop tests a byte in the slot instead of loading
// the Callbacks entry.
enum Call : uint8_t { kOnComplete = 1, kOnKill = 2, kOnStep = 4, kOnLoop = 8, kAction = 16 };

struct ValueParams {
  float start[3];
  float end[3];
};  // components 1..3; 0 lives in the slot's first line
struct RotateParams {
  // Euler degrees in the first three floats for RotateFull, a quaternion as x, y, z, w for
  // RotateShortest. The axis and angle below serve RotateShortest alone.
  float start[4];
  float axis[3];
  float angle;
  float end[3];
};
struct RotateByParams {
  float by[3];
  // The turn already applied by this tween, in degrees, which the next render takes back before
  // adding the new amount.
  float last[3];
};
struct JumpParams {
  float start[3];
  float end[3];
  float power;
  int32_t jumps;
};
struct ShakeParams {
  float start[4];
  float strength[3];
  float randomness;
  int32_t vibrato;
  uint32_t seed;
  bool fadeOut;
};
struct PunchParams {
  float start[3];
  float punch[3];
  float elasticity;
  int32_t vibrato;
};
// Timeline positions in double, so that long runs of short steps add up exactly.
struct SequenceParams {
  // Ends of the child list, which place keeps ordered by startAt.
  uint32_t first;
  uint32_t last;
  // Where the playhead stood after the last move; the next move runs from here.
  double timeline;
  double length;
  // Start time that the next join uses: that of the tween last appended or inserted.
  double joinAt;
};

// 64-byte aligned so that a running float tween reads one cache line per update: the
// control fields, its first component and the accessor's table and first bytes.
struct alignas(64) Slot {
  // Starts at 1 because live treats generation 0 as a handle to nothing.
  uint32_t generation = 1;
  State state = State::Free;
  Kind kind = Kind::Value;
  Ease ease = kDefaultEase;
  uint8_t components = 1;
  LoopType loopType = LoopType::Restart;
  UpdateType updateType = UpdateType::Scaled;
  uint8_t flags = 0;
  uint8_t calls = 0;
  uint32_t parent = kNone;
  int32_t loopIndex = 0;
  float duration = 0;
  double pos = 0;  // time into the current loop
  // Set for value tweens, whose fast path in update multiplies by it instead of dividing.
  float invDuration = 0;
  float start0 = 0;  // value tweens: first component's start and end
  float end0 = 0;
  int32_t loops = 1;
  TargetSlot target;
  // kind decides which member is valid; writing through another one overwrites that tween's
  // parameters.
  union {
    ValueParams value;
    RotateParams rotate;
    RotateByParams rotateBy;
    JumpParams jump;
    ShakeParams shake;
    PunchParams punch;
    SequenceParams seq;
  } p{};
  float delay = 0;
  double delayLeft = 0;  // of a top-level tween that has not begun
  uint32_t next = kNone;
  uint32_t prev = kNone;
  double startAt = 0;  // place in the parent's timeline

  float& valueStart(int c) { return c == 0 ? start0 : p.value.start[c - 1]; }
  float& valueEnd(int c) { return c == 0 ? end0 : p.value.end[c - 1]; }
};
// With 8-byte pointers target may start no later than byte 48. Fields that the fast path doesn't
// need belong after it.
static_assert(offsetof(Slot, target) + sizeof(TargetOps*) + 8 <= 64, "hot fields fit one line");

struct Callbacks {
  std::function<void()> complete, kill, step, loop, action;
};

// Chunks are allocated one by one and stay where they are, so Slot references and the pointers in
// active_ remain valid when a callback creates tweens and the pool grows.
struct Chunk {
  std::array<Slot, kChunkSize> slots;
  std::array<Callbacks, kChunkSize> calls;
};

}  // namespace detail

using detail::kEps;
using detail::Kind;
using detail::kNone;
using detail::Slot;
using detail::State;

namespace {

// A nested tween counts as finite even when set to loop forever, because its sequence needs an
// end; loopCount then gives it one pass.
bool finiteLoops(const Slot& s, bool root) { return !root || s.loops >= 0; }
// Loops one pass plays; forever counts once (inside a sequence, or as the pass length).
int loopCount(const Slot& s) { return s.loops < 0 ? 1 : std::max(1, s.loops); }

// Length of one loop.
double lengthOf(const Slot& s) { return s.kind == Kind::Sequence ? s.p.seq.length : double(s.duration); }

// Time a nested tween fills in its parent: forever loops count once there.
double span(const Slot& s) { return double(s.delay) + lengthOf(s) * loopCount(s); }

// The splitmix64 step. Its unsigned arithmetic is meant to wrap.
uint64_t mix64(uint64_t x) {
  x += 0x9E3779B97F4A7C15ULL;
  x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
  x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
  return x ^ (x >> 31);
}

// Counter-based random numbers: a shake needs no stored state to replay any moment.
float rand01(uint32_t seed, uint32_t k, uint32_t channel) {
  // The seed fills the upper half of the key and k * 8 + channel the lower, leaving room for 8
  // channels per k. The shift keeps 24 bits, which a float holds exactly, and the factor 2^-24
  // brings them into [0, 1).
  return float(mix64((uint64_t(seed) << 32) ^ (uint64_t(k) * 8 + channel)) >> 40) * (1.f / 16777216.f);
}

// Picks a point evenly on the unit sphere from a height and an angle, then flattens it onto the
// axes that mask enables and scales it back to length 1.
glm::vec3 randomDirection(uint32_t seed, uint32_t k, const glm::vec3& mask) {
  const float z = rand01(seed, k, 0) * 2.f - 1.f;
  const float phi = rand01(seed, k, 1) * 2.f * std::numbers::pi_v<float>;
  const float r = std::sqrt(std::max(0.f, 1.f - z * z));
  glm::vec3 d = glm::vec3(r * std::cos(phi), r * std::sin(phi), z) * mask;
  const float len = glm::length(d);
  // Flattening can leave almost nothing, for instance a vector along z with z masked out. The
  // first enabled axis then stands in, and an all-zero mask gives no direction at all.
  if (len > 1e-4f) return d / len;
  for (int i = 0; i < 3; ++i)
    if (mask[i] != 0.f) {
      glm::vec3 e(0.f);
      e[i] = 1.f;
      return e;
    }
  return glm::vec3(0.f);
}

// Shake offset at waypoint k of n; waypoints 0 and n are the start itself.
glm::vec3 shakePoint(const detail::ShakeParams& sp, int k, int n) {
  if (k <= 0 || k >= n) return glm::vec3(0.f);
  const glm::vec3 strength(sp.strength[0], sp.strength[1], sp.strength[2]);
  // Axes without strength are left out of the directions, so the remaining ones keep their full
  // length.
  const glm::vec3 mask(strength.x != 0.f, strength.y != 0.f, strength.z != 0.f);
  const glm::vec3 base = randomDirection(sp.seed, 0, mask);
  glm::vec3 side = randomDirection(sp.seed, uint32_t(k), mask);
  // Removing the part along base leaves side perpendicular to it, so the cosine and sine below
  // tilt base by exactly angle.
  side -= glm::dot(side, base) * base;
  const float sideLen = glm::length(side);
  // With a single enabled axis side is parallel to base and vanishes; the random angle then varies
  // the size of the swing rather than its direction.
  side = sideLen > 1e-4f ? side / sideLen : glm::vec3(0.f);
  const float angle = (rand01(sp.seed, uint32_t(k), 3) * 2.f - 1.f) * glm::radians(sp.randomness);
  glm::vec3 dir = base * std::cos(angle) + side * std::sin(angle);
  if (k & 1) dir = -dir;  // each shake swings to the other side of the last
  // Falls evenly over the waypoints: with n = 10 the first swing has 0.9 of its strength and the
  // ninth 0.1.
  const float fade = sp.fadeOut ? float(n - k) / float(n) : 1.f;
  return dir * strength * fade;
}

// vibrato counts waypoints per second, so 10 over 0.5 s gives 5. The minimum of 2 leaves at least
// one waypoint away from the start and keeps n - 1 in punchPoint above zero.
int waypointCount(int vibrato, float duration) {
  return std::max(2, int(std::lround(double(std::max(0, vibrato)) * duration)));
}

// Flat at both ends, so the motion comes to rest at each waypoint and turns without a kink.
float smooth(float t) { return t * t * (3.f - 2.f * t); }

// Finds the segment between two waypoints and blends across it. With n = 5, progress 0.5 gives f =
// 2.5: halfway from waypoint 2 to waypoint 3.
glm::vec3 shakeOffset(const detail::ShakeParams& sp, float duration, float progress) {
  const int n = waypointCount(sp.vibrato, duration);
  const float f = std::clamp(progress, 0.f, 1.f) * float(n);
  // At progress 1 this stays in the last segment with a fraction of 1, which lands on waypoint n,
  // the zero offset.
  const int k = std::min(int(f), n - 1);
  return glm::mix(shakePoint(sp, k, n), shakePoint(sp, k + 1, n), smooth(f - float(k)));
}

// Odd waypoints swing along the punch, even ones against it, scaled by elasticity; 0 means no
// swing back past the start. With n = 5 the decay runs 1, 0.75, 0.5, 0.25.
glm::vec3 punchPoint(const detail::PunchParams& pp, int k, int n) {
  if (k <= 0 || k >= n) return glm::vec3(0.f);
  const glm::vec3 punch(pp.punch[0], pp.punch[1], pp.punch[2]);
  const float decay = float(n - k) / float(n - 1);
  return (k & 1) ? punch * decay : -punch * decay * std::clamp(pp.elasticity, 0.f, 1.f);
}

glm::vec3 punchOffset(const detail::PunchParams& pp, float duration, float progress) {
  const int n = waypointCount(pp.vibrato, duration);
  const float f = std::clamp(progress, 0.f, 1.f) * float(n);
  const int k = std::min(int(f), n - 1);
  return glm::mix(punchPoint(pp, k, n), punchPoint(pp, k + 1, n), smooth(f - float(k)));
}

// Height of the hops over the jump's eased progress: one parabola per hop.
float hop(float progress, int jumps) {
  // Outside the open range there is no hop, which also covers eases that overshoot. With 2 jumps,
  // progress 0.25 is the top of the first hop (height 1) and 0.5 the landing between them.
  if (progress <= 0.f || progress >= 1.f) return 0.f;
  const float f = progress * float(std::max(1, jumps));
  const float frac = f - std::floor(f);
  return 4.f * frac * (1.f - frac);
}

glm::vec3 v3(const float* f) { return {f[0], f[1], f[2]}; }
void put(const glm::vec3& v, float* f) {
  f[0] = v.x;
  f[1] = v.y;
  f[2] = v.z;
}
// The quaternion constructor takes w first, while the float arrays hold x, y, z, w as toFloats
// writes them.
glm::quat q4(const float* f) { return glm::quat(f[3], f[0], f[1], f[2]); }
void put(const glm::quat& q, float* f) {
  f[0] = q.x;
  f[1] = q.y;
  f[2] = q.z;
  f[3] = q.w;
}

}  // namespace

// ---------------------------------------------------------------------------------- pool

TweenManager::TweenManager() = default;

// Accessors live in raw bytes, so their destructors have to be called by hand. release clears ops,
// so a freed slot isn't destroyed twice. No onKill runs here.
TweenManager::~TweenManager() {
  for (uint32_t c = 0; c < chunks_.size(); ++c)
    for (auto& s : chunks_[c]->slots)
      if (s.target.ops && s.target.ops->destroy) s.target.ops->destroy(s.target.bytes);
}

// Does no checks: the index must come from the pool. Handles from outside go through live first.
Slot& TweenManager::slot(uint32_t index) const {
  return chunks_[index >> detail::kChunkBits]->slots[index & (detail::kChunkSize - 1)];
}

static detail::Callbacks& callbacksOf(const std::vector<std::unique_ptr<detail::Chunk>>& chunks, uint32_t index) {
  return chunks[index >> detail::kChunkBits]->calls[index & (detail::kChunkSize - 1)];
}

// Resolves a handle, or gives null when it is empty, its slot has been reused, or its tween is
// retired. A nested tween still resolves after its root was retired, until the root is released.
Slot* TweenManager::live(TweenId id) const {
  if (id.generation == 0 || (id.index >> detail::kChunkBits) >= chunks_.size()) return nullptr;
  Slot& s = slot(id.index);
  if (s.generation != id.generation) return nullptr;
  if (s.state != State::Pending && s.state != State::Running) return nullptr;
  return &s;
}

detail::TargetSlot* TweenManager::targetOf(uint32_t index) { return &slot(index).target; }

void TweenManager::addChunk() {
  const auto base = uint32_t(chunks_.size() * detail::kChunkSize);
  chunks_.push_back(std::make_unique<detail::Chunk>());
  const size_t capacity = chunks_.size() * detail::kChunkSize;
  // Room for one entry per slot in both lists, so ordinary pushes up to that count don't
  // reallocate.
  free_.reserve(capacity);
  active_.reserve(capacity);
  // Pushed from high to low, so the lowest index of the chunk is handed out first.
  for (uint32_t i = detail::kChunkSize; i-- > 0;) free_.push_back(base + i);
}

// count is the total capacity, including slots in use, rounded up to whole chunks: 1025 gives
// 2048.
void TweenManager::reserve(size_t count) {
  while (chunks_.size() * detail::kChunkSize < count) addChunk();
}

// Resets a free slot to the defaults and lists it in active_. Every new tween starts out as
// top-level, even one about to join a sequence; update drops its entry once it has a parent.
uint32_t TweenManager::acquire(Kind kind, float duration) {
  if (free_.empty()) addChunk();
  const uint32_t i = free_.back();
  free_.pop_back();
  Slot& s = slot(i);
  // The generation survives the reset; otherwise handles to the slot's earlier tweens could match
  // again.
  const uint32_t gen = s.generation;
  s = Slot{};
  s.generation = gen;
  s.state = State::Pending;
  s.ease = defaults_.ease;
  s.loopType = defaults_.loopType;
  s.updateType = defaults_.updateType;
  s.flags = detail::kAtLoopStart;
  s.kind = kind;
  s.duration = std::max(0.f, duration);
  active_.push_back({&s, {i, gen}});
  return i;
}

// Gives back a slot and, for a sequence, its whole tree of children, destroying accessors and
// clearing callbacks. It calls none of the user callbacks; retire has already run onKill for a
// top-level tween.
void TweenManager::release(uint32_t i) {
  Slot& s = slot(i);
  if (s.kind == Kind::Sequence) {
    for (uint32_t c = s.p.seq.first; c != kNone;) {
      // Read before the child is released, since its slot then belongs to the pool again.
      const uint32_t next = slot(c).next;
      release(c);
      c = next;
    }
  }
  if (s.target.ops && s.target.ops->destroy) s.target.ops->destroy(s.target.bytes);
  s.target.ops = nullptr;
  if (s.calls) {
    auto& cb = callbacksOf(chunks_, i);
    // Assigning empty functions lets go of whatever the old ones captured.
    cb = detail::Callbacks{};
  }
  s.calls = 0;
  s.state = State::Free;
  s.parent = kNone;
  // Makes the remaining handles to this slot stale. Zero is skipped on wraparound because it marks
  // an empty handle.
  if (++s.generation == 0) s.generation = 1;
  free_.push_back(i);
}

// Leaves the manager: the slot is reclaimed at the next update, never inside a callback.
void TweenManager::retire(uint32_t i) {
  Slot& s = slot(i);
  if (s.state == State::Dead || s.state == State::Free) return;
  // Set before onKill runs, so a kill from inside that callback no longer finds the tween and
  // can't call it again.
  s.state = State::Dead;
  if (s.calls & detail::kOnKill) callbacksOf(chunks_, i).kill();
}

uint32_t TweenManager::nextSeed() {
  // Each seed depends on the one before, so the same starting rng_ yields the same shakes in the
  // same order.
  rng_ = mix64(rng_);
  return uint32_t(rng_ >> 32) ^ uint32_t(rng_);
}

bool TweenManager::rootAlive(uint32_t i) const {
  while (slot(i).parent != kNone) i = slot(i).parent;
  const State st = slot(i).state;
  return st == State::Pending || st == State::Running;
}

size_t TweenManager::activeCount() const {
  size_t n = 0;
  for (const Entry& a : active_) {
    const TweenId& e = a.id;
    const Slot& s = *a.slot;
    // active_ may still hold retired and newly nested tweens until the next update, so both are
    // filtered out here.
    if (s.generation == e.generation && s.parent == kNone && (s.state == State::Pending || s.state == State::Running))
      ++n;
  }
  return n;
}

// live looks at the tween's own slot; the walk to the root also rules out children of a retired
// sequence.
bool TweenManager::isActive(TweenId id) const { return live(id) && rootAlive(id.index); }

// ------------------------------------------------------------------------------- building

Tween TweenManager::makeValue(int components, const float* end, float duration) {
  assert(components >= 1 && components <= 4);
  const uint32_t i = acquire(Kind::Value, duration);
  Slot& s = slot(i);
  s.components = uint8_t(components);
  // Zero for a zero duration avoids a division by zero; the fast path, the one user of this value,
  // doesn't take such tweens.
  s.invDuration = s.duration > 0.f ? 1.f / s.duration : 0.f;
  // For a relative tween these are offsets until begin adds the start value.
  for (int c = 0; c < components; ++c) s.valueEnd(c) = end[c];
  return {this, {i, s.generation}};
}

Tween TweenManager::makeRotate(const glm::vec3& end, float duration, RotateMode mode) {
  // Modes other than Shortest interpolate the Euler angles themselves, so an end of 720 makes real
  // turns.
  const uint32_t i = acquire(mode == RotateMode::Shortest ? Kind::RotateShortest : Kind::RotateFull, duration);
  Slot& s = slot(i);
  put(end, s.p.rotate.end);
  return {this, {i, s.generation}};
}

Tween TweenManager::makeRotateBy(const glm::vec3& by, float duration) {
  const uint32_t i = acquire(Kind::RotateBy, duration);
  Slot& s = slot(i);
  put(by, s.p.rotateBy.by);
  return {this, {i, s.generation}};
}

Tween TweenManager::makeJump(const glm::vec3& end, float power, int jumps, float duration) {
  const uint32_t i = acquire(Kind::Jump, duration);
  Slot& s = slot(i);
  put(end, s.p.jump.end);
  s.p.jump.power = power;
  // At least one hop, so a jump with a count of 0 or less still leaves the ground when power isn't
  // 0.
  s.p.jump.jumps = std::max(1, jumps);
  return {this, {i, s.generation}};
}

Tween TweenManager::makeShake(bool rotation, float duration, const glm::vec3& strength, int vibrato, float randomness,
                              bool fadeOut) {
  const uint32_t i = acquire(rotation ? Kind::ShakeRotation : Kind::ShakePosition, duration);
  Slot& s = slot(i);
  put(strength, s.p.shake.strength);
  s.p.shake.vibrato = vibrato;
  // Largest tilt away from the base direction, to either side, in degrees.
  s.p.shake.randomness = std::clamp(randomness, 0.f, 180.f);
  s.p.shake.fadeOut = fadeOut;
  // Drawn for each shake, so two shakes with equal settings differ; setSeed replaces it for a
  // repeatable one.
  s.p.shake.seed = nextSeed();
  return {this, {i, s.generation}};
}

Tween TweenManager::makePunch(const glm::vec3& punch, float duration, int vibrato, float elasticity) {
  const uint32_t i = acquire(Kind::Punch, duration);
  Slot& s = slot(i);
  put(punch, s.p.punch.punch);
  s.p.punch.vibrato = vibrato;
  s.p.punch.elasticity = elasticity;
  return {this, {i, s.generation}};
}

Sequence TweenManager::sequence() {
  const uint32_t i = acquire(Kind::Sequence);
  Slot& s = slot(i);
  s.ease = Ease::Linear;  // a timeline runs at even speed; its tweens carry the eases
  s.p.seq = {kNone, kNone, 0.0, 0.0, 0.0};
  return {this, {i, s.generation}};
}

// Links a tween into a sequence and stretches the sequence to cover it. The child's span is
// measured here once, so its delay, loops and duration have to be settled beforehand.
void TweenManager::place(uint32_t seq, uint32_t child, double at) {
  Slot& q = slot(seq);
  Slot& c = slot(child);
  assert(q.kind == Kind::Sequence && q.state == State::Pending && "sequences are built before they begin");
  assert(c.state == State::Pending && c.parent == kNone && seq != child &&
         "a tween joins one sequence before it begins");
  c.parent = seq;
  c.startAt = std::max(0.0, at);
  // Keep the children ordered by start; equal starts stay in the order they were added.
  uint32_t after = q.p.seq.last;
  while (after != kNone && slot(after).startAt > c.startAt) after = slot(after).prev;
  c.prev = after;
  c.next = after == kNone ? q.p.seq.first : slot(after).next;
  if (c.next != kNone)
    slot(c.next).prev = child;
  else
    q.p.seq.last = child;
  if (after != kNone)
    slot(after).next = child;
  else
    q.p.seq.first = child;
  // A callback takes no time. A tween at 1 s with 0.5 s delay and two loops of 1 s ends at 1 + 0.5
  // + 2 = 3.5.
  const double end = c.kind == Kind::Callback ? c.startAt : c.startAt + span(c);
  q.p.seq.length = std::max(q.p.seq.length, end);
  // Kept equal to length, so Tween::duration works for sequences as well.
  q.duration = float(q.p.seq.length);
}

// ------------------------------------------------------------------------------- running

bool TweenManager::begin(uint32_t i) {
  // Takes the start value when the tween first plays, not when it was built, so it picks up what
  // earlier tweens have left in the target. Returns false when the target can't be read; the
  // caller then retires the tween or marks it inert.
  Slot& s = slot(i);
  s.state = State::Running;
  float cur[4] = {0, 0, 0, 1};
  // A slot without a bound accessor counts as a target that is gone.
  const auto read = [&] { return s.target.ops && s.target.ops->get(s.target.bytes, cur); };
  const bool relative = s.flags & detail::kRelative;
  switch (s.kind) {
    case Kind::Value: {
      if (!read()) return false;
      for (int c = 0; c < s.components; ++c) {
        s.valueStart(c) = cur[c];
        // From here on the end is absolute: start 2 and offset 3 become end 5.
        if (relative) s.valueEnd(c) += cur[c];
      }
      return true;
    }
    case Kind::RotateFull: {
      if (!read()) return false;
      auto& r = s.p.rotate;
      // Start angles come out in [0, 360), so a start of -10 is read as 350, and a tween to 10
      // turns back through 340 degrees.
      const glm::vec3 start = quatToEuler(q4(cur));
      put(start, r.start);
      if (relative) put(v3(r.end) + start, r.end);
      return true;
    }
    case Kind::RotateShortest: {
      if (!read()) return false;
      auto& r = s.p.rotate;
      const glm::quat q0 = glm::normalize(q4(cur));
      const glm::quat q1 = relative ? q0 * eulerToQuat(v3(r.end)) : eulerToQuat(v3(r.end));
      // The turn from q0 to q1 in q0's own frame, which is why renderSimple multiplies it on the
      // right.
      glm::quat d = glm::inverse(q0) * q1;
      // The shorter way round; an exact half turn keeps the sign that was asked for.
      if (d.w < -1e-6f) d = -d;
      const glm::vec3 im(d.x, d.y, d.z);
      const float sinHalf = glm::length(im);
      // Half the angle comes from the sine and cosine together, which stays accurate for tiny
      // turns where an arc cosine would not.
      r.angle = 2.f * std::atan2(sinHalf, d.w);
      // Without a turn there is no axis to find; any unit axis will do, as the angle is close to
      // zero.
      put(sinHalf > 1e-7f ? im / sinHalf : glm::vec3(0, 0, 1), r.axis);
      put(q0, r.start);
      return true;
    }
    case Kind::RotateBy:
      // The value read is not kept, this just checks the target: each render reads the current
      // rotation afresh.
      if (!read()) return false;
      put(glm::vec3(0.f), s.p.rotateBy.last);
      return true;
    case Kind::Jump:
      if (!read()) return false;
      std::copy(cur, cur + 3, s.p.jump.start);
      if (relative) put(v3(s.p.jump.end) + v3(cur), s.p.jump.end);
      return true;
    case Kind::ShakePosition:
    case Kind::ShakeRotation:
      if (!read()) return false;
      // Four floats serve both shakes; a position uses the first three.
      std::copy(cur, cur + 4, s.p.shake.start);
      return true;
    case Kind::Punch:
      if (!read()) return false;
      std::copy(cur, cur + 3, s.p.punch.start);
      return true;
    case Kind::Callback:
    case Kind::Sequence:
      return true;
  }
  return true;
}

namespace {
// The angle `perLoop` degrees a loop adds, after `loops` loops, within one turn: endless
// incremental loops would otherwise lose the angle to float rounding.
glm::vec3 pastTurns(const glm::vec3& perLoop, int loops) {
  // Reduced in double before narrowing: 90 degrees over 5 loops is 450, so 90. Negative angles
  // come out positive, -90 as 270, which is the same rotation.
  return glm::vec3(glm::mod(glm::dvec3(perLoop) * double(loops), 360.0));
}
}  // namespace

// Writes the value at pos seconds into the given loop, using no earlier frame except for RotateBy.
// baseIncrement is the number of incremental loops completed by the enclosing sequences. Returns
// false when the target is gone.
bool TweenManager::renderSimple(Slot& s, int loop, double pos, int baseIncrement) {
  const double d = s.duration;
  // A tween without length shows its end value.
  double lin = d > kEps ? std::clamp(pos / d, 0.0, 1.0) : 1.0;
  if (s.loopType == LoopType::Yoyo && (loop & 1)) lin = 1.0 - lin;  // backwards: the mirror
  const float e = evaluate(s.ease, float(lin));
  // Each incremental loop shifts the value by the full distance. From 0 to 2, halfway through loop
  // 3, that gives 1 + 3 * 2 = 7.
  const int loops = baseIncrement + (s.loopType == LoopType::Incremental ? loop : 0);
  const float inc = float(loops);
  float out[4];
  switch (s.kind) {
    case Kind::Value: {
      for (int c = 0; c < s.components; ++c) {
        const float a = s.valueStart(c), b = s.valueEnd(c);
        // Weighted this way, e = 1 gives exactly b, where a + (b - a) * e could miss it by
        // rounding.
        out[c] = a * (1.f - e) + b * e + inc * (b - a);
      }
      break;
    }
    case Kind::RotateFull: {
      const glm::vec3 a = v3(s.p.rotate.start), b = v3(s.p.rotate.end);
      // The angles are blended before conversion, so a tween over 360 degrees really turns instead
      // of seeing equal rotations at both ends.
      put(eulerToQuat(a * (1.f - e) + b * e + pastTurns(b - a, loops)), out);
      break;
    }
    case Kind::RotateShortest: {
      const auto& r = s.p.rotate;
      const double past = std::fmod(double(r.angle) * loops, 2.0 * std::numbers::pi);  // radians, as pastTurns
      put(q4(r.start) * glm::angleAxis(float(past) + r.angle * e, v3(r.axis)), out);
      break;
    }
    case Kind::RotateBy: {
      auto& r = s.p.rotateBy;
      float cur[4];
      if (!s.target.ops->get(s.target.bytes, cur)) return false;
      const glm::vec3 now = v3(r.by) * e + pastTurns(v3(r.by), loops);
      // Undo what this tween added last time, add the new amount: other turns stay.
      put(q4(cur) * glm::inverse(eulerToQuat(v3(r.last))) * eulerToQuat(now), out);
      // Has to match what was just written, or the next render would undo the wrong amount.
      put(now, r.last);
      break;
    }
    case Kind::Jump: {
      const auto& j = s.p.jump;
      const glm::vec3 a = v3(j.start), b = v3(j.end);
      glm::vec3 p = a * (1.f - e) + b * e + inc * (b - a);
      // The hop follows the eased progress, so it stays in step with the movement along the
      // ground.
      p.y += j.power * hop(e, j.jumps);
      put(p, out);
      break;
    }
    case Kind::ShakePosition:
      put(v3(s.p.shake.start) + shakeOffset(s.p.shake, s.duration, e), out);
      break;
    case Kind::ShakeRotation:
      put(q4(s.p.shake.start) * eulerToQuat(shakeOffset(s.p.shake, s.duration, e)), out);
      break;
    case Kind::Punch:
      put(v3(s.p.punch.start) + punchOffset(s.p.punch, s.duration, e), out);
      break;
    case Kind::Callback:
    case Kind::Sequence:
      return true;
  }
  return s.target.ops->set(s.target.bytes, out);
}

void TweenManager::render(uint32_t i, double pos, int baseIncrement) {
  Slot& s = slot(i);
  if (s.kind == Kind::Sequence) {
    renderSequence(i, pos, baseIncrement);
    return;
  }
  if (renderSimple(s, s.loopIndex, pos, baseIncrement)) return;
  // A nested slot belongs to its sequence and is released with it, so it is marked to be skipped
  // instead of being retired.
  if (s.parent == kNone)
    retire(i);  // target gone: dropped, never touched again
  else
    s.flags |= detail::kInert;
}

// Converts the time in the current loop to a playhead position, applying yoyo and the sequence's
// ease, and moves the children from the last position to the new one.
void TweenManager::renderSequence(uint32_t i, double pos, int baseIncrement) {
  Slot& s = slot(i);
  const double d = s.p.seq.length;
  double lin = d > kEps ? std::clamp(pos / d, 0.0, 1.0) : 1.0;
  if (s.loopType == LoopType::Yoyo && (s.loopIndex & 1)) lin = 1.0 - lin;
  if (s.ease != Ease::Linear) lin = evaluate(s.ease, float(lin));
  const double to = d > kEps ? lin * d : 0.0;
  const double from = s.p.seq.timeline;
  // Consumed by a single move: callbacks at the start run on the first move of a loop and aren't
  // repeated by the next.
  const bool inclusive = s.flags & detail::kAtLoopStart;
  s.flags &= ~detail::kAtLoopStart;
  s.p.seq.timeline = to;
  // Passed down so that each child shifts by its own start-to-end distance for every loop of this
  // sequence.
  const int inc = baseIncrement + (s.loopType == LoopType::Incremental ? s.loopIndex : 0);
  moveChildren(i, from, to, inclusive, inc);
}

// Plays the children between two playhead positions: in start order going forwards, in reverse
// going backwards, so later children are undone first. User callbacks may kill the root on the
// way, hence the check after each child.
void TweenManager::moveChildren(uint32_t seq, double from, double to, bool inclusive, int inc) {
  uint32_t root = seq;
  while (slot(root).parent != kNone) root = slot(root).parent;
  const auto rootStopped = [&] { return slot(root).state != State::Running; };
  if (to >= from) {
    // The lower bound is exclusive, so a callback at 0.5 runs in the move from 0 to 0.5 and not
    // again in the one from 0.5 to 1. At a loop start there is no lower bound.
    const double lower = inclusive ? -std::numeric_limits<double>::infinity() : from + kEps;
    for (uint32_t c = slot(seq).p.seq.first; c != kNone; c = slot(c).next) {
      Slot& ch = slot(c);
      const double at = ch.startAt;
      if (at > to + kEps) break;  // ordered by start: the rest lie ahead
      if (ch.kind == Kind::Callback) {
        if (at > lower && (ch.calls & detail::kAction)) {
          callbacksOf(chunks_, c).action();
          if (rootStopped()) return;
        }
        continue;
      }
      const double sp = span(ch);
      if (at + sp < from - kEps) continue;  // finished before this move began
      // Limited to the child's span, so a child that the playhead jumps over in one frame still
      // lands on its end value.
      gotoChild(c, std::clamp(to - at, 0.0, sp), inc);
      if (rootStopped()) return;
    }
  } else {
    for (uint32_t c = slot(seq).p.seq.last; c != kNone; c = slot(c).prev) {
      Slot& ch = slot(c);
      const double at = ch.startAt;
      if (ch.kind == Kind::Callback) {
        // Going backwards the bounds swap: the target position is included and the position just
        // left is not.
        if (at >= to - kEps && at < from - kEps && (ch.calls & detail::kAction)) {
          callbacksOf(chunks_, c).action();
          if (rootStopped()) return;
        }
        continue;
      }
      // A child that hasn't begun has no start value to go back to.
      if (ch.state != State::Running) continue;
      const double sp = span(ch);
      if (at > from + kEps || at + sp < to - kEps) continue;
      gotoChild(c, std::clamp(to - at, 0.0, sp), inc);
      if (rootStopped()) return;
    }
  }
}

// Puts a child at local seconds after its start, delay included, beginning it on first need.
// Simple tweens compute their state directly from the time; nested sequences move step by step,
// because their callbacks depend on the path taken.
void TweenManager::gotoChild(uint32_t c, double local, int inc) {
  Slot& ch = slot(c);
  if (ch.flags & detail::kInert) return;
  const double sp = span(ch);
  if (local > sp - kEps) local = sp;
  if (ch.state == State::Pending) {
    // Still waiting: the start value isn't read until the delay has passed.
    if (local + kEps < ch.delay) return;
    if (!begin(c)) {
      ch.flags |= detail::kInert;
      return;
    }
  }
  // Going back into the delay of a child that has begun holds it at its start value.
  const double t = std::max(0.0, local - double(ch.delay));
  const int loops = loopCount(ch);
  const double d = lengthOf(ch);
  if (ch.kind == Kind::Sequence) {
    // Total time played. A finished sequence has loopIndex equal to loops and pos 0, so two loops
    // of 1 s give 2.
    const double now = double(ch.loopIndex) * d + ch.pos;
    if (ch.flags & detail::kChildDone) {
      if (t >= now - kEps) return;
      ch.flags &= ~detail::kChildDone;  // played backwards from its end
      // The end of the last loop is the same moment as the finished state, written so that
      // rendering can go backwards from it: with two loops of 1 s, loop 1 at pos 1.
      ch.loopIndex = loops - 1;
      ch.pos = d;
    }
    const double cur = double(ch.loopIndex) * d + ch.pos;
    if (t >= cur - kEps) {
      advance(c, std::max(0.0, t - cur), false, inc);
      return;
    }
    const int idx = d > kEps ? std::min(loops - 1, int(t / d)) : 0;
    if (idx != ch.loopIndex) {  // back across its own loops: replay from its start
      rewind(c);
      advance(c, t, false, inc);
      return;
    }
    ch.pos = t - double(idx) * d;
    renderSequence(c, ch.pos, inc);
    return;
  }
  int idx = 0;
  double pos = d;
  if (d > kEps) {
    // With d = 1 and 3 loops, t = 2.25 is loop 2 at 0.25. At t = 3 the index would be 3, so it is
    // held at the end of loop 2.
    idx = int(t / d);
    pos = t - double(idx) * d;
    if (pos > d - kEps) pos = d;
    if (idx >= loops) {
      idx = loops - 1;
      pos = d;
    }
  } else {
    idx = loops - 1;
  }
  ch.loopIndex = idx;
  if (!renderSimple(ch, idx, pos, inc)) {
    ch.flags |= detail::kInert;
    return;
  }
  // The flag limits onComplete to one call until rewind clears it for another pass.
  if (idx == loops - 1 && pos >= d && !(ch.flags & detail::kChildDone)) {
    ch.flags |= detail::kChildDone;
    if (ch.calls & detail::kOnComplete) callbacksOf(chunks_, c).complete();
  }
}

// Returns the children that have begun to their start values. It goes from last to first, so where
// several drive the same value, the earliest one's start is written last and stays.
void TweenManager::rewind(uint32_t seq) {
  for (uint32_t c = slot(seq).p.seq.last; c != kNone; c = slot(c).prev) {
    Slot& ch = slot(c);
    if (ch.kind == Kind::Callback || ch.state != State::Running || (ch.flags & detail::kInert)) continue;
    ch.flags &= ~detail::kChildDone;
    ch.loopIndex = 0;
    ch.pos = 0;
    if (ch.kind == Kind::Sequence) {
      rewind(c);
      ch.p.seq.timeline = 0;
      ch.flags |= detail::kAtLoopStart;
    } else if (!renderSimple(ch, 0, 0.0, 0)) {
      ch.flags |= detail::kInert;
    }
  }
  Slot& s = slot(seq);
  s.p.seq.timeline = 0;
  // Lets callbacks placed at time 0 run again in the new loop.
  s.flags |= detail::kAtLoopStart;
}

// Counts a loop whose end has just been rendered and prepares the next. Returns true when the
// caller must stop: the tween is over, or a callback ended it.
bool TweenManager::finishLoop(uint32_t i, bool root) {
  Slot& s = slot(i);
  // Counted before the callbacks run, so completedLoops called from onLoop includes this loop.
  ++s.loopIndex;
  s.pos = 0;
  const bool last = finiteLoops(s, root) && s.loopIndex >= loopCount(s);
  if (s.calls & detail::kOnLoop) callbacksOf(chunks_, i).loop();
  if (s.state != State::Running) return true;
  if (last) {
    if (!root) {
      s.flags |= detail::kChildDone;
      // The slot stays Running, since its sequence may play it backwards or again.
      if (s.calls & detail::kOnComplete) callbacksOf(chunks_, i).complete();
      return true;
    }
    if (s.calls & detail::kOnStep) callbacksOf(chunks_, i).step();
    if (s.state == State::Running && (s.calls & detail::kOnComplete)) callbacksOf(chunks_, i).complete();
    // onKill follows onComplete here; if a callback has already killed the tween, this does
    // nothing.
    retire(i);
    return true;
  }
  if (s.kind == Kind::Sequence) {
    if (s.loopType == LoopType::Restart) {
      rewind(i);  // back to the start values its children took on the first pass
    } else if (s.loopType == LoopType::Incremental) {
      // The playhead jumps back without rendering, as the children carry on from raised values. A
      // yoyo keeps its playhead at the end, where the next loop starts backwards.
      s.p.seq.timeline = 0;
      s.flags |= detail::kAtLoopStart;
    }
  }
  return false;
}

// Moves a slot forwards by dt: first through its delay, then across as many loop ends as dt
// reaches. root tells a top-level tween, which is retired at its end, from a nested sequence,
// which is just flagged.
void TweenManager::advance(uint32_t i, double dt, bool root, int inc) {
  Slot& s = slot(i);
  if (s.state == State::Pending) {
    if (s.delayLeft > dt + kEps) {
      s.delayLeft -= dt;
      return;
    }
    // Time beyond the delay counts for the tween: 0.1 s left and a frame of 0.25 s start it 0.15 s
    // in.
    dt = std::max(0.0, dt - s.delayLeft);
    s.delayLeft = 0;
    if (!begin(i)) {
      if (root)
        retire(i);
      else
        s.flags |= detail::kInert;
      return;
    }
  }
  if (s.state != State::Running) return;
  const double d = lengthOf(s);
  if (d <= kEps) {  // length 0: one loop per update, never spinning within it
    render(i, d, inc);
    if (s.state == State::Running) finishLoop(i, root);
    return;
  }
  s.pos += dt;
  int guard = 0;
  // Renders each loop end before counting it, so long frames skip neither end values nor
  // callbacks. With d = 1 and pos at 2.2, loops 0 and 1 are finished and the rest, 0.2, is
  // rendered in loop 2.
  while (s.pos >= d - kEps) {
    const double left = std::max(0.0, s.pos - d);
    render(i, d, inc);
    if (s.state != State::Running) return;
    if (finishLoop(i, root)) return;
    // At the limit the remaining time is dropped, so one update can't stall on a very short loop.
    s.pos = ++guard < detail::kMaxLoopsPerUpdate ? left : 0.0;
  }
  // Also runs when the frame ended exactly on a boundary, and then shows the start of the next
  // loop.
  render(i, s.pos, inc);
  if (root && s.state == State::Running && (s.calls & detail::kOnStep)) callbacksOf(chunks_, i).step();
}

// Advances the top-level tweens once and compacts active_ in the same pass: r reads, w writes, and
// entries that aren't written back are dropped.
void TweenManager::update(float scaledDelta, float unscaledDelta) {
  assert(scaledDelta >= 0.f && unscaledDelta >= 0.f);
  // Fixed before the loop, so tweens added by callbacks aren't visited in this pass.
  const size_t n = active_.size();
  size_t w = 0;
  for (size_t r = 0; r < n; ++r) {
    // Slots are visited in creation order, not address order: fetch ahead.
    if (r + 8 < n) __builtin_prefetch(active_[r + 8].slot);
    // Copied, because a callback that creates tweens can make active_ reallocate.
    const Entry a = active_[r];
    const TweenId e = a.id;
    Slot& s = *a.slot;
    if (s.generation != e.generation || s.parent != kNone) continue;  // reclaimed, or nested
    const double dt = s.updateType == UpdateType::Unscaled ? unscaledDelta : scaledDelta;
    // Fast path for what fills most frames: a value tween in the middle of a loop.
    if (s.state == State::Running && s.kind == Kind::Value && s.loopType != LoopType::Incremental &&
        s.pos + dt < double(s.duration) - kEps) [[likely]] {
      s.pos += dt;
      // Needs no clamp: the condition above keeps pos below the duration.
      float lin = float(s.pos * double(s.invDuration));
      if (s.loopType == LoopType::Yoyo && (s.loopIndex & 1)) lin = 1.f - lin;
      const float k = s.ease == Ease::Linear ? lin : evaluate(s.ease, lin);
      // The same blend as in renderSimple; the two must agree, or a value would jump when the slow
      // path takes over near a loop end.
      const float first = s.start0 * (1.f - k) + s.end0 * k;
      bool alive;
      if (s.components == 1) {
        alive = s.target.ops->setFloat(s.target.bytes, first);
      } else {
        float out[4] = {first};
        for (int c = 1; c < s.components; ++c) out[c] = s.p.value.start[c - 1] * (1.f - k) + s.p.value.end[c - 1] * k;
        alive = s.target.ops->set(s.target.bytes, out);
      }
      if (!alive)
        retire(e.index);
      else if (s.calls & detail::kOnStep)
        callbacksOf(chunks_, e.index).step();
    } else if (s.state != State::Dead) {
      advance(e.index, dt, true, 0);
    }
    // No callback of this tween is running at this point, so its slot can go. A tween killed after
    // its turn waits for the next update.
    if (s.state == State::Dead) {
      release(e.index);
      continue;
    }
    active_[w++] = a;
  }
  // Tweens made during this update begin at the next one.
  for (size_t r = n; r < active_.size(); ++r) active_[w++] = active_[r];
  active_.resize(w);
}

// Ends a top-level tween, with complete first carrying it to its end. Handles that no longer
// resolve are ignored.
void TweenManager::kill(TweenId id, bool complete) {
  Slot* s = live(id);
  if (!s || s->parent != kNone) return;  // nested tweens follow their sequence
  const uint32_t i = id.index;
  if (complete) {
    if (s->state == State::Pending) {
      // Completing skips what is left of the delay, but the start value still has to be read.
      s->delayLeft = 0;
      if (!begin(i)) {
        retire(i);
        return;
      }
    }
    if (s->loops >= 0) {
      const double d = lengthOf(*s);
      // Advances by all the time left: 3 loops of 1 s at loop 1, pos 0.25, leave 1.75. It repeats
      // because one call plays a single loop of a zero-length tween and a limited number of
      // others.
      for (int guard = 0; s->state == State::Running && guard < detail::kMaxLoopsPerUpdate; ++guard)
        advance(i, std::max(0.0, (loopCount(*s) - s->loopIndex) * d - s->pos), true, 0);
    } else {
      // An endless tween has no last loop, so it goes to the end of the current one.
      render(i, lengthOf(*s), 0);
      if (s->state == State::Running && (s->calls & detail::kOnComplete)) callbacksOf(chunks_, i).complete();
    }
  }
  // Has no effect if advance has already retired the tween on reaching its end.
  retire(i);
}

void TweenManager::killAll(bool complete) {
  // Tweens created by callbacks during the loop lie beyond n and survive. The size is checked
  // again as well, since a callback may shorten the list.
  const size_t n = active_.size();
  for (size_t r = 0; r < n && r < active_.size(); ++r) kill(active_[r].id, complete);
}

// ---------------------------------------------------------------------------------- handles

bool Tween::isActive() const { return manager_ && manager_->isActive(id_); }

void Tween::kill(bool complete) {
  if (manager_) manager_->kill(id_, complete);
}

// Setters on a handle that no longer resolves do nothing and return the handle, so call chains go
// on working.
#define VORN_TWEEN_SLOT(s)                            \
  Slot* s = manager_ ? manager_->live(id_) : nullptr; \
  if (!s) return *this

Tween& Tween::setEase(Ease ease) {
  VORN_TWEEN_SLOT(s);
  s->ease = ease;
  return *this;
}

Tween& Tween::setLoops(int count) {
  VORN_TWEEN_SLOT(s);
  assert(s->parent == kNone && "loops of a nested tween are set before it is added");
  // Any negative count means forever. A count of 0 is kept but plays once, as loopCount returns at
  // least 1.
  s->loops = count < 0 ? -1 : count;
  return *this;
}

Tween& Tween::setLoops(int count, LoopType type) {
  VORN_TWEEN_SLOT(s);
  setLoops(count);
  s->loopType = type;
  return *this;
}

Tween& Tween::setDelay(float seconds) {
  VORN_TWEEN_SLOT(s);
  assert(s->parent == kNone && "the delay of a nested tween is set before it is added");
  s->delay = std::max(0.f, seconds);
  // A top-level tween counts down delayLeft, while a nested one compares against delay. Once
  // begun, a top-level tween is unaffected.
  if (s->state == State::Pending) s->delayLeft = s->delay;
  return *this;
}

Tween& Tween::setUpdateType(UpdateType type) {
  VORN_TWEEN_SLOT(s);
  // Read from top-level slots in update; nested tweens run on the clock of their root.
  s->updateType = type;
  return *this;
}

Tween& Tween::setRelative(bool relative) {
  VORN_TWEEN_SLOT(s);
  // Evaluated in begin, so a change after the tween has begun has no effect.
  if (relative)
    s->flags |= detail::kRelative;
  else
    s->flags &= ~detail::kRelative;
  return *this;
}

Tween& Tween::setSeed(uint32_t seed) {
  VORN_TWEEN_SLOT(s);
  // Other kinds keep different parameters in the same union, which a seed would overwrite.
  if (s->kind == Kind::ShakePosition || s->kind == Kind::ShakeRotation) s->p.shake.seed = seed;
  return *this;
}

// Stores the function and keeps its bit in step. Passing an empty function clears the bit, so the
// callback is skipped; calling an empty std::function would throw.
#define VORN_TWEEN_CALLBACK(name, field, bit)                   \
  Tween& Tween::name(std::function<void()> fn) {                \
    VORN_TWEEN_SLOT(s);                                         \
    auto& cb = callbacksOf(manager_->chunks_, id_.index).field; \
    cb = std::move(fn);                                         \
    if (cb)                                                     \
      s->calls |= detail::bit;                                  \
    else                                                        \
      s->calls &= ~detail::bit;                                 \
    return *this;                                               \
  }
VORN_TWEEN_CALLBACK(onComplete, complete, kOnComplete)
VORN_TWEEN_CALLBACK(onKill, kill, kOnKill)
VORN_TWEEN_CALLBACK(onStep, step, kOnStep)
VORN_TWEEN_CALLBACK(onLoop, loop, kOnLoop)
#undef VORN_TWEEN_CALLBACK

float Tween::duration() const {
  // Length of one loop, without the delay; 0 once the handle no longer resolves.
  const Slot* s = manager_ ? manager_->live(id_) : nullptr;
  return s ? s->duration : 0.f;
}

int Tween::completedLoops() const {
  const Slot* s = manager_ ? manager_->live(id_) : nullptr;
  return s ? s->loopIndex : 0;
}

#define VORN_SEQ_SLOT(s)                              \
  Slot* s = manager_ ? manager_->live(id_) : nullptr; \
  if (!s) return *this

Sequence& Sequence::append(Tween t) {
  VORN_SEQ_SLOT(s);
  if (!manager_->live(t.id())) return *this;
  // Taken before place extends the length. Appending A (1 s) and B (2 s) puts B at 1; a join then
  // starts at 1 too, and the length is 3.
  const double at = s->p.seq.length;
  manager_->place(id_.index, t.id().index, at);
  s->p.seq.joinAt = at;
  return *this;
}

Sequence& Sequence::join(Tween t) {
  VORN_SEQ_SLOT(s);
  if (!manager_->live(t.id())) return *this;
  // joinAt stays as it is, so several joins in a row start together.
  manager_->place(id_.index, t.id().index, s->p.seq.joinAt);
  return *this;
}

Sequence& Sequence::insert(float seconds, Tween t) {
  VORN_SEQ_SLOT(s);
  if (!manager_->live(t.id())) return *this;
  manager_->place(id_.index, t.id().index, seconds);
  // Same clamp as in place, so a join after a negative time also starts at 0.
  s->p.seq.joinAt = std::max(0.0, double(seconds));
  return *this;
}

Sequence& Sequence::appendInterval(float seconds) {
  VORN_SEQ_SLOT(s);
  assert(s->state == State::Pending && "sequences are built before they begin");
  // Adds empty time at the end: the next append starts later, while join still uses the earlier
  // joinAt.
  s->p.seq.length += std::max(0.f, seconds);
  s->duration = float(s->p.seq.length);
  return *this;
}

Sequence& Sequence::appendCallback(std::function<void()> fn) {
  VORN_SEQ_SLOT(s);
  // Runs at the current end of the sequence, without lengthening it or moving joinAt.
  return insertCallbackAt(s->p.seq.length, std::move(fn));
}

Sequence& Sequence::insertCallback(float seconds, std::function<void()> fn) {
  return insertCallbackAt(seconds, std::move(fn));
}

Sequence& Sequence::insertCallbackAt(double seconds, std::function<void()> fn) {
  VORN_SEQ_SLOT(s);
  (void)s;
  // A callback takes a slot of its own and is placed like a tween, so it shares the ordering
  // rules: at equal times, the one added first runs first going forwards.
  const uint32_t c = manager_->acquire(Kind::Callback);
  Slot& cs = manager_->slot(c);
  auto& cb = callbacksOf(manager_->chunks_, c).action;
  cb = std::move(fn);
  if (cb) cs.calls |= detail::kAction;
  manager_->place(id_.index, c, seconds);
  return *this;
}

#undef VORN_SEQ_SLOT
#undef VORN_TWEEN_SLOT

}  // namespace vorn::tween
