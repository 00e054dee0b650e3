#pragma once
/// Turns a course as written into geometry: the centre line, road and decoration meshes by
/// surface, the collision mesh, trigger zones, the finish marker and checkpoint poses, and
/// the line the reference driver follows. Pure maths: no scene objects.
///
/// Every course starts at the same spot, the one the driving scene places the cars on: the
/// road begins at the origin heading -z (the world's forward) and the cars stand
/// `kStartDistance` metres along it.
#include <array>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <glm/glm.hpp>
#include <glm/gtc/quaternion.hpp>

#include "courses/CourseFile.h"
#include "engine/physics/physics_world.h"
#include "vehicle/autopilot.h"

/// The few materials a course is drawn with; each becomes one merged mesh.
enum class CourseSurface { Road, Kerb, Ramp, Structure, Rail, Checker, Accent, Lamp, Line, Ground, Booster };
inline constexpr int kCourseSurfaceCount = 11;

/// Triangles of one surface; texture coordinates in metres.
struct CourseMesh {
  std::vector<glm::vec3> positions;
  std::vector<glm::vec3> normals;
  std::vector<glm::vec2> uvs;
  std::vector<uint32_t> indices;

  size_t triangleCount() const { return indices.size() / 3; }
  /// Adds a quad a-b-c-d (counter-clockwise seen from its front) with a flat normal.
  void quad(const glm::vec3& a, const glm::vec3& b, const glm::vec3& c, const glm::vec3& d, const glm::vec2& ua,
            const glm::vec2& ub, const glm::vec2& uc, const glm::vec2& ud);
  /// Adds a box of `size` centred at `center`, turned by `yaw` about +y.
  void box(const glm::vec3& center, const glm::vec3& size, float yaw);
  /// Adds a box of `size` centred at `center`, turned by `rotation`.
  void box(const glm::vec3& center, const glm::vec3& size, const glm::quat& rotation);
};

/// What a trigger zone does in the game; the tag is the one the car's scripts compare.
enum class CourseZoneKind { Finish, Checkpoint, SlowMotion, Downforce, AirDrag, Exit, Booster };

/// A booster's push: a car inside gains speed along the road at this rate until it goes at
/// the zone's design speed.
inline constexpr float kBoosterAccel = 40.f;  // m/s²
/// The velocity after one step of `dt` in a booster whose road runs along `direction`.
glm::vec3 boostedVelocity(const glm::vec3& velocity, const glm::vec3& direction, float designSpeed, float dt);

/// A box turned by `yaw` about +y.
struct CourseBox {
  glm::vec3 center{0.f};
  glm::vec3 halfExtents{1.f};
  float yaw = 0.f;
  /// Whether a world point lies inside.
  bool contains(const glm::vec3& p) const;
};

/// One trigger: all its boxes make one zone, so moving from box to box inside it is no
/// leaving and entering.
struct CourseZone {
  CourseZoneKind kind = CourseZoneKind::Exit;
  int piece = -1;                       ///< the piece it belongs to (-1: the whole course)
  float airDrag = 0.f;                  ///< AirDrag zones
  float speed = 0.f;                    ///< Booster zones: the design speed pushed up to, m/s
  glm::vec3 direction{0.f, 0.f, -1.f};  ///< Booster zones: the way the road runs (horizontal)
  std::vector<CourseBox> boxes;
  /// "complete", "slowcar", "camera", "downF", "exit"; air-drag and booster zones are untagged ("").
  const char* tag() const;
  bool contains(const glm::vec3& p) const;
};

/// A pose on the course: a point and a heading (yaw about +y, 0 facing -z).
struct CoursePose {
  glm::vec3 position{0.f};
  float yaw = 0.f;
  glm::quat rotation() const;
};

/// A sample of the centre line.
struct CourseStation {
  float s = 0.f;          ///< horizontal distance from the start
  glm::vec3 center{0.f};  ///< road surface centre (over a gap: the straight between lip and landing)
  float yaw = 0.f;        ///< heading, 0 facing -z, positive to the left
  float slope = 0.f;      ///< rise per metre
  float roll = 0.f;       ///< banking, radians, positive raises the right edge
  float width = 12.f;
  float base = 0.f;  ///< height of the underside below the road edge
  int piece = 0;
  bool air = false;  ///< over a gap
  bool railLeft = false, railRight = false;
  float pipe = 0.f;                 ///< half-pipe: radius (and height) of the walls either side
  glm::vec3 normal{0.f, 1.f, 0.f};  ///< loops and corkscrews: the surface's up
  glm::vec3 side{0.f};              ///< loops and corkscrews: across the surface, to the right (zero elsewhere)

