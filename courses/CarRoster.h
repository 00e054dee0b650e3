#pragma once
/// The car roster file (Assets/Cars/roster.json): the six cars of the garage in garage
/// order, each with its name (the stem of its saved keys), price, handling, colours and body
/// shape. The drivable car, the finish display car and the garage model are all built from
/// the same entry. Loading is strict: a wrong or unknown field is an error naming the file,
/// its line, the car and the field, and nothing is loaded.
///
///   {"cars": [{"name": "vornrookie", "price": 0,
///              "handling": {"mass": 1200, "engineForce": 9000, "topSpeedKmh": 200},
///              "colors": {"body": [0.95, 0.5, 0.1], "cabin": [...], "accent": [...], "wheels": [...]},
///              "shape": {"length": 4.1, "width": 1.8, "height": 0.7, ...}}, ...]}
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/json_file.h"
#include "vehicle/car_physics.h"

/// What kind of car a body is; each has parts of its own (a pickup's bed, a buggy's cage).
enum class CarStyle { Coupe, Hatchback, Muscle, Pickup, Buggy, Sports, Monster };
/// The style's name in roster files ("pickup"), and back; nothing for an unknown name.
const char* carStyleName(CarStyle s);
std::optional<CarStyle> carStyleFromName(const std::string& name);

/// The body a car is built with; metres, the car's forward is -z, its origin the middle of
/// the lower body (which is also its collision box).
struct CarShape {
  float length = 4.2f;  ///< lower body, front to back
  float width = 1.8f;
  float height = 0.7f;
  float nose = 0.3f;        ///< how far the bonnet's front edge sits below the body top
  float cabinLength = 2.f;  ///< cabin at its base
  float cabinHeight = 0.55f;
  float cabinOffset = 0.3f;  ///< cabin centre behind the body centre (+z)
  float cabinSlope = 0.5f;   ///< share of the cabin base taken by the sloped screens, 0 to 0.9
  float spoiler = 0.f;       ///< wing height above the body's tail; 0: no wing
  float wheelRadius = 0.38f;
  float wheelBase = 2.7f;  ///< front axle to rear axle
  CarStyle style = CarStyle::Coupe;
};

struct CarColors {
  glm::vec3 body{0.8f};
  glm::vec3 cabin{0.1f};   ///< windows
  glm::vec3 accent{1.f};   ///< stripe and wing
  glm::vec3 wheels{0.7f};  ///< rims
};

/// One car of the roster.
struct RosterCar {
  std::string name;
  int32_t price = 0;
  /// The simulation's data: defaults, the file's handling fields, and the shape's sizes.
  vorn::CarParams handling;
  CarColors colors;
  CarShape shape;
  int line = 0;  ///< where the car stands in its file
};

class CarRoster {
 public:
  static constexpr size_t kCarCount = 6;

  /// Loads `path`; on error returns nothing and sets `error` ("file:line: car N: field: ...").
  static std::optional<CarRoster> load(const std::string& path, std::string& error);
  static std::optional<CarRoster> parse(const vorn::JsonFile& file, std::string& error);

  /// The game's roster, read once from `<asset root>/Assets/Cars/roster.json`; null (after
  /// one error line in the log) when the file is missing or wrong.
  static const CarRoster* game();
  /// Where game() looks; set by the program before the first scene (resets the cache).
  static void setAssetRoot(std::string root);
  /// Counts the game roster's reloads, so what was worked out from it can tell it is stale.
  static int generation();

  const std::vector<RosterCar>& cars() const { return cars_; }
  /// The car at `index`, or null outside the roster.
  const RosterCar* car(int index) const;

 private:
  std::vector<RosterCar> cars_;
};
