/*
 * Packs a run into a byte string and unpacks it again. A plain header holds the counts, starting
 * state and finish checksum; a deflated body holds the steps and then the events; a CRC of all
 * that precedes it closes the record. encode and decode must handle the same fields in the same
 * order, so a change to one needs the other and a new version. Floats travel as raw bits, because
 * a replay has to reproduce the finish exactly.
 */
#include "Assets/Scripts/RunRecord.h"

#include <zlib.h>

#include <bit>
#include <cstring>

namespace {

constexpr char kMagic[4] = {'V', 'R', 'U', 'N'};
// Version 2 added the boosters' pushes and counts each event's step from the event before
// (a booster pushes every step, and equal events pack to almost nothing). A version 1
// record was driven on the courses before boosters and cannot replay on these.
constexpr uint8_t kVersion = 2;
// An event is its step and kind, then a pose or force (28 bytes) or a push (16).
constexpr uint32_t kEventHead = 5;
// Seven floats: three for the position or force, four for the rotation.
constexpr uint32_t kPoseSize = 28;
// Four floats: a vector and a speed.
constexpr uint32_t kBoostSize = 16;
// Steps are stored as a mask of the channels that changed since the step before, then the
// changed values: a held pedal costs one byte a step, and deflate takes the rest.
enum Channel : uint8_t { kThrottle, kBrake, kSteer, kHandbrake, kDownforce, kDrag, kFlags, kView, kChannelCount };

// Writes integers lowest byte first by shifting, so the bytes do not depend on the machine's own
// order.
struct Writer {
  std::string out;
  void u8(uint8_t v) { out.push_back(static_cast<char>(v)); }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
  }
  void u64(uint64_t v) {
    u32(static_cast<uint32_t>(v));
    u32(static_cast<uint32_t>(v >> 32));
  }
  void f32(float v) { u32(std::bit_cast<uint32_t>(v)); }
  void vec3(const glm::vec3& v) {
    f32(v.x);
    f32(v.y);
    f32(v.z);
  }
};

// Mirrors Writer. The first read past the end clears ok for good, and from then on reads give 0
// without moving, so a caller can read many fields and test ok once. It refers to the input
// string, which must outlive it.
struct Reader {
  const std::string& in;
  size_t at = 0;
  bool ok = true;
  bool need(size_t n) {
    if (at + n > in.size()) ok = false;
    return ok;
  }
  uint8_t u8() { return need(1) ? static_cast<uint8_t>(in[at++]) : 0; }
  uint32_t u32() {
    if (!need(4)) return 0;
    uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(in[at++])) << (8 * i);
    return v;
  }
  uint64_t u64() {
    const uint64_t lo = u32();
    return lo | (static_cast<uint64_t>(u32()) << 32);
  }
  float f32() { return std::bit_cast<float>(u32()); }
  glm::vec3 vec3() {
    glm::vec3 v;
    v.x = f32();
    v.y = f32();
    v.z = f32();
    return v;
  }
};

// Bit 0 is nitrous, bit 1 the engine, and bits 2 to 7 the constraints, which must fit in six bits.
// Engine on with constraints 5 gives 2 + 20 = 22.
uint8_t flagsOf(const RunStep& s) {
  return static_cast<uint8_t>((s.nitrous ? 1 : 0) | (s.engineRunning ? 2 : 0) | ((s.constraints & 0x3f) << 2));
}

// Covers the float channels, those before kFlags; setChannel must keep the same mapping.
float channel(const RunStep& s, int c) {
  switch (c) {
    case kThrottle:
      return s.input.throttle;
    case kBrake:
      return s.input.brake;
    case kSteer:
      return s.input.steer;
    case kHandbrake:
      return s.input.handbrake;
    case kDownforce:
      return s.downforce;
    case kDrag:
      return s.drag;
  }
  return 0.f;
}

void setChannel(RunStep& s, int c, float v) {
  switch (c) {
    case kThrottle:
      s.input.throttle = v;
      break;
    case kBrake:
      s.input.brake = v;
      break;
    case kSteer:
      s.input.steer = v;
      break;
    case kHandbrake:
      s.input.handbrake = v;
      break;
    case kDownforce:
      s.downforce = v;
      break;
    case kDrag:
      s.drag = v;
      break;
  }
}

