#include "engine/app/scenario_runner.h"

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include <SDL.h>

#include "engine/core/log.h"
#include "engine/reflect/type_registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace vorn {

using nlohmann::json;

// --- words ---------------------------------------------------------------------------------

Args splitScriptLine(const std::string& line) {
  Args out;
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    while (i < n && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= n || line[i] == '#') break;
    if (line[i] == '{') {  // JSON to the end of the line
      out.push_back(line.substr(i));
      while (!out.back().empty() && std::isspace(static_cast<unsigned char>(out.back().back()))) out.back().pop_back();
      break;
    }
    std::string w;
    if (line[i] == '"') {
      ++i;
      while (i < n && line[i] != '"') {
        if (line[i] == '\\' && i + 1 < n) ++i;
        w += line[i++];
      }
      ++i;
      out.push_back("\"" + w);  // a leading quote marks a quoted word
      continue;
    }
    while (i < n && !std::isspace(static_cast<unsigned char>(line[i]))) w += line[i++];
    out.push_back(w);
  }
  return out;
}

namespace {

bool quoted(const std::string& w) { return !w.empty() && w[0] == '"'; }
std::string unquote(const std::string& w) { return quoted(w) ? w.substr(1) : w; }

std::string show(const json& j) { return j.is_string() ? "\"" + j.get<std::string>() + "\"" : j.dump(); }

bool isOp(const std::string& s) { return s == "==" || s == "!=" || s == "<" || s == "<=" || s == ">" || s == ">="; }

std::optional<double> number(const std::string& s) {
  try {
    size_t used = 0;
    double d = std::stod(s, &used);
    if (used == s.size()) return d;
  } catch (...) {
  }
  return std::nullopt;
}

std::string fmt(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

}  // namespace

std::optional<json> ScenarioRunner::parseValue(const std::string& text) {
  if (quoted(text)) return json(text.substr(1));
  if (auto d = number(text)) {
    if (std::floor(*d) == *d && text.find('.') == std::string::npos && std::abs(*d) < 2147483648.0)
      return json(static_cast<long long>(*d));
    return json(*d);
  }
  if (text == "true") return json(true);
  if (text == "false") return json(false);
  if (text == "null") return json(nullptr);
  try {
    return json::parse(text);
  } catch (...) {
    return json(text);  // a bare word compares as a string (paths, names)
  }
}

std::optional<bool> ScenarioRunner::compare(const json& a, const std::string& op, const json& b, double tol) {
  if (a.is_number() && b.is_number()) {
    const double x = a.get<double>(), y = b.get<double>();
    if (op == "==") return std::abs(x - y) <= tol;
    if (op == "!=") return std::abs(x - y) > tol;
    if (op == "<") return x < y;
    if (op == "<=") return x <= y + tol;
    if (op == ">") return x > y;
    if (op == ">=") return x + tol >= y;
    return std::nullopt;
  }
  if (op == "==") return a == b;
  if (op == "!=") return a != b;
  return std::nullopt;
}

// --- setup ---------------------------------------------------------------------------------

ScenarioRunner::ScenarioRunner(Hooks hooks) : hooks_(std::move(hooks)) {}

void ScenarioRunner::addCommand(const std::string& name, const std::string& help, Handler h) {
  commands_[name] = {help, std::move(h)};
}
void ScenarioRunner::addExpectation(const std::string& name, const std::string& help, Handler h) {
  expectations_[name] = {help, std::move(h)};
}

namespace {
const char* kBuiltinHelp = R"(Commands (one per line; # starts a comment; "quoted words" may hold spaces):
  prefs int|float KEY VALUE      store a preference before or during the run
  boot                           start the game at the boot scene (scene 0)
  start N                        boot, then go straight to scene N
  restart                        quit and start again on the same saved data, then boot
  wait SECONDS                   run frames for that much unscaled time (1/60 s frames)
  frames N                       run N frames
  until EXPECTATION within S     run frames until the expectation holds (fail after S s)
  press ADDRESS                  click the button at ADDRESS through pointer events
  press Type.handler[(N)]        click the active, interactable button bound to that handler
  hold ADDRESS / release ADDRESS pointer down / up over ADDRESS
  key NAME [down|up]             a key by its name (Escape, Up, Space, A ...): pressed, then let go
                                 a frame later; down / up only hold or let go of it
  pad BUTTON [down|up]           the same for a gamepad button (a, b, x, y, start, back, dpup ...)
  slide ADDRESS VALUE            set a slider's value (notifies its handlers)
  call Type.handler[(N)]         call a handler of the first component of that type
  new PATH empty|image|canvas|label   create an object (its parent must exist)
  add ADDRESS Type {json}        add a component with scene-file field values
  set ADDRESS text "..."         set a label's text
  set ADDRESS tag NAME           set an object's tag (a trigger zone's kind)
  set ADDRESS scale|position|anchored|rotation|color V...   set an element's property
  enable ADDRESS / disable ADDRESS    show / hide an object
  print ADDRESS|Type.field       print the value alone on one line (a label: its text)
  print pref int|float KEY       print a saved value, or (missing)
  mark                           reset the counters (sounds, log, vibrations, ads)
  say "TEXT"                     print a line (the demo narrates with it)
  expect ...                     check an expectation (below)
Addresses: /Path/To/Object, Type (the object it sits on; active ones first),
  Type.field, Type.field[2], Type.field.child(1), Type.records[1].name
Expectations (OP is one of == != < <= > >=):
  pref int|float KEY OP VALUE, pref has|missing KEY
  active|inactive|visible ADDRESS
  text ADDRESS == "..."
  field Type.field OP VALUE
  scene == N, timescale OP V, listener OP V, volume ADDRESS OP V
  sound NAME|INDEX count OP N
  log "...", error "...", log starts "...", error starts "..."   (since the last mark)
  vibrations OP N, url ==|starts|ends "...", clipboard ==|starts|ends "...", quit
  scale|position|anchored|rotation|color ADDRESS == V... [~TOL]  (floats within 1e-3)
  alpha ADDRESS OP V, pivot ADDRESS == X Y
)";
}

