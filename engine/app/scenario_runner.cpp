/*
 * Runs line-based scripts that drive a game session and check its state. runText splits a line
 * into words, runLine finds the command's handler in a table, and an Outcome travels back that is
 * a pass, a failed check (expected and got) or a bad line (error text). The expect and until
 * commands look up a second table of checks. Addresses go through value and object, so commands
 * and checks name things the same way. Frames, preferences and sound counts are reached through
 * the hooks, and game time moves on only when a command calls the frame hook.
 */
#include "engine/app/scenario_runner.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <limits>
#include <sstream>

#include <SDL.h>

#include "engine/core/log.h"
#include "engine/core/result.h"
#include "engine/reflect/type_registry.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/ui_system.h"
#include "engine/ui/widgets.h"

namespace vorn {

using nlohmann::json;

// --- words ---------------------------------------------------------------------------------

Args splitScriptLine(const std::string& line) {
  // Words split at white space, and '#' begins a comment only where a word would start: `a#b`
  // stays one word. For `press "/Menu/Play Now" # go` the result is `press` and `"/Menu/Play Now`,
  // the second still carrying its opening quote.
  Args out;
  size_t i = 0;
  const size_t n = line.size();
  while (i < n) {
    while (i < n && std::isspace(static_cast<unsigned char>(line[i]))) ++i;
    if (i >= n || line[i] == '#') break;
    if (line[i] == '{') {  // JSON to the end of the line
      // The rest of the line is one word, so spaces, quotes and '#' inside the JSON survive; just
      // the trailing white space is trimmed.
      out.push_back(line.substr(i));
      while (!out.back().empty() && std::isspace(static_cast<unsigned char>(out.back().back()))) out.back().pop_back();
      break;
    }
    std::string w;
    if (line[i] == '"') {
      ++i;
      while (i < n && line[i] != '"') {
        // A backslash takes the next character literally, so \" puts a quote in the word and \n
        // gives a plain n, not a line break.
        if (line[i] == '\\' && i + 1 < n) ++i;
        w += line[i++];
      }
      // Steps over the closing quote. When the quote was never closed, i passes n and the outer
      // loop ends, leaving the word as read so far.
      ++i;
      // The mark keeps `"3"` a string where 3 is a number, and keeps an empty quoted word from
      // vanishing. Code that needs the bare text must go through unquote.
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
// Removes the mark left by splitScriptLine. A bare word comes back unchanged, so this may be
// applied to both sorts of word.
std::string unquote(const std::string& w) { return quoted(w) ? w.substr(1) : w; }

// Strings appear in quotes in messages, so the text "3" and the number 3 can be told apart.
std::string show(const json& j) { return j.is_string() ? "\"" + j.get<std::string>() + "\"" : j.dump(); }

bool isOp(const std::string& s) { return s == "==" || s == "!=" || s == "<" || s == "<=" || s == ">" || s == ">="; }

// A finite number filling the whole word: "nan", "inf", "1e999" and "3x" are none.
std::optional<double> number(const std::string& s) {
  // std::stod skips leading white space, which would let a quoted " 3" count as a number, so it is
  // refused first.
  if (s.empty() || std::isspace(static_cast<unsigned char>(s[0]))) return std::nullopt;
  try {
    size_t used = 0;
    const double d = std::stod(s, &used);
    // `used` is how far std::stod read: for "3x" it is 1 of 2 characters, so the word is refused.
    // "nan" parses whole but is not finite, and "1e999" makes std::stod throw, which ends in
    // nullopt too.
    if (used == s.size() && std::isfinite(d)) return d;
  } catch (...) {}
  return std::nullopt;
}

// Six significant digits, enough for a failure message: a float of 0.1 prints as 0.1 and not with
// its rounding tail.
std::string fmt(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.6g", v);
  return buf;
}

// Prints limits in full. fmt would show 2147483647 as 2.14748e+09, which is of no use in a range
// message.
std::string fmtWhole(double v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.0f", v);
  return buf;
}

// The limits of a 32-bit int as doubles, which hold both exactly, so range checks can be made
// before the value becomes an int.
constexpr double kIntMax = 2147483647.0;
constexpr double kIntMin = -2147483648.0;

// `what` opens the error message and names the command or argument at fault. A quoted number is
// accepted as well as a bare one.
Result<double> finite(const std::string& w, const std::string& what) {
  if (auto d = number(unquote(w))) return *d;
  return fail(what + ": \"" + unquote(w) + "\" is not a number");
}

// Range-checked before any cast, so no script number can overflow an int.
Result<int> whole(const std::string& w, double lo, double hi, const std::string& what) {
  auto d = finite(w, what);
  if (!d) return fail(d.error());
  // Judged by value and not by spelling, so 3.0 and 3e0 pass as 3 while 3.5 is refused.
  if (std::floor(*d) != *d) return fail(what + ": " + unquote(w) + " is not a whole number");
  if (*d < lo || *d > hi) return fail(what + ": " + unquote(w) + " is outside " + fmtWhole(lo) + " to " + fmtWhole(hi));
  return static_cast<int>(*d);
}

// Seconds as a count of 1/60 s frames.
Result<int> framesFor(const std::string& w, const std::string& what) {
  auto s = finite(w, what);
  if (!s) return fail(s.error());
  // Compared as a double before rounding, because the frame count must fit an int. The largest
  // whole number of seconds that passes is 35791394, which is 2147483640 frames.
  if (*s < 0 || *s * 60.0 > kIntMax)
    return fail(what + ": " + unquote(w) + " s is outside 0 to " + fmtWhole(std::floor(kIntMax / 60.0)) + " s");
  // Rounds to the nearest frame: 0.5 s gives 30, 0.01 s (0.6 of a frame) gives 1, and 0.008 s
  // (0.48) gives 0.
  return static_cast<int>(std::llround(*s * 60.0));
}

Result<float> finiteFloat(const std::string& w, const std::string& what) {
  auto d = finite(w, what);
  if (!d) return fail(d.error());
  // A finite double may still be beyond a float, such as 1e39, and converting it would be
  // undefined behaviour.
  if (std::abs(*d) > static_cast<double>(std::numeric_limits<float>::max()))
    return fail(what + ": " + unquote(w) + " is too large for a float");
  return static_cast<float>(*d);
}

Outcome usage(const std::string& u) { return Outcome::bad("usage: " + u); }

// Refuses too few words and names the first word too many.
Outcome wordCount(const Args& a, size_t least, size_t most, const std::string& u) {
  // Tested before the lower bound so the message can name the extra word. a[most] is the first
  // word past the limit and exists because size exceeds `most`.
  if (a.size() > most) return Outcome::bad("unexpected word \"" + unquote(a[most]) + "\" (usage: " + u + ")");
  if (a.size() < least) return usage(u);
  return Outcome::pass();
}

// Turns ~0.05 into 0.05. The ~ is required, so a stray number at the end of a line is reported as
// an unexpected word and not taken for a tolerance.
Result<double> tolerance(const std::string& w) {
  if (w.empty() || w[0] != '~') return fail("unexpected word \"" + unquote(w) + "\" (a tolerance is written ~TOL)");
  auto t = number(w.substr(1));
  if (!t || *t < 0) return fail("bad tolerance \"" + w + "\": ~ and a number of 0 or more");
  return *t;
}

// The words OP VALUE [~TOL] from a[at] to the end of the line, compared with `got`.
Outcome compareWords(const Args& a, size_t at, const json& got, const std::string& what, const std::string& u,
                     double tol = 1e-4) {
  // Counts from `at`: the operator, the value and at most one more word. With at = 2 in `int KEY
  // == 5 ~1` the line may have four or five words.
  if (auto o = wordCount(a, at + 2, at + 3, u); !o.ok) return o;
  if (!isOp(a[at])) return Outcome::bad("unknown operator \"" + a[at] + "\" (usage: " + u + ")");
  // parseValue returns a value for whatever text it is given, falling back to a plain string, so
  // the dereference needs no check.
  const json want = *ScenarioRunner::parseValue(a[at + 1]);
  if (a.size() == at + 3) {
    auto t = tolerance(a[at + 2]);
    if (!t) return Outcome::bad(t.error());
    // A tolerance against text or null would have no effect, so it is refused as a bad line before
    // it replaces the caller's default.
    if (!got.is_number() || !want.is_number()) return Outcome::bad("~TOL compares numbers only (" + what + ")");
    tol = *t;
  }
  auto r = ScenarioRunner::compare(got, a[at], want, tol);
  // compare gives nullopt when the two sides cannot be set against each other. That is a mistake
  // in the script and is reported as an error, not as a failed check.
  if (!r) return Outcome::bad("cannot compare " + what + " " + show(got) + " " + a[at] + " " + show(want));
  if (*r) return Outcome::pass();
  return Outcome::fail(what + " " + a[at] + " " + show(want), show(got));
}

// "Type.handler" or "Type.handler(N)".
struct Callee {
  std::string type, handler;
  // Empty when the text had no parentheses. That differs from an argument of 0, and call and press
  // both depend on the difference.
  std::optional<int> arg;
};

Result<Callee> parseCallee(const std::string& text, const std::string& u) {
  std::string s = text;
  Callee c;
  // `Type.handler(2)` has its argument read and cut off here, leaving `Type.handler` for the split
  // below. Empty parentheses are an error, since whole finds no number in them.
  if (auto open = s.find('('); open != std::string::npos) {
    if (s.back() != ')') return fail("bad handler call \"" + text + "\" (usage: " + u + ")");
    auto n = whole(s.substr(open + 1, s.size() - open - 2), kIntMin, kIntMax, "argument of " + text);
    if (!n) return fail(n.error());
    c.arg = *n;
    s = s.substr(0, open);
  }
  // Splits at the first dot and needs text on both sides of it, so `.handler` and `Type.` give the
  // usage line.
  const size_t dot = s.find('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == s.size()) return fail("usage: " + u);
  c.type = s.substr(0, dot);
  c.handler = s.substr(dot + 1);
  return c;
}

}  // namespace

std::optional<json> ScenarioRunner::parseValue(const std::string& text) {
  // A quoted word is always text: `"5"` becomes the string 5 and never equals the number 5.
  if (quoted(text)) return json(text.substr(1));
  if (auto d = number(text)) {
    // Whole numbers written without a dot become JSON integers, so 3 prints as 3 in messages,
    // while 3.0 stays a floating value. compare treats both as numbers, so the choice affects
    // display and not the result.
    if (std::floor(*d) == *d && text.find('.') == std::string::npos && std::abs(*d) < 2147483648.0)
      return json(static_cast<long long>(*d));
    return json(*d);
  }
  if (text == "true") return json(true);
  if (text == "false") return json(false);
  if (text == "null") return json(nullptr);
  try {
    // Catches what the earlier tests left, such as the array [1,2] written without spaces or an
    // object that ran to the end of the line.
    return json::parse(text);
  } catch (...) {
    return json(text);  // a bare word compares as a string (paths, names)
  }
}

std::optional<bool> ScenarioRunner::compare(const json& a, const std::string& op, const json& b, double tol) {
  // Integer and floating JSON values meet here as doubles. The tolerance widens ==, <= and >= and
  // narrows !=, while < and > ignore it. With tol 1e-4, 1.00005 counts as == 1 and <= 1, and it is
  // also > 1.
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
  // A number against a word is a mistake in the script, not a failed check that `!=` would pass.
  if (a.type() != b.type() && !a.is_null() && !b.is_null()) return std::nullopt;
  // Values that are not both numbers support equality alone. Null may be set against any type, so
  // a missing preference is != 3 and == null, whereas ordering null or text returns nullopt.
  if (op == "==") return a == b;
  if (op == "!=") return a != b;
  return std::nullopt;
}

// --- tables --------------------------------------------------------------------------------

void ScenarioRunner::Table::add(const std::string& name, std::string help, Handler h) {
  // `order` keeps names as first added, for the help text. Adding a name again replaces its help
  // and handler but leaves its place and makes no second listing.
  if (!entries.count(name)) order.push_back(name);
  entries[name] = {std::move(help), std::move(h)};
}

const ScenarioRunner::Entry* ScenarioRunner::Table::find(const std::string& name) const {
  auto it = entries.find(name);
  return it == entries.end() ? nullptr : &it->second;
}

std::string ScenarioRunner::Table::help() const {
  std::string s;
  for (const std::string& name : order) {
    // One entry's help may span several lines, as press and set do. Each is indented by itself so
    // the usage column stays aligned.
    std::istringstream lines(entries.at(name).help);
    for (std::string line; std::getline(lines, line);) s += "  " + line + "\n";
  }
  return s;
}

ScenarioRunner::ScenarioRunner(Hooks hooks) : hooks_(std::move(hooks)) {
  // The built-ins go in first, so a command or expectation added later under the same name takes
  // the place of the built-in one.
  addBuiltinCommands();
  addBuiltinExpectations();
  addShapeExpectations();
}

// `name` may be two words joined by one space, which runLine tries before the first word alone.
// The handler then receives just the words after both.
void ScenarioRunner::addCommand(const std::string& name, const std::string& help, Handler h) {
  commands_.add(name, help, std::move(h));
}
// Found by the first word alone, since expect makes no two-word lookup as runLine does for
// commands.
void ScenarioRunner::addExpectation(const std::string& name, const std::string& help, Handler h) {
  expectations_.add(name, help, std::move(h));
}

namespace {

// A help line: the usage, then what it does in a column of its own.
std::string helpLine(const std::string& u, const std::string& what) {
  std::string s = u;
  // Pads the usage to column 31. A usage over 28 characters gets three spaces instead, so the two
  // parts never touch. An empty usage gives 31 spaces, which makes a continuation line under the
  // description.
  s += s.size() <= 28 ? std::string(31 - s.size(), ' ') : std::string("   ");
  return s + what;
}

const char* kAddressHelp = R"(Addresses: /Path/To/Object, Type (the object it sits on; active ones first),
  Type.field, Type.field[2], Type.field.child(1), Type.records[1].name
)";

}  // namespace

std::string ScenarioRunner::help() const {
  // The 1e-4 in this text is the default of compareWords and has to change along with it.
  return "Commands (one per line; # starts a comment; \"quoted words\" may hold spaces):\n" + commands_.help() +
         kAddressHelp +
         "Expectations, after expect or until (OP is one of == != < <= > >=; numbers compare within 1e-4,\n"
         "  or within TOL when ~TOL follows the value):\n" +
         expectations_.help();
}

// --- running -------------------------------------------------------------------------------

void ScenarioRunner::frames(int n) {
  for (int i = 0; i < n; ++i) hooks_.frame();
}

void ScenarioRunner::waitSeconds(double seconds) {
  // Zero, negative, infinite and NaN durations run no frame at all.
  if (!std::isfinite(seconds) || seconds <= 0) return;
  // Capped before rounding so that the frame count fits an int. Unlike framesFor, a duration that
  // is too long is shortened here and not reported.
  frames(static_cast<int>(std::llround(std::min(seconds * 60.0, kIntMax))));
}

bool ScenarioRunner::runFile(const std::string& path) {
  std::ifstream in(path);
  if (!in) {
    std::cerr << path << ": cannot open the script\n";
    return false;
  }
  std::stringstream ss;
  // Reads the whole script before its first line runs. The path is passed on as the name that
  // opens each error message.
  ss << in.rdbuf();
  return runText(ss.str(), path);
}

bool ScenarioRunner::runText(const std::string& text, const std::string& name) {
  std::istringstream lines(text);
  std::string line;
  int number = 0;
  bool ok = true;
  while (std::getline(lines, line)) {
    // Counted before blank and comment lines are skipped, so the number in a message is the line's
    // true place in the script.
    ++number;
    const Args words = splitScriptLine(line);
    if (words.empty()) continue;
    Outcome o = runLine(words);
    if (o.ok) continue;
    // A non-empty error marks a line that could not be carried out. Without one, the line was
    // understood and its check failed, so expected and got are filled in. until relies on the same
    // distinction.
    if (!o.error.empty())
      std::cerr << name << ":" << number << ": " << o.error << "\n";
    else
      std::cerr << name << ":" << number << ": expected " << o.expected << ", got " << o.got << "\n";
    // The first line that does not pass ends the script, because later lines build on the state
    // the earlier ones left.
    ok = false;
    break;
  }
  return ok;
}

namespace {
// The handler gets the words after the name's `nameWords` words.
Outcome runEntry(const std::function<Outcome(ScenarioRunner&, const Args&)>& handler, ScenarioRunner& r, const Args& w,
                 size_t nameWords = 1) {
  // A handler that throws is a bad line, not a crash.
  try {
    // Strips the command's name, so handlers count their arguments from a[0]. For a command named
    // `print best`, nameWords is 2 and `print best 3` hands over just `3`.
    return handler(r, Args(w.begin() + static_cast<std::ptrdiff_t>(nameWords), w.end()));
  } catch (const std::exception& e) {
    return Outcome::bad(w[0] + ": " + e.what());
  }
}
}  // namespace

// `w` must hold at least one word, since w[0] is read unchecked. runText skips empty lines for
// that reason.
Outcome ScenarioRunner::runLine(const Args& w) {
  // A command added under two words ("print best") goes ahead of the one its first word names.
  if (w.size() >= 2)
    if (const Entry* e = commands_.find(w[0] + " " + w[1])) return runEntry(e->handler, *this, w, 2);
  const Entry* e = commands_.find(w[0]);
  if (!e) return Outcome::bad("unknown command \"" + w[0] + "\" (see --help-script)");
  return runEntry(e->handler, *this, w);
}

Outcome ScenarioRunner::expect(const Args& w) {
  // The words after `expect` may be none, and w[0] below needs one.
  if (w.empty()) return usage("expect KIND ... (see --help-script)");
  const Entry* e = expectations_.find(w[0]);
  if (!e) return Outcome::bad("unknown expectation \"" + w[0] + "\" (see --help-script)");
  return runEntry(e->handler, *this, w);
}

Outcome ScenarioRunner::until(const Args& a) {
  const std::string u = "until EXPECTATION within SECONDS";
  // Three words are the least that make sense: `quit within 5`. The limit is read from the end of
  // the line, so the expectation between may have any number of words.
  if (a.size() < 3 || a[a.size() - 2] != "within") return usage(u);
  auto limit = framesFor(a.back(), "until");
  if (!limit) return Outcome::bad(limit.error());
  const Args e(a.begin(), a.end() - 2);
  // Checked once before any frame runs, so a condition that already holds costs no time and
  // `within 0` is a plain check. `within 0.5` allows 30 frames and so up to 31 checks.
  Outcome last = expect(e);
  // A bad line ends the wait at once, since an error is taken as a mistake that waiting will not
  // cure. It follows that waiting for `active` on an object that does not exist yet stops
  // immediately with an error.
  for (int i = 0; i < *limit && !last.ok && last.error.empty(); ++i) {
    hooks_.frame();
    last = expect(e);
  }
  // Adds the waiting time to a failed check only. A bad line is reported as it stands.
  if (!last.ok && last.error.empty()) last.got += " after " + unquote(a.back()) + " s";
  return last;
}

// --- built-in commands ---------------------------------------------------------------------

void ScenarioRunner::addBuiltinCommands() {
  // Each built-in checks its word count before it runs; `u` is its usage line.
  using Run = std::function<Outcome(ScenarioRunner&, const Args&, const std::string&)>;
  // Wraps `run` so that the word count is checked first. The lambdas below may therefore read a[0]
  // up to a[least - 1] without a test. Everything is captured by value because the table outlives
  // this function.
  auto add = [this](const std::string& name, const std::string& u, const std::string& what, size_t least, size_t most,
                    const Run& run) {
    addCommand(name, helpLine(u, what), [u, least, most, run](ScenarioRunner& r, const Args& a) {
      if (auto o = wordCount(a, least, most, u); !o.ok) return o;
      return run(r, a, u);
    });
  };
  // Accepts quoted and bare addresses. On nullptr, `err` holds the reason, which callers pass on
  // as a bad line.
  auto objectAt = [](ScenarioRunner& r, const std::string& word, std::string& err) {
    return r.object(unquote(word), err);
  };

  add("prefs", "prefs int|float KEY VALUE", "store a preference before or during the run", 3, 3,
      [](ScenarioRunner& r, const Args& a, const std::string& u) {
        // The type word decides both the check and the store: int takes whole numbers in the int
        // range, float takes any finite number a float can hold.
        if (a[0] == "int") {
          auto v = whole(a[2], kIntMin, kIntMax, "prefs int " + unquote(a[1]));
          if (!v) return Outcome::bad(v.error());
          r.hooks_.setPrefInt(unquote(a[1]), *v);
        } else if (a[0] == "float") {
          auto v = finiteFloat(a[2], "prefs float " + unquote(a[1]));
          if (!v) return Outcome::bad(v.error());
          r.hooks_.setPrefFloat(unquote(a[1]), *v);
        } else {
          return usage(u);
        }
        return Outcome::pass();
      });
  add("boot", "boot", "start the game at the boot scene (scene 0)", 0, 0,
      [](ScenarioRunner& r, const Args&, const std::string&) {
        r.hooks_.boot();
        return Outcome::pass();
      });
  add("start", "start N", "boot, then go straight to scene N", 1, 1,
      [](ScenarioRunner& r, const Args& a, const std::string&) {
        // The scene number is checked before boot, so a bad one leaves the session as it was.
        auto n = whole(a[0], 0, kIntMax, "start");
        if (!n) return Outcome::bad(n.error());
        r.hooks_.boot();
        r.runtime().loadSceneNow(*n);
        // Success is judged by the scene that is active afterwards, so a load that did not take
        // hold shows up on this line and not in some later check.
        return r.runtime().activeScene() == *n ? Outcome::pass()
                                               : Outcome::bad("scene " + std::to_string(*n) + " did not load");
      });
  add("restart", "restart", "quit and start again on the same saved data, then boot", 0, 0,
      [](ScenarioRunner& r, const Args&, const std::string&) {
        r.hooks_.restart();
        return Outcome::pass();
      });
  add("wait", "wait SECONDS", "run frames for that much unscaled time (1/60 s frames)", 1, 1,
      [](ScenarioRunner& r, const Args& a, const std::string&) {
        // `wait 0` is valid and runs no frame; `wait 0.5` runs 30. The count depends on the
        // seconds alone, whatever the game's time scale.
        auto n = framesFor(a[0], "wait");
        if (!n) return Outcome::bad(n.error());
        r.frames(*n);
        return Outcome::pass();
      });
  add("frames", "frames N", "run N frames", 1, 1, [](ScenarioRunner& r, const Args& a, const std::string&) {
    auto n = whole(a[0], 0, kIntMax, "frames");
    if (!n) return Outcome::bad(n.error());
    r.frames(*n);
    return Outcome::pass();
  });
  // Registered directly, because its word count depends on the expectation inside it. until does
  // its own checking.
  addCommand("until", helpLine("until EXPECTATION within S", "run frames until the expectation holds (fail after S s)"),
             [](ScenarioRunner& r, const Args& a) { return r.until(a); });
  add("press", "press ADDRESS",
      "click the button at ADDRESS through pointer events\n" +
          helpLine("press Type.handler[(N)]", "click the active, interactable button bound to that handler"),
      1, 1, [](ScenarioRunner& r, const Args& a, const std::string&) { return r.press(unquote(a[0])); });
  // One body serves both names. hold leaves the pointer down across later lines until a release of
  // the same object, so a `wait` between them makes a long press.
  for (const char* name : {"hold", "release"}) {
    const bool down = std::string(name) == "hold";
    add(name, std::string(name) + " ADDRESS", down ? "pointer down over ADDRESS" : "pointer up over ADDRESS", 1, 1,
        [down, objectAt](ScenarioRunner& r, const Args& a, const std::string&) {
          std::string err;
          SceneObject* o = objectAt(r, a[0], err);
          if (!o) return Outcome::bad(err);
          return r.pointerOn(*o, down);
        });
  }
  for (const char* name : {"key", "pad"}) {
    const bool key = std::string(name) == "key";
    add(name, key ? "key NAME [down|up]" : "pad BUTTON [down|up]",
        key ? "a key by its name (Escape, Up, Space, A ...): pressed, then let go\n" +
                  helpLine("", "a frame later; down / up only hold or let go of it")
            : std::string("the same for a gamepad button (a, b, x, y, start, back, dpup ...)"),
        1, 2, [key](ScenarioRunner& r, const Args& a, const std::string& u) {
          // Checked before the key is looked up or touched, so a misspelt third word never leaves
          // a key held.
          if (a.size() == 2 && a[1] != "down" && a[1] != "up") return usage(u);
          const std::string name = unquote(a[0]);
          // The names the platform layer itself uses, so a script means what a player would press.
          const int code = key ? static_cast<int>(SDL_GetScancodeFromName(name.c_str()))
                               : static_cast<int>(SDL_GameControllerGetButtonFromString(name.c_str()));
          // The two SDL lookups fail differently: an unknown scancode is 0, while an unknown
          // button is -1 and 0 is the valid A button. A single shared test would either accept
          // unknown keys or refuse A.
          if (key ? code <= 0 : code < 0)
            return Outcome::bad(std::string(key ? "key: unknown key" : "pad: unknown gamepad button") + " \"" + name +
                                "\"");
          Input& in = r.runtime().input();
          auto set = [&](bool down) {
            if (key)
              in.setKey(code, down);
            else
              in.setGamepadButton(code, down);
          };
          // With down or up, the input changes once and one frame runs. After `key Space down` the
          // key stays held until a later `key Space up`.
          if (a.size() == 2) {
            set(a[1] == "down");
            r.hooks_.frame();
            return Outcome::pass();
          }
          set(true);
          // A frame must run between press and release, or both would fall in the same frame and
          // the game might never see the key held. The second frame lets it see the release, so a
          // plain `key` costs two frames.
          r.hooks_.frame();
          set(false);
          r.hooks_.frame();
          return Outcome::pass();
        });
  }
  add("slide", "slide ADDRESS VALUE", "set a slider's value (notifies its handlers)", 2, 2,
      [objectAt](ScenarioRunner& r, const Args& a, const std::string&) {
        // The number is read before the object is looked up, so a bad value is reported first and
        // nothing has changed.
        auto v = finiteFloat(a[1], "slide");
        if (!v) return Outcome::bad(v.error());
        std::string err;
        SceneObject* o = objectAt(r, a[0], err);
        if (!o) return Outcome::bad(err);
        auto* s = o->getComponent<Slider>();
        if (!s) return Outcome::bad(o->path() + " has no slider");
        s->setValue(*v);
        return Outcome::pass();
      });
  add("call", "call Type.handler[(N)]", "call a handler of the first component of that type", 1, 1,
      [](ScenarioRunner& r, const Args& a, const std::string& u) {
        auto c = parseCallee(unquote(a[0]), u);
        if (!c) return Outcome::bad(c.error());
        const TypeInfo* t = TypeRegistry::global().find(c->type);
        if (!t) return Outcome::bad("unknown type \"" + c->type + "\"");
        if (!t->handler(c->handler)) return Outcome::bad(c->type + " has no handler " + c->handler);
        // The handler's signature and the script must agree: an argument is required exactly when
        // the handler takes an int. A mismatch is reported here, before any component is touched.
        if (t->handler(c->handler)->takesInt != c->arg.has_value())
          return Outcome::bad(c->type + "." + c->handler + (c->arg ? " takes no argument" : " needs an argument (N)"));
        // Prefers an active component but accepts an inactive one, so a handler on a hidden object
        // can still be called.
        Component* comp = r.component(c->type);
        if (!comp) return Outcome::bad("no component " + c->type);
        // The line passes once the call has been made. What the handler achieved has to be checked
        // with an expectation.
        r.runtime().callSafely(*comp, "call", [&] { TypeRegistry::global().call(*comp, c->handler, c->arg); });
        return Outcome::pass();
      });
  add("new", "new PATH empty|image|canvas|label", "create an object (its parent must exist)", 2, 2,
      [](ScenarioRunner& r, const Args& a, const std::string& u) {
        const std::string path = unquote(a[0]);
        const size_t slash = path.rfind('/');
        // The leading slash is tested before `slash` is used, so rfind has found something by
        // then. `/` and `/Menu/` are refused because no name follows the last slash.
        if (path.empty() || path[0] != '/' || slash + 1 == path.size())
          return Outcome::bad("new: PATH must start with / and end in a name, got \"" + path + "\"");
        const std::string& kind = a[1];
        if (kind != "empty" && kind != "image" && kind != "canvas" && kind != "label") return usage(u);
        SceneObject* parent = nullptr;
        // For `/Menu/Score` slash is 5, so the parent is `/Menu` and the new object `Score`. For
        // `/Menu` slash is 0 and the object is made at the root, without a parent.
        if (slash > 0) {
          parent = r.runtime().find(path.substr(0, slash));
          if (!parent) return Outcome::bad("no parent object " + path.substr(0, slash));
        }
        // UI kinds need a rect transform. An `empty` object takes one only below a parent that has
        // one, so it can serve as a layout node in a canvas and as a plain object elsewhere.
        const bool rect = kind != "empty" || (parent && parent->rectTransform());
        SceneObject& o = r.runtime().createObject(path.substr(slash + 1), parent, rect);
        if (kind == "image") o.addComponent<Image>();
        if (kind == "label") o.addComponent<Label>();
        if (kind == "canvas") o.addComponent<Canvas>();
        return Outcome::pass();
      });
  add("add", "add ADDRESS Type {json}", "add a component with scene-file field values", 2, 3,
      [objectAt](ScenarioRunner& r, const Args& a, const std::string&) {
        std::string err;
        SceneObject* o = objectAt(r, a[0], err);
        if (!o) return Outcome::bad(err);
        // Without JSON the component is added with an empty set of field values. The JSON needs no
        // quoting, since splitScriptLine takes everything from { to the end of the line as one
        // word.
        json fields = json::object();
        if (a.size() == 3) {
          try {
            fields = json::parse(a[2]);
          } catch (const std::exception& e) {
            // The parser's own message is passed on, as it says where in the JSON the trouble
            // lies.
            return Outcome::bad(std::string("bad field JSON: ") + e.what());
          }
        }
        if (auto added = addComponentFromJson(*o, unquote(a[1]), fields); !added) return Outcome::bad(added.error());
        return Outcome::pass();
      });
  add("set", "set ADDRESS text \"...\"",
      "set a label's text\n" + helpLine("set ADDRESS tag NAME", "set an object's tag (a trigger zone's kind)") +
          "\nset ADDRESS scale|position|anchored|rotation|color V...   set an element's property",
      3, 6, [objectAt](ScenarioRunner& r, const Args& a, const std::string&) {
        std::string err;
        SceneObject* o = objectAt(r, a[0], err);
        if (!o) return Outcome::bad(err);
        const std::string& prop = a[1];
        if (prop == "tag" || prop == "text") {
          // The registered range of 3 to 6 words covers the longest form, `color` with four
          // numbers, so the text forms are held to exactly one value here.
          if (auto c = wordCount(a, 3, 3, "set ADDRESS " + prop + (prop == "tag" ? " NAME" : " \"...\"")); !c.ok)
            return c;
          if (prop == "tag") {
            o->setTag(unquote(a[2]));
            return Outcome::pass();
          }
          auto* l = o->getComponent<Label>();
          if (!l) return Outcome::bad(o->path() + " has no label");
          l->setText(unquote(a[2]));
          return Outcome::pass();
        }
        // How many numbers each property takes. A new property needs an entry here as well as a
        // branch below, because this table is what decides whether the name is known.
        const std::map<std::string, size_t> sizes = {
            {"scale", 3}, {"position", 3}, {"rotation", 3}, {"anchored", 2}, {"color", 4}};
        auto size = sizes.find(prop);
        if (size == sizes.end())
          return Outcome::bad("set: unknown property \"" + prop +
                              "\" (text, tag, scale, position, rotation, anchored, color)");
        if (a.size() != size->second + 2)
          return Outcome::bad("set " + prop + " takes " + std::to_string(size->second) + " numbers");
        // All the numbers are read before anything is set, so a bad third value does not leave a
        // half-changed element.
        std::vector<float> v;
        for (size_t i = 2; i < a.size(); ++i) {
          auto n = finiteFloat(a[i], "set " + prop);
          if (!n) return Outcome::bad(n.error());
          v.push_back(*n);
        }
        // Scale and rotation are local to the parent, while position goes through setPosition. The
        // expectations of the same names read the matching properties back.
        if (prop == "scale") o->transform().setLocalScale({v[0], v[1], v[2]});
        if (prop == "position") o->transform().setPosition({v[0], v[1], v[2]});
        if (prop == "rotation") o->transform().setLocalEulerAngles({v[0], v[1], v[2]});
        if (prop == "anchored") {
          if (!o->rectTransform()) return Outcome::bad(o->path() + " has no rect transform");
          o->rectTransform()->setAnchoredPosition({v[0], v[1]});
        }
        if (prop == "color") {
          auto* g = o->getComponent<Graphic>();
          if (!g) return Outcome::bad(o->path() + " has no image or label");
          g->color = {v[0], v[1], v[2], v[3]};
        }
        return Outcome::pass();
      });
  for (const char* name : {"enable", "disable"}) {
    const bool on = std::string(name) == "enable";
    add(name, std::string(name) + " ADDRESS", on ? "show an object" : "hide an object", 1, 1,
        [on, objectAt](ScenarioRunner& r, const Args& a, const std::string&) {
          std::string err;
          SceneObject* o = objectAt(r, a[0], err);
          if (!o) return Outcome::bad(err);
          o->setActive(on);
          return Outcome::pass();
        });
  }
  add("print", "print ADDRESS|Type.field",
      "print the value alone on one line (a label: its text)\n" +
          helpLine("print pref int|float KEY", "print a saved value, or (missing)"),
      1, 3, [objectAt](ScenarioRunner& r, const Args& a, const std::string& u) {
        // `pref` is taken as a form of its own, ahead of any address, and has its own usage line.
        // Quoting the word gives it a leading quote, and then it is read as an address.
        if (a[0] == "pref") {
          const std::string pu = "print pref int|float KEY";
          if (a.size() != 3 || (a[1] != "int" && a[1] != "float")) return usage(pu);
          const auto v = r.hooks_.getPref(unquote(a[2]), a[1] == "int");
          // A missing value is printed and still passes, since print only reports. std::endl
          // flushes, so the output appears as the script goes along.
          std::cout << (v ? v->dump() : std::string("(missing)")) << std::endl;
          return Outcome::pass();
        }
        // Up to three words are allowed for the sake of `print pref`; an address must stand alone.
        if (auto c = wordCount(a, 1, 1, u); !c.ok) return c;
        std::string err;
        // A label prints what it shows, which is what a narrating script wants.
        if (const std::string at = unquote(a[0]); !at.empty() && at[0] == '/') {
          if (SceneObject* o = objectAt(r, at, err); o && o->getComponent<Label>()) {
            std::cout << o->getComponent<Label>()->text << std::endl;
            return Outcome::pass();
          }
          // An object that is absent or has no label falls through to value, which reports the
          // failure itself, so the earlier message is dropped.
          err.clear();
        }
        auto v = r.value(unquote(a[0]), err);
        if (!v) return Outcome::bad(err);
        // Strings print without JSON quotes, so the line can be used as it is. An address that
        // names an object or a component prints that object's path.
        std::cout << (v->is_string() ? v->get<std::string>() : v->dump()) << std::endl;
        return Outcome::pass();
      });
  add("mark", "mark", "reset the counters (sounds, log, vibrations, ads)", 0, 0,
      [](ScenarioRunner& r, const Args&, const std::string&) {
        // This hook is optional: with no counters to reset the line does nothing and passes.
        if (r.hooks_.mark) r.hooks_.mark();
        return Outcome::pass();
      });
  add("say", "say \"TEXT\"", "print a line (the demo narrates with it)", 0, SIZE_MAX,
      [](ScenarioRunner&, const Args& a, const std::string&) {
        std::string text;
        // Words are joined by single spaces, so extra spaces between bare words are lost and
        // quoted text keeps its own. `say` alone prints an empty line.
        for (size_t i = 0; i < a.size(); ++i) text += (i ? " " : "") + unquote(a[i]);
        std::cout << text << std::endl;
        return Outcome::pass();
      });
  addCommand("expect", helpLine("expect ...", "check an expectation (below)"),
             [](ScenarioRunner& r, const Args& a) { return r.expect(a); });
}

// --- addresses -----------------------------------------------------------------------------

Component* ScenarioRunner::component(const std::string& typeName) {
  const TypeInfo* t = TypeRegistry::global().find(typeName);
  if (!t) return nullptr;
  Component* fallback = nullptr;
  for (Component* c : runtime().allComponents()) {
    // Compares the registered type itself, so a component registered under another type is passed
    // over even if its class derives from this one. Components already destroyed are skipped too.
    if (!c || c->destroyed() || TypeRegistry::global().typeOf(*c) != t) continue;
    // The first active, enabled component wins at once. The first inactive one is remembered and
    // returned only when the whole list holds no active one.
    if (c->isActiveAndEnabled()) return c;
    if (!fallback) fallback = c;
  }
  return fallback;
}

namespace {
// One step of an address after its base: .field, [index], .child(n).
struct Step {
  // Field uses `name`; Index and Child use `index`.
  enum Kind { Field, Index, Child } kind;
  std::string name;
  int index = 0;
};

// Breaks `.records[1].name` into Field records, Index 1, Field name. On false, `error` holds the
// reason and `out` may hold the steps read so far. std::stoi throws on text that is no number,
// which value catches.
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
      // `child` is a step of its own only when a parenthesis follows; a plain `.child` is a field
      // of that name. Another name with a parenthesis, such as `.foo(1)`, is refused on the next
      // turn of the loop.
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
    // In a path only `.child(` ends the base, so object names may contain dots and brackets. It
    // also means that a field cannot follow a path directly: fields are reached through a type
    // name.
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
    // Reached when std::stoi finds no number between the brackets, or one too large for an int.
    error = "bad index in address " + address;
    return std::nullopt;
  }
  // Current value: an object, a component, or JSON.
  SceneObject* obj = nullptr;
  // Between steps, one of obj, comp and val holds the current position. Each step clears or
  // replaces what it leaves behind, and the final returns rely on that.
  Component* comp = nullptr;
  std::optional<json> val;
  if (base[0] == '/') {
    obj = runtime().find(base);
    // The `missing` expectation recognises an absent object by the wording of this message and of
    // the `in the scene` one below, so the texts must change together with it.
    if (!obj) return error = "no object at " + base, std::nullopt;
  } else {
    if (!TypeRegistry::global().find(base)) return error = "unknown type or address \"" + base + "\"", std::nullopt;
    comp = component(base);
    if (!comp) return error = "no " + base + " in the scene", std::nullopt;
  }
  for (const Step& s : steps) {
    // A string starting with / is taken as an object's path and followed before the next step. So
    // when `Type.field` holds `/Menu`, `Type.field.child(1)` gives a child of that object. An
    // index step is left out, so it gets the message about a value that is no array.
    if (val && val->is_string() && !val->get<std::string>().empty() && val->get<std::string>()[0] == '/' &&
        s.kind != Step::Index) {
      obj = runtime().find(val->get<std::string>());
      if (!obj) return error = "no object at " + val->get<std::string>(), std::nullopt;
      val.reset();
      comp = nullptr;
    }
    switch (s.kind) {
      case Step::Child:
        // A component steps across to the object it sits on, so `Type.child(0)` means a child of
        // that object.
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
          // The field is turned into JSON here, and later steps work on that copy. Changing what
          // value returns does not change the component.
          val = f->write(*comp);
          comp = nullptr;
        } else if (val && val->is_object() && val->contains(s.name)) {
          val = (*val)[s.name];
        } else {
          return error = "no field " + s.name + " in " + address, std::nullopt;
        }
        break;
      case Step::Index:
        if (!val || !val->is_array())
          return error = "[" + std::to_string(s.index) + "] on a value that is no array", std::nullopt;
        // The sign is tested first, as a negative index cast to size_t would become a huge number.
        if (s.index < 0 || static_cast<size_t>(s.index) >= val->size())
          return error = "index " + std::to_string(s.index) + " outside " + address, std::nullopt;
        val = (*val)[static_cast<size_t>(s.index)];
        break;
    }
  }
  // With no value read, the result is a path: a component gives that of its object. object depends
  // on this to turn a type name into an object.
  if (val) return val;
  if (comp) return json(comp->object().path());
  return json(obj->path());
}

SceneObject* ScenarioRunner::object(const std::string& address, std::string& error) {
  // Works through the path text that value returns and looks it up again. A type name, a path and
  // a field that holds a path are thus all accepted, and the result is whatever object the runtime
  // finds at that path.
  auto v = value(address, error);
  if (!v) return nullptr;
  // A number, an empty string or text that does not start with / is a readable value but names no
  // object, so the message shows what was found.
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
// The object's own graphic comes first, then one found among its children, so a button whose
// picture or label sits on a child can still be hit.
Graphic* graphicOf(SceneObject& o) {
  if (auto* g = o.getComponent<Graphic>()) return g;
  return o.getComponentInChildren<Graphic>();
}
}  // namespace

Outcome ScenarioRunner::pointerOn(SceneObject& o, bool down) {
  Graphic* g = graphicOf(o);
  if (!g) return Outcome::bad(o.path() + " has nothing the pointer can hit");
  // Taken at the time of each call. If the object moved between hold and release, the pointer goes
  // up at its new centre.
  const glm::vec2 at = g->screenCentre();
  const std::string key = o.path();
  if (down) {
    // Each press gets a fresh pointer id, so several objects can be held at once. The id is kept
    // under the object's path because release must lift the same pointer that hold put down.
    const int id = nextPointer_++;
    heldPointers_[key] = id;
    runtime().input().pointerDown(id, at);
  } else {
    auto it = heldPointers_.find(key);
    // With no id stored there is no pointer to lift, so the line is wrong and not merely a failed
    // check.
    if (it == heldPointers_.end()) return Outcome::bad("release without hold on " + key);
    runtime().input().pointerUp(it->second, at);
    heldPointers_.erase(it);
  }
  // Runs one frame so that the game handles the pointer change before the next script line.
  hooks_.frame();
  return Outcome::pass();
}

Outcome ScenarioRunner::clickObject(SceneObject& o) {
  auto* b = o.getComponent<Button>();
  // Lacking a button is a bad line, while an inactive or disabled button is a failed check: the
  // address was right but the game is in another state.
  if (!b) return Outcome::bad(o.path() + " has no button");
  if (!o.activeInHierarchy()) return Outcome::fail("an active button at " + o.path(), "an inactive one");
  if (!b->interactable) return Outcome::fail("an interactable button at " + o.path(), "a disabled one");
  Graphic* g = graphicOf(o);
  if (!g) return Outcome::bad(o.path() + " has nothing the pointer can hit");
  const glm::vec2 at = g->screenCentre();
  Graphic* top = UiSystem::hitTest(runtime(), at);
  SceneObject* target = top ? UiSystem::pressTarget(&top->object()) : nullptr;
  // The click must land as a player's would. The topmost graphic at the centre is found, and the
  // object that takes a press on it must be this very one. A panel lying over the button therefore
  // fails the line and is named in the message.
  if (target != &o)
    return Outcome::fail("a click on " + o.path(),
                         top ? "it covered by " + top->object().path() : std::string("nothing under the pointer"));
  const int before = b->clickCount();
  // Held through a Ref because the click may destroy the button, for instance by loading another
  // scene. After the frames below, neither `b` nor `o` may be used before the Ref has been
  // checked.
  Ref<Button> ref(b);
  const int id = nextPointer_++;
  runtime().input().pointerDown(id, at);
  // Down and up fall in separate frames, so the interface sees a press and then a release.
  hooks_.frame();
  runtime().input().pointerUp(id, at);
  hooks_.frame();
  Button* after = ref.get();
  // A button that still exists must have counted the click. One that is gone is taken as clicked,
  // and that path does not touch `o`.
  if (after && after->clickCount() == before) return Outcome::fail("a click on " + o.path(), "no click");
  return Outcome::pass();
}

Outcome ScenarioRunner::press(const std::string& address) {
  // "Type.handler(N)": the button bound to that handler.
  if (!address.empty() && address[0] != '/' && address.find('.') != std::string::npos &&
      address.find(".child(") == std::string::npos) {
    // Drops `(N)` so that the type and handler names can be looked up by themselves.
    const std::string dotted = address.substr(0, address.find('('));
    const TypeInfo* t = TypeRegistry::global().find(dotted.substr(0, dotted.find('.')));
    // Only a known type with a handler of that name takes this way. Otherwise `Type.field` falls
    // through and is read as an address, which may hold the path of a button.
    if (t && t->handler(dotted.substr(dotted.find('.') + 1))) {
      auto c = parseCallee(address, "press Type.handler[(N)]");
      if (!c) return Outcome::bad(c.error());
      Button* found = nullptr;
      for (Component* comp : runtime().allComponents()) {
        auto* b = dynamic_cast<Button*>(comp);
        if (!b || !b->isActiveAndEnabled() || !b->interactable) continue;
        // The argument must match exactly: `Type.handler` finds only a binding without one, and
        // `Type.handler(2)` only a binding with 2. A binding whose target is gone does not count.
        for (auto& bind : b->onClick)
          if (bind.type == c->type && bind.handler == c->handler && bind.arg == c->arg && bind.target.get()) found = b;
        // When several buttons match, the first in the runtime's component order is pressed.
        if (found) break;
      }
      if (!found) return Outcome::fail("an active, interactable button bound to " + address, "none");
      // Goes through clickObject, so a button found by its handler must also be uncovered at its
      // centre.
      return clickObject(found->object());
    }
  }
  std::string err;
  SceneObject* o = object(address, err);
  if (!o) return Outcome::bad(err);
  return clickObject(*o);
}

// --- built-in expectations -----------------------------------------------------------------

void ScenarioRunner::addBuiltinExpectations() {
  using Check = std::function<Outcome(ScenarioRunner&, const Args&, const std::string&)>;
  auto add = [this](const std::string& name, const std::string& u, const std::string& what, size_t least, size_t most,
                    const Check& check) {
    // The usage line gets `expect ` in front for messages, while the help table shows the kind
    // alone. The same text appears when the check runs under until.
    addExpectation(name, helpLine(u, what), [u = "expect " + u, least, most, check](ScenarioRunner& r, const Args& a) {
      if (auto o = wordCount(a, least, most, u); !o.ok) return o;
      return check(r, a, u);
    });
  };
  // An expectation on one number: KIND OP V [~TOL].
  auto addNumber = [add](const std::string& name, const std::string& what,
                         const std::function<json(ScenarioRunner&)>& read) {
    // `read` is called at every check and not once at registration, so until sees the number
    // change from frame to frame.
    add(name, name + " OP V [~TOL]", what, 2, 3, [what, read](ScenarioRunner& r, const Args& a, const std::string& u) {
      return compareWords(a, 0, read(r), what, u);
    });
  };

  add("pref", "pref int|float KEY OP VALUE [~TOL]",
      "a saved value (a missing one reads null)\n" +
          helpLine("pref has|missing KEY", "whether a value is saved under KEY"),
      2, 5, [](ScenarioRunner& r, const Args& a, const std::string& u) {
        const std::string key = unquote(a[1]);
        if (a[0] == "has" || a[0] == "missing") {
          // The outer range of 2 to 5 words covers both `has KEY` and `int KEY OP VALUE ~TOL`, so
          // this form is narrowed to two here.
          if (auto o = wordCount(a, 2, 2, "expect pref has|missing KEY"); !o.ok) return o;
          // Asks for both kinds, as a key may be stored as an int or as a float and the script
          // does not say which.
          const bool has = r.hooks_.getPref(key, true).has_value() || r.hooks_.getPref(key, false).has_value();
          if (has == (a[0] == "has")) return Outcome::pass();
          return Outcome::fail("pref " + key + (a[0] == "has" ? " present" : " missing"), has ? "present" : "missing");
        }
        if (a[0] != "int" && a[0] != "float") return usage(u);
        auto v = r.hooks_.getPref(key, a[0] == "int");
        // A missing value is compared as null: `== null` and `!= 5` pass, while `< 5` is a bad
        // line. The operator is word 2, after the type and the key.
        return compareWords(a, 2, v ? *v : json(nullptr), "pref " + key, u);
      });
  auto addPresence = [add](const std::string& name, const std::string& what, bool wantActive) {
    add(name, name + " ADDRESS", what, 1, 1, [wantActive, name](ScenarioRunner& r, const Args& a, const std::string&) {
      std::string err;
      SceneObject* o = r.object(unquote(a[0]), err);
      if (!o) return Outcome::bad(err);
      // Takes the parents into account, so an object that is switched on below a hidden parent
      // counts as inactive.
      const bool active = o->activeInHierarchy();
      if (active == wantActive) return Outcome::pass();
      return Outcome::fail(o->path() + " " + name, active ? "active" : "inactive");
    });
  };
  addPresence("active", "the object is shown, with every parent", true);
  addPresence("inactive", "the object exists and is hidden (itself or a parent)", false);
  add("missing", "missing ADDRESS", "no object answers to ADDRESS", 1, 1,
      [](ScenarioRunner& r, const Args& a, const std::string&) {
        std::string err;
        const std::string address = unquote(a[0]);
        if (SceneObject* o = r.object(address, err)) return Outcome::fail("no object at " + address, o->path());
        // Absence passes; an address that cannot be read is still a bad line.
        const bool absent = err.rfind("no object at ", 0) == 0 || (err.rfind("no ", 0) == 0 && err.size() > 13 &&
                                                                   err.substr(err.size() - 13) == " in the scene");
        // Absence is told from a faulty address by the message that value or object left. The 13
        // is the length of both fixed parts, `no object at ` and ` in the scene`.
        return absent ? Outcome::pass() : Outcome::bad(err);
      });
  add("visible", "visible ADDRESS", "active and not fully transparent", 1, 1,
      [](ScenarioRunner& r, const Args& a, const std::string&) {
        std::string err;
        SceneObject* o = r.object(unquote(a[0]), err);
        if (!o) return Outcome::bad(err);
        const bool active = o->activeInHierarchy();
        auto* g = o->getComponent<Graphic>();
        // Only the object's own graphic is looked at. An active object without one counts as
        // visible, and an alpha of 0.001 or less counts as transparent.
        const bool visible = active && !(g && g->color.a <= 0.001f);
        return visible ? Outcome::pass() : Outcome::fail(o->path() + " visible", active ? "transparent" : "inactive");
      });
  add("text", "text ADDRESS == \"...\"", "a label's text", 3, 3,
      [](ScenarioRunner& r, const Args& a, const std::string& u) {
        if (a[1] != "==") return usage(u);
        std::string err;
        SceneObject* o = r.object(unquote(a[0]), err);
        if (!o) return Outcome::bad(err);
        auto* l = o->getComponent<Label>();
        if (!l) return Outcome::bad(o->path() + " has no label");
        // Compared as plain text and not through parseValue, so `== 10` matches a label showing
        // 10, and a label showing 10.0 fails.
        if (l->text == unquote(a[2])) return Outcome::pass();
        return Outcome::fail("text \"" + unquote(a[2]) + "\"", "\"" + l->text + "\"");
      });
  add("field", "field Type.field OP VALUE [~TOL]", "a value an address names", 3, 4,
      [](ScenarioRunner& r, const Args& a, const std::string& u) {
        std::string err;
        auto v = r.value(unquote(a[0]), err);
        if (!v) return Outcome::bad(err);
        return compareWords(a, 1, *v, unquote(a[0]), u);
      });
  add("scene", "scene OP N", "the active scene's build index", 2, 2,
      [](ScenarioRunner& r, const Args& a, const std::string& u) {
        // The count is fixed at two words, so the operator and the number are required and a
        // tolerance is refused. sound and vibrations do the same.
        return compareWords(a, 0, r.runtime().activeScene(), "scene", u);
      });
  addNumber("timescale", "time scale", [](ScenarioRunner& r) { return json(r.runtime().timeScale()); });
  addNumber("listener", "listener volume", [](ScenarioRunner& r) { return json(r.hooks_.listenerVolume()); });
  add("volume", "volume ADDRESS OP V [~TOL]", "an audio source's volume", 3, 4,
      [](ScenarioRunner& r, const Args& a, const std::string& u) {
        std::string err;
        SceneObject* o = r.object(unquote(a[0]), err);
        if (!o) return Outcome::bad(err);
        // Empty when the object has no audio source, which differs from a volume of 0 and is
        // reported as a bad line.
        auto v = r.hooks_.sourceVolume(*o);
        if (!v) return Outcome::bad(o->path() + " has no audio source");
        return compareWords(a, 1, *v, "volume of " + o->path(), u);
      });
  add("sound", "sound NAME count OP N", "one-shots of the clip NAME since the last mark", 4, 4,
      [](ScenarioRunner& r, const Args& a, const std::string& u) {
        if (a[1] != "count") return usage(u);
        const std::string name = unquote(a[0]);
        // The clip table is an optional hook. Without it a name cannot be checked, so the line is
        // refused.
        if (!r.hooks_.soundClips) return Outcome::bad("sound: this runner was given no clip table");
        const std::vector<std::string> clips = r.hooks_.soundClips();
        // A misspelt name could otherwise pass `count == 0` without testing anything. The message
        // lists the known names to help find the right one.
        if (std::find(clips.begin(), clips.end(), name) == clips.end()) {
          std::string known;
          for (const std::string& c : clips) known += (known.empty() ? "" : ", ") + c;
          return Outcome::bad("unknown sound \"" + name + "\" (known: " + (known.empty() ? "none" : known) + ")");
        }
        return compareWords(a, 2, r.hooks_.soundCount(name), "sound " + name + " count", u);
      });
  for (const char* kind : {"log", "error"}) {
    const LogLevel level = std::string(kind) == "log" ? LogLevel::Info : LogLevel::Error;
    add(kind, std::string(kind) + " [starts] \"...\"",
        std::string(level == LogLevel::Info ? "a log" : "an error") + " line (or its start) since the last mark", 1, 2,
        [kind = std::string(kind), level](ScenarioRunner&, const Args& a, const std::string& u) {
          // With two words the first must be `starts`. With one word the whole line has to match,
          // even if that word is itself "starts".
          const bool prefix = a.size() == 2;
          if (prefix && a[0] != "starts") return usage(u);
          const std::string want = unquote(a.back());
          // The recorder the app installed.
          LogRecorder* rec = setLogRecorder(nullptr);
          // Puts the recorder straight back. Swapping in nullptr is how the current one is
          // obtained, and a line logged between the two calls would miss it.
          setLogRecorder(rec);
          if (!rec) return Outcome::bad("no log recorder");
          std::string last;
          for (auto& l : rec->sinceMark()) {
            // The level must be equal, so an error line never satisfies `log`, nor an information
            // line `error`.
            if (l.level != level) continue;
            if (prefix ? l.text.rfind(want, 0) == 0 : l.text == want) return Outcome::pass();
            // Keeps the latest line of the right level for the failure message, which often shows
            // a small difference in wording.
            last = l.text;
          }
          std::string expected = kind;
          expected.append(prefix ? " starting \"" : " \"").append(want).append("\"");
          return Outcome::fail(expected, last.empty() ? "no such line" : "no such line (last: \"" + last + "\")");
        });
  }
  add("vibrations", "vibrations OP N", "vibrations since the last mark", 2, 2,
      [](ScenarioRunner& r, const Args& a, const std::string& u) {
        return compareWords(a, 0, r.hooks_.vibrations(), "vibrations", u);
      });
  for (const char* kind : {"url", "clipboard"}) {
    const bool url = std::string(kind) == "url";
    add(kind, std::string(kind) + " ==|starts|ends \"...\"", url ? "the last URL opened" : "the clipboard's text", 2, 2,
        [url, kind = std::string(kind)](ScenarioRunner& r, const Args& a, const std::string& u) {
          const std::string got = url ? r.hooks_.lastUrl() : r.hooks_.clipboard();
          const std::string want = unquote(a[1]);
          // For `ends` the size test has to come first, or the subtraction would wrap round when
          // `want` is longer than `got`. An empty `want` satisfies both starts and ends.
          bool ok = false;
          if (a[0] == "==")
            ok = got == want;
          else if (a[0] == "starts")
            ok = got.rfind(want, 0) == 0;
          else if (a[0] == "ends")
            ok = got.size() >= want.size() && got.compare(got.size() - want.size(), want.size(), want) == 0;
          else
            return usage(u);
          if (ok) return Outcome::pass();
          std::string expected = kind;
          expected.append(" ").append(a[0]).append(" \"").append(want).append("\"");
          return Outcome::fail(expected, "\"" + got + "\"");
        });
  }
  add("quit", "quit", "the game asked to quit", 0, 0, [](ScenarioRunner& r, const Args&, const std::string&) {
    return r.hooks_.quitRequested() ? Outcome::pass() : Outcome::fail("a quit request", "none");
  });
  add("alpha", "alpha ADDRESS OP V [~TOL]", "an image's or label's alpha (within 1e-3)", 3, 4,
      [](ScenarioRunner& r, const Args& a, const std::string& u) {
        std::string err;
        SceneObject* o = r.object(unquote(a[0]), err);
        if (!o) return Outcome::bad(err);
        auto* g = o->getComponent<Graphic>();
        if (!g) return Outcome::bad(o->path() + " has no image or label");
        // Uses 1e-3 in place of the usual 1e-4, the same default the color expectation has. A ~TOL
        // on the line replaces it.
        return compareWords(a, 1, g->color.a, "alpha of " + o->path(), u, 1e-3);
      });
}

void ScenarioRunner::addShapeExpectations() {
  // Vector properties: KIND ADDRESS == V... [~TOL], each value within 1e-3 by default.
  using Read = std::function<Result<std::vector<float>>(SceneObject&)>;
  // `read` must return at least `count` values when it succeeds, because the comparison indexes
  // them unchecked. An object lacking the needed part returns an error instead, which becomes a
  // bad line.
  auto add = [this](const std::string& kind, const std::string& values, const std::string& what, size_t count,
                    const Read& read) {
    const std::string u = "expect " + kind + " ADDRESS == " + values + " [~TOL]";
    addExpectation(kind, helpLine(kind + " ADDRESS == " + values + " [~TOL]", what),
                   [kind, u, count, read](ScenarioRunner& r, const Args& a) {
                     // The words are the address, ==, `count` values and perhaps a tolerance. For
                     // color with its four values that makes six or seven.
                     if (auto o = wordCount(a, 2 + count, 3 + count, u); !o.ok) return o;
                     if (a[1] != "==") return usage(u);
                     double tol = 1e-3;
                     if (a.size() == 3 + count) {
                       auto t = tolerance(a.back());
                       if (!t) return Outcome::bad(t.error());
                       tol = *t;
                     }
                     // The wanted numbers are read before the object is looked up, so a mistyped
                     // number is reported even when the object is absent.
                     std::vector<float> want;
                     for (size_t i = 2; i < 2 + count; ++i) {
                       auto n = finiteFloat(a[i], kind);
                       if (!n) return Outcome::bad(n.error());
                       want.push_back(*n);
                     }
                     std::string err;
                     SceneObject* o = r.object(unquote(a[0]), err);
                     if (!o) return Outcome::bad(err);
                     auto got = read(*o);
                     if (!got) return Outcome::bad(got.error());
                     bool ok = true;
                     for (size_t i = 0; i < count; ++i) {
                       double d = std::abs(static_cast<double>((*got)[i]) - want[i]);
                       if (kind == "rotation") {
                         // Takes the shorter way round the circle. 350 against -10 differ by 360,
                         // which becomes 0; 359 against 1 differ by 358, which becomes 2. Each
                         // axis is compared alone, so two different sets of angles for the same
                         // orientation do not match.
                         d = std::fmod(d, 360.0);
                         d = std::min(d, 360.0 - d);
                       }
                       // Every value must lie within the tolerance by itself; the differences are
                       // not added up.
                       ok &= d <= tol;
                     }
                     if (ok) return Outcome::pass();
                     // A failure lists all the values on both sides, not just the one that is off.
                     std::string g, x;
                     for (size_t i = 0; i < count; ++i)
                       g += (i ? " " : "") + fmt((*got)[i]), x += (i ? " " : "") + fmt(want[i]);
                     return Outcome::fail(kind + " " + x, g);
                   });
  };
  // Shared by anchored and pivot, which both need a rect transform and differ just in the member
  // they read.
  auto rect = [](SceneObject& o, bool anchored) -> Result<std::vector<float>> {
    if (!o.rectTransform()) return fail(o.path() + " has no rect transform");
    const glm::vec2 v = anchored ? o.rectTransform()->anchoredPosition : o.rectTransform()->pivot;
    return std::vector<float>{v.x, v.y};
  };
  add("scale", "X Y Z", "local scale", 3, [](SceneObject& o) -> Result<std::vector<float>> {
    // Local to the parent, as set by `set ADDRESS scale`. Position below is read in world space,
    // so moving a parent can change that result but not this one.
    const auto s = o.transform().localScale();
    return std::vector<float>{s.x, s.y, s.z};
  });
  add("position", "X Y Z", "world position", 3, [](SceneObject& o) -> Result<std::vector<float>> {
    const auto p = o.transform().position();
    return std::vector<float>{p.x, p.y, p.z};
  });
  add("rotation", "X Y Z", "local Euler angles in degrees (a whole turn apart counts equal)", 3,
      [](SceneObject& o) -> Result<std::vector<float>> {
        const auto e = o.transform().localEulerAngles();
        return std::vector<float>{e.x, e.y, e.z};
      });
  add("anchored", "X Y", "a rect transform's anchored position", 2, [rect](SceneObject& o) { return rect(o, true); });
  add("pivot", "X Y", "a rect transform's pivot", 2, [rect](SceneObject& o) { return rect(o, false); });
  add("color", "R G B A", "an image's or label's colour", 4, [](SceneObject& o) -> Result<std::vector<float>> {
    // Looks at the object's own graphic and not at its children, as alpha and visible do.
    auto* g = o.getComponent<Graphic>();
    if (!g) return fail(o.path() + " has no image or label");
    return std::vector<float>{g->color.r, g->color.g, g->color.b, g->color.a};
  });
}

}  // namespace vorn
