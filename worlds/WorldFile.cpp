/*
 * Turns a worlds JSON document into a WorldPlan, or into a single error message and an empty
 * result. Loading reads the file and hands it to parsing, which checks the root fields, fills one
 * WorldTheme per named theme through the Reader, and then resolves each level's theme name to an
 * index. Themes have to be parsed before levels, because the levels are looked up among the themes
 * already in the plan. The Reader remembers the first failure in a flag, after which its value
 * readers do nothing, so a run of reads needs only one check at the end.
 */
#include "worlds/WorldFile.h"

#include <cmath>
#include <initializer_list>
#include <sstream>

namespace {

// Default stream formatting keeps limits short in messages: 10000.0 prints as "10000", where
// std::to_string would print "10000.000000".
std::string fmt(double v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

std::string list(std::initializer_list<const char*> names) {
  std::string s;
  for (const char* n : names) s += (s.empty() ? "" : ", ") + std::string(n);
  return s;
}

// Reads one file; the first error wins and carries "path:line: where: message".
class Reader {
 public:
  // Only references are kept, so both the file and the error string must outlive the reader.
  Reader(const vorn::JsonFile& file, std::string& error) : file_(file), error_(error) {}

  bool failed() const { return failed_; }

  // Returns false in all cases, which lets callers fail and return in one expression. A second
  // failure leaves the first message in place. `pointer` is the JSON path used to find the line,
  // while `where` is the dotted name shown to the user.
  bool fail(const std::string& pointer, const std::string& where, const std::string& message) {
    if (!failed_) error_ = file_.path + ":" + std::to_string(file_.lineOf(pointer)) + ": " + where + ": " + message;
    failed_ = true;
    return false;
  }

  // An object holding exactly the fields `known` (plus "comment").
  const vorn::Json* section(const vorn::Json& parent, const std::string& pointer, const std::string& where,
                            const char* key, std::initializer_list<const char*> known) {
    // This does not test failed_ itself, so callers skip it once something has gone wrong.
    auto it = parent.find(key);
    const std::string ptr = pointer + "/" + key, at = where + "." + key;
    // A missing field has no line of its own, so the error points at the parent object.
    if (it == parent.end()) return fail(pointer, where, std::string(key) + ": missing"), nullptr;
    if (!it->is_object()) return fail(ptr, at, "must be an object with " + list(known)), nullptr;
    // Unknown fields are looked for before missing ones, so a misspelt "horizn" is reported as
    // unknown instead of as a missing "horizon".
    for (const auto& [k, v] : it->items()) {
      bool ok = k == "comment";
      for (const char* n : known) ok = ok || k == n;
      if (!ok)
        return fail(ptr + "/" + vorn::pointerKey(k), at + "." + k, "unknown field (known: " + list(known) + ")"),
               nullptr;
    }
    // Past this loop each known field is present, and that is why the value readers can use
    // at(key) without an existence check.
    for (const char* n : known)
      if (!it->contains(n)) return fail(ptr, at, std::string(n) + ": missing"), nullptr;
    // Points into the parsed document, so it is valid only while that document lives unchanged.
    return &*it;
  }

  void color(const vorn::Json& j, const std::string& pointer, const std::string& where, const char* key,
             glm::vec3& out) {
    // After an earlier failure the output keeps its previous value; the same holds for the other
    // value readers.
    if (failed_) return;
    const vorn::Json& v = j.at(key);
    bool ok = v.is_array() && v.size() == 3;
    // The loop tests `ok` before it indexes, so a value that is not an array of three is never
    // subscripted.
    for (size_t i = 0; ok && i < 3; ++i)
      ok = v[i].is_number() && v[i].get<double>() >= 0.0 && v[i].get<double>() <= 1.0;
    if (!ok) {
      fail(pointer + "/" + key, where + "." + key, "must be [r, g, b] with values from 0 to 1, got " + v.dump());
      return;
    }
    out = {v[0].get<float>(), v[1].get<float>(), v[2].get<float>()};
  }

  void number(const vorn::Json& j, const std::string& pointer, const std::string& where, const char* key, float& out,
              double lo, double hi) {
    if (failed_) return;
    const vorn::Json& v = j.at(key);
    // Both limits are inclusive. The isfinite test is needed because NaN compares false with both
    // limits and would otherwise pass.
    if (!v.is_number() || !std::isfinite(v.get<double>()) || v.get<double>() < lo || v.get<double>() > hi) {
      fail(pointer + "/" + key, where + "." + key,
           "must be a number from " + fmt(lo) + " to " + fmt(hi) + ", got " + v.dump());
      return;
    }
    out = v.get<float>();
  }

  void count(const vorn::Json& j, const std::string& pointer, const std::string& where, const char* key, int& out,
             int hi) {
    if (failed_) return;
    const vorn::Json& v = j.at(key);
    // The value is compared as long long before it is narrowed to int, so a number too big for int
    // is refused instead of wrapping. A number written as 3.0 is not an integer here and is
    // refused too.
    if (!v.is_number_integer() || v.get<long long>() < 0 || v.get<long long>() > hi) {
      fail(pointer + "/" + key, where + "." + key,
           "must be a whole number from 0 to " + std::to_string(hi) + ", got " + v.dump());
      return;
    }
    out = v.get<int>();
  }

  // One of `names` (their index into the enum).
  template <class E>
  void choice(const vorn::Json& j, const std::string& pointer, const std::string& where, const char* key, E& out,
              std::initializer_list<const char*> names) {
    if (failed_) return;
    const vorn::Json& v = j.at(key);
    // The position in `names` becomes the enum value, so each list must follow its enum's
    // declaration order. For the ground pattern, "checker" is second, giving 1, which is
    // WorldGroundPattern::Checker.
    int i = 0;
    for (const char* n : names) {
      if (v.is_string() && v.get<std::string>() == n) {
        out = static_cast<E>(i);
        return;
      }
      ++i;
    }
    fail(pointer + "/" + key, where + "." + key, "unknown " + v.dump() + " (known: " + list(names) + ")");
  }

  // Reads the sections in a fixed order, so when several are wrong the earliest in this order is
  // the one reported. On failure `t` may be partly filled, and the caller has to drop it.
  void theme(const vorn::Json& j, const std::string& ptr, const std::string& at, WorldTheme& t) {
    if (const vorn::Json* s = section(j, ptr, at, "sky", {"top", "horizon", "below"})) {
      const std::string p = ptr + "/sky", w = at + ".sky";
      color(*s, p, w, "top", t.skyTop);
      color(*s, p, w, "horizon", t.skyHorizon);
      color(*s, p, w, "below", t.skyBelow);
    }
    // Once a read has failed the section pointer is null, which skips the remaining blocks.
    if (const vorn::Json* s = failed_ ? nullptr : section(j, ptr, at, "fog", {"color", "start", "end"})) {
      const std::string p = ptr + "/fog", w = at + ".fog";
      color(*s, p, w, "color", t.fogColor);
      number(*s, p, w, "start", t.fogStart, 0.0, 10000.0);
      number(*s, p, w, "end", t.fogEnd, 1.0, 10000.0);
      // The two ends are compared only when both were read, since a failed read leaves its default
      // behind. Equal values are refused: start 300 with end 300 is an error, end 301 is accepted.
      if (!failed_ && t.fogEnd <= t.fogStart)
        fail(p + "/end", w + ".end", "must be beyond start (" + fmt(t.fogStart) + "), got " + fmt(t.fogEnd));
    }
    if (const vorn::Json* s =
            failed_ ? nullptr : section(j, ptr, at, "light", {"sun", "ambientSky", "ambientGround"})) {
      const std::string p = ptr + "/light", w = at + ".light";
      color(*s, p, w, "sun", t.sun);
      color(*s, p, w, "ambientSky", t.ambientSky);
      color(*s, p, w, "ambientGround", t.ambientGround);
    }
    if (const vorn::Json* s =
            failed_ ? nullptr : section(j, ptr, at, "ground", {"color", "color2", "pattern", "cell", "shine"})) {
      const std::string p = ptr + "/ground", w = at + ".ground";
      color(*s, p, w, "color", t.ground);
      color(*s, p, w, "color2", t.ground2);
      choice(*s, p, w, "pattern", t.groundPattern, {"none", "checker", "grid"});
      number(*s, p, w, "cell", t.groundCell, 1.0, 1000.0);
      number(*s, p, w, "shine", t.groundShine, 0.0, 1.0);
    }
    if (const vorn::Json* s =
            failed_ ? nullptr : section(j, ptr, at, "scenery", {"kind", "color", "color2", "count", "height"})) {
      const std::string p = ptr + "/scenery", w = at + ".scenery";
      choice(*s, p, w, "kind", t.scenery, {"peaks", "mesas", "islands", "skyline"});
      color(*s, p, w, "color", t.sceneryColor);
      color(*s, p, w, "color2", t.sceneryColor2);
      count(*s, p, w, "count", t.sceneryCount, 400);
      const vorn::Json& h = s->at("height");
      // The size test comes before the elements are touched. Equal heights are allowed, so [50,
      // 50] gives pieces of one fixed height.
      const bool ok = h.is_array() && h.size() == 2 && h[0].is_number() && h[1].is_number() &&
                      h[0].get<double>() >= 1.0 && h[1].get<double>() >= h[0].get<double>() &&
                      h[1].get<double>() <= 2000.0;
      // An earlier failure in this section must neither be followed by a second report nor let the
      // heights be stored.
      if (!failed_ && !ok)
        fail(p + "/height", w + ".height", "must be [lowest, highest] in metres, 1 to 2000, got " + h.dump());
      else if (!failed_) {
        t.sceneryMin = h[0].get<float>();
        t.sceneryMax = h[1].get<float>();
      }
    }
    if (const vorn::Json* s = failed_ ? nullptr : section(j, ptr, at, "clouds", {"color", "count"})) {
      const std::string p = ptr + "/clouds", w = at + ".clouds";
      color(*s, p, w, "color", t.cloudColor);
      count(*s, p, w, "count", t.cloudCount, 400);
    }
  }

 private:
  const vorn::JsonFile& file_;
  std::string& error_;
  // Never reset, so a reader serves one document and cannot be reused after a failure.
  bool failed_ = false;
};

}  // namespace

// A read error is passed on as it came; content errors come from parse().
std::optional<WorldPlan> WorldFile::load(const std::string& path, int levelCount, std::string& error) {
  auto file = vorn::readJsonFile(path);
  if (!file) {
    error = file.error();
    return std::nullopt;
  }
  return parse(*file, levelCount, error);
}

std::optional<WorldPlan> WorldFile::parse(const vorn::JsonFile& file, int levelCount, std::string& error) {
  Reader r(file, error);
  const vorn::Json& root = file.root;
  if (!root.is_object()) {
    r.fail("", "worlds", "a worlds file holds one object with \"themes\" and \"levels\"");
    return std::nullopt;
  }
  // Stray root fields are refused before the themes are read, so a misspelt "theme" is named as
  // unknown.
  for (const auto& [key, value] : root.items())
    if (key != "themes" && key != "levels" && key != "comment") {
      r.fail("/" + vorn::pointerKey(key), key, "unknown field (known: themes, levels, comment)");
      return std::nullopt;
    }
  auto themes = root.find("themes");
  // An empty object is refused as well, since no level could then name a theme.
  if (themes == root.end() || !themes->is_object() || themes->empty()) {
    r.fail(themes == root.end() ? "" : "/themes", "themes",
           themes == root.end() ? "missing" : "must be an object of named themes");
    return std::nullopt;
  }
  WorldPlan plan;
  plan.path = file.path;
  for (const auto& [name, value] : themes->items()) {
    const std::string ptr = "/themes/" + vorn::pointerKey(name), at = "themes." + name;
    // theme() searches this value for its sections, so it must be known to be an object first.
    if (!value.is_object()) {
      r.fail(ptr, at, "must be an object with sky, fog, light, ground, scenery, clouds");
      return std::nullopt;
    }
    // Only unknown sections are caught here; a missing one is reported when theme() asks for it.
    for (const auto& [k, v] : value.items())
      if (k != "sky" && k != "fog" && k != "light" && k != "ground" && k != "scenery" && k != "clouds" &&
          k != "comment") {
        r.fail(ptr + "/" + vorn::pointerKey(k), at + "." + k,
               "unknown field (known: sky, fog, light, ground, scenery, clouds, comment)");
        return std::nullopt;
      }
    WorldTheme t;
    t.name = name;
    t.line = file.lineOf(ptr);
    r.theme(value, ptr, at, t);
    if (r.failed()) return std::nullopt;
    // The position in this vector is the number the levels store, so the themes must not be
    // reordered afterwards.
    plan.themes.push_back(t);
  }

  auto levels = root.find("levels");
  if (levels == root.end()) {
    r.fail("", "levels", "missing (one theme name per level)");
    return std::nullopt;
  }
  // The array test comes first, so size() is compared only for a real list. With 12 levels, a list
  // of 11 names fails with "got 11 entries".
  if (!levels->is_array() || static_cast<int>(levels->size()) != levelCount) {
    r.fail("/levels", "levels",
           "must list one theme name for each of the " + std::to_string(levelCount) + " levels, got " +
               (levels->is_array() ? std::to_string(levels->size()) + " entries" : levels->dump()));
    return std::nullopt;
  }
  for (size_t i = 0; i < levels->size(); ++i) {
    const vorn::Json& v = (*levels)[i];
    // Theme names are object keys and so unique, which means at most one can match. An entry that
    // is not a string matches nothing and ends in the same "unknown theme" error.
    int found = -1;
    for (size_t t = 0; t < plan.themes.size(); ++t)
      if (v.is_string() && v.get<std::string>() == plan.themes[t].name) found = static_cast<int>(t);
    if (found < 0) {
      std::string names;
      for (const WorldTheme& t : plan.themes) names += (names.empty() ? "" : ", ") + t.name;
      r.fail("/levels/" + std::to_string(i), "levels[" + std::to_string(i) + "] (level " + std::to_string(i + 1) + ")",
             "unknown theme " + v.dump() + " (known: " + names + ")");
      return std::nullopt;
    }
    // Entries are added in level order and each is a valid theme index. WorldPlan::themeOf relies
    // on this, as it indexes both vectors without a check.
    plan.levels.push_back(found);
  }
  return plan;
}