std::string ScenarioRunner::help() const {
  std::string s = kBuiltinHelp;
  if (!commands_.empty()) {
    s += "More commands:\n";
    for (auto& [name, e] : commands_) s += "  " + e.help + "\n";
  }
  if (!expectations_.empty()) {
    s += "More expectations:\n";
    for (auto& [name, e] : expectations_) s += "  " + e.help + "\n";
  }
  return s;
}

// --- running -------------------------------------------------------------------------------

void ScenarioRunner::frames(int n) {
  for (int i = 0; i < n; ++i) hooks_.frame();
}

void ScenarioRunner::waitSeconds(double seconds) {
  frames(static_cast<int>(std::llround(seconds * 60.0)));
}

bool ScenarioRunner::runFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << path << ": cannot open the script\n";
    return false;
  }
  std::stringstream ss;
  ss << in.rdbuf();
  return runText(ss.str(), path);
}

bool ScenarioRunner::runText(const std::string& text, const std::string& name) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  bool ok = true;
  while (std::getline(lines, line)) {
    ++number;
    const Args words = splitScriptLine(line);
    if (words.empty()) continue;
    Outcome o = runLine(words);
    if (o.ok) continue;
    if (!o.error.empty())
      std::cerr << name << ":" << number << ": " << o.error << "\n";
    else
      std::cerr << name << ":" << number << ": expected " << o.expected << ", got " << o.got << "\n";
    ok = false;
    break;
  }
  return ok;
}