// The body's bits compared, not its values: -0 and 0 differ, and a NaN equals itself.
bool same(float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }

// Takes a length so that decode can leave out the stored CRC at the end.
uint32_t crcOf(const std::string& bytes, size_t n) {
  return static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(n)));
}

}  // namespace

// Steps are stored as differences from the step before. If only the steering changes, the mask is
// 4 and one float follows, five bytes in all.
std::string RunRecord::encode() const {
  Writer body;
  RunStep prev;  // the step before the first: all zero, engine running
  for (const RunStep& s : steps) {
    uint8_t mask = 0;
    for (int c = 0; c < kFlags; ++c)
      if (!same(channel(s, c), channel(prev, c))) mask |= static_cast<uint8_t>(1u << c);
    if (flagsOf(s) != flagsOf(prev)) mask |= 1u << kFlags;
    if (s.slowMotion != prev.slowMotion) mask |= 1u << kView;
    body.u8(mask);
    for (int c = 0; c < kFlags; ++c)
      if (mask & (1u << c)) body.f32(channel(s, c));
    if (mask & (1u << kFlags)) body.u8(flagsOf(s));
    if (mask & (1u << kView)) body.u8(s.slowMotion ? 1 : 0);
    prev = s;
  }
  uint32_t eventStep = 0;
  for (const RunEvent& e : events) {
    // Events must be in step order: steps 5, 5 and 9 are written as 5, 0 and 4. A step lower than
    // the one before would wrap to a huge difference, which decode refuses as past the last step.
    body.u32(e.beforeStep - eventStep);
    eventStep = e.beforeStep;
    body.u8(static_cast<uint8_t>(e.kind));
    body.vec3(e.position);
    if (e.kind == RunEvent::Kind::Boost) {
      body.f32(e.speed);
      continue;
    }
    body.f32(e.rotation.w);
    body.f32(e.rotation.x);
    body.f32(e.rotation.y);
    body.f32(e.rotation.z);
  }

  // compressBound gives the worst case; compress2 then sets packedSize to the length really used,
  // and the string is trimmed to it.
  uLongf packedSize = compressBound(static_cast<uLong>(body.out.size()));
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize, reinterpret_cast<const Bytef*>(body.out.data()),
            static_cast<uLong>(body.out.size()), Z_BEST_COMPRESSION);
  packed.resize(packedSize);

  Writer w;
  w.out.append(kMagic, 4);
  w.u8(kVersion);
  // Level and car get one byte each, so only 0 to 255 survive the round trip.
  w.u8(static_cast<uint8_t>(level));
  w.u8(static_cast<uint8_t>(car));
  w.u32(static_cast<uint32_t>(steps.size()));
  w.u32(static_cast<uint32_t>(events.size()));
  for (float f : start.frame) w.f32(f);
  w.vec3(start.linear);
  w.vec3(start.angular);
  w.f32(startSteer);
  w.u64(finish);
  // The unpacked size is stored too, because decode must size its buffer before unpacking.
  w.u32(static_cast<uint32_t>(body.out.size()));
  w.u32(static_cast<uint32_t>(packed.size()));
  w.out += packed;
  w.u32(crcOf(w.out, w.out.size()));
  return w.out;
}

