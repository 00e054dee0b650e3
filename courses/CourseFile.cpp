/*
 * Turns a course's JSON into a checked plan, or into a message for the first thing found wrong.
 * The parser goes through the top-level fields, then matches each piece with its table entry,
 * turns away fields the entry does not list, and lets a reader fill in the values within their
 * ranges. Only then are the rules about neighbouring pieces applied, because they need the whole
 * list. A plan is returned only when all these steps have passed.
 */
#include "courses/CourseFile.h"

#include <cmath>
#include <cstring>
#include <initializer_list>
#include <sstream>

#include <glm/gtc/constants.hpp>

namespace {

// One row of the table that ties a type to its spelling in files and its permitted fields. A new
// type needs a row here, a case in readPiece and, if its neighbours matter, a rule in check;
// without the row the parser reports it as unknown.
struct TypeEntry {
  CoursePieceType type;
  const char* name;
  std::initializer_list<const char*> fields;  // besides "type"
};

// Which fields each piece type takes; anything else in a piece is an error.
const TypeEntry kTypes[] = {
    {CoursePieceType::Straight, "straight", {"length", "rise", "width", "rails", "downforce", "airDrag", "speed"}},
    {CoursePieceType::Bridge, "bridge", {"length", "rise", "width", "rails", "downforce", "airDrag", "speed"}},
    {CoursePieceType::Curve,
     "curve",
     {"angle", "radius", "bank", "rise", "width", "rails", "downforce", "airDrag", "speed"}},
    {CoursePieceType::Ramp, "ramp", {"height", "angle", "width", "rails", "downforce", "airDrag", "speed"}},
    {CoursePieceType::Gap, "gap", {"length", "slowMotion", "airDrag"}},
    {CoursePieceType::Landing,
     "landing",
     {"length", "drop", "angle", "width", "rails", "downforce", "airDrag", "speed"}},
    {CoursePieceType::MegaRamp,
     "megaramp",
     {"drop", "angle", "lipAngle", "radius", "width", "rails", "downforce", "airDrag", "speed"}},
    {CoursePieceType::Checkpoint, "checkpoint", {}},
    {CoursePieceType::Finish, "finish", {"length"}},
    {CoursePieceType::Booster, "booster", {"length", "width", "rails", "speed"}},
    {CoursePieceType::Loop, "loop", {"radius", "shift", "width", "speed"}},
    {CoursePieceType::WallRide, "wallride", {"angle", "radius", "bank", "width", "rails", "speed"}},
    {CoursePieceType::HalfPipe, "halfpipe", {"length", "wall", "width", "speed"}},
    {CoursePieceType::Corkscrew, "corkscrew", {"length", "radius", "angle", "width", "speed"}},
    {CoursePieceType::Ring, "ring", {}},
    {CoursePieceType::Arch, "arch", {}},
};

// Null for an unknown name, which parse turns into its own message. The comparison is exact, so
// "Ramp" is not found.
const TypeEntry* findType(const std::string& name) {
  for (const TypeEntry& t : kTypes)
    if (name == t.name) return &t;
  return nullptr;
}

// Streams the number so that whole limits print short, 40 rather than the 40.000000 of
// std::to_string.
std::string fmt(float v) {
  std::ostringstream o;
  o << v;
  return o.str();
}

// Reads one piece; returns an error message (without the location prefix) or empty.
class PieceReader {
 public:
  // Keeps references only, so the JSON value and the piece must outlive the reader.
  PieceReader(const vorn::Json& j, CoursePiece& p) : j_(j), p_(p) {}