  glm::vec3 forward() const;  ///< horizontal
  glm::vec3 right() const;    ///< horizontal
  glm::vec3 lateral() const;  ///< across the surface, to the right (banking included)
  glm::vec3 up() const;       ///< the surface's up
  /// The road surface `x` metres right of the centre, half-pipe walls included.
  glm::vec3 surface(float x) const;
  /// On a loop or corkscrew: the frame comes from `normal` and `side`, not from yaw and roll.
  bool twisted() const { return side != glm::vec3(0.f); }
};

/// A ramp, its gap and its landing.
struct CourseJump {
  int rampPiece = 0;
  size_t lip = 0;           ///< station of the lip
  size_t landing = 0;       ///< station where the landing begins
  size_t landingEnd = 0;    ///< last station of the landing
  float launchSpeed = 0.f;  ///< m/s at the lip for the reference car
  float minSpeed = 0.f;     ///< m/s: slower falls into the gap
  float maxSpeed = 0.f;     ///< m/s: faster overshoots the landing slope
  float airDrag = 0.f;      ///< drag over the gap (0 outside an air-drag zone)
  bool slowMotion = false;
};

/// What flight depends on: gravity, the car's downforce and mass, drag.
struct CourseFlight {
  float mass = 1200.f;
  float downforce = 80.f;  ///< the car's downforce value (see vorn::kDownforceScale)
};

class CourseGeometry {
 public:
  static constexpr float kStartDistance = 10.f;  ///< where the cars stand on the first straight
  static constexpr float kRideHeight = 0.8f;     ///< car origin above the road at rest
  static constexpr float kThickness = 0.8f;      ///< road slab

  /// Builds the geometry; errors (crossing pieces, impossible shapes) name file, piece and field.
  static std::optional<CourseGeometry> build(const CoursePlan& plan, std::string& error);
  /// The start pose of every course: the spot the driving scene places the cars on.
  static CoursePose startPose();

  const CoursePlan& plan() const { return plan_; }
  const std::vector<CourseStation>& stations() const { return stations_; }
  const CourseMesh& mesh(CourseSurface s) const { return meshes_[static_cast<int>(s)]; }
  /// Road surfaces, their sides and rails, for a static triangle-mesh collider.
  const vorn::TriangleMeshData& collision() const { return collision_; }
  /// Hands over the drawing mesh of `s` and the road's collision mesh, leaving them empty here:
  /// a course that gives them to its renderers and collider keeps no second copy.
  CourseMesh takeMesh(CourseSurface s) { return std::exchange(meshes_[static_cast<int>(s)], {}); }
  vorn::TriangleMeshData takeCollision() { return std::exchange(collision_, {}); }
  const std::vector<CourseZone>& zones() const { return zones_; }
  const std::vector<CourseJump>& jumps() const { return jumps_; }
  /// Where the display car is shown at the finish (car origin, facing along the road).
  const CoursePose& finishMarker() const { return finishMarker_; }
  /// A car pose at each checkpoint, in course order.
  const std::vector<CoursePose>& checkpoints() const { return checkpoints_; }
  /// Distance of the finish line from the start.
  float finishDistance() const { return finishS_; }
  /// Length of the whole course, run-out included.
  float length() const { return stations_.back().s; }
  /// Surface height under the centre at distance `s` (between stations; gaps interpolate).
  const CourseStation& stationAt(float s) const;

  /// Where a car leaving jump `j` at `speed` m/s first touches down, in metres past the
  /// landing's start (negative: it falls into the gap).
  float landingPoint(const CourseJump& j, float speed, const CourseFlight& flight) const;
  /// The speed (m/s) piece `piece` is built for: a ramp's launch speed, the entry speed of a
  /// loop, corkscrew or wall ride; 0 for other pieces.
  float designSpeed(size_t piece) const;
  /// The line for the reference driver, with each lip's launch speed for this car.
  std::vector<vorn::DrivePoint> driveLine(const vorn::CarParams& car) const;

 private:
  CourseGeometry() = default;
  bool lay(std::string& error);
  void layTwisted(size_t piece, float width);
  bool checkCrossings(std::string& error) const;
  void planJumps(const CourseFlight& flight, std::vector<CourseJump>& jumps) const;
  void buildMeshes();
  void buildZones();
  void buildGateZones();
  void buildFlightZones();
  void buildStretchZones();
  void buildExitZone();
  void buildBoosterZones();
  void zoneAlong(size_t from, size_t to, CourseZone& z) const;
  void buildDecoration();

  CoursePlan plan_;
  std::vector<CourseStation> stations_;
  std::array<CourseMesh, kCourseSurfaceCount> meshes_;
  vorn::TriangleMeshData collision_;
  std::vector<CourseZone> zones_;
  std::vector<CourseJump> jumps_;
  CoursePose finishMarker_;
  std::vector<CoursePose> checkpoints_;
  std::vector<size_t> checkpointStations_;
  struct Decor {
    size_t station;
    CoursePieceType type;
  };
  std::vector<Decor> decorStations_;
  float finishS_ = 0.f;
  float groundY_ = 0.f;
};
