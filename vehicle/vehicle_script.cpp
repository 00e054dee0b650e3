/*
 * Lets test scenarios drive, place and check the player car and other rigid bodies. Handlers find
 * their target, parse their words strictly, then act or compare: unusable words or a missing
 * target give a bad outcome, an expectation that doesn't hold gives a failure with the value
 * found. Commands write to the same controller the player uses, so new controls reach the
 * simulation at its next fixed step. addVehicleScriptCommands() binds the handlers to their names
 * and wraps those that need only the runtime.
 */
#include "vehicle/vehicle_script.h"

#include <charconv>
#include <cmath>
#include <memory>
#include <optional>
#include <string>

#include "engine/core/scene_object.h"
#include "engine/physics/physics_system.h"
#include "vehicle/drive_route.h"
#include "vehicle/vehicle_controller.h"
#include "vehicle/vehicle_manager.h"

namespace vorn::vehicle_script {

namespace {

using nlohmann::json;

// The whole text must be a number: "1.5" is taken, while "1.5m", "+1" and an empty word are
// refused. from_chars ignores the locale but does read "inf" and "nan", hence the finite check.
std::optional<float> number(const std::string& s) {
  float v = 0.f;
  const char* end = s.data() + s.size();
  auto [p, ec] = std::from_chars(s.data(), end, v);
  if (ec != std::errc() || p != end || !std::isfinite(v)) return std::nullopt;
  return v;
}

std::string show(float v) {
  std::string s = std::to_string(v);
  while (s.size() > 1 && s.back() == '0') s.pop_back();
  if (!s.empty() && s.back() == '.') s.pop_back();
  return s;
}
std::string show(const glm::vec3& v) { return show(v.x) + " " + show(v.y) + " " + show(v.z); }

bool isOp(const std::string& s) { return s == "==" || s == "!=" || s == "<" || s == "<=" || s == ">" || s == ">="; }

// Shared by the numeric expectations. A bad operator or number is a usage error, not a failed
// check; a comparison that gives no result counts as failed. The message repeats the wanted number
// as it was typed.
Outcome compareValue(const std::string& what, float got, const std::string& op, const std::string& wantText,
                     double tol) {
  const auto want = number(wantText);
  if (!isOp(op) || !want) return Outcome::bad("usage: expect " + what + " OP NUMBER");
  const auto r = ScenarioRunner::compare(json(got), op, json(*want), tol);
  if (r && *r) return Outcome::pass();
  return Outcome::fail(what + " " + op + " " + wantText, show(got));
}

// Three numbers starting at words[at].
std::optional<glm::vec3> vec3At(const Args& w, size_t at) {
  // Words after the three are not looked at, so callers must check the total count themselves.
  if (w.size() < at + 3) return std::nullopt;
  auto x = number(w[at]), y = number(w[at + 1]), z = number(w[at + 2]);
  if (!x || !y || !z) return std::nullopt;
  return glm::vec3(*x, *y, *z);
}

Outcome noCar() { return Outcome::bad("no player car (no active vehicle controller)"); }

// A null result comes with its reason in `error`, which callers pass on as the outcome.
Rigidbody* bodyAt(ScenarioRunner& runner, const std::string& address, std::string& error) {
  SceneObject* o = runner.object(address, error);
  if (!o) return nullptr;
  Rigidbody* rb = o->getComponent<Rigidbody>();
  if (!rb) error = o->path() + " has no rigid body";
  return rb;
}

// Case matters. An empty result lets callers tell a mistyped word from a plain false.
std::optional<bool> flag(const std::string& w) {
  if (w == "true" || w == "1" || w == "on") return true;
  if (w == "false" || w == "0" || w == "off") return false;
  return std::nullopt;
}

// Both velocities are cleared after the move, so the car doesn't carry its old motion to the new
// place. An autopilot finds its line again by itself when the car has moved more than 5 units.
void placeCar(VehicleController& car, const glm::vec3& at, const glm::quat& rot) {
  car.transform().setPositionAndRotation(at, rot);
  if (Rigidbody* rb = car.rigidbody()) {
    rb->setVelocity(glm::vec3(0.f));
    rb->setAngularVelocity(glm::vec3(0.f));
  }
}

}  // namespace

// Makes the same choice as VehicleController::update(), so scripts act on the very car that
// listens to the player.
VehicleController* playerCar(Runtime& rt) {
  if (VehicleManager* m = rt.system<VehicleManager>()) return m->activePlayerVehicle(rt);
  return rt.findFirst<VehicleController>();
}

Outcome drive(Runtime& rt, const Args& w) {
  VehicleController* car = playerCar(rt);
  if (!car) return noCar();
  const char* usage =
      "usage: drive off | drive autopilot | drive [throttle T] [steer S] [brake B] [handbrake H] [nitro 0|1]";
  // Clears script and autopilot, so the player's controls count again from the next step. The
  // nitrous flag stays as it is.
  if (w.size() == 1 && w[0] == "off") {
    car->setScriptedInput(std::nullopt);
    car->setAutopilot(nullptr);
    return Outcome::pass();
  }
  if (w.size() == 1 && w[0] == "autopilot") {
    DriveRoute* route = DriveRoute::shown(rt);
    if (!route) return Outcome::bad("drive autopilot: no course with a line to follow is shown");
    std::vector<DrivePoint> line = route->lineFor(car->params());
    // Checked before the car is touched, so a failed command leaves the present driver in place.
    if (line.size() < 2) return Outcome::bad("drive autopilot: the shown course gave no line for this car");
    // The old script is removed as well; otherwise it would take over again when the autopilot is
    // later taken away.
    car->setScriptedInput(std::nullopt);
    car->setAutopilot(std::make_unique<Autopilot>(std::move(line), car->params()));
    return Outcome::pass();
  }
  // What remains are name and value pairs, so an odd count means that one half is missing.
  if (w.empty() || w.size() % 2) return Outcome::bad(usage);
  // Starts from the controls already held: "drive steer 0.5" after "drive throttle 1" keeps the
  // throttle at 1.
  CarInput in = car->scriptedInput().value_or(CarInput{});
  std::optional<bool> nitro;
  for (size_t i = 0; i < w.size(); i += 2) {
    const std::string& key = w[i];
    const auto v = number(w[i + 1]);
    if (!v) return Outcome::bad("drive " + key + ": \"" + w[i + 1] + "\" is not a number");
    const bool unit = *v >= 0.f && *v <= 1.f;
    // The ranges are part of the conditions, so a known control with a bad value falls through to
    // the range message: "steer 1.5" ends there, while a misspelt name gets the unknown-control
    // message.
    if (key == "throttle" && unit)
      in.throttle = *v;
    else if (key == "brake" && unit)
      in.brake = *v;
    else if (key == "handbrake" && unit)
      in.handbrake = *v;
    else if (key == "steer" && *v >= -1.f && *v <= 1.f)
      in.steer = *v;
    else if (key == "nitro" && (*v == 0.f || *v == 1.f))
      nitro = *v == 1.f;
    else if (key == "throttle" || key == "brake" || key == "handbrake" || key == "steer" || key == "nitro")
      return Outcome::bad("drive " + key + " " + w[i + 1] + ": out of range (steer -1..1, nitro 0|1, others 0..1)");
    else
      return Outcome::bad("drive: unknown control \"" + key + "\"; " + usage);
  }
  // Reached only when all pairs have parsed, so one bad pair changes nothing. The autopilot has to
  // go because fixedUpdate() would put its commands over the script's.
  car->setAutopilot(nullptr);
  car->setScriptedInput(in);
  // Nitrous isn't part of CarInput, and it is touched only when the command names it.
  if (nitro) car->setNitrous(*nitro);
  return Outcome::pass();
}

Outcome car(Runtime& rt, const Args& w) {
  VehicleController* c = playerCar(rt);
  if (!c) return noCar();
  if (!w.empty() && w[0] == "pose") {
    const auto p = vec3At(w, 1);
    // Yaw is read only when there are exactly five words, so a missing or an extra word both end
    // in the usage message.
    const auto yaw = w.size() == 5 ? number(w[4]) : std::nullopt;
    if (!p || !yaw) return Outcome::bad("usage: car pose X Y Z YAW");
    // Yaw is in degrees about the upward axis. At 0 the car faces -z, and at 90 it faces -x.
    placeCar(*c, *p, glm::angleAxis(glm::radians(*yaw), glm::vec3(0, 1, 0)));
    return Outcome::pass();
  }
  if (!w.empty() && w[0] == "velocity") {
    const auto v = vec3At(w, 1);
    if (!v || w.size() != 4) return Outcome::bad("usage: car velocity X Y Z");
    if (Rigidbody* rb = c->rigidbody()) rb->setVelocity(*v);
    return Outcome::pass();
  }
  return Outcome::bad("usage: car pose X Y Z YAW | car velocity X Y Z");
}

Outcome teleport(Runtime& rt, const Args& w) {
  if (w.size() != 1) return Outcome::bad("usage: teleport TAG");
  VehicleController* c = playerCar(rt);
  if (!c) return noCar();
  // When several zones carry the tag, the order of this list decides which one is taken.
  for (Component* comp : rt.allComponents()) {
    auto* zone = dynamic_cast<Collider*>(comp);
    if (!zone || zone->destroyed() || !zone->isActiveAndEnabled() || !zone->isTrigger() || !zone->compareTag(w[0]))
      continue;
    const Transform& t = zone->transform();
    // The collider's centre is local to its object, so it is scaled, then rotated, then moved. A
    // centre of (0, 1, 0) at scale 2, unrotated, on an object at height 5 ends up at height 7.
    const glm::vec3 centre = t.position() + t.rotation() * (zone->center() * t.lossyScale());
    // The car keeps its own heading; the zone's rotation is not used.
    placeCar(*c, centre, c->transform().rotation());
    return Outcome::pass();
  }
  return Outcome::bad("no active trigger zone tagged \"" + w[0] + "\"");
}

Outcome expectCar(Runtime& rt, const Args& w) {
  VehicleController* c = playerCar(rt);
  if (!c) return noCar();
  Rigidbody* rb = c->rigidbody();
  if (w.empty()) return Outcome::bad("usage: expect car speed|grounded|position|rotation ...");
  if (w[0] == "speed") {
    if (w.size() != 3) return Outcome::bad("usage: expect car speed OP KMH");
    // Measured from the body, because the controller's read-out can be overwritten with
    // setSpeed(). The length has no sign, so reversing at 10 m/s also gives 36 km/h, and falling
    // counts too.
    const float kmh = rb ? glm::length(rb->velocity()) * 3.6f : 0.f;
    return compareValue("car speed", kmh, w[1], w[2], 0.5);
  }
  if (w[0] == "grounded") {
    // The bare form means true. Too many words end up as an empty value, like a mistyped flag.
    const auto want = w.size() == 1 ? std::optional<bool>(true) : w.size() == 2 ? flag(w[1]) : std::nullopt;
    if (!want) return Outcome::bad("usage: expect car grounded [true|false]");
    if (c->grounded() == *want) return Outcome::pass();
    return Outcome::fail(std::string("car grounded ") + (*want ? "true" : "false"), c->grounded() ? "true" : "false");
  }
  if (w[0] == "position" || w[0] == "rotation") {
    const bool pos = w[0] == "position";
    const auto want = vec3At(w, 2);
    // Without a sixth word the tolerance is 0.5 units for a position and 2 degrees for a rotation.
    const auto tol = w.size() == 6 ? number(w[5]) : std::optional<float>(pos ? 0.5f : 2.f);
    if (w.size() < 5 || w.size() > 6 || (w[1] != "==" && w[1] != "!=") || !want || !tol)
      return Outcome::bad("usage: expect car " + w[0] + " ==|!= X Y Z [TOL]");
    float off;
    std::string got;
    if (pos) {
      const glm::vec3 p = rb ? rb->position() : c->transform().position();
      off = glm::distance(p, *want);
      got = show(p);
    } else {
      const glm::quat q = rb ? rb->rotation() : c->transform().rotation();
      // The dot product of two unit quaternions is the cosine of half the angle between them. Its
      // sign is dropped because q and -q are the same rotation, and the cap keeps rounding from
      // pushing acos out of its range. A value of 0.9998 gives about 2.3 degrees, just outside the
      // default tolerance. Euler angles aren't compared directly, since different triples can
      // describe one rotation.
      const float d = std::min(1.f, std::abs(glm::dot(glm::normalize(q), quatFromEuler(*want))));
      off = glm::degrees(2.f * std::acos(d));
      got = show(eulerFromQuat(q));
    }
    const bool same = off <= *tol;
    // With "!=" the check passes only when the car is farther off than the tolerance.
    if (same == (w[1] == "==")) return Outcome::pass();
    return Outcome::fail("car " + w[0] + " " + w[1] + " " + show(*want) + " within " + show(*tol), got);
  }
  return Outcome::bad("unknown car expectation \"" + w[0] + "\" (speed, grounded, position, rotation)");
}

Outcome expectDrag(ScenarioRunner& runner, const Args& w) {
  if (w.size() != 3) return Outcome::bad("usage: expect drag ADDRESS OP VALUE");
  std::string err;
  Rigidbody* rb = bodyAt(runner, w[0], err);
  if (!rb) return Outcome::bad(err);
  // Drag is a set value rather than a measured one, so the tolerance only has to absorb float
  // rounding.
  return compareValue("drag of " + w[0], rb->drag(), w[1], w[2], 1e-4);
}

Outcome expectDownforce(Runtime& rt, const Args& w) {
  VehicleController* c = playerCar(rt);
  if (!c) return noCar();
  if (w.size() != 2) return Outcome::bad("usage: expect downforce OP VALUE");
  return compareValue("downforce", c->downforce(), w[0], w[1], 1e-3);
}

// Checks the controller's stored flag. Nitrous that an autopilot asks for is applied per step and
// doesn't show here.
Outcome expectNitro(Runtime& rt, const Args& w) {
  VehicleController* c = playerCar(rt);
  if (!c) return noCar();
  const auto want = w.size() == 1 ? flag(w[0]) : std::nullopt;
  if (!want) return Outcome::bad("usage: expect nitro on|off");
  if (c->nitrous() == *want) return Outcome::pass();
  return Outcome::fail(std::string("nitro ") + (*want ? "on" : "off"), c->nitrous() ? "on" : "off");
}

Outcome expectScheme(Runtime& rt, const Args& w) {
  if (w.size() != 2) return Outcome::bad("usage: expect scheme OP N");
  VehicleManager* m = rt.system<VehicleManager>();
  if (!m) return Outcome::bad("no vehicle manager in this game");
  // The scheme is compared as its number, so the ordering operators work on it as well.
  return compareValue("scheme", static_cast<float>(m->mobileController()), w[0], w[1], 1e-4);
}

// Without an address the player car is meant. Each way of ending up without a body leaves its own
// reason in `err`, so a single check after the branches is enough.
Outcome expectConstraints(ScenarioRunner& runner, const Args& w) {
  if (w.empty() || w.size() > 2 || (w[0] != "all" && w[0] != "none"))
    return Outcome::bad("usage: expect constraints all|none [ADDRESS]");
  Rigidbody* rb = nullptr;
  std::string err;
  if (w.size() == 2) {
    rb = bodyAt(runner, w[1], err);
  } else if (VehicleController* c = playerCar(runner.runtime())) {
    rb = c->rigidbody();
    if (!rb) err = "the player car has no rigid body";
  } else {
    err = "no player car (no active vehicle controller)";
  }
  if (!rb) return Outcome::bad(err);
  // The whole mask has to match: a body with only some axes frozen is neither "all" nor "none" and
  // is reported as partial, with its raw bits.
  const uint8_t want = w[0] == "all" ? kFreezeAll : kFreezeNone;
  if (rb->constraints() == want) return Outcome::pass();
  const uint8_t got = rb->constraints();
  return Outcome::fail("constraints " + w[0], got == kFreezeAll    ? "all"
                                              : got == kFreezeNone ? "none"
                                                                   : "partial (" + std::to_string(got) + ")");
}

Outcome expectKinematic(ScenarioRunner& runner, const Args& w) {
  // Holds when only the address is given.
  bool want = true;
  if (w.empty() || w.size() > 2) return Outcome::bad("usage: expect kinematic ADDRESS [true|false]");
  if (w.size() == 2) {
    // Parsed before the body is looked up, so a mistyped flag gives the usage message even if the
    // address is wrong too.
    const std::optional<bool> given = flag(w[1]);
    if (!given.has_value()) return Outcome::bad("usage: expect kinematic ADDRESS [true|false]");
    want = given.value();
  }
  std::string err;
  Rigidbody* rb = bodyAt(runner, w[0], err);
  if (!rb) return Outcome::bad(err);
  if (rb->isKinematic() == want) return Outcome::pass();
  return Outcome::fail("kinematic " + w[0] + " " + (want ? "true" : "false"), rb->isKinematic() ? "true" : "false");
}

}  // namespace vorn::vehicle_script

