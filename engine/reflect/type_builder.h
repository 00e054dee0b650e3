#pragma once
/// Registration of a component class, written next to the class:
///
///   static void describe(TypeBuilder<GameManagerSc>& t) {
///     t.field("pausedPop", &GameManagerSc::pausedPop);
///     t.handler("PasuSound", &GameManagerSc::PasuSound);
///   }
///   registerType<GameManagerSc>("GameManagerSc");
#include <cassert>
#include <string>

#include "engine/reflect/field_codec.h"
#include "engine/reflect/type_registry.h"

namespace vorn {

template <class T>
class TypeBuilder {
 public:
  explicit TypeBuilder(TypeInfo& info) : info_(info) {}

  /// An editor field (or any data the class wants scripts and scene files to reach).
  template <class V, class C>
  TypeBuilder& field(std::string name, V C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    info_.fields.push_back(
        {std::move(name),
         [member](Component& c, const Json& j, FieldReader& r) {
           FieldCodec<V>::read(static_cast<T&>(c).*member, j, r);
         },
         [member](const Component& c) { return FieldCodec<V>::write(static_cast<const T&>(c).*member); }});
    return *this;
  }
  /// Data the component finds or makes itself; scene files cannot set it, scripts can read it.
  template <class V, class C>
  TypeBuilder& ownField(std::string name, V C::*member) {
    static_assert(std::is_base_of_v<C, T>);
    const std::string copy = name;
    info_.fields.push_back(
        {std::move(name),
         [copy](Component&, const Json&, FieldReader& r) {
           r.fail("\"" + copy + "\" is set by the component itself, not by scene data");
         },
         [member](const Component& c) { return FieldCodec<V>::write(static_cast<const T&>(c).*member); }});
    return *this;
  }
  /// A static field (an instance reference); scene files cannot set it, scripts can read it.
  template <class V>
  TypeBuilder& staticField(std::string name, V* member) {
    const std::string copy = name;
    info_.fields.push_back({std::move(name),
                            [copy](Component&, const Json&, FieldReader& r) {
                              r.fail("\"" + copy + "\" is set by the game, not by scene data");
                            },
                            [member](const Component&) { return FieldCodec<V>::write(*member); }});
    return *this;
  }
  /// A handler without argument (buttons, timed calls).
  template <class C>
  TypeBuilder& handler(std::string name, void (C::*method)()) {
    static_assert(std::is_base_of_v<C, T>);
    info_.handlers.push_back({std::move(name), false, [method](Component& c, int) { (static_cast<T&>(c).*method)(); }});
    return *this;
  }
  /// A handler taking one int (level and car buttons).
  template <class C>
  TypeBuilder& handler(std::string name, void (C::*method)(int)) {
    static_assert(std::is_base_of_v<C, T>);
    info_.handlers.push_back(
        {std::move(name), true, [method](Component& c, int a) { (static_cast<T&>(c).*method)(a); }});
    return *this;
  }
  /// Takes over the fields and handlers of a registered base class.
  template <class B>
  TypeBuilder& base() {
    static_assert(std::is_base_of_v<B, T>);
    const TypeInfo* b = TypeRegistry::global().find(std::type_index(typeid(B)));
    assert(b && "register the base class first");
    for (auto& f : b->fields) info_.fields.push_back(f);
    for (auto& h : b->handlers) info_.handlers.push_back(h);
    return *this;
  }

 private:
  TypeInfo& info_;
};

/// Registers T (which has `static void describe(TypeBuilder<T>&)`) under `name`.
template <class T>
const TypeInfo& registerType(std::string name, TypeRegistry& registry = TypeRegistry::global()) {
  if (const TypeInfo* existing = registry.find(std::type_index(typeid(T)))) return *existing;
  TypeInfo info;
  info.name = std::move(name);
  info.type = std::type_index(typeid(T));
  if constexpr (std::is_default_constructible_v<T>) info.create = [] { return std::make_unique<T>(); };
  TypeInfo& t = registry.add(std::move(info));
  TypeBuilder<T> b(t);
  T::describe(b);
  return t;
}

}  // namespace vorn
