#pragma once
/// Course files (Assets/Levels/*.json): a list of pieces laid one after the other from the
/// start spot, with the zones the game reacts to. Loading is strict: an unknown piece type
/// or field, a wrong value or a value out of range is an error naming the file, its line,
/// the piece and the field, and nothing is built.
///
///   {"name": "First Flight", "width": 12, "timeLimit": 60,
///    "pieces": [{"type": "straight", "length": 80},
///               {"type": "ramp", "height": 4, "angle": 14},
///               {"type": "gap", "length": 24, "slowMotion": true},
///               {"type": "landing", "length": 60, "drop": 1.5},
///               {"type": "checkpoint"},
///               {"type": "curve", "angle": -90, "radius": 70, "bank": 8},
///               {"type": "booster"}, {"type": "loop", "radius": 12},
///               {"type": "megaramp", "drop": 150, "angle": 45, "lipAngle": 0, "radius": 60},
///               {"type": "finish"}]}
///
/// "height" puts the ground that far below the start (the start stands on a tower), and
/// "signature" names the piece of the course's signature moment (from 1). A booster strip
/// leads into what needs speed: a ramp, megaramp, loop, corkscrew or wall ride.
#include <optional>
#include <string>
#include <vector>

#include <glm/glm.hpp>

#include "engine/scene/json_file.h"

/// What a piece is.
enum class CoursePieceType {
  Straight,
  Curve,
  Ramp,
  Gap,
  Landing,
  MegaRamp,
  Bridge,
  Checkpoint,
  Finish,
  Booster,    ///< a strip that pushes a car up to the design speed of what follows it
  Loop,       ///< a full vertical loop, its way out shifted sideways
  WallRide,   ///< a turn banked to 70-90 degrees
  HalfPipe,   ///< a straight whose edges curve up into walls
  Corkscrew,  ///< a straight run that rolls the road a full turn around the car
  Ring,       ///< decoration: a ring over the road here
  Arch,       ///< decoration: an arch over the road here
};

/// Which road edges carry a rail.
enum class CourseRails { Default, None, Left, Right, Both, Outside };

/// One piece as written in the file; fields a type does not use stay at their defaults.
struct CoursePiece {
  CoursePieceType type = CoursePieceType::Straight;
  int line = 0;          ///< line of the piece in its file
  float length = 0.f;    ///< straight, bridge, gap, landing, finish: metres along the path
  float angle = 0.f;     ///< curve, wallride: turn in degrees (+ left); ramp: lip angle; landing: top slope;
                         ///< megaramp: descent; corkscrew: roll in degrees (+ rolls to the left)
  float radius = 0.f;    ///< curve, wallride: turn radius; megaramp: radius of its bends; loop, corkscrew: radius
  float height = 0.f;    ///< ramp: lip height above its foot
  float bank = 0.f;      ///< curve, wallride: banking in degrees, into the turn
  float rise = 0.f;      ///< straight, bridge, curve: height gained over the piece (may be negative)
  float drop = 0.f;      ///< landing: how far its top lies below the lip; megaramp: height of the descent
  float shift = 0.f;     ///< loop: how far sideways its way out lies (0: the road's width and a margin)
  float wall = 0.f;      ///< halfpipe: height of its walls
  float lipAngle = 0.f;  ///< megaramp: angle at the lip, degrees (0: a curved run-out to level road, no gap)
  float width = 0.f;     ///< road width; 0 takes the course's
  CourseRails rails = CourseRails::Default;
  bool downforce = false;   ///< the piece lies in a "downF" zone
  float airDrag = -1.f;     ///< >= 0: the piece lies in an air-drag zone with this drag
  float speedKmh = 0.f;     ///< > 0: speed cap for the reference driver (ramps: the lip speed)
  bool slowMotion = false;  ///< gap: the flight is a "camera" zone
};

/// A whole course as written.
/// The medals' target times, seconds from the release; 0 while not worked out yet.
struct CourseMedals {
  float author = 0.f;  ///< the reference driver's own time: beating it earns the author medal
  float gold = 0.f;
  float silver = 0.f;
  bool operator==(const CourseMedals&) const = default;
};

struct CoursePlan {
  std::string path;  ///< file it came from, for messages
  std::string name;
  float width = 12.f;                    ///< default road width, metres
  float timeLimit = 0.f;                 ///< seconds the reference driver may take from the start
  glm::vec3 accent{0.95f, 0.35f, 0.1f};  ///< colour of flags, gates and ramp stripes
  float height = 0.f;  ///< > 0: the ground lies this far below the start (the start stands on a tower)
  int signature = 0;   ///< the piece (from 1) of the course's signature moment; 0: none named
  std::vector<CoursePiece> pieces;
  CourseMedals medals;
};

/// Reads and checks course files.
class CourseFile {
 public:
  /// Most pieces a course file may hold (the longest real course has under 40).
  static constexpr size_t kMaxPieces = 400;
  /// Longest road a course file may lay, in metres (real courses: under 3 km).
  static constexpr float kMaxRoadMetres = 30000.f;
  /// Loads `path`; on error returns nothing and sets `error` ("file:line: piece N (type): field: ...").
  static std::optional<CoursePlan> load(const std::string& path, std::string& error);
  /// The same from a parsed file.
  static std::optional<CoursePlan> parse(const vorn::JsonFile& file, std::string& error);
  /// The order rules every course keeps: it begins with the level straight the cars stand on,
  /// a lip leads into a gap and a gap into a landing, and the finish comes last. The loader
  /// applies them, and so does the builder for courses made in code.
  static bool check(const CoursePlan& plan, std::string& error);
  /// Name of a piece type as written in files.
  static const char* typeName(CoursePieceType type);
  /// "file:line: piece N (type): " for messages about a piece (N counts from 1).
  static std::string where(const CoursePlan& plan, size_t piece);
};
