/*
 * Imitates Java calls with a table of numbered objects and a text log of operations. Objects made
 * by constructors, static calls or currentActivity() get an id from make(), and call() appends
 * each later method call to its target's record. When startActivity reaches the activity,
 * describe() and collect() walk the recorded objects to build the report for the callback. Nothing
 * removes an object, so ids stay usable after clearCalls().
 */
#include "engine/platform/java_bridge.h"

#include "engine/core/log.h"

namespace vorn {

namespace {
// Quotes and backslashes get a backslash in front, so a"b is written as "a\"b" and the end of the
// string stays clear in the log.
std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}
bool endsWith(std::string_view s, std::string_view tail) {
  return s.size() >= tail.size() && s.substr(s.size() - tail.size()) == tail;
}
}  // namespace

JavaClass SimulatedJavaBridge::findClass(std::string_view name) {
  calls_.push_back("findClass " + std::string(name));
  auto it = classes_.find(name);
  // Ids count from 1 because 0 means no class. Entries are not removed, so size() + 1 is unused,
  // and a repeated name finds its first id.
  if (it == classes_.end()) it = classes_.emplace(std::string(name), static_cast<uint32_t>(classes_.size() + 1)).first;
  return {it->second, std::string(name)};
}

JavaObject SimulatedJavaBridge::make(Object o) {
  JavaObject id{nextId_++};
  objects_.emplace(id.id, std::move(o));
  return id;
}

std::string SimulatedJavaBridge::render(const std::vector<JavaArg>& args) const {
  std::string out;
  for (const auto& a : args) {
    // Testing out for emptiness is enough to place commas, since even an empty string argument
    // renders as two quotes.
    if (!out.empty()) out += ", ";
    if (auto* s = std::get_if<std::string>(&a))
      out += quoted(*s);
    else
      out += std::get<JavaObject>(a) ? "#" + std::to_string(std::get<JavaObject>(a).id) : "null";
  }
  return out;
}

JavaObject SimulatedJavaBridge::newObject(std::string_view className, const std::vector<JavaArg>& args) {
  JavaObject o = make({std::string(className), args, {}, {}});
  calls_.push_back("new " + std::string(className) + "(" + render(args) + ") -> #" + std::to_string(o.id));
  return o;
}

std::string SimulatedJavaBridge::getStaticString(const JavaClass& cls, std::string_view field) {
  calls_.push_back("static " + cls.name + "." + std::string(field));
  // The class and field names form the value: EXTRA_TEXT of android.content.Intent reads as
  // "android.content.Intent.EXTRA_TEXT", a key whose ending collect() recognises.
  return cls.name + "." + std::string(field);
}

JavaObject SimulatedJavaBridge::call(JavaObject target, std::string_view method, const std::vector<JavaArg>& args) {
  calls_.push_back((target ? "#" + std::to_string(target.id) : std::string("null")) + "." + std::string(method) + "(" +
                   render(args) + ")");
  // Id 0 is not handed out by make(), so a null target ends here. The attempt is already in calls_
  // by then.
  auto it = objects_.find(target.id);
  if (it == objects_.end()) {
    logError("bridge: " + std::string(method) + " called on a null object");
    return {};
  }
  it->second.calls.push_back({std::string(method), args});
  // The activity must have been obtained through currentActivity() first; startActivity on another
  // object is recorded like a plain call.
  if (target == activity_ && method == "startActivity" && !args.empty()) {
    StartedActivity started;
    // A string as first argument still triggers the callback, but with every field of the report
    // empty.
    if (auto* o = std::get_if<JavaObject>(&args[0])) {
      started.description = describe(*o);
      collect(*o, started, 0);
    }
    if (onStart_) onStart_(started);
    return {};
  }
  return target;
}

JavaObject SimulatedJavaBridge::callStatic(const JavaClass& cls, std::string_view method,
                                           const std::vector<JavaArg>& args) {
  // Storing the method name in madeBy is what later lets collect() tell a chooser's title from a
  // plain constructor string.
  JavaObject o = make({cls.name, args, std::string(method), {}});
  calls_.push_back(cls.name + "." + std::string(method) + "(" + render(args) + ") -> #" + std::to_string(o.id));
  return o;
}

JavaObject SimulatedJavaBridge::currentActivity() {
  // Made on first use and then reused, so each caller gets the same id and call() can compare
  // targets with it.
  if (!activity_) activity_ = make({"activity", {}, {}, {}});
  calls_.push_back("currentActivity -> #" + std::to_string(activity_.id));
  return activity_;
}

std::string SimulatedJavaBridge::describe(JavaObject object) const {
  auto it = objects_.find(object.id);
  if (it == objects_.end()) return "null";
  const Object& o = it->second;
  std::string out = o.className + (o.madeBy.empty() ? "" : "." + o.madeBy) + "(";
  for (size_t i = 0; i < o.constructorArgs.size(); ++i) {
    const auto& a = o.constructorArgs[i];
    if (i) out += ", ";
    // Objects given to the constructor are written out in full, while those passed to later calls
    // appear only as #id through render().
    out += std::holds_alternative<JavaObject>(a) ? describe(std::get<JavaObject>(a)) : quoted(std::get<std::string>(a));
  }
  out += ")";
  if (!o.calls.empty()) {
    out += "{";
    for (size_t i = 0; i < o.calls.size(); ++i)
      out += (i ? ", " : "") + o.calls[i].method + "(" + render(o.calls[i].args) + ")";
    out += "}";
  }
  return out;
}

void SimulatedJavaBridge::collect(JavaObject object, StartedActivity& out, int depth) const {
  auto it = objects_.find(object.id);
  // The starting object has depth 0, so five levels are read at most; the limit also ends a walk
  // over objects that refer to each other.
  if (it == objects_.end() || depth > 4) return;
  const Object& o = it->second;
  // A chooser is made from (intent, title).
  for (const auto& a : o.constructorArgs) {
    if (auto* inner = std::get_if<JavaObject>(&a))
      collect(*inner, out, depth + 1);
    else if (!o.madeBy.empty() && out.title.empty())
      out.title = std::get<std::string>(a);
  }
  // These extras are read after the nested objects, so an outer object's text or subject replaces
  // an inner one, and a later putExtra replaces an earlier one.
  for (const auto& c : o.calls) {
    if (c.method != "putExtra" || c.args.size() != 2) continue;
    auto* key = std::get_if<std::string>(&c.args[0]);
    auto* value = std::get_if<std::string>(&c.args[1]);
    if (!key || !value) continue;
    if (endsWith(*key, "EXTRA_TEXT")) out.text = *value;
    if (endsWith(*key, "EXTRA_SUBJECT")) out.subject = *value;
  }
}

}  // namespace vorn