namespace vorn {

// Must run on a runner before a scenario uses these names. The texts beside them are help for the
// script's writer and have to be kept in step with what the handlers accept.
void addVehicleScriptCommands(ScenarioRunner& r) {
  using namespace vehicle_script;
  // Adapts a handler that takes the runtime to the runner's signature. `fn` is captured by value,
  // so the stored wrapper doesn't refer to locals of this function.
  auto rt = [](auto fn) { return [fn](ScenarioRunner& s, const Args& w) { return fn(s.runtime(), w); }; };
  r.addCommand("drive",
               "drive throttle T steer S brake B handbrake H nitro 0|1   hold car controls (any subset); "
               "drive autopilot   the reference driver follows the shown course's line; drive off   give them back",
               rt(drive));
  r.addCommand("car", "car pose X Y Z YAW | car velocity X Y Z   place the player car or set its velocity", rt(car));
  r.addCommand("teleport", "teleport TAG                   put the player car in the first active zone with that tag",
               rt(teleport));
  r.addExpectation("car", "expect car speed OP KMH | grounded [true|false] | position|rotation ==|!= X Y Z [TOL]",
                   rt(expectCar));
  // Registered without the wrapper, because resolving an address needs the runner itself; the same
  // goes for constraints and kinematic.
  r.addExpectation("drag", "expect drag ADDRESS OP V       linear drag of a rigid body", expectDrag);
  r.addExpectation("downforce", "expect downforce OP V          the player car's downforce value", rt(expectDownforce));
  r.addExpectation("nitro", "expect nitro on|off            the player car's nitrous flag", rt(expectNitro));
  r.addExpectation("scheme", "expect scheme OP N             the mobile control scheme (0 buttons, 1 tilt, 2 wheel)",
                   rt(expectScheme));
  r.addExpectation("constraints", "expect constraints all|none [ADDRESS]   freezes of the player car (or ADDRESS)",
                   expectConstraints);
  r.addExpectation("kinematic", "expect kinematic ADDRESS [true|false]", expectKinematic);
}

}  // namespace vorn