Outcome ScenarioRunner::runLine(const Args& w) {
  const std::string& cmd = w[0];
  auto need = [&](size_t n) { return w.size() >= n; };
  if (cmd == "expect") return expect(Args(w.begin() + 1, w.end()));
  if (cmd == "boot") {
    hooks_.boot();
    return Outcome::pass();
  }
  if (cmd == "restart") {
    hooks_.restart();
    return Outcome::pass();
  }
  if (cmd == "start") {
    if (!need(2) || !number(w[1])) return Outcome::bad("usage: start N");
    hooks_.boot();
    runtime().loadSceneNow(std::stoi(w[1]));
    return runtime().activeScene() == std::stoi(w[1]) ? Outcome::pass()
                                                      : Outcome::bad("scene " + w[1] + " did not load");
  }
  if (cmd == "prefs") {
    if (!need(4) || (w[1] != "int" && w[1] != "float") || !number(w[3]))
      return Outcome::bad("usage: prefs int|float KEY VALUE");
    if (w[1] == "int")
      hooks_.setPrefInt(unquote(w[2]), static_cast<int>(*number(w[3])));
    else
      hooks_.setPrefFloat(unquote(w[2]), static_cast<float>(*number(w[3])));
    return Outcome::pass();
  }
  if (cmd == "wait") {
    if (!need(2) || !number(w[1])) return Outcome::bad("usage: wait SECONDS");
    waitSeconds(*number(w[1]));
    return Outcome::pass();
  }
  if (cmd == "frames") {
    if (!need(2) || !number(w[1])) return Outcome::bad("usage: frames N");
    frames(static_cast<int>(*number(w[1])));
    return Outcome::pass();
  }
  if (cmd == "until") {
    size_t within = 0;
    for (size_t i = 1; i < w.size(); ++i)
      if (w[i] == "within") within = i;
    if (within < 2 || within + 1 >= w.size() || !number(w[within + 1]))
      return Outcome::bad("usage: until EXPECTATION within SECONDS");
    const Args e(w.begin() + 1, w.begin() + static_cast<long>(within));
    const int limit = static_cast<int>(std::llround(*number(w[within + 1]) * 60.0));
    Outcome last = expect(e);
    for (int i = 0; i < limit && !last.ok && last.error.empty(); ++i) {
      hooks_.frame();
      last = expect(e);
    }
    if (!last.ok && last.error.empty()) last.got += " after " + w[within + 1] + " s";
    return last;
  }
  if (cmd == "say") {
    std::string text;
    for (size_t i = 1; i < w.size(); ++i) text += (i > 1 ? " " : "") + unquote(w[i]);
    std::cout << text << std::endl;
    return Outcome::pass();
  }
  if (cmd == "mark") {
    if (hooks_.mark) hooks_.mark();
    return Outcome::pass();
  }
  if (cmd == "press") {
    if (!need(2)) return Outcome::bad("usage: press ADDRESS | press Type.handler[(N)]");
    return press(unquote(w[1]));
  }
  if (cmd == "hold" || cmd == "release") {
    if (!need(2)) return Outcome::bad("usage: " + cmd + " ADDRESS");
    std::string err;
    SceneObject* o = object(unquote(w[1]), err);
    if (!o) return Outcome::bad(err);
    return pointerOn(*o, cmd == "hold");
  }
  if (cmd == "key" || cmd == "pad") {
    const std::string usage = "usage: " + cmd + (cmd == "key" ? " NAME" : " BUTTON") + " [down|up]";
    if (!need(2) || w.size() > 3 || (w.size() == 3 && w[2] != "down" && w[2] != "up")) return Outcome::bad(usage);
    const std::string name = unquote(w[1]);
    // The names the platform layer itself uses, so a script means what a player would press.
    int code = -1;
    if (cmd == "key") code = static_cast<int>(SDL_GetScancodeFromName(name.c_str()));
    else code = static_cast<int>(SDL_GameControllerGetButtonFromString(name.c_str()));
    if (code <= 0 && !(cmd == "pad" && code == 0))
      return Outcome::bad(cmd + ": unknown " + (cmd == "key" ? "key" : "gamepad button") + " \"" + name + "\"");
    Input& in = runtime().input();
    auto set = [&](bool down) {
      if (cmd == "key") in.setKey(code, down);
      else in.setGamepadButton(code, down);
    };
    if (w.size() == 3) {
      set(w[2] == "down");
      hooks_.frame();
      return Outcome::pass();
    }
    set(true);
    hooks_.frame();
    set(false);
    hooks_.frame();
    return Outcome::pass();
  }
  if (cmd == "slide") {
    if (!need(3) || !number(w[2])) return Outcome::bad("usage: slide ADDRESS VALUE");
    std::string err;
    SceneObject* o = object(unquote(w[1]), err);
    if (!o) return Outcome::bad(err);
    auto* s = o->getComponent<Slider>();
    if (!s) return Outcome::bad(o->path() + " has no slider");
    s->setValue(static_cast<float>(*number(w[2])));
    return Outcome::pass();
  }
  if (cmd == "call") {
    if (!need(2)) return Outcome::bad("usage: call Type.handler[(N)]");
    std::string callee = unquote(w[1]);
    std::optional<int> arg;
    if (auto open = callee.find('('); open != std::string::npos && callee.back() == ')') {
      auto n = number(callee.substr(open + 1, callee.size() - open - 2));
      if (!n) return Outcome::bad("bad argument in " + callee);
      arg = static_cast<int>(*n);
      callee = callee.substr(0, open);
    }
    const size_t dot = callee.find('.');
    if (dot == std::string::npos) return Outcome::bad("usage: call Type.handler[(N)]");
    Component* c = component(callee.substr(0, dot));
    if (!c) return Outcome::bad("no component " + callee.substr(0, dot));
    bool ran = false;
    runtime().callSafely(*c, "call", [&] { ran = TypeRegistry::global().call(*c, callee.substr(dot + 1), arg); });
    return ran ? Outcome::pass() : Outcome::bad(callee.substr(0, dot) + " has no handler " + callee.substr(dot + 1));
  }
  if (cmd == "new") {
    if (!need(3)) return Outcome::bad("usage: new PATH empty|image|canvas|label");
    const std::string path = unquote(w[1]);
    const size_t slash = path.rfind('/');
    if (path.empty() || path[0] != '/' || slash == std::string::npos) return Outcome::bad("PATH must start with /");
    SceneObject* parent = nullptr;
    if (slash > 0) {
      parent = runtime().find(path.substr(0, slash));
      if (!parent) return Outcome::bad("no parent object " + path.substr(0, slash));
    }
    const std::string kind = w[2];
    const bool rect = kind != "empty" || (parent && parent->rectTransform());
    if (kind != "empty" && kind != "image" && kind != "canvas" && kind != "label")
      return Outcome::bad("new: kind must be empty, image, canvas or label");
    SceneObject& o = runtime().createObject(path.substr(slash + 1), parent, rect);
    if (kind == "image") o.addComponent<Image>();
    if (kind == "label") o.addComponent<Label>();
    if (kind == "canvas") o.addComponent<Canvas>();
    return Outcome::pass();
  }
  if (cmd == "add") {
    if (!need(3)) return Outcome::bad("usage: add ADDRESS Type {json fields}");
    std::string err;
    SceneObject* o = object(unquote(w[1]), err);
    if (!o) return Outcome::bad(err);
    json fields = json::object();
    if (need(4)) {
      try {
        fields = json::parse(w[3]);
      } catch (const std::exception& e) {
        return Outcome::bad(std::string("bad field JSON: ") + e.what());
      }
    }
    if (!addComponentFromJson(*o, w[2], fields, err)) return Outcome::bad(err);
    return Outcome::pass();
  }
  if (cmd == "enable" || cmd == "disable") {
    if (!need(2)) return Outcome::bad("usage: " + cmd + " ADDRESS");
    std::string err;
    SceneObject* o = object(unquote(w[1]), err);
    if (!o) return Outcome::bad(err);
    o->setActive(cmd == "enable");
    return Outcome::pass();
  }
  if (cmd == "set") {
    if (!need(4)) return Outcome::bad("usage: set ADDRESS property values...");
    std::string err;
    SceneObject* o = object(unquote(w[1]), err);
    if (!o) return Outcome::bad(err);
    const std::string& prop = w[2];
    if (prop == "tag") {
      o->setTag(unquote(w[3]));
      return Outcome::pass();
    }
    if (prop == "text") {
      auto* l = o->getComponent<Label>();
      if (!l) return Outcome::bad(o->path() + " has no label");
      l->setText(unquote(w[3]));
      return Outcome::pass();
    }
    std::vector<float> v;
    for (size_t i = 3; i < w.size(); ++i) {
      auto n = number(w[i]);
      if (!n) return Outcome::bad("not a number: " + w[i]);
      v.push_back(static_cast<float>(*n));
    }
    auto count = [&](size_t k) { return v.size() == k; };
    if (prop == "scale" && count(3)) o->transform().setLocalScale({v[0], v[1], v[2]});
    else if (prop == "position" && count(3)) o->transform().setPosition({v[0], v[1], v[2]});
    else if (prop == "rotation" && count(3)) o->transform().setLocalEulerAngles({v[0], v[1], v[2]});
    else if (prop == "anchored" && count(2) && o->rectTransform()) o->rectTransform()->setAnchoredPosition({v[0], v[1]});
    else if (prop == "color" && count(4)) {
      auto* g = o->getComponent<Graphic>();
      if (!g) return Outcome::bad(o->path() + " has no image or label");
      g->color = {v[0], v[1], v[2], v[3]};
    } else
      return Outcome::bad("set: unknown property or wrong number of values: " + prop);
    return Outcome::pass();
  }
  if (cmd == "print") {
    if (!need(2)) return Outcome::bad("usage: print ADDRESS|Type.field|pref int|float KEY");
    // "print WORD ..." registered with addCommand("print WORD", ...) by the game.
    if (auto it = commands_.find("print " + w[1]); it != commands_.end())
      return it->second.handler(*this, Args(w.begin() + 2, w.end()));
    if (w[1] == "pref") {
      if (w.size() != 4 || (w[2] != "int" && w[2] != "float")) return Outcome::bad("usage: print pref int|float KEY");
      const auto v = hooks_.getPref(unquote(w[3]), w[2] == "int");
      std::cout << (v ? v->dump() : std::string("(missing)")) << std::endl;
      return Outcome::pass();
    }
    std::string err;
    // A label prints what it shows, which is what a narrating script wants.
    if (const std::string a = unquote(w[1]); !a.empty() && a[0] == '/') {
      if (SceneObject* o = object(a, err); o && o->getComponent<Label>()) {
        std::cout << o->getComponent<Label>()->text << std::endl;
        return Outcome::pass();
      }
      err.clear();
    }
    auto v = value(unquote(w[1]), err);
    if (!v) return Outcome::bad(err);
    std::cout << (v->is_string() ? v->get<std::string>() : v->dump()) << std::endl;
    return Outcome::pass();
  }
  if (auto it = commands_.find(cmd); it != commands_.end()) return it->second.handler(*this, Args(w.begin() + 1, w.end()));
  return Outcome::bad("unknown command \"" + cmd + "\" (see --help-script)");
}