  // A number in [lo, hi]; absent leaves `out` as it is unless `required`.
  bool number(const char* key, float& out, float lo, float hi, bool required = false) {
    auto it = j_.find(key);
    if (it == j_.end()) {
      if (required) return fail(key, "missing (a number from " + fmt(lo) + " to " + fmt(hi) + ")");
      return true;
    }
    if (!it->is_number()) return fail(key, "must be a number, got " + it->dump());
    const double v = it->get<double>();
    // Checked as double before narrowing, so a value just past a limit is not rounded onto it. The
    // isfinite test is needed because NaN compares false with both limits. A failure leaves `out`
    // untouched.
    if (!std::isfinite(v) || v < lo || v > hi)
      return fail(key, "must be from " + fmt(lo) + " to " + fmt(hi) + ", got " + it->dump());
    out = static_cast<float>(v);
    return true;
  }
  bool flag(const char* key, bool& out) {
    auto it = j_.find(key);
    if (it == j_.end()) return true;
    if (!it->is_boolean()) return fail(key, "must be true or false, got " + it->dump());
    out = it->get<bool>();
    return true;
  }
  // Without the field the piece keeps CourseRails::Default, which no spelling in the table gives,
  // so an unset choice stays recognisable.
  bool rails() {
    auto it = j_.find("rails");
    if (it == j_.end()) return true;
    static const std::pair<const char*, CourseRails> kNames[] = {{"none", CourseRails::None},
                                                                 {"left", CourseRails::Left},
                                                                 {"right", CourseRails::Right},
                                                                 {"both", CourseRails::Both},
                                                                 {"outside", CourseRails::Outside}};
    if (it->is_string())
      for (const auto& [name, value] : kNames)
        if (it->get<std::string>() == name) {
          p_.rails = value;
          return true;
        }
    return fail("rails", "must be one of none, left, right, both, outside; got " + it->dump());
  }
  // Stores the field apart from the message because parse needs its name to look up the line. The
  // constant false lets a check record its error and return in one statement.
  bool fail(const std::string& key, const std::string& message) {
    field_ = key;
    error_ = message;
    return false;
  }
  const std::string& field() const { return field_; }
  const std::string& error() const { return error_; }

