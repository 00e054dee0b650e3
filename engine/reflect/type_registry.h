#pragma once
/// The type registry: for every component class its name, factory, editor fields and
/// handlers. Scene files, button bindings, timed calls and scenario scripts all read it.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/component.h"

namespace vorn {

using Json = nlohmann::json;
class SceneObject;
class Runtime;

/// What a field reader needs from whoever is loading: errors and deferred references.
class FieldReader {
 public:
  virtual ~FieldReader() = default;
  /// Records a problem with the current value; the load fails.
  virtual void fail(std::string message) = 0;
  /// Resolves an object path once every object exists; `assign` gets nullptr for null.
  virtual void resolveLater(std::string path, std::function<void(SceneObject*, FieldReader&)> assign) = 0;
  /// Runtime being loaded into (asset lookups).
  virtual Runtime& runtime() = 0;
};

struct FieldInfo {
  std::string name;
  std::function<void(Component&, const Json&, FieldReader&)> read;
  std::function<Json(const Component&)> write;
};

struct HandlerInfo {
  std::string name;
  bool takesInt = false;
  std::function<void(Component&, int)> call;
};

struct TypeInfo {
  std::string name;
  std::type_index type{typeid(void)};
  std::function<std::unique_ptr<Component>()> create;
  std::vector<FieldInfo> fields;
  std::vector<HandlerInfo> handlers;

  const FieldInfo* field(std::string_view n) const;
  const HandlerInfo* handler(std::string_view n) const;
};

class TypeRegistry {
 public:
  /// The process's one registry (types are code, not state of a world).
  static TypeRegistry& global();

  TypeInfo& add(TypeInfo info);
  const TypeInfo* find(std::string_view name) const;
  const TypeInfo* find(std::type_index type) const;
  const TypeInfo* typeOf(const Component& c) const { return find(std::type_index(typeid(c))); }
  std::vector<const TypeInfo*> all() const;

  /// Calls a handler by name; false (nothing called) when the type has none of that shape.
  bool call(Component& c, std::string_view handler, std::optional<int> arg = std::nullopt) const;

  /// Installs timed calls by name and type names for messages into a runtime.
  void attachTo(Runtime& runtime) const;

 private:
  std::vector<std::unique_ptr<TypeInfo>> types_;
  std::unordered_map<std::string, TypeInfo*> byName_;
  std::unordered_map<std::type_index, TypeInfo*> byType_;
};

}  // namespace vorn