// --- addresses -----------------------------------------------------------------------------

Component* ScenarioRunner::component(const std::string& typeName) {
  const TypeInfo* t = TypeRegistry::global().find(typeName);
  if (!t) return nullptr;
  Component* fallback = nullptr;
  for (Component* c : runtime().allComponents()) {
    if (!c || c->destroyed() || TypeRegistry::global().typeOf(*c) != t) continue;
    if (c->isActiveAndEnabled()) return c;
    if (!fallback) fallback = c;
  }
  return fallback;
}

namespace {
// One step of an address after its base: .field, [index], .child(n).
struct Step {
  enum Kind { Field, Index, Child } kind;
  std::string name;
  int index = 0;
};

bool parseSteps(const std::string& s, std::vector<Step>& out, std::string& error) {
  size_t i = 0;
  while (i < s.size()) {
    if (s[i] == '[') {
      const size_t close = s.find(']', i);
      if (close == std::string::npos) return error = "missing ] in address", false;
      out.push_back({Step::Index, {}, std::stoi(s.substr(i + 1, close - i - 1))});
      i = close + 1;
    } else if (s[i] == '.') {
      size_t j = i + 1;
      while (j < s.size() && s[j] != '.' && s[j] != '[' && s[j] != '(') ++j;
      const std::string name = s.substr(i + 1, j - i - 1);
      if (name == "child" && j < s.size() && s[j] == '(') {
        const size_t close = s.find(')', j);
        if (close == std::string::npos) return error = "missing ) in address", false;
        out.push_back({Step::Child, {}, std::stoi(s.substr(j + 1, close - j - 1))});
        i = close + 1;
      } else {
        out.push_back({Step::Field, name, 0});
        i = j;
      }
    } else {
      return error = "cannot read address at \"" + s.substr(i) + "\"", false;
    }
  }
  return true;
}
}  // namespace