 private:
  const vorn::Json& j_;
  CoursePiece& p_;
  std::string field_, error_;
};

// Fills `p` for the type `t`, stopping at the first bad field, whose name and message stay in `r`.
// The caller must have rejected fields the type does not take, since the shared ones are read for
// every type. Optional values get their default before the call to number, which leaves them alone
// when the field is absent.
bool readPiece(const vorn::Json& j, const TypeEntry& t, CoursePiece& p, PieceReader& r) {
  p.type = t.type;
  // An absent width stays 0 and an absent airDrag stays -1, so both can be told from written
  // values, which start at 3 and 0.
  if (!r.number("width", p.width, 3.f, 40.f) || !r.rails() || !r.flag("downforce", p.downforce) ||
      !r.number("airDrag", p.airDrag, 0.f, 10.f) || !r.number("speed", p.speedKmh, 10.f, 300.f))
    return false;
  switch (t.type) {
    case CoursePieceType::Straight:
    case CoursePieceType::Bridge:
      if (!r.number("length", p.length, 1.f, 3000.f, true)) return false;
      // The limit is a fifth of the length, so the length has to be read first: 100 m allows a
      // rise from -20 to 20 m.
      if (!r.number("rise", p.rise, -0.2f * p.length, 0.2f * p.length)) return false;
      // Left at 0, the width would mean the course's own; a bridge gets a narrower default
      // instead.
      if (t.type == CoursePieceType::Bridge && !j.contains("width")) p.width = 5.5f;
      return true;
    case CoursePieceType::Curve:
      if (!r.number("angle", p.angle, -720.f, 720.f, true) || !r.number("radius", p.radius, 12.f, 3000.f, true) ||
          !r.number("bank", p.bank, -45.f, 45.f))
        return false;
      // The range above lets 0 through, which would give an arc of no length.
      if (std::abs(p.angle) < 1.f) return r.fail("angle", "must turn at least 1 degree, got " + fmt(p.angle));
      // Arc length along the path: 90 degrees at radius 70 is 1.571 * 70, about 110 m, and the
      // rise may then be up to about 22 m either way.
      p.length = glm::radians(std::abs(p.angle)) * p.radius;
      return r.number("rise", p.rise, -0.2f * p.length, 0.2f * p.length);
    case CoursePieceType::Ramp:
      if (!r.number("height", p.height, 0.5f, 40.f, true) || !r.number("angle", p.angle, 3.f, 45.f, true)) return false;
      // Twice the run of a straight incline: a parabola that starts level and reaches the angle at
      // height h covers 2h / tan(angle) of ground. Height 4 at 14 degrees gives 8 / 0.249, about
      // 32 m. The lower limit of 3 degrees keeps the divisor away from zero.
      p.length = 2.f * p.height / std::tan(glm::radians(p.angle));
      return true;
    case CoursePieceType::Gap:
      return r.number("length", p.length, 2.f, 300.f, true) && r.flag("slowMotion", p.slowMotion);
    case CoursePieceType::Landing:
      // The top slope is optional, so 12 degrees is in place before the read; length and drop must
      // be written. A negative drop puts the top above the lip.
      p.angle = 12.f;
      return r.number("length", p.length, 10.f, 500.f, true) && r.number("drop", p.drop, -30.f, 80.f, true) &&
             r.number("angle", p.angle, 0.f, 40.f);
    case CoursePieceType::MegaRamp:
      p.angle = 30.f;
      p.lipAngle = 20.f;
      p.radius = 120.f;
      if (!r.number("drop", p.drop, 5.f, 300.f, true) || !r.number("angle", p.angle, 5.f, 60.f) ||
          !r.number("lipAngle", p.lipAngle, 0.f, 45.f) || !r.number("radius", p.radius, 20.f, 1000.f))
        return false;
      // Zero is a meaning of its own rather than a small angle, so 0 and 3 pass while 2 is
      // refused. isLip later tells the two kinds of megaramp apart by this value alone.
      if (p.lipAngle > 0.f && p.lipAngle < 3.f)
        return r.fail("lipAngle", "must be 0 (a run-out to level road) or from 3 to 45, got " + fmt(p.lipAngle));
      return true;
    case CoursePieceType::Booster:
      p.length = 30.f;
      return r.number("length", p.length, 10.f, 200.f);
    case CoursePieceType::Loop:
      p.radius = 12.f;
      if (!r.number("radius", p.radius, 6.f, 40.f) || !r.number("shift", p.shift, 0.f, 60.f)) return false;
      // One full circle: the default radius of 12 gives about 75.4 m. The shift is not part of it.
      p.length = glm::two_pi<float>() * p.radius;
      return true;
    case CoursePieceType::WallRide:
      p.bank = 80.f;
      if (!r.number("angle", p.angle, -360.f, 360.f, true) || !r.number("radius", p.radius, 15.f, 300.f, true) ||
          !r.number("bank", p.bank, 70.f, 90.f))
        return false;
      // The sign only gives the side, so the minimum turn is tested on the absolute value: -30
      // passes, -20 does not.
      if (std::abs(p.angle) < 30.f) return r.fail("angle", "must turn at least 30 degrees, got " + fmt(p.angle));
      p.length = glm::radians(std::abs(p.angle)) * p.radius;
      return true;
    case CoursePieceType::HalfPipe:
      p.wall = 5.f;
      return r.number("length", p.length, 20.f, 1000.f, true) && r.number("wall", p.wall, 2.f, 12.f);
    case CoursePieceType::Corkscrew:
      p.length = 100.f;
      p.radius = 8.f;
      p.angle = 360.f;
      if (!r.number("length", p.length, 50.f, 400.f) || !r.number("radius", p.radius, 5.f, 20.f) ||
          !r.number("angle", p.angle, -360.f, 360.f))
        return false;
      // The range above has capped the size at 360, so this leaves just its two ends. Exact
      // comparison works because 360 has an exact float value; leaving the field out gives +360.
      if (std::abs(p.angle) != 360.f)
        return r.fail("angle", "must be 360 or -360 (one full roll), got " + fmt(p.angle));
      return true;
    case CoursePieceType::Checkpoint:
    case CoursePieceType::Ring:
    case CoursePieceType::Arch:
      // These mark a spot and keep length 0, so they add nothing to the road total in parse.
      return true;
    case CoursePieceType::Finish:
      p.length = 60.f;
      return r.number("length", p.length, 30.f, 400.f);
  }
  return true;
}

// Tells whether the piece ends in a jump. check relies on it in both directions: a lip needs a gap
// after it and a gap needs a lip before it. A megaramp with lipAngle 0 does not count.
bool isLip(const CoursePiece& p) {
  return p.type == CoursePieceType::Ramp || (p.type == CoursePieceType::MegaRamp && p.lipAngle > 0.f);
}

// What a booster may lead into: something that needs speed.
bool isBoosted(CoursePieceType t) {
  return t == CoursePieceType::Ramp || t == CoursePieceType::MegaRamp || t == CoursePieceType::Loop ||
         t == CoursePieceType::Corkscrew || t == CoursePieceType::WallRide;
}

}  // namespace

