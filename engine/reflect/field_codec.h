#pragma once
/// How each kind of field value reads from and writes to scene-file JSON. Other layers add
/// their own value kinds by specialising FieldCodec next to the type.
#include <cmath>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/reflect/type_registry.h"

namespace vorn {

template <class V, class Enable = void>
struct FieldCodec;  // no codec: a compile error names the field's type

/// Describes a plain record (a struct such as a car roster entry) field by field.
template <class R>
class RecordBuilder;

namespace detail {
std::string jsonKind(const Json& j);
std::string describeRef(const Handled* target);
}  // namespace detail

template <>
struct FieldCodec<int> {
  static void read(int& v, const Json& j, FieldReader& r) {
    constexpr double kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    if (j.is_number_unsigned()) {
      // Read unsigned so that values past the signed 64-bit range do not wrap to negatives.
      if (j.get<unsigned long long>() > static_cast<unsigned long long>(kMax))
        return r.fail("integer out of 32-bit range");
      v = static_cast<int>(j.get<unsigned long long>());
    } else if (j.is_number_integer()) {
      const auto x = j.get<long long>();
      if (x < std::numeric_limits<int>::min() || x > std::numeric_limits<int>::max())
        return r.fail("integer out of 32-bit range");
      v = static_cast<int>(x);
    } else if (j.is_number_float() && std::floor(j.get<double>()) == j.get<double>()) {
      const double x = j.get<double>();
      if (x < kMin || x > kMax) return r.fail("integer out of 32-bit range");  // the cast would be undefined
      v = static_cast<int>(x);
    } else {
      r.fail("expected an integer, got " + detail::jsonKind(j));
    }
  }
  static Json write(const int& v) { return v; }
};

template <>
struct FieldCodec<float> {
  static void read(float& v, const Json& j, FieldReader& r) {
    if (!j.is_number()) return r.fail("expected a number, got " + detail::jsonKind(j));
    const double x = j.get<double>();
    // Past the float range the conversion is undefined.
    if (!(std::abs(x) <= std::numeric_limits<float>::max())) return r.fail("number out of range: " + j.dump());
    v = static_cast<float>(x);
  }
  static Json write(const float& v) { return v; }
};

template <>
struct FieldCodec<bool> {
  static void read(bool& v, const Json& j, FieldReader& r) {
    if (!j.is_boolean()) return r.fail("expected true or false, got " + detail::jsonKind(j));
    v = j.get<bool>();
  }
  static Json write(const bool& v) { return v; }
};

template <>
struct FieldCodec<std::string> {
  static void read(std::string& v, const Json& j, FieldReader& r) {
    if (!j.is_string()) return r.fail("expected a string, got " + detail::jsonKind(j));
    v = j.get<std::string>();
  }
  static Json write(const std::string& v) { return v; }
};

/// glm vectors: [x, y(, z(, w))].
template <int N>
struct VecCodec {
  using V = glm::vec<N, float, glm::defaultp>;
  static void read(V& v, const Json& j, FieldReader& r) {
    if (!j.is_array() || j.size() != static_cast<size_t>(N))
      return r.fail("expected an array of " + std::to_string(N) + " numbers, got " + detail::jsonKind(j));
    for (int i = 0; i < N; ++i) {
      if (!j[i].is_number()) return r.fail("expected numbers in the array, got " + detail::jsonKind(j[i]));
      const double x = j[i].get<double>();
      // Past the float range the conversion is undefined.
      if (!(std::abs(x) <= std::numeric_limits<float>::max())) return r.fail("number out of range: " + j[i].dump());
      v[i] = static_cast<float>(x);
    }
  }
  static Json write(const V& v) {
    Json a = Json::array();
    for (int i = 0; i < N; ++i) a.push_back(v[i]);
    return a;
  }
};
template <>
struct FieldCodec<glm::vec2> : VecCodec<2> {};
template <>
struct FieldCodec<glm::vec3> : VecCodec<3> {};
template <>
struct FieldCodec<glm::vec4> : VecCodec<4> {};

/// Rotations are written as Euler angles in degrees.
template <>
struct FieldCodec<glm::quat> {
  static void read(glm::quat& q, const Json& j, FieldReader& r) {
    glm::vec3 e{0.f};
    VecCodec<3>::read(e, j, r);
    q = quatFromEuler(e);
  }
  static Json write(const glm::quat& q) { return VecCodec<3>::write(eulerFromQuat(q)); }
};

/// Enums: by name (or number). An enum E opts in with a free function found by ADL:
///   std::span<const EnumName> enumNames(E);
struct EnumName {
  const char* name;
  int value;
};
template <class E>
struct FieldCodec<E, std::enable_if_t<std::is_enum_v<E>>> {
  static void read(E& v, const Json& j, FieldReader& r) {
    if (j.is_number_integer()) {
      // Only the values the enum names: anything else would reach switch statements unhandled.
      const long long x = j.get<long long>();
      for (const EnumName& n : enumNames(E{}))
        if (x == n.value) {
          v = static_cast<E>(n.value);
          return;
        }
      return r.fail("unknown value " + std::to_string(x));
    }
    if (!j.is_string()) return r.fail("expected a name, got " + detail::jsonKind(j));
    const auto s = j.get<std::string>();
    for (const EnumName& n : enumNames(E{}))
      if (s == n.name) {
        v = static_cast<E>(n.value);
        return;
      }
    r.fail("unknown value \"" + s + "\"");
  }
  static Json write(const E& v) {
    for (const EnumName& n : enumNames(E{}))
      if (n.value == static_cast<int>(v)) return n.name;
    return static_cast<int>(v);
  }
};

template <class X>
struct FieldCodec<std::vector<X>> {
  static void read(std::vector<X>& v, const Json& j, FieldReader& r) {
    if (!j.is_array()) return r.fail("expected an array, got " + detail::jsonKind(j));
    v.clear();
    v.resize(j.size());
    for (size_t i = 0; i < j.size(); ++i) FieldCodec<X>::read(v[i], j[i], r);
  }
  static Json write(const std::vector<X>& v) {
    Json a = Json::array();
    for (auto& x : v) a.push_back(FieldCodec<X>::write(x));
    return a;
  }
};

/// References: an object path ("/Canvas/Panel") or null. A component reference takes the
/// first component of its type on that object; a transform reference its transform.
template <class T>
struct FieldCodec<Ref<T>> {
  static void read(Ref<T>& v, const Json& j, FieldReader& r) {
    if (j.is_null() || (j.is_string() && j.get<std::string>().empty())) {
      v.reset();
      return;
    }
    if (!j.is_string()) return r.fail("expected an object path, got " + detail::jsonKind(j));
    const std::string path = j.get<std::string>();
    Ref<T>* out = &v;
    r.resolveLater(path, [out, path](SceneObject* o, FieldReader& rr) {
      if (!o) return rr.fail("no object at \"" + path + "\"");
      if constexpr (std::is_same_v<T, SceneObject>) {
        *out = o;
      } else if constexpr (std::is_base_of_v<Transform, T>) {
        T* t = dynamic_cast<T*>(&o->transform());
        if (!t) return rr.fail("\"" + path + "\" has no rect transform");
        *out = t;
      } else {
        T* c = o->getComponent<T>();
        if (!c) return rr.fail("\"" + path + "\" has no component of the field's type");
        *out = c;
      }
    });
  }
  static Json write(const Ref<T>& v) {
    T* t = v.get();
    if (!t) return nullptr;
    if constexpr (std::is_same_v<T, SceneObject>)
      return t->path();
    else
      return t->object().path();
  }
};

template <class R>
class RecordBuilder {
 public:
  struct Entry {
    std::string name;
    std::function<void(R&, const Json&, FieldReader&)> read;
    std::function<Json(const R&)> write;
  };
  template <class V>
  RecordBuilder& field(std::string name, V R::*member) {
    entries.push_back({std::move(name),
                       [member](R& rec, const Json& j, FieldReader& r) { FieldCodec<V>::read(rec.*member, j, r); },
                       [member](const R& rec) { return FieldCodec<V>::write(rec.*member); }});
    return *this;
  }
  std::vector<Entry> entries;
};

template <class R>
concept DescribedRecord = requires(RecordBuilder<R>& b) {
  R::describe(b);
};

template <DescribedRecord R>
struct FieldCodec<R> {
  static const RecordBuilder<R>& table() {
    static const RecordBuilder<R> t = [] {
      RecordBuilder<R> b;
      R::describe(b);
      return b;
    }();
    return t;
  }
  static void read(R& v, const Json& j, FieldReader& r) {
    if (!j.is_object()) return r.fail("expected an object, got " + detail::jsonKind(j));
    const auto& t = table();
    for (auto it = j.begin(); it != j.end(); ++it) {
      const typename RecordBuilder<R>::Entry* e = nullptr;
      for (auto& x : t.entries)
        if (x.name == it.key()) e = &x;
      if (!e) return r.fail("unknown record field \"" + it.key() + "\"");
      e->read(v, it.value(), r);
    }
  }
  static Json write(const R& v) {
    Json o = Json::object();
    for (auto& e : table().entries) o[e.name] = e.write(v);
    return o;
  }
};

}  // namespace vorn