std::optional<json> ScenarioRunner::value(const std::string& address, std::string& error) {
  // Base: an absolute object path (up to ".child(") or a component type.
  std::string base, rest;
  if (!address.empty() && address[0] == '/') {
    const size_t c = address.find(".child(");
    base = address.substr(0, c);
    rest = c == std::string::npos ? "" : address.substr(c);
  } else {
    size_t j = 0;
    while (j < address.size() && address[j] != '.' && address[j] != '[') ++j;
    base = address.substr(0, j);
    rest = address.substr(j);
  }
  std::vector<Step> steps;
  try {
    if (!parseSteps(rest, steps, error)) return std::nullopt;
  } catch (...) {
    error = "bad index in address " + address;
    return std::nullopt;
  }
  // Current value: an object, a component, or JSON.
  SceneObject* obj = nullptr;
  Component* comp = nullptr;
  std::optional<json> val;
  if (base[0] == '/') {
    obj = runtime().find(base);
    if (!obj) return error = "no object at " + base, std::nullopt;
  } else {
    if (!TypeRegistry::global().find(base)) return error = "unknown type or address \"" + base + "\"", std::nullopt;
    comp = component(base);
    if (!comp) return error = "no " + base + " in the scene", std::nullopt;
  }
  for (const Step& s : steps) {
    if (val && val->is_string() && !val->get<std::string>().empty() && val->get<std::string>()[0] == '/' &&
        s.kind != Step::Index) {
      obj = runtime().find(val->get<std::string>());
      if (!obj) return error = "no object at " + val->get<std::string>(), std::nullopt;
      val.reset();
      comp = nullptr;
    }
    switch (s.kind) {
      case Step::Child:
        if (comp) obj = &comp->object(), comp = nullptr;
        if (!obj) return error = ".child() needs an object", std::nullopt;
        obj = obj->child(static_cast<size_t>(s.index));
        if (!obj) return error = "no child " + std::to_string(s.index) + " in " + address, std::nullopt;
        break;
      case Step::Field:
        if (comp) {
          const TypeInfo* t = TypeRegistry::global().typeOf(*comp);
          const FieldInfo* f = t ? t->field(s.name) : nullptr;
          if (!f) return error = (t ? t->name : "component") + " has no field " + s.name, std::nullopt;
          val = f->write(*comp);
          comp = nullptr;
        } else if (val && val->is_object() && val->contains(s.name)) {
          val = (*val)[s.name];
        } else {
          return error = "no field " + s.name + " in " + address, std::nullopt;
        }
        break;
      case Step::Index:
        if (!val || !val->is_array()) return error = "[" + std::to_string(s.index) + "] on a value that is no array", std::nullopt;
        if (s.index < 0 || static_cast<size_t>(s.index) >= val->size())
          return error = "index " + std::to_string(s.index) + " outside " + address, std::nullopt;
        val = (*val)[static_cast<size_t>(s.index)];
        break;
    }
  }
  if (val) return val;
  if (comp) return json(comp->object().path());
  return json(obj->path());
}