// Looks the type up in the same table the parser uses, so messages and files share one spelling; a
// type without a row gives "?".
const char* CourseFile::typeName(CoursePieceType type) {
  for (const TypeEntry& t : kTypes)
    if (t.type == type) return t.name;
  return "?";
}

// `piece` counts from 0 and is not checked here, so it must be a valid index; the text shows it
// plus one. For a piece whose line was never set, the line reads 0.
std::string CourseFile::where(const CoursePlan& plan, size_t piece) {
  const CoursePiece& p = plan.pieces[piece];
  return plan.path + ":" + std::to_string(p.line) + ": piece " + std::to_string(piece + 1) + " (" + typeName(p.type) +
         "): ";
}

// Walks the pieces once and stops at the first broken rule, so `error` holds one message and is
// left alone on success. The rules look at direct neighbours: a ring or checkpoint between a ramp
// and its gap fails just as a straight would. Straight, ramp, gap, landing, finish passes if the
// straight is level and at least 30 m long.
bool CourseFile::check(const CoursePlan& plan, std::string& error) {
  // Has to come first, because front() and back() below need at least one piece.
  if (plan.pieces.empty()) {
    error = plan.path + ": pieces: must be a non-empty list of pieces";
    return false;
  }
  // Order rules: a lip leads into a gap, a gap into a landing; the first piece is where the
  // cars stand; the finish ends the course.
  const auto& ps = plan.pieces;
  auto orderError = [&](size_t i, const std::string& msg) {
    error = where(plan, i) + msg;
    return false;
  };
  if (ps.front().type != CoursePieceType::Straight || ps.front().length < 30.f || ps.front().rise != 0.f)
    return orderError(0, "the course must begin with a level straight of at least 30 m: the cars stand 10 m along it");
  for (size_t i = 0; i < ps.size(); ++i) {
    const CoursePieceType t = ps[i].type;
    // Past the end Finish stands in, so the rules that need a certain successor also test the
    // index.
    const CoursePieceType next = i + 1 < ps.size() ? ps[i + 1].type : CoursePieceType::Finish;
    if (isLip(ps[i]) && (i + 1 >= ps.size() || next != CoursePieceType::Gap))
      return orderError(i, "a ramp must be followed by a gap");
    // Without this the gap would be refused one step later for not following a ramp, a message
    // that does not mention the lip angle.
    if (t == CoursePieceType::MegaRamp && !isLip(ps[i]) && next == CoursePieceType::Gap)
      return orderError(i, "a megaramp with lipAngle 0 runs out level: it cannot lead into a gap");
    if (t == CoursePieceType::Booster && (i + 1 >= ps.size() || !isBoosted(next)))
      return orderError(i, "a booster must be followed by a ramp, megaramp, loop, corkscrew or wallride");
    if (t == CoursePieceType::Gap && (i == 0 || !isLip(ps[i - 1])))
      return orderError(i, "a gap must follow a ramp or megaramp");
    if (t == CoursePieceType::Gap && (i + 1 >= ps.size() || next != CoursePieceType::Landing))
      return orderError(i, "a gap must be followed by a landing");
    if (t == CoursePieceType::Landing && (i == 0 || ps[i - 1].type != CoursePieceType::Gap))
      return orderError(i, "a landing must follow a gap");
    // Catches a finish in the middle; the test after the loop catches a course that ends in
    // something else.
    if (t == CoursePieceType::Finish && i + 1 != ps.size()) return orderError(i, "the finish must be the last piece");
  }
  if (ps.back().type != CoursePieceType::Finish) return orderError(ps.size() - 1, "the last piece must be the finish");
  return true;
}

