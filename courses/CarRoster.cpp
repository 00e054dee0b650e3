/*
 * Loads a garage's worth of cars from a JSON roster and refuses the whole file at the first fault,
 * with a message giving path, line, car and field. Loading reads the file and hands it to parsing,
 * which checks the top level, then runs one reader per car and applies the rules that span cars:
 * unique names and rising prices. The number groups are driven by tables of name, range and member
 * accessor, so reading, range checks and error texts share one source. The game's own roster is
 * loaded on first request and cached in function-local statics until the asset root is set again.
 */
#include "courses/CarRoster.h"

#include <functional>
#include <set>

#include "engine/core/log.h"

namespace {

struct Range {
  float min, max;
};

// A number field of one of the car's groups, with the range a playable car stays in.
struct NumberField {
  // The JSON key inside the group, matched exactly and also quoted in error messages.
  const char* name;
  Range range;
  // Gives a reference into whichever car is passed, so one shared table can write to every car.
  std::function<float&(RosterCar&)> slot;
};

// Handling keys, their ranges and where each value lands. A tunable added here is at once read,
// range-checked and listed in the unknown-field message.
const std::vector<NumberField>& handlingFields() {
  using P = vorn::CarParams;
  // Wraps a pointer to member in a lambda that applies it to the handling part of the car it is
  // given.
  auto of = [](float P::*m) { return [m](RosterCar& c) -> float& { return c.handling.*m; }; };
  static const std::vector<NumberField> fields = {
      {"mass", {500, 4000}, of(&P::mass)},
      {"engineForce", {2000, 30000}, of(&P::engineForce)},
      {"reverseForce", {500, 20000}, of(&P::reverseForce)},
      {"brakeForce", {2000, 40000}, of(&P::brakeForce)},
      {"topSpeedKmh", {60, 400}, of(&P::topSpeedKmh)},
      {"grip", {0.5f, 5}, of(&P::grip)},
      {"maxSteerDeg", {10, 45}, of(&P::maxSteerDeg)},
      {"highSpeedSteerDeg", {2, 45}, of(&P::highSpeedSteerDeg)},
      {"steerRateDeg", {30, 720}, of(&P::steerRateDeg)},
      {"nitrousForce", {0, 30000}, of(&P::nitrousForce)},
      {"nitrousTopSpeedKmh", {60, 500}, of(&P::nitrousTopSpeedKmh)},
      {"suspensionStiffness", {5, 200}, of(&P::suspensionStiffness)},
      {"rollInfluence", {0, 1}, of(&P::rollInfluence)},
  };
  return fields;
}

// The same kind of table for the body's measurements. The style is text, so it is not listed here
// and must be taken out of the group before the table is applied.
const std::vector<NumberField>& shapeFields() {
  auto of = [](float CarShape::*m) { return [m](RosterCar& c) -> float& { return c.shape.*m; }; };
  static const std::vector<NumberField> fields = {
      {"length", {2.5f, 7}, of(&CarShape::length)},
      {"width", {1.2f, 3}, of(&CarShape::width)},
      {"height", {0.3f, 1.5f}, of(&CarShape::height)},
      {"nose", {0, 1}, of(&CarShape::nose)},
      {"cabinLength", {0.5f, 5}, of(&CarShape::cabinLength)},
      {"cabinHeight", {0.2f, 1.5f}, of(&CarShape::cabinHeight)},
      {"cabinOffset", {-2, 2}, of(&CarShape::cabinOffset)},
      {"cabinSlope", {0, 0.9f}, of(&CarShape::cabinSlope)},
      {"spoiler", {0, 1}, of(&CarShape::spoiler)},
      {"wheelRadius", {0.2f, 0.8f}, of(&CarShape::wheelRadius)},
      {"wheelBase", {1.5f, 5}, of(&CarShape::wheelBase)},
  };
  return fields;
}

// The order must match the cases of colorSlot, because a name's index here picks the member there.
const char* const kColorNames[] = {"body", "cabin", "accent", "wheels"};

// Takes an index into kColorNames. Every value other than 0, 1 and 2 yields the wheels, so callers
// must rule out a failed lookup first.
glm::vec3& colorSlot(CarColors& c, int i) {
  switch (i) {
    case 0:
      return c.body;
    case 1:
      return c.cabin;
    case 2:
      return c.accent;
    default:
      return c.wheels;
  }
}

std::string listOf(const std::vector<NumberField>& fields) {
  std::string s;
  for (const NumberField& f : fields) s += (s.empty() ? "" : ", ") + std::string(f.name);
  return s;
}

// Prints a number without padding zeros. 0.5 becomes "0.500000" and is cut to "0.5"; 4000 becomes
// "4000.000000", is cut to "4000." and then loses the point. The point stops the trimming, so
// zeros of the whole part survive.
std::string number(float v) {
  std::string s = std::to_string(v);
  s.erase(s.find_last_not_of('0') + 1);
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}

// Indexed by the numeric value of CarStyle in both directions, so the order has to follow the
// enumerators. The style error message in CarReader spells out the same names by hand and has to
// change with this list.
constexpr const char* kStyleNames[] = {"coupe", "hatchback", "muscle", "pickup", "buggy", "sports", "monster"};

// Accepts 1 to 40 characters.
bool validName(const std::string& s) {
  if (s.empty() || s.size() > 40) return false;
  for (char c : s)
    if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
  return true;
}

// Reads one car; `fail(pointer, message)` records the error and returns false.
class CarReader {
 public:
  // Keeps references to the file and the error string, so both must outlive the reader.
  CarReader(const vorn::JsonFile& file, size_t index, std::string& error)
      : file_(file), index_(index), error_(error), base_("/cars/" + std::to_string(index)) {}