SceneObject* ScenarioRunner::object(const std::string& address, std::string& error) {
  auto v = value(address, error);
  if (!v) return nullptr;
  if (!v->is_string() || v->get<std::string>().empty() || v->get<std::string>()[0] != '/') {
    error = address + " names a value (" + show(*v) + "), not an object";
    return nullptr;
  }
  SceneObject* o = runtime().find(v->get<std::string>());
  if (!o) error = "no object at " + v->get<std::string>();
  return o;
}

// --- pointer ---------------------------------------------------------------------------------

namespace {
Graphic* graphicOf(SceneObject& o) {
  if (auto* g = o.getComponent<Graphic>()) return g;
  return o.getComponentInChildren<Graphic>();
}
}  // namespace

Outcome ScenarioRunner::pointerOn(SceneObject& o, bool down) {
  Graphic* g = graphicOf(o);
  if (!g) return Outcome::bad(o.path() + " has nothing the pointer can hit");
  const glm::vec2 at = g->screenCentre();
  const std::string key = o.path();
  if (down) {
    const int id = nextPointer_++;
    heldPointers_[key] = id;
    runtime().input().pointerDown(id, at);
  } else {
    auto it = heldPointers_.find(key);
    if (it == heldPointers_.end()) return Outcome::bad("release without hold on " + key);
    runtime().input().pointerUp(it->second, at);
    heldPointers_.erase(it);
  }
  hooks_.frame();
  return Outcome::pass();
}

Outcome ScenarioRunner::clickObject(SceneObject& o) {
  auto* b = o.getComponent<Button>();
  if (!b) return Outcome::bad(o.path() + " has no button");
  if (!o.activeInHierarchy()) return Outcome::fail("an active button at " + o.path(), "an inactive one");
  if (!b->interactable) return Outcome::fail("an interactable button at " + o.path(), "a disabled one");
  Graphic* g = graphicOf(o);
  if (!g) return Outcome::bad(o.path() + " has nothing the pointer can hit");
  const glm::vec2 at = g->screenCentre();
  Graphic* top = UiSystem::hitTest(runtime(), at);
  SceneObject* target = top ? UiSystem::pressTarget(&top->object()) : nullptr;
  if (target != &o)
    return Outcome::fail("a click on " + o.path(),
                         top ? "it covered by " + top->object().path() : std::string("nothing under the pointer"));
  const int before = b->clickCount();
  Ref<Button> ref(b);
  const int id = nextPointer_++;
  runtime().input().pointerDown(id, at);
  hooks_.frame();
  runtime().input().pointerUp(id, at);
  hooks_.frame();
  Button* after = ref.get();
  if (after && after->clickCount() == before) return Outcome::fail("a click on " + o.path(), "no click");
  return Outcome::pass();
}

Outcome ScenarioRunner::press(const std::string& address) {
  // "Type.handler(N)": the button bound to that handler.
  std::string callee = address;
  std::optional<int> arg;
  if (auto open = callee.find('('); open != std::string::npos && callee.back() == ')' && callee[0] != '/' &&
                                  callee.find(".child(") == std::string::npos) {
    auto n = number(callee.substr(open + 1, callee.size() - open - 2));
    if (!n) return Outcome::bad("bad argument in " + callee);
    arg = static_cast<int>(*n);
    callee = callee.substr(0, open);
  }
  const size_t dot = callee.find('.');
  if (callee[0] != '/' && dot != std::string::npos) {
    const std::string type = callee.substr(0, dot), handler = callee.substr(dot + 1);
    const TypeInfo* t = TypeRegistry::global().find(type);
    if (t && t->handler(handler)) {
      Button* found = nullptr;
      for (Component* c : runtime().allComponents()) {
        auto* b = dynamic_cast<Button*>(c);
        if (!b || !b->isActiveAndEnabled() || !b->interactable) continue;
        for (auto& bind : b->onClick)
          if (bind.type == type && bind.handler == handler && bind.arg == arg && bind.target.get()) found = b;
        if (found) break;
      }
      if (!found)
        return Outcome::fail("an active, interactable button bound to " + address, "none");
      return clickObject(found->object());
    }
  }
  std::string err;
  SceneObject* o = object(address, err);
  if (!o) return Outcome::bad(err);
  return clickObject(*o);
}

// --- expectations ----------------------------------------------------------------------------

