/*
 * Keeps one TypeInfo per registered component class and finds it by name or by C++ type. The
 * registry owns the entries through unique_ptr while both maps hold plain pointers to them, so
 * pointers handed out stay valid as more types are added. A call by name goes from the component's
 * dynamic type to its TypeInfo and on to the handler.
 */
#include "engine/reflect/type_registry.h"

#include <cassert>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace vorn {

const FieldInfo* TypeInfo::field(std::string_view n) const {
  for (auto& f : fields)
    if (f.name == n) return &f;
  return nullptr;
}

const HandlerInfo* TypeInfo::handler(std::string_view n) const {
  // The first match wins, so a handler registered before base() hides an inherited one of the same
  // name.
  for (auto& h : handlers)
    if (h.name == n) return &h;
  return nullptr;
}

TypeRegistry& TypeRegistry::global() {
  static TypeRegistry r;
  return r;
}

TypeInfo& TypeRegistry::add(TypeInfo info) {
  if (auto it = byName_.find(info.name); it != byName_.end()) {
    assert(it->second->type == info.type && "two classes registered under one name");
    return *it->second;  // registering twice is harmless
  }
  auto owned = std::make_unique<TypeInfo>(std::move(info));
  TypeInfo* t = owned.get();
  types_.push_back(std::move(owned));
  // The keys come from the stored entry, since info has already been moved from.
  byName_[t->name] = t;
  byType_[t->type] = t;
  return *t;
}

const TypeInfo* TypeRegistry::find(std::string_view name) const {
  auto it = byName_.find(std::string(name));
  return it == byName_.end() ? nullptr : it->second;
}

const TypeInfo* TypeRegistry::find(std::type_index type) const {
  auto it = byType_.find(type);
  return it == byType_.end() ? nullptr : it->second;
}

std::vector<const TypeInfo*> TypeRegistry::all() const {
  std::vector<const TypeInfo*> out;
  for (auto& t : types_) out.push_back(t.get());
  return out;
}

bool TypeRegistry::call(Component& c, std::string_view handler, std::optional<int> arg) const {
  const TypeInfo* t = typeOf(c);
  if (!t) return false;
  const HandlerInfo* h = t->handler(handler);
  if (!h || h->takesInt != arg.has_value()) return false;
  h->call(c, arg.value_or(0));
  return true;
}

// Both callbacks capture this, so the registry must outlive their use by the runtime.
void TypeRegistry::attachTo(Runtime& runtime) const {
  runtime.setMethodInvoker([this](Component& c, std::string_view method) {
    const TypeInfo* t = typeOf(c);
    const HandlerInfo* h = t ? t->handler(method) : nullptr;
    // A timed call carries no argument, so a handler that takes an int counts as missing.
    if (!h || h->takesInt) {
      logError("Timed call: " + (t ? t->name : std::string("component")) + " has no method \"" + std::string(method) +
               "\"");
      return false;
    }
    h->call(c, 0);
    return true;
  });
  runtime.setTypeNamer([this](const Component& c) {
    const TypeInfo* t = typeOf(c);
    return t ? t->name : std::string(typeid(c).name());
  });
}

}  // namespace vorn