  // The pointer is relative to this car: "/price" on car 2 looks up the line of "/cars/2/price",
  // and an empty pointer means the car itself. Returning false lets callers report and leave in
  // one statement.
  bool fail(const std::string& pointer, const std::string& field, const std::string& message) {
    error_ = file_.path + ":" + std::to_string(file_.lineOf(base_ + pointer)) + ": car " + std::to_string(index_) +
             ": " + field + ": " + message;
    return false;
  }

  // Fills the car as it goes, so after a false return it may be half written and must be dropped.
  bool read(const vorn::Json& j, RosterCar& car) {
    car.line = file_.lineOf(base_);
    if (!j.is_object()) return fail("", "car", "must be an object with name, price, handling, colors and shape");
    // Checked before any value is read, since the loop below only visits keys that are present and
    // would not notice an absent one.
    for (const char* required : {"name", "price", "handling", "colors", "shape"})
      if (!j.contains(required)) return fail("", required, "missing");
    for (const auto& [key, value] : j.items()) {
      const std::string ptr = "/" + vorn::pointerKey(key);
      if (key == "name") {
        if (!value.is_string() || !validName(value.get<std::string>()))
          return fail(
              ptr, key,
              "must be a name of lower-case letters, digits and _ (it names the saved keys), got " + value.dump());
        car.name = value.get<std::string>();
      } else if (key == "price") {
        // The range is tested on the 64-bit value, so the narrowing to 32 bits below cannot change
        // the price.
        if (!value.is_number_integer() || value.get<int64_t>() < 0 || value.get<int64_t>() > 100000000)
          return fail(ptr, key, "must be a whole number of coins from 0 to 100000000, got " + value.dump());
        car.price = static_cast<int32_t>(value.get<int64_t>());
      } else if (key == "handling") {
        if (!numbers(value, ptr, key, handlingFields(), car)) return false;
      } else if (key == "shape") {
        // A copy, because the style has to be removed before numbers() sees the group; it would
        // reject that key as unknown. A shape that is not an object passes through unchanged and
        // is reported there.
        vorn::Json numeric = value;
        if (value.is_object() && value.contains("style")) {
          const vorn::Json& style = value["style"];
          const auto parsed = style.is_string() ? carStyleFromName(style.get<std::string>()) : std::nullopt;
          if (!parsed)
            return fail(ptr + "/style", "shape.style",
                        "must be one of coupe, hatchback, muscle, pickup, buggy, sports, monster, got " + style.dump());
          car.shape.style = *parsed;
          numeric.erase("style");
        }
        if (!numbers(numeric, ptr, key, shapeFields(), car)) return false;
      } else if (key == "colors") {
        if (!colors(value, ptr, car)) return false;
      } else if (key != "comment") {
        // A comment field is skipped whatever it holds; any other stray key, such as a misspelt
        // one, stops the load.
        return fail(ptr, key, "unknown field (known: name, price, handling, colors, shape, comment)");
      }
    }
    // Has to wait until the loop is done, as it compares values across handling and shape, which
    // are read separately.
    return checkShape(car);
  }

 private:
  // Fields left out are not an error: they keep the value the car was created with. Only keys that
  // are present are looked up and checked.
  bool numbers(const vorn::Json& group, const std::string& ptr, const std::string& groupName,
               const std::vector<NumberField>& fields, RosterCar& car) {
    if (!group.is_object()) return fail(ptr, groupName, "must be an object of numbers (" + listOf(fields) + ")");
    for (const auto& [key, value] : group.items()) {
      const std::string name = groupName + "." + key;
      const std::string at = ptr + "/" + vorn::pointerKey(key);
      const NumberField* field = nullptr;
      for (const NumberField& f : fields)
        if (key == f.name) field = &f;
      if (!field) return fail(at, name, "unknown field (known: " + listOf(fields) + ")");
      if (!value.is_number() || value.get<double>() < field->range.min || value.get<double>() > field->range.max)
        return fail(at, name,
                    "must be a number from " + number(field->range.min) + " to " + number(field->range.max) + ", got " +
                        value.dump());
      field->slot(car) = value.get<float>();
    }
    return true;
  }

