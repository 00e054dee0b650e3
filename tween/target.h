#pragma once
/// What a tween drives: an accessor with `alive()`, `get()` and `set(v)` over one value.
/// The library knows nothing of the engine; the engine writes small accessors over its own
/// weak handles, so a tween whose object is gone is dropped without touching it.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

namespace vorn::tween {

/// Value types a tween can drive.
template <class V>
concept TweenValue = std::is_same_v<V, float> || std::is_same_v<V, glm::vec2> || std::is_same_v<V, glm::vec3> ||
    std::is_same_v<V, glm::vec4> || std::is_same_v<V, glm::quat>;

/// An accessor: `Value` type, `alive()` (false once the target is gone), `get()`, `set(v)`.
/// It should be small and cheap to copy: it lives inside the tween (48 bytes inline).
template <class A>
concept Accessor = requires(A& a, const A& ca, const typename A::Value& v) {
  requires TweenValue<typename A::Value>;
  { ca.alive() } -> std::convertible_to<bool>;
  { ca.get() } -> std::convertible_to<typename A::Value>;
  a.set(v);
};

/// A plain pointer to a value that outlives the tween (tests, owned data).
template <TweenValue V>
struct PtrAccessor {
  using Value = V;
  V* target;
  bool alive() const { return true; }
  V get() const { return *target; }
  void set(const V& v) { *target = v; }
};

/// Accessor over a pointer.
template <TweenValue V>
PtrAccessor<V> ptr(V* target) {
  return {target};
}

/// A getter/setter pair with an optional liveness check.
template <TweenValue V, class Get, class Set, class Alive>
struct FnAccessor {
  using Value = V;
  Get getter;
  Set setter;
  Alive isAlive;
  bool alive() const { return isAlive(); }
  V get() const { return getter(); }
  void set(const V& v) { setter(v); }
};

/// Accessor from a getter `V()` and a setter `void(const V&)`; always alive.
template <TweenValue V, class Get, class Set>
auto accessor(Get get, Set set) {
  auto always = [] { return true; };
  return FnAccessor<V, Get, Set, decltype(always)>{std::move(get), std::move(set), always};
}

/// Accessor from a getter, a setter and a liveness check `bool()`.
template <TweenValue V, class Get, class Set, class Alive>
auto accessor(Get get, Set set, Alive alive) {
  return FnAccessor<V, Get, Set, Alive>{std::move(get), std::move(set), std::move(alive)};
}

/// One component of a vector accessor as a float accessor (scale X, anchored Y, alpha...).
template <Accessor A>
struct AxisAccessor {
  using Value = float;
  A inner;
  int axis;
  bool alive() const { return inner.alive(); }
  float get() const { return inner.get()[axis]; }
  void set(float v) {
    auto whole = inner.get();
    whole[axis] = v;
    inner.set(whole);
  }
};

/// Component `index` (0 = x / r) of a vec2/vec3/vec4 accessor.
template <Accessor A>
AxisAccessor<A> axis(A inner, int index) {
  return {std::move(inner), index};
}

namespace detail {

/// Number of floats in a value.
template <TweenValue V>
inline constexpr int kComponents = std::is_same_v<V, float>       ? 1
                                   : std::is_same_v<V, glm::vec2> ? 2
                                   : std::is_same_v<V, glm::vec3> ? 3
                                                                  : 4;

template <TweenValue V>
inline void toFloats(const V& v, float* out) {
  if constexpr (std::is_same_v<V, float>) {
    out[0] = v;
  } else if constexpr (std::is_same_v<V, glm::quat>) {
    out[0] = v.x;
    out[1] = v.y;
    out[2] = v.z;
    out[3] = v.w;
  } else {
    for (int i = 0; i < kComponents<V>; ++i) out[i] = v[i];
  }
}

template <TweenValue V>
inline V fromFloats(const float* in) {
  if constexpr (std::is_same_v<V, float>) {
    return in[0];
  } else if constexpr (std::is_same_v<V, glm::quat>) {
    return glm::quat(in[3], in[0], in[1], in[2]);
  } else {
    V v;
    for (int i = 0; i < kComponents<V>; ++i) v[i] = in[i];
    return v;
  }
}

/// Type-erased calls into an accessor stored in a tween. Both return false once it is gone.
struct TargetOps {
  bool (*get)(const void* self, float* out);
  bool (*set)(void* self, const float* in);
  bool (*setFloat)(void* self, float in);  ///< float accessors: the value in a register
  void (*destroy)(void* self);             ///< null for trivially destructible accessors
};

/// Inline room for an accessor; larger or over-aligned ones are boxed on the heap.
inline constexpr size_t kTargetBytes = 48;

/// Where an accessor lives inside a tween.
struct TargetSlot {
  const TargetOps* ops = nullptr;
  alignas(8) unsigned char bytes[kTargetBytes];
};

template <Accessor A>
struct OpsFor {
  using V = typename A::Value;
  static bool get(const void* self, float* out) {
    const A& a = *static_cast<const A*>(self);
    if (!a.alive()) return false;
    toFloats<V>(a.get(), out);
    return true;
  }
  static bool set(void* self, const float* in) {
    A& a = *static_cast<A*>(self);
    if (!a.alive()) return false;
    a.set(fromFloats<V>(in));
    return true;
  }
  static bool setFloat(void* self, float in) {
    A& a = *static_cast<A*>(self);
    if (!a.alive()) return false;
    if constexpr (std::is_same_v<V, float>) a.set(in);
    return true;
  }
  static void destroy(void* self) { static_cast<A*>(self)->~A(); }
  static constexpr TargetOps kOps{&get, &set, &setFloat, std::is_trivially_destructible_v<A> ? nullptr : &destroy};
};

/// Holds an accessor too big for the inline room.
template <Accessor A>
struct Boxed {
  using Value = typename A::Value;
  std::unique_ptr<A> inner;
  bool alive() const { return inner->alive(); }
  Value get() const { return inner->get(); }
  void set(const Value& v) { inner->set(v); }
};

/// Places an accessor into a slot (inline when it fits).
template <Accessor A>
void bindTarget(TargetSlot& slot, A accessor) {
  if constexpr (sizeof(A) <= kTargetBytes && alignof(A) <= 8) {
    ::new (static_cast<void*>(slot.bytes)) A(std::move(accessor));
    slot.ops = &OpsFor<A>::kOps;
  } else {
    bindTarget(slot, Boxed<A>{std::make_unique<A>(std::move(accessor))});
  }
}

}  // namespace detail
}  // namespace vorn::tween