// Checks go from the outside in: magic, CRC, version, sizes, counts, then the contents. On failure
// error gives the reason and no partial record is returned.
std::optional<RunRecord> RunRecord::decode(const std::string& bytes, std::string& error) {
  auto fail = [&](std::string why) {
    error = std::move(why);
    return std::nullopt;
  };
  // Eight bytes are the magic and the CRC; a shorter string would make the size() - 4 below wrap.
  if (bytes.size() < 4 + 4 || std::memcmp(bytes.data(), kMagic, 4) != 0) return fail("not a run record");
  Reader crcAt{bytes, bytes.size() - 4};
  if (crcAt.u32() != crcOf(bytes, bytes.size() - 4)) return fail("checksum mismatch (damaged or cut short)");
  Reader r{bytes, 4};
  if (const uint8_t v = r.u8(); v != kVersion) return fail("record version " + std::to_string(v) + " is not known");
  RunRecord rec;
  rec.level = r.u8();
  rec.car = r.u8();
  const uint32_t stepCount = r.u32();
  const uint32_t eventCount = r.u32();
  for (float& f : rec.start.frame) f = r.f32();
  rec.start.linear = r.vec3();
  rec.start.angular = r.vec3();
  rec.startSteer = r.f32();
  rec.finish = r.u64();
  const uint32_t rawSize = r.u32();
  const uint32_t packedSize = r.u32();
  // The 4 is the closing CRC: the packed body must end exactly where it begins.
  if (!r.ok || r.at + packedSize + 4 != bytes.size()) return fail("sizes do not match the record's length");
  // Each step takes 1 to 32 bytes and each event 21 to 33: any other claim is damage, not a run.
  if (stepCount == 0 || rawSize < stepCount + eventCount * uint64_t{kEventHead + kBoostSize} ||
      rawSize > stepCount * 32ull + eventCount * uint64_t{kEventHead + kPoseSize})
    return fail("step and event counts do not fit the record");
  std::string raw(rawSize, '\0');
  uLongf outSize = rawSize;
  if (uncompress(reinterpret_cast<Bytef*>(raw.data()), &outSize, reinterpret_cast<const Bytef*>(bytes.data() + r.at),
                 packedSize) != Z_OK ||
      outSize != rawSize)
    return fail("the steps do not unpack");

  Reader b{raw};
  // Must start from the same defaults as encode, since the first step is stored as a difference
  // from them. Changing RunStep's defaults would alter what existing records mean.
  RunStep prev;
  rec.steps.reserve(stepCount);
  for (uint32_t i = 0; i < stepCount && b.ok; ++i) {
    RunStep s = prev;
    const uint8_t mask = b.u8();
    for (int c = 0; c < kFlags; ++c)
      if (mask & (1u << c)) setChannel(s, c, b.f32());
    if (mask & (1u << kFlags)) {
      const uint8_t f = b.u8();
      s.nitrous = f & 1;
      s.engineRunning = f & 2;
      s.constraints = static_cast<uint8_t>(f >> 2);
    }
    if (mask & (1u << kView)) {
      const uint8_t v = b.u8();
      if (v > 1) return fail("step " + std::to_string(i) + ": unknown view");
      s.slowMotion = v == 1;
    }
    rec.steps.push_back(s);
    prev = s;
  }
  for (uint32_t i = 0; i < eventCount && b.ok; ++i) {
    RunEvent e;
    // Summed in 64 bits so that a large difference cannot wrap round to a valid step. Since
    // differences are never negative, the events come out in the order GhostRun::simulate needs.
    const uint64_t step = b.u32() + (rec.events.empty() ? 0ull : uint64_t{rec.events.back().beforeStep});
    if (step >= stepCount) return fail("event " + std::to_string(i) + ": past the last step");
    e.beforeStep = static_cast<uint32_t>(step);
    const uint8_t kind = b.u8();
    if (kind > static_cast<uint8_t>(RunEvent::Kind::Boost))
      return fail("event " + std::to_string(i) + ": unknown kind");
    e.kind = static_cast<RunEvent::Kind>(kind);
    e.position = b.vec3();
    if (e.kind == RunEvent::Kind::Boost) {
      e.speed = b.f32();
    } else {
      e.rotation.w = b.f32();
      e.rotation.x = b.f32();
      e.rotation.y = b.f32();
      e.rotation.z = b.f32();
    }
    rec.events.push_back(e);
  }
  // Catches both a body that ran out early and one with bytes left over.
  if (!b.ok || b.at != raw.size()) return fail("the steps do not fill the record");
  return rec;
}

// Saved records hold this value, so changing the field order or the hash would make their replays
// fail. Each 32-bit value is mixed in lowest byte first.
uint64_t RunRecord::finishChecksum(size_t steps, const glm::vec3& p, const glm::quat& q) {
  // FNV-1a over the count and the pose's bits.
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](uint32_t v) {
    for (int i = 0; i < 4; ++i) {
      h ^= (v >> (8 * i)) & 0xffu;
      h *= 1099511628211ull;
    }
  };
  mix(static_cast<uint32_t>(steps));
  for (float f : {p.x, p.y, p.z, q.w, q.x, q.y, q.z}) mix(std::bit_cast<uint32_t>(f));
  return h;
}