  // Unlike the number groups, all four colours have to be given.
  bool colors(const vorn::Json& group, const std::string& ptr, RosterCar& car) {
    if (!group.is_object()) return fail(ptr, "colors", "must be an object with body, cabin, accent and wheels");
    for (const char* required : kColorNames)
      if (!group.contains(required)) return fail(ptr, std::string("colors.") + required, "missing");
    for (const auto& [key, value] : group.items()) {
      const std::string name = "colors." + key;
      const std::string at = ptr + "/" + vorn::pointerKey(key);
      int slot = -1;
      for (int i = 0; i < 4; ++i)
        if (key == kColorNames[i]) slot = i;
      if (slot < 0) return fail(at, name, "unknown colour (known: body, cabin, accent, wheels)");
      // The ok flag guards the element reads: once the value is not an array of three, the loop
      // never indexes it.
      bool ok = value.is_array() && value.size() == 3;
      for (size_t i = 0; ok && i < 3; ++i)
        ok = value[i].is_number() && value[i].get<double>() >= 0.0 && value[i].get<double>() <= 1.0;
      if (!ok) return fail(at, name, "must be [r, g, b] with values from 0 to 1, got " + value.dump());
      for (int i = 0; i < 3; ++i) colorSlot(car.colors, slot)[i] = value[static_cast<size_t>(i)].get<float>();
    }
    return true;
  }

  // The parts must fit on the body; the simulation takes its sizes from the same shape.
  bool checkShape(RosterCar& car) {
    const CarShape& s = car.shape;
    // The wheels reach half the wheel base plus one radius each way from the middle, with 0.2 m of
    // overhang allowed in total. For a 4 m body, a base of 2.6 and a radius of 0.35 need 3.3,
    // within 4.2.
    if (s.wheelBase + 2.f * s.wheelRadius > s.length + 0.2f)
      return fail("/shape/wheelBase", "shape.wheelBase",
                  "the wheels (wheel base " + number(s.wheelBase) + " + 2 x radius " + number(s.wheelRadius) +
                      ") stick out of a body " + number(s.length) + " m long");
    // The offset is measured from the middle of the body, and its absolute value covers a shift
    // either way. A 2 m cabin at offset -0.5 reaches 1.5 m, within the 2 m half of a 4 m body.
    if (std::abs(s.cabinOffset) + s.cabinLength * 0.5f > s.length * 0.5f)
      return fail("/shape/cabinLength", "shape.cabinLength",
                  "the cabin (" + number(s.cabinLength) + " m at offset " + number(s.cabinOffset) +
                      ") does not fit on a body " + number(s.length) + " m long");
    if (s.nose >= s.height)
      return fail("/shape/nose", "shape.nose",
                  "must be below the body height " + number(s.height) + ", got " + number(s.nose));
    // Compares the final values, so a file that sets only one of the two speeds is still checked
    // against the other's starting value.
    if (car.handling.nitrousTopSpeedKmh < car.handling.topSpeedKmh)
      return fail("/handling/nitrousTopSpeedKmh", "handling.nitrousTopSpeedKmh",
                  "must be at least topSpeedKmh " + number(car.handling.topSpeedKmh) + ", got " +
                      number(car.handling.nitrousTopSpeedKmh));
    vorn::CarParams& p = car.handling;
    // Derived only after every check has passed. A body 1.8 wide, 0.6 high and 4.2 long gives half
    // extents of 0.9, 0.3 and 2.1, and a track of 1.6 below; the cabin's height is not counted.
    p.chassisHalfExtents = glm::vec3(s.width, s.height, s.length) * 0.5f;
    p.wheelRadius = s.wheelRadius;
    p.wheelBase = s.wheelBase;
    p.track = s.width - 0.2f;
    return true;
  }

  const vorn::JsonFile& file_;
  size_t index_;
  std::string& error_;
  std::string base_;
};

// Until a root is set, paths are relative to the working directory.
std::string& assetRoot() {
  static std::string root = ".";
  return root;
}

// The flag is separate from the roster so that a failed load is remembered too, rather than
// repeated on every request.
struct GameRoster {
  bool tried = false;
  std::optional<CarRoster> roster;
};

GameRoster& gameRoster() {
  static GameRoster r;
  return r;
}

}  // namespace