std::optional<CoursePlan> CourseFile::load(const std::string& path, std::string& error) {
  auto file = vorn::readJsonFile(path);
  // The comma expression stores the message first and then yields nullopt as the result.
  if (!file) return error = file.error(), std::nullopt;
  return parse(*file, error);
}

// Works in two passes, top-level fields and then pieces, so the order of keys in the file does not
// matter for what is accepted. A failure sets `error` and drops the half-filled plan.
std::optional<CoursePlan> CourseFile::parse(const vorn::JsonFile& file, std::string& error) {
  const vorn::Json& root = file.root;
  auto at = [&](const std::string& pointer) { return file.path + ":" + std::to_string(file.lineOf(pointer)) + ": "; };
  if (!root.is_object()) {
    error = at("") + "a course file holds one object with \"pieces\"";
    return std::nullopt;
  }
  CoursePlan plan;
  plan.path = file.path;
  for (const auto& item : root.items()) {
    // Named, not a structured binding: the lambda below uses them.
    const std::string& key = item.key();
    const vorn::Json& value = item.value();
    const std::string ptr = "/" + vorn::pointerKey(key);
    // Returns nullopt itself, so a field's check can set the message and leave parse in one
    // statement.
    auto bad = [&](const std::string& msg) {
      error = at(ptr) + key + ": " + msg;
      return std::nullopt;
    };
    if (key == "name") {
      if (!value.is_string()) return bad("must be a string");
      plan.name = value.get<std::string>();
    } else if (key == "width") {
      // The type test comes first so that get is reached only for numbers; the other numeric
      // fields keep this order too.
      if (!value.is_number() || value.get<double>() < 4.0 || value.get<double>() > 40.0)
        return bad("must be a number from 4 to 40, got " + value.dump());
      plan.width = value.get<float>();
    } else if (key == "timeLimit") {
      // Zero is refused although it is also the default, so a loaded plan with 0 is one whose file
      // gave no limit.
      if (!value.is_number() || value.get<double>() <= 0.0 || value.get<double>() > 3600.0)
        return bad("must be a number of seconds above 0 (at most 3600), got " + value.dump());
      plan.timeLimit = value.get<float>();
    } else if (key == "accent") {
      if (!value.is_array() || value.size() != 3) return bad("must be [r, g, b] with values from 0 to 1");
      for (int i = 0; i < 3; ++i) {
        if (!value[i].is_number() || value[i].get<double>() < 0.0 || value[i].get<double>() > 1.0)
          return bad("must be [r, g, b] with values from 0 to 1, got " + value.dump());
        plan.accent[i] = value[i].get<float>();
      }
    } else if (key == "height") {
      if (!value.is_number() || value.get<double>() < 0.0 || value.get<double>() > 2000.0)
        return bad("must be a number of metres from 0 to 2000, got " + value.dump());
      plan.height = value.get<float>();
    } else if (key == "signature") {
      // Only a rough bound, since the pieces may not have been seen yet; the comparison with their
      // real number follows once they are read.
      if (!value.is_number_integer() || value.get<int64_t>() < 1 || value.get<int64_t>() > 10000)
        return bad("must be the number of a piece (from 1), got " + value.dump());
      plan.signature = value.get<int>();
    } else if (key == "pieces") {
      // Only the shape is checked here; the pieces themselves are read after this loop.
      if (!value.is_array() || value.empty()) return bad("must be a non-empty list of pieces");
    } else if (key == "medals") {
      const char* usage = "must be {\"author\": S, \"gold\": S, \"silver\": S}, seconds with author <= gold <= silver";
      // Exactly three entries, with all three names found below, means no other key can be
      // present, so unknown names need no test of their own.
      if (!value.is_object() || value.size() != 3) return bad(usage);
      float* slots[3] = {&plan.medals.author, &plan.medals.gold, &plan.medals.silver};
      const char* names[3] = {"author", "gold", "silver"};
      for (int i = 0; i < 3; ++i) {
        auto v = value.find(names[i]);
        if (v == value.end() || !v->is_number() || v->get<double>() <= 0.0)
          return bad(usage + std::string(", got ") + value.dump());
        *slots[i] = v->get<float>();
      }
      // Equal times are allowed: 30, 30, 35 passes, while 31, 30, 35 does not.
      if (plan.medals.author > plan.medals.gold || plan.medals.gold > plan.medals.silver)
        return bad(usage + std::string(", got ") + value.dump());
    } else if (key != "comment") {
      return bad("unknown field (known: name, width, timeLimit, accent, height, signature, pieces, medals, comment)");
    }
  }
  auto pieces = root.find("pieces");
  if (pieces == root.end()) {
    error = at("") + "pieces: missing";
    return std::nullopt;
  }
  // Real courses have a few dozen pieces and a few kilometres of road; the caps keep a
  // damaged or hostile file from taking minutes and gigabytes to build.
  if (pieces->size() > kMaxPieces) {
    error = at("/pieces") + "pieces: " + std::to_string(pieces->size()) + " pieces, at most " +
            std::to_string(kMaxPieces) + " are allowed";
    return std::nullopt;
  }
  double roadLength = 0.0;
  for (size_t i = 0; i < pieces->size(); ++i) {
    const std::string ptr = "/pieces/" + std::to_string(i);
    const vorn::Json& j = (*pieces)[i];
    const std::string prefix = at(ptr) + "piece " + std::to_string(i + 1);
    if (!j.is_object()) {
      error = prefix + ": must be an object with a \"type\"";
      return std::nullopt;
    }
    auto type = j.find("type");
    // A missing, non-string or unknown type ends as null here; the message below tells missing
    // from the rest.
    const TypeEntry* t = type != j.end() && type->is_string() ? findType(type->get<std::string>()) : nullptr;
    if (!t) {
      error = prefix + ": type: " + (type == j.end() ? std::string("missing") : "unknown " + type->dump()) +
              " (known: straight, curve, bridge, ramp, gap, landing, megaramp, booster, loop, wallride, halfpipe, "
              "corkscrew, ring, arch, checkpoint, finish)";
      return std::nullopt;
    }
    const std::string named = prefix + " (" + t->name + "): ";
    // The reader only asks for fields it knows, so a misspelt optional field would otherwise go
    // unnoticed and its default be used. This must run before readPiece, which would accept a
    // width even on a checkpoint.
    for (const auto& [key, value] : j.items()) {
      if (key == "type" || key == "comment") continue;
      bool known = false;
      for (const char* f : t->fields) known = known || key == f;
      if (!known) {
        std::string list;
        for (const char* f : t->fields) list += (list.empty() ? "" : ", ") + std::string(f);
        error = at(ptr + "/" + vorn::pointerKey(key)) + "piece " + std::to_string(i + 1) + " (" + t->name +
                "): " + key + ": unknown field" +
                (list.empty() ? " (this piece takes none)" : " (known: " + list + ")");
        return std::nullopt;
      }
    }
    CoursePiece p;
    // Set before the plan is checked, because where() prints it in the messages about order.
    p.line = file.lineOf(ptr);
    PieceReader r(j, p);
    if (!readPiece(j, *t, p, r)) {
      error = at(ptr + "/" + vorn::pointerKey(r.field())) + "piece " + std::to_string(i + 1) + " (" + t->name +
              "): " + r.field() + ": " + r.error();
      return std::nullopt;
    }
    roadLength += p.length;
    // Tested after each piece so that the message names the one that crosses the limit of 30 km.
    if (roadLength > kMaxRoadMetres) {
      error = at(ptr) + "piece " + std::to_string(i + 1) + " (" + t->name + "): the course is longer than " +
              std::to_string(static_cast<int>(kMaxRoadMetres / 1000.f)) + " km at this piece";
      return std::nullopt;
    }
    plan.pieces.push_back(p);
  }

  // A signature of 0, none named, passes; in a course of 12 pieces 12 passes and 13 does not.
  if (plan.signature > static_cast<int>(plan.pieces.size())) {
    error = at("/signature") + "signature: piece " + std::to_string(plan.signature) +
            " does not exist (the course has " + std::to_string(plan.pieces.size()) + ")";
    return std::nullopt;
  }
  // Runs last because a gap can only be judged with the pieces on both sides of it at hand.
  if (!check(plan, error)) return std::nullopt;
  return plan;
}
