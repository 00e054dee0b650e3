/*
 * Turns a JSON binding into a link from a component to one of its registered handlers, and back
 * again. Reading checks the JSON's shape and the handler's signature at once, but leaves the
 * target object to a deferred step through resolveLater, which fills in the component afterwards.
 * Invoking goes through the runtime and looks the handler up by name in the global registry.
 */
#include "engine/core/log.h"
#include "engine/reflect/binding.h"
#include "engine/reflect/field_codec.h"

namespace vorn {

// The texts carry their article so that they complete messages such as "expected a binding, got an
// array".
std::string detail::jsonKind(const Json& j) {
  switch (j.type()) {
    case Json::value_t::null:
      return "null";
    case Json::value_t::boolean:
      return "a boolean";
    case Json::value_t::string:
      return "a string";
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
      return "an integer";
    case Json::value_t::number_float:
      return "a number";
    case Json::value_t::array:
      return "an array";
    case Json::value_t::object:
      return "an object";
    default:
      return "a value";
  }
}

bool HandlerBinding::invoke() const {
  Component* c = target.get();
  if (!c) return false;
  Runtime& rt = c->runtime();
  // Stays false when the registry finds no handler of that shape, or when an exception leaves the
  // handler before the assignment.
  bool ran = false;
  rt.callSafely(*c, handler.c_str(), [&] { ran = TypeRegistry::global().call(*c, handler, arg); });
  return ran;
}

void FieldCodec<HandlerBinding>::read(HandlerBinding& b, const Json& j, FieldReader& r) {
  if (!j.is_object()) return r.fail("expected a binding {\"target\", \"call\"}, got " + detail::jsonKind(j));
  for (auto it = j.begin(); it != j.end(); ++it)
    if (it.key() != "target" && it.key() != "call" && it.key() != "arg")
      return r.fail("unknown binding key \"" + it.key() + "\"");
  if (!j.contains("target") || !j["target"].is_string()) return r.fail("binding needs a \"target\" object path");
  if (!j.contains("call") || !j["call"].is_string()) return r.fail("binding needs \"call\": \"Type.handler\"");
  const std::string call = j["call"].get<std::string>();
  // Splits at the first dot, so "A.b.c" gives type "A" and handler "b.c".
  const size_t dot = call.find('.');
  if (dot == std::string::npos) return r.fail("binding \"call\" must be Type.handler, got \"" + call + "\"");
  b.type = call.substr(0, dot);
  b.handler = call.substr(dot + 1);
  if (j.contains("arg")) {
    if (!j["arg"].is_number_integer()) return r.fail("binding \"arg\" must be an integer");
    const Json& a = j["arg"];
    constexpr long long kMin = std::numeric_limits<int>::min(), kMax = std::numeric_limits<int>::max();
    // An unsigned value is compared as unsigned, because 2^64 - 1 read as long long would be -1
    // and pass the range check.
    const bool fits = a.is_number_unsigned() ? a.get<unsigned long long>() <= static_cast<unsigned long long>(kMax)
                                             : a.get<long long>() >= kMin && a.get<long long>() <= kMax;
    if (!fits) return r.fail("binding \"arg\" is out of the 32-bit integer range");
    b.arg = static_cast<int>(a.get<long long>());
  }
  const TypeInfo* t = TypeRegistry::global().find(b.type);
  if (!t) return r.fail("unknown type \"" + b.type + "\" in binding");
  const HandlerInfo* h = t->handler(b.handler);
  if (!h) return r.fail(b.type + " has no handler \"" + b.handler + "\"");
  if (h->takesInt != b.arg.has_value())
    return r.fail(b.type + "." + b.handler + (h->takesInt ? " needs an \"arg\"" : " takes no \"arg\""));
  const std::string path = j["target"].get<std::string>();
  // The deferred step writes through this pointer, so the binding must keep its address until that
  // step has run.
  HandlerBinding* out = &b;
  const TypeInfo* type = t;
  r.resolveLater(path, [out, path, type](SceneObject* o, FieldReader& rr) {
    if (!o) return rr.fail("no object at \"" + path + "\"");
    // typeOf goes by the dynamic type, so a component of a derived class does not match its base's
    // name. The first match wins.
    for (auto& c : o->components())
      if (TypeRegistry::global().typeOf(*c) == type) {
        out->target = c.get();
        return;
      }
    rr.fail("\"" + path + "\" has no " + type->name);
  });
}

Json FieldCodec<HandlerBinding>::write(const HandlerBinding& b) {
  Json o = Json::object();
  Component* c = b.target.get();
  o["target"] = c ? Json(c->object().path()) : Json(nullptr);
  o["call"] = b.type + "." + b.handler;
  if (b.arg) o["arg"] = *b.arg;
  return o;
}

}  // namespace vorn