std::optional<CarRoster> CarRoster::load(const std::string& path, std::string& error) {
  auto file = vorn::readJsonFile(path);
  if (!file) return error = file.error(), std::nullopt;
  return parse(*file, error);
}

// All or nothing: a roster is returned only when every car passed, otherwise the error holds the
// first fault found.
std::optional<CarRoster> CarRoster::parse(const vorn::JsonFile& file, std::string& error) {
  auto at = [&](const std::string& pointer) { return file.path + ":" + std::to_string(file.lineOf(pointer)) + ": "; };
  const vorn::Json& root = file.root;
  if (!root.is_object()) {
    error = at("") + "a roster file holds one object with \"cars\"";
    return std::nullopt;
  }
  for (const auto& [key, value] : root.items())
    if (key != "cars" && key != "comment") {
      error = at("/" + vorn::pointerKey(key)) + key + ": unknown field (known: cars, comment)";
      return std::nullopt;
    }
  auto cars = root.find("cars");
  // The order of the tests matters: the iterator is not dereferenced when the key is absent, and
  // the size is compared only for a list.
  if (cars == root.end() || !cars->is_array() || cars->size() != kCarCount) {
    error = at("/cars") + "cars: must be a list of exactly " + std::to_string(kCarCount) +
            " cars (the garage and the driving scene hold that many), got " +
            (cars == root.end() ? std::string("none")
             : cars->is_array() ? std::to_string(cars->size())
                                : cars->dump());
    return std::nullopt;
  }
  CarRoster roster;
  std::set<std::string> names;
  for (size_t i = 0; i < cars->size(); ++i) {
    CarReader reader(file, i, error);
    RosterCar car;
    if (!reader.read((*cars)[i], car)) return std::nullopt;
    // The insertion reports false when the name is already in the set, so the later of two equal
    // names gets the error.
    if (!names.insert(car.name).second) {
      reader.fail("/name", "name",
                  "\"" + car.name + "\" is taken by an earlier car; each car needs its own saved keys");
      return std::nullopt;
    }
    // A fresh install drives car 0 with no coins; the others cost more along the garage.
    if (i == 0 && car.price != 0) {
      reader.fail("/price", "price",
                  "the first car is the free starter car: must be 0, got " + std::to_string(car.price));
      return std::nullopt;
    }
    // Prices must strictly rise: 0, 500, 500 fails at car 2. The index test also keeps back() off
    // an empty list.
    if (i > 0 && car.price <= roster.cars_.back().price) {
      reader.fail("/price", "price",
                  "must be above the previous car's " + std::to_string(roster.cars_.back().price) + ", got " +
                      std::to_string(car.price));
      return std::nullopt;
    }
    roster.cars_.push_back(std::move(car));
  }
  return roster;
}

// Returns null for an index outside the list, negative ones included. The pointer refers into this
// roster and is good only as long as the roster is.
const RosterCar* CarRoster::car(int index) const {
  if (index < 0 || static_cast<size_t>(index) >= cars_.size()) return nullptr;
  return &cars_[static_cast<size_t>(index)];
}

namespace {
int& rosterGeneration() {
  static int g = 0;
  return g;
}
}  // namespace

// Drops the cached roster, so pointers obtained from game() before this call must not be used
// afterwards. The next game() call loads from the new root. The generation rises even if the root
// is the same, which lets holders of such pointers notice the change.
void CarRoster::setAssetRoot(std::string root) {
  assetRoot() = std::move(root);
  gameRoster() = {};
  ++rosterGeneration();
}

int CarRoster::generation() { return rosterGeneration(); }

// Loads on the first call and returns the cached result after that. A failure is logged once, and
// null is returned from then on until the asset root is set again.
const CarRoster* CarRoster::game() {
  GameRoster& g = gameRoster();
  if (!g.tried) {
    g.tried = true;
    std::string error;
    g.roster = load(assetRoot() + "/Assets/Cars/roster.json", error);
    if (!g.roster) vorn::logError("car roster: " + error);
  }
  return g.roster ? &*g.roster : nullptr;
}

// The value is used as an index without a check, so it must be one of the named styles.
const char* carStyleName(CarStyle s) { return kStyleNames[static_cast<size_t>(s)]; }

// The match is exact and case-sensitive; an unknown name gives an empty result, which the reader
// turns into its error.
std::optional<CarStyle> carStyleFromName(const std::string& name) {
  for (size_t i = 0; i < std::size(kStyleNames); ++i)
    if (name == kStyleNames[i]) return static_cast<CarStyle>(i);
  return std::nullopt;
}