Outcome ScenarioRunner::expect(const Args& w) {
  if (w.empty()) return Outcome::bad("expect what?");
  const std::string& kind = w[0];
  std::string err;
  auto opValue = [&](size_t at, const json& got, const std::string& what, double tol = 1e-4) -> Outcome {
    if (w.size() < at + 2 || !isOp(w[at])) return Outcome::bad("usage: expect " + what + " OP VALUE");
    auto want = parseValue(w[at + 1]);
    auto r = compare(got, w[at], *want, tol);
    if (!r) return Outcome::bad("cannot compare " + show(got) + " " + w[at] + " " + show(*want));
    if (*r) return Outcome::pass();
    return Outcome::fail(what + " " + w[at] + " " + show(*want), show(got));
  };

  if (kind == "pref") {
    if (w.size() >= 3 && (w[1] == "has" || w[1] == "missing")) {
      const bool has = hooks_.getPref(unquote(w[2]), true).has_value() || hooks_.getPref(unquote(w[2]), false).has_value();
      if (has == (w[1] == "has")) return Outcome::pass();
      return Outcome::fail("pref " + unquote(w[2]) + (w[1] == "has" ? " present" : " missing"),
                           has ? "present" : "missing");
    }
    if (w.size() < 5 || (w[1] != "int" && w[1] != "float")) return Outcome::bad("usage: expect pref int|float KEY OP VALUE");
    auto v = hooks_.getPref(unquote(w[2]), w[1] == "int");
    return opValue(3, v ? *v : json(nullptr), "pref " + unquote(w[2]));
  }
  if (kind == "active" || kind == "inactive" || kind == "visible") {
    if (w.size() < 2) return Outcome::bad("usage: expect " + kind + " ADDRESS");
    SceneObject* o = object(unquote(w[1]), err);
    if (!o) return kind == "inactive" && err.rfind("no object", 0) == 0 ? Outcome::pass() : Outcome::bad(err);
    const bool active = o->activeInHierarchy();
    if (kind == "active") return active ? Outcome::pass() : Outcome::fail(o->path() + " active", "inactive");
    if (kind == "inactive") return !active ? Outcome::pass() : Outcome::fail(o->path() + " inactive", "active");
    bool visible = active;
    for (SceneObject* p = o; p && visible; p = p->parent())
      if (auto* g = p->getComponent<Graphic>(); g && g->color.a <= 0.001f && p == o) visible = false;
    return visible ? Outcome::pass() : Outcome::fail(o->path() + " visible", active ? "transparent" : "inactive");
  }
  if (kind == "text") {
    if (w.size() < 4 || w[2] != "==") return Outcome::bad("usage: expect text ADDRESS == \"...\"");
    SceneObject* o = object(unquote(w[1]), err);
    if (!o) return Outcome::bad(err);
    auto* l = o->getComponent<Label>();
    if (!l) return Outcome::bad(o->path() + " has no label");
    if (l->text == unquote(w[3])) return Outcome::pass();
    return Outcome::fail("text \"" + unquote(w[3]) + "\"", "\"" + l->text + "\"");
  }
  if (kind == "field") {
    if (w.size() < 4) return Outcome::bad("usage: expect field Type.field OP VALUE");
    auto v = value(unquote(w[1]), err);
    if (!v) return Outcome::bad(err);
    return opValue(2, *v, unquote(w[1]));
  }
  if (kind == "scene") return opValue(1, runtime().activeScene(), "scene");
  if (kind == "timescale") return opValue(1, runtime().timeScale(), "time scale");
  if (kind == "listener") return opValue(1, hooks_.listenerVolume(), "listener volume");
  if (kind == "volume") {
    if (w.size() < 4) return Outcome::bad("usage: expect volume ADDRESS OP V");
    SceneObject* o = object(unquote(w[1]), err);
    if (!o) return Outcome::bad(err);
    auto v = hooks_.sourceVolume(*o);
    if (!v) return Outcome::bad(o->path() + " has no audio source");
    return opValue(2, *v, "volume of " + o->path());
  }
  if (kind == "sound") {
    if (w.size() < 5 || w[2] != "count") return Outcome::bad("usage: expect sound NAME count OP N");
    return opValue(3, hooks_.soundCount(unquote(w[1])), "sound " + unquote(w[1]) + " count");
  }
  if (kind == "log" || kind == "error") {
    const bool prefix = w.size() >= 3 && w[1] == "starts";
    if (w.size() < 2 || (prefix && w.size() < 3)) return Outcome::bad("usage: expect " + kind + " [starts] \"...\"");
    const std::string want = unquote(prefix ? w[2] : w[1]);
    // The recorder the app installed.
    LogRecorder* rec = setLogRecorder(nullptr);
    setLogRecorder(rec);
    if (!rec) return Outcome::bad("no log recorder");
    const LogLevel level = kind == "log" ? LogLevel::Info : LogLevel::Error;
    std::string last;
    for (auto& l : rec->sinceMark()) {
      if (l.level != level) continue;
      if (prefix ? l.text.rfind(want, 0) == 0 : l.text == want) return Outcome::pass();
      last = l.text;
    }
    return Outcome::fail(kind + (prefix ? " starting \"" : " \"") + want + "\"",
                         last.empty() ? "no such line" : "no such line (last: \"" + last + "\")");
  }
  if (kind == "vibrations") return opValue(1, hooks_.vibrations(), "vibrations");
  if (kind == "url" || kind == "clipboard") {
    if (w.size() < 3) return Outcome::bad("usage: expect " + kind + " ==|starts|ends \"...\"");
    const std::string got = kind == "url" ? hooks_.lastUrl() : hooks_.clipboard();
    const std::string want = unquote(w[2]);
    bool ok = false;
    if (w[1] == "==") ok = got == want;
    else if (w[1] == "starts") ok = got.rfind(want, 0) == 0;
    else if (w[1] == "ends") ok = got.size() >= want.size() && got.compare(got.size() - want.size(), want.size(), want) == 0;
    else return Outcome::bad("usage: expect " + kind + " ==|starts|ends \"...\"");
    return ok ? Outcome::pass() : Outcome::fail(kind + " " + w[1] + " \"" + want + "\"", "\"" + got + "\"");
  }
  if (kind == "quit") return hooks_.quitRequested() ? Outcome::pass() : Outcome::fail("a quit request", "none");
  if (kind == "alpha") {
    if (w.size() < 4) return Outcome::bad("usage: expect alpha ADDRESS OP V");
    SceneObject* o = object(unquote(w[1]), err);
    if (!o) return Outcome::bad(err);
    auto* g = o->getComponent<Graphic>();
    if (!g) return Outcome::bad(o->path() + " has no image or label");
    return opValue(2, g->color.a, "alpha of " + o->path(), 1e-3);
  }
  if (kind == "scale" || kind == "position" || kind == "anchored" || kind == "rotation" || kind == "color" ||
      kind == "pivot") {
    if (w.size() < 3 || w[2] != "==") return Outcome::bad("usage: expect " + kind + " ADDRESS == V...");
    SceneObject* o = object(unquote(w[1]), err);
    if (!o) return Outcome::bad(err);
    std::vector<float> got;
    if (kind == "scale") { auto s = o->transform().localScale(); got = {s.x, s.y, s.z}; }
    if (kind == "position") { auto p = o->transform().position(); got = {p.x, p.y, p.z}; }
    if (kind == "rotation") { auto e = o->transform().localEulerAngles(); got = {e.x, e.y, e.z}; }
    if (kind == "anchored" || kind == "pivot") {
      if (!o->rectTransform()) return Outcome::bad(o->path() + " has no rect transform");
      auto a = kind == "anchored" ? o->rectTransform()->anchoredPosition : o->rectTransform()->pivot;
      got = {a.x, a.y};
    }
    if (kind == "color") {
      auto* g = o->getComponent<Graphic>();
      if (!g) return Outcome::bad(o->path() + " has no image or label");
      got = {g->color.r, g->color.g, g->color.b, g->color.a};
    }
    std::vector<float> want;
    double tol = 1e-3;
    for (size_t i = 3; i < w.size(); ++i) {
      if (w[i][0] == '~') {
        auto t = number(w[i].substr(1));
        if (!t) return Outcome::bad("bad tolerance " + w[i]);
        tol = *t;
        continue;
      }
      auto n = number(w[i]);
      if (!n) return Outcome::bad("not a number: " + w[i]);
      want.push_back(static_cast<float>(*n));
    }
    if (want.size() != got.size())
      return Outcome::bad(kind + " takes " + std::to_string(got.size()) + " values");
    bool ok = true;
    for (size_t i = 0; i < got.size(); ++i) {
      double d = std::abs(static_cast<double>(got[i]) - want[i]);
      if (kind == "rotation") {
        d = std::fmod(d, 360.0);
        d = std::min(d, 360.0 - d);
      }
      ok &= d <= tol;
    }
    if (ok) return Outcome::pass();
    std::string g, x;
    for (size_t i = 0; i < got.size(); ++i) g += (i ? " " : "") + fmt(got[i]), x += (i ? " " : "") + fmt(want[i]);
    return Outcome::fail(kind + " " + x, g);
  }
  if (auto it = expectations_.find(kind); it != expectations_.end())
    return it->second.handler(*this, Args(w.begin() + 1, w.end()));
  return Outcome::bad("unknown expectation \"" + kind + "\" (see --help-script)");
}

}  // namespace vorn
