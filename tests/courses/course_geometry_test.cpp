// What the course builder promises the rest of the game: every course starts on the cars'
// spot, the road is one continuous surface that the physics sees exactly where it is drawn,
// rails stand where asked, the zones cover what their tags mean, and the finish marker
// stands past the finish line.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include <glm/gtc/constants.hpp>

#include "courses/CourseGeometry.h"
#include "engine/physics/physics_world.h"
#include "tests/courses/course_files.h"

namespace {

const glm::vec3 kUp{0.f, 1.f, 0.f};

std::optional<CoursePlan> planOf(const std::string& pieces, std::string& error) {
  const std::string text = "{\"name\": \"Probe\", \"timeLimit\": 60, \"pieces\": [" + pieces + "]}";
  auto file = vorn::parseJsonText(text, "probe.json");
  if (!file) return error = file.error(), std::nullopt;
  return CourseFile::parse(*file, error);
}

std::optional<CourseGeometry> buildCourse(const std::string& pieces) {
  std::string error;
  auto plan = planOf(pieces, error);
  return buildOrFail(plan, error);
}

// Rays against a triangle mesh, through the physics engine the cars drive on.
class Probe {
 public:
  explicit Probe(const vorn::TriangleMeshData& mesh) {
    vorn::BodyDesc d;
    d.kind = vorn::BodyKind::Static;
    d.parts = {{vorn::makeTriangleMeshShape(mesh)}};
    world_.createBody(d);
  }
  /// Height of the first surface straight below `p` + 3 m, or NaN within 30 m.
  float heightBelow(const glm::vec3& p) const {
    const vorn::RayHit hit = world_.raycast(p + kUp * 3.f, p - kUp * 30.f);
    return hit.body ? hit.point.y : std::nanf("");
  }
  /// Distance to the first surface from `from` along `dir` within `reach`, or NaN.
  float distance(const glm::vec3& from, const glm::vec3& dir, float reach) const {
    const vorn::RayHit hit = world_.raycast(from, from + dir * reach);
    return hit.body ? hit.fraction * reach : std::nanf("");
  }

 private:
  vorn::PhysicsWorld world_;
};

// The drawn surfaces a car drives on, as one triangle mesh.
vorn::TriangleMeshData drawnRoad(const CourseGeometry& g) {
  vorn::TriangleMeshData out;
  for (CourseSurface s : {CourseSurface::Road, CourseSurface::Kerb, CourseSurface::Ramp, CourseSurface::Booster}) {
    const CourseMesh& m = g.mesh(s);
    const uint32_t base = static_cast<uint32_t>(out.vertices.size());
    out.vertices.insert(out.vertices.end(), m.positions.begin(), m.positions.end());
    for (uint32_t i : m.indices) out.indices.push_back(base + i);
  }
  return out;
}

std::string at(const CourseGeometry& g, const CourseStation& st) {
  return "at s " + std::to_string(st.s) + " (piece " + std::to_string(st.piece + 1) + " " +
         CourseFile::typeName(g.plan().pieces[st.piece].type) + ")";
}

std::vector<const CourseZone*> zonesOf(const CourseGeometry& g, CourseZoneKind kind) {
  std::vector<const CourseZone*> out;
  for (const CourseZone& z : g.zones())
    if (z.kind == kind) out.push_back(&z);
  return out;
}

bool inAny(const CourseGeometry& g, CourseZoneKind kind, const glm::vec3& p) {
  for (const CourseZone* z : zonesOf(g, kind))
    if (z->contains(p)) return true;
  return false;
}

// Failures recorded so far in this test, to stop a loop after a handful.
int failures() { return ::testing::UnitTest::GetInstance()->current_test_info()->result()->total_part_count(); }

// Stations of piece `piece` (counted from 0).
std::vector<const CourseStation*> stationsOf(const CourseGeometry& g, int piece) {
  std::vector<const CourseStation*> out;
  for (const CourseStation& st : g.stations())
    if (st.piece == piece) out.push_back(&st);
  return out;
}

// --- the start ---------------------------------------------------------------------------------

TEST(CourseGeometry, EveryCourseStartsOnTheSpotWhereTheCarsAreParked) {
  const CoursePose start = CourseGeometry::startPose();
  // The driving scene parks its cars here once for all levels.
  EXPECT_EQ(start.position, glm::vec3(0.f, CourseGeometry::kRideHeight, -CourseGeometry::kStartDistance));
  EXPECT_EQ(start.yaw, 0.f);
  for (int n = 1; n <= kCourseCount; ++n) {
    SCOPED_TRACE("course " + std::to_string(n));
    auto g = loadCourse(n);
    ASSERT_TRUE(g);
    Probe road(g->collision());
    // Level road under the whole car and a few metres around it, facing the course.
    for (float s = 0.f; s <= CourseGeometry::kStartDistance + 8.f; s += 2.f) {
      const CourseStation& st = g->stationAt(s);
      EXPECT_NEAR(st.center.y, 0.f, 1e-4f) << at(*g, st);
      EXPECT_NEAR(st.yaw, 0.f, 1e-5f) << at(*g, st);
    }
    for (float x : {-2.f, 0.f, 2.f})
      for (float z : {-2.5f, 0.f, 2.5f}) {
        const glm::vec3 wheel = start.position + glm::vec3(x, 0.f, z);
        EXPECT_NEAR(road.heightBelow(wheel), 0.f, 1e-3f) << "no road under " << x << " " << z;
      }
    for (const CourseZone& z : g->zones())
      EXPECT_FALSE(z.contains(start.position)) << "the cars start inside a \"" << z.tag() << "\" zone";
  }
}

// A course made in code (not read from a file) that would not start on the cars' spot is
// refused by the builder, naming the first piece.
TEST(CourseGeometry, TheBuilderRefusesACourseThatDoesNotStartOnTheCarsSpot) {
  std::string error;
  auto good = planOf(R"({"type": "straight", "length": 100}, {"type": "finish"})", error);
  ASSERT_TRUE(good) << error;
  struct Case {
    const char* what;
    CoursePiece first;
  };
  CoursePiece curve;
  curve.type = CoursePieceType::Curve;
  curve.angle = 90.f;
  curve.radius = 40.f;
  curve.length = 40.f * glm::half_pi<float>();
  CoursePiece shortStraight;
  shortStraight.length = 15.f;
  CoursePiece climbing;
  climbing.length = 100.f;
  climbing.rise = 6.f;
  for (const Case& c : {Case{"a curve", curve}, Case{"a short straight", shortStraight}, Case{"a climb", climbing}}) {
    SCOPED_TRACE(c.what);
    CoursePlan plan = *good;
    plan.pieces.front() = c.first;
    plan.pieces.front().line = 1;
    auto g = CourseGeometry::build(plan, error);
    EXPECT_FALSE(g);
    EXPECT_NE(error.find("probe.json:1: piece 1"), std::string::npos) << error;
    EXPECT_NE(error.find("the cars stand 10 m along it"), std::string::npos) << error;
  }
  CoursePlan none = *good;
  none.pieces.clear();
  EXPECT_FALSE(CourseGeometry::build(none, error));
  EXPECT_NE(error.find("pieces"), std::string::npos) << error;
}

// --- the road ----------------------------------------------------------------------------------

// Each piece starts where the one before it ended, in the same direction and at the same
// height; across a gap the landing starts the gap's length on, its drop lower.
TEST(CourseGeometry, PiecesJoinWithoutSeams) {
  for (int n = 1; n <= kCourseCount; ++n) {
    SCOPED_TRACE("course " + std::to_string(n));
    auto g = loadCourse(n);
    ASSERT_TRUE(g);
    const auto& st = g->stations();
    const auto& ps = g->plan().pieces;
    const int before = failures();
    for (size_t i = 1; i < st.size() && failures() - before < 5; ++i) {
      const CourseStation& a = st[i - 1];
      const CourseStation& b = st[i];
      const float ds = b.s - a.s;
      const float flat = std::hypot(b.center.x - a.center.x, b.center.z - a.center.z);
      const bool overGap = ps[b.piece].type == CoursePieceType::Gap;
      const std::string where = at(*g, b);
      EXPECT_GT(ds, 0.f) << where;
      EXPECT_LE(ds, overGap ? 2.01f : 2.5f) << where;
      if (ps[b.piece].type == CoursePieceType::Loop || ps[b.piece].type == CoursePieceType::Corkscrew) {
        // Loops and corkscrews: the length along them counts in 3D, and their frame turns gently.
        EXPECT_NEAR(glm::distance(a.center, b.center), ds, 0.01f) << "the path jumps " << where;
        EXPECT_GT(glm::dot(a.up(), b.up()), std::cos(0.2f)) << "the road twists abruptly " << where;
        EXPECT_NEAR(glm::dot(b.up(), b.lateral()), 0.f, 1e-3f) << where;
        continue;
      }
      EXPECT_NEAR(flat, ds, 0.01f + 0.002f * ds) << "the path jumps sideways " << where;
      if (overGap) continue;
      // Height follows the slope (even slope changes: the mean of both ends), heading turns
      // no faster than the tightest curve the format allows.
      EXPECT_NEAR(b.center.y - a.center.y, 0.5f * (a.slope + b.slope) * ds, 0.02f + 0.01f * ds)
          << "the road steps up or down " << where;
      float turn = b.yaw - a.yaw;
      EXPECT_LE(std::abs(turn), ds / 12.f + 1e-4f) << "the road kinks " << where;
      if (ps[b.piece].type != CoursePieceType::Landing) {
        EXPECT_LE(std::abs(b.width - a.width), 1.25f * ds) << "the road's width steps " << where;
      }
    }
    for (const CourseJump& j : g->jumps()) {
      const CourseStation& lip = st[j.lip];
      const CourseStation& land = st[j.landing];
      const CoursePiece& gap = ps[land.piece];
      const CoursePiece& landing = ps[land.piece + 1];
      EXPECT_NEAR(glm::distance(lip.center + lip.forward() * gap.length - kUp * landing.drop, land.center), 0.f, 0.02f)
          << "landing of the gap " << at(*g, land);
      EXPECT_NEAR(land.yaw, lip.yaw, 1e-5f);
    }
  }
}

// The physics sees the road exactly where it is drawn: across its whole width, banking
// included, and nothing over a gap.
TEST(CourseGeometry, RoadCollisionMatchesTheDrawnRoad) {
  for (int n = 1; n <= kCourseCount; ++n) {
    SCOPED_TRACE("course " + std::to_string(n));
    auto g = loadCourse(n);
    ASSERT_TRUE(g);
    ASSERT_GT(g->collision().indices.size(), 0u);
    Probe solid(g->collision());
    Probe drawn(drawnRoad(*g));
    const int before = failures();
    for (const CourseStation& st : g->stations()) {
      if (failures() - before > 5) break;
      if (st.air) {
        EXPECT_TRUE(std::isnan(solid.heightBelow(st.center))) << "something solid over the gap " << at(*g, st);
        EXPECT_TRUE(std::isnan(drawn.heightBelow(st.center))) << "road drawn over the gap " << at(*g, st);
        continue;
      }
      // A loop's road or a wall ride's wall is no floor to probe from above.
      if (st.twisted() || std::abs(st.roll) > 0.8f) continue;
      for (float across : {-0.45f, -0.2f, 0.f, 0.2f, 0.45f}) {
        if (st.pipe > 0.f && across != 0.f) continue;  // the floor only: walls are probed by the piece's own test
        // Just inside the station, so the sample lies on the road of this piece.
        const bool runStart = st.s == 0.f || g->plan().pieces[st.piece].type == CoursePieceType::Gap;
        const float back = runStart ? -0.05f : 0.05f;
        const glm::vec3 p = st.surface(across * st.width) - st.forward() * back;
        const float expected = p.y - st.slope * back;
        const float hs = solid.heightBelow(p), hd = drawn.heightBelow(p);
        const float tol = 0.03f;
        EXPECT_NEAR(hs, expected, tol) << "collision " << at(*g, st) << ", " << across << " of the width across";
        EXPECT_NEAR(hd, expected, tol) << "drawn road " << at(*g, st) << ", " << across << " of the width across";
      }
    }
  }
}

// Rails stand where the file asks for them, on the outside of curves by default and along
// both sides of a mega ramp; the probe runs across the road half a metre above it.
TEST(CourseGeometry, RailsStandWhereAsked) {
  auto g = buildCourse(R"(
      {"type": "straight", "length": 80},
      {"type": "straight", "length": 40, "rails": "left"},
      {"type": "straight", "length": 40, "rails": "right"},
      {"type": "straight", "length": 40, "rails": "both"},
      {"type": "straight", "length": 40},
      {"type": "curve", "angle": 90, "radius": 60},
      {"type": "curve", "angle": -90, "radius": 60, "bank": 10},
      {"type": "curve", "angle": 90, "radius": 60, "rails": "none"},
      {"type": "curve", "angle": -60, "radius": 60, "rails": "outside"},
      {"type": "straight", "length": 60},
      {"type": "megaramp", "drop": 30, "angle": 25, "lipAngle": 15, "radius": 120},
      {"type": "gap", "length": 30},
      {"type": "landing", "length": 80, "drop": 3, "rails": "both"},
      {"type": "finish"})");
  ASSERT_TRUE(g);
  struct Case {
    int piece;  // from 1
    bool left, right;
  };
  const Case cases[] = {{1, false, false}, {2, true, false}, {3, false, true}, {4, true, true},
                        {5, false, false}, {6, false, true}, {7, true, false}, {8, false, false},
                        {9, true, false},  {11, true, true}, {13, true, true}};
  Probe solid(g->collision());
  for (const Case& c : cases) {
    const auto stations = stationsOf(*g, c.piece - 1);
    ASSERT_FALSE(stations.empty());
    const CourseStation& st = *stations[stations.size() / 2];
    const glm::vec3 from = st.center + kUp * 0.5f;
    const float reach = 0.5f * st.width + 3.f;
    const float left = solid.distance(from, -st.lateral(), reach);
    const float right = solid.distance(from, st.lateral(), reach);
    SCOPED_TRACE(at(*g, st));
    EXPECT_EQ(!std::isnan(left), c.left) << "left rail";
    EXPECT_EQ(!std::isnan(right), c.right) << "right rail";
    if (c.left && !std::isnan(left)) {
      EXPECT_NEAR(left, 0.5f * st.width, 0.1f) << "the rail stands at the road's edge";
    }
    if (c.right && !std::isnan(right)) {
      EXPECT_NEAR(right, 0.5f * st.width, 0.1f) << "the rail stands at the road's edge";
    }
  }
  EXPECT_GT(g->mesh(CourseSurface::Rail).triangleCount(), 0u) << "rails are also drawn";
}

// Every course draws with its few shared surfaces; each is a sound mesh, and what a car drives
// on faces up (culled from above otherwise).
TEST(CourseGeometry, DrawnWithAFewSharedSurfacesThatFaceTheRightWay) {
  for (int n = 1; n <= kCourseCount; ++n) {
    SCOPED_TRACE("course " + std::to_string(n));
    auto g = loadCourse(n);
    ASSERT_TRUE(g);
    size_t triangles = 0;
    for (int s = 0; s < kCourseSurfaceCount; ++s) {
      const CourseMesh& m = g->mesh(static_cast<CourseSurface>(s));
      SCOPED_TRACE("surface " + std::to_string(s));
      ASSERT_EQ(m.normals.size(), m.positions.size());
      ASSERT_EQ(m.uvs.size(), m.positions.size());
      ASSERT_EQ(m.indices.size() % 3, 0u);
      for (uint32_t i : m.indices) ASSERT_LT(i, m.positions.size());
      triangles += m.triangleCount();
      // (Kerb also holds the chevron boards, so it has sides.)
      const bool facesUp = s == static_cast<int>(CourseSurface::Road) || s == static_cast<int>(CourseSurface::Ramp) ||
                           s == static_cast<int>(CourseSurface::Line) || s == static_cast<int>(CourseSurface::Ground);
      // Loops, corkscrews, wall rides and half-pipe walls face the way their own surface does.
      auto onStunt = [&](const glm::vec3& p) {
        for (const CourseStation& st : g->stations())
          if ((st.twisted() || st.pipe > 0.f || std::abs(st.roll) > 0.9f) &&
              glm::distance(st.center, p) < st.width + 2.f)
            return true;
        return false;
      };
      for (size_t t = 0; facesUp && t < m.indices.size(); t += 3) {
        const glm::vec3& a = m.positions[m.indices[t]];
        const glm::vec3& b = m.positions[m.indices[t + 1]];
        const glm::vec3& c = m.positions[m.indices[t + 2]];
        const glm::vec3 wound = glm::cross(b - a, c - a);
        if ((wound.y <= 0.f || m.normals[m.indices[t]].y <= 0.5f) && onStunt((a + b + c) / 3.f)) continue;
        ASSERT_GT(wound.y, 0.f) << "triangle " << t / 3 << " is wound facing down";
        // (The steepest tower drop leans 60 degrees.)
        ASSERT_GT(m.normals[m.indices[t]].y, 0.49f) << "triangle " << t / 3 << " has a normal facing down";
      }
    }
    // Decoration is merged into the same surfaces: the arches, lamps and flags are there.
    for (CourseSurface s : {CourseSurface::Road, CourseSurface::Kerb, CourseSurface::Ramp, CourseSurface::Structure,
                            CourseSurface::Checker, CourseSurface::Accent, CourseSurface::Lamp, CourseSurface::Ground})
      EXPECT_GT(g->mesh(s).triangleCount(), 0u) << "surface " << static_cast<int>(s) << " is empty";
    EXPECT_GT(triangles, 1000u);
  }
}

// Nothing floats: every bit of road stands on something that reaches the ground near it
// (pillars, a tower, a gantry), however high it runs.
TEST(CourseGeometry, EveryRaisedPieceStandsOnSupportsThatReachTheGround) {
  for (int n = 1; n <= kCourseCount; ++n) {
    SCOPED_TRACE("course " + std::to_string(n));
    auto g = loadCourse(n);
    ASSERT_TRUE(g);
    const CourseMesh& ground = g->mesh(CourseSurface::Ground);
    ASSERT_FALSE(ground.positions.empty());
    const float groundY = ground.positions.front().y;
    EXPECT_LT(groundY, -g->plan().height + 0.01f) << "the ground is not as far down as the course says";
    std::vector<glm::vec2> feet;  // where structure meets the ground
    for (const glm::vec3& p : g->mesh(CourseSurface::Structure).positions)
      if (std::abs(p.y - groundY) < 0.01f) feet.emplace_back(p.x, p.z);
    ASSERT_FALSE(feet.empty());
    const int before = failures();
    for (const CourseStation& st : g->stations()) {
      if (st.air || failures() - before > 3) continue;
      float nearest = 1e9f;
      for (const glm::vec2& f : feet)
        nearest = std::min(nearest, glm::distance(f, glm::vec2(st.center.x, st.center.z)));
      EXPECT_LT(nearest, 26.f) << "nothing holds up the road " << at(*g, st);
    }
  }
}

// --- zones -------------------------------------------------------------------------------------

class CourseZones : public ::testing::Test {
 protected:
  void SetUp() override {
    course_ = buildCourse(R"(
        {"type": "straight", "length": 80},
        {"type": "curve", "angle": 90, "radius": 60, "bank": 10, "downforce": true},
        {"type": "straight", "length": 80, "airDrag": 0.3},
        {"type": "checkpoint"},
        {"type": "straight", "length": 60},
        {"type": "ramp", "height": 3, "angle": 12},
        {"type": "gap", "length": 16, "slowMotion": true, "airDrag": 0.05},
        {"type": "landing", "length": 60, "drop": 1},
        {"type": "straight", "length": 60},
        {"type": "finish"})");
    ASSERT_TRUE(course_);
  }
  const CourseGeometry& g() const { return *course_; }
  // Points a car's origin passes through on a piece: the centre and near both edges.
  std::vector<glm::vec3> carPoints(int piece) const {
    std::vector<glm::vec3> out;
    for (const CourseStation* st : stationsOf(g(), piece))
      for (float across : {-0.4f, 0.f, 0.4f})
        out.push_back(st->center + st->lateral() * (across * st->width) + kUp * CourseGeometry::kRideHeight);
    return out;
  }

  std::optional<CourseGeometry> course_;
};

TEST_F(CourseZones, EachZoneCarriesTheTagTheCarsScriptsCompare) {
  struct Expect {
    CourseZoneKind kind;
    size_t count;
    const char* tag;
  };
  for (const Expect& e :
       {Expect{CourseZoneKind::Finish, 1, "complete"}, Expect{CourseZoneKind::Checkpoint, 1, "slowcar"},
        Expect{CourseZoneKind::SlowMotion, 1, "camera"}, Expect{CourseZoneKind::Downforce, 1, "downF"},
        Expect{CourseZoneKind::AirDrag, 2, ""}, Expect{CourseZoneKind::Exit, 1, "exit"}}) {
    const auto zones = zonesOf(g(), e.kind);
    EXPECT_EQ(zones.size(), e.count) << "zones tagged \"" << e.tag << "\"";
    for (const CourseZone* z : zones) {
      EXPECT_STREQ(z->tag(), e.tag);
      EXPECT_FALSE(z->boxes.empty());
    }
  }
}

TEST_F(CourseZones, FinishAndCheckpointSpanTheRoadWhereTheyStand) {
  const CourseStation& finish = g().stationAt(g().finishDistance());
  const CourseStation& checkpoint = *stationsOf(g(), 2).back();  // where the checkpoint piece sits
  for (const auto& [kind, st] :
       {std::pair{CourseZoneKind::Finish, &finish}, {CourseZoneKind::Checkpoint, &checkpoint}}) {
    SCOPED_TRACE(at(g(), *st));
    for (float across : {-0.48f, 0.f, 0.48f})
      EXPECT_TRUE(
          inAny(g(), kind, st->center + st->lateral() * (across * st->width) + kUp * CourseGeometry::kRideHeight))
          << across << " of the width across";
    EXPECT_FALSE(inAny(g(), kind, st->center - st->forward() * 6.f + kUp)) << "reaches 6 m before its line";
  }
}

TEST_F(CourseZones, DownforceAndAirDragCoverTheirPiecesAndNoMore) {
  const auto downforce = zonesOf(g(), CourseZoneKind::Downforce);
  ASSERT_EQ(downforce.size(), 1u);
  for (const glm::vec3& p : carPoints(1)) EXPECT_TRUE(downforce[0]->contains(p)) << "curve point " << p.x << " " << p.z;
  const auto after = carPoints(2);
  EXPECT_FALSE(downforce[0]->contains(after[after.size() / 2])) << "downforce spills onto the next straight";
  EXPECT_FALSE(downforce[0]->contains(CourseGeometry::startPose().position));

  const CourseZone* drag = nullptr;
  const CourseZone* flightDrag = nullptr;
  for (const CourseZone* z : zonesOf(g(), CourseZoneKind::AirDrag)) (z->piece == 2 ? drag : flightDrag) = z;
  ASSERT_TRUE(drag && flightDrag);
  EXPECT_FLOAT_EQ(drag->airDrag, 0.3f);
  EXPECT_FLOAT_EQ(flightDrag->airDrag, 0.05f);
  for (const glm::vec3& p : after) EXPECT_TRUE(drag->contains(p)) << "straight point " << p.x << " " << p.z;
  const auto curve = carPoints(1);
  EXPECT_FALSE(drag->contains(curve[curve.size() / 2]));
}

// The flight over a slow-motion gap lies in the "camera" zone (and in the gap's air drag)
// from the lip to past the touchdown, however high the car flies at the launch speed.
TEST_F(CourseZones, TheSlowMotionZoneHoldsTheWholeFlight) {
  ASSERT_EQ(g().jumps().size(), 1u);
  const CourseJump& j = g().jumps().front();
  const CourseStation& lip = g().stations()[j.lip];
  const auto camera = zonesOf(g(), CourseZoneKind::SlowMotion);
  ASSERT_EQ(camera.size(), 1u);
  const CourseZone* drag = nullptr;
  for (const CourseZone* z : zonesOf(g(), CourseZoneKind::AirDrag))
    if (z->piece == camera[0]->piece) drag = z;
  ASSERT_TRUE(drag);
  // A ballistic flight at the planned launch speed, drag included.
  glm::vec3 v = glm::normalize(lip.forward() + kUp * lip.slope) * j.launchSpeed;
  glm::vec3 p = lip.center + kUp * CourseGeometry::kRideHeight;
  const float touchdown = g().stations()[j.landing].s + g().landingPoint(j, j.launchSpeed, {});
  for (int step = 0; step < 600; ++step) {
    const float s = lip.s + glm::dot(p - lip.center, lip.forward());
    if (s > touchdown) break;
    EXPECT_TRUE(camera[0]->contains(p)) << "out of the slow-motion zone " << s - lip.s << " m past the lip";
    EXPECT_TRUE(drag->contains(p)) << "out of the air-drag zone " << s - lip.s << " m past the lip";
    if (::testing::Test::HasFailure()) break;
    v.y -= 9.81f / 60.f;
    v *= 1.f / (1.f + j.airDrag / 60.f);
    p += v / 60.f;
  }
}

// The fall-off volume catches a car that leaves the road anywhere (within a few metres' fall
// where no other road lies below, and always before the ground), but never reaches up to a
// car on the road or flying over a gap.
TEST(CourseGeometry, TheExitVolumeLiesUnderAndAroundTheRoadButNeverOnIt) {
  for (int n = 1; n <= kCourseCount; ++n) {
    SCOPED_TRACE("course " + std::to_string(n));
    auto g = loadCourse(n);
    ASSERT_TRUE(g);
    const auto exits = zonesOf(*g, CourseZoneKind::Exit);
    ASSERT_EQ(exits.size(), 1u);
    const CourseZone& exit = *exits.front();
    ASSERT_FALSE(g->mesh(CourseSurface::Ground).positions.empty());
    const float ground = g->mesh(CourseSurface::Ground).positions.front().y;
    const auto& stations = g->stations();
    const int before = failures();
    for (const CourseStation& st : stations) {
      if (failures() - before > 5) break;
      for (float across : {-0.5f, 0.f, 0.5f}) {
        const glm::vec3 road = st.center + st.lateral() * (across * st.width);
        // Well clear of a car's underside, its suspension squeezed by a landing.
        EXPECT_FALSE(exit.contains(road - kUp * 2.f)) << "exit reaches up to the road " << at(*g, st);
      }
      // The lowest road near here: a fall from this station is caught above it only if none.
      float lowest = st.center.y;
      for (const CourseStation& o : stations)
        if (!o.air && std::hypot(o.center.x - st.center.x, o.center.z - st.center.z) < 130.f)
          lowest = std::min(lowest, o.center.y - 0.5f * o.width * std::abs(std::sin(o.roll)));
      for (float side : {-1.f, 0.f, 1.f}) {
        const glm::vec3 beside = st.center + st.right() * (side * (0.5f * st.width + 15.f));
        EXPECT_TRUE(exit.contains({beside.x, ground + 1.f, beside.z})) << "the ground is not caught " << at(*g, st);
        if (lowest > st.center.y - 1.f) {
          EXPECT_TRUE(exit.contains(beside - kUp * 8.f)) << "a fall of 8 m is not caught " << at(*g, st);
        }
      }
    }
  }
}

// --- finish, checkpoints and jumps -------------------------------------------------------------

TEST(CourseGeometry, FinishMarkerAndCheckpointPosesStandOnTheRoad) {
  for (int n = 1; n <= kCourseCount; ++n) {
    SCOPED_TRACE("course " + std::to_string(n));
    auto g = loadCourse(n);
    ASSERT_TRUE(g);
    Probe solid(g->collision());
    const CoursePose& marker = g->finishMarker();
    // Past the finish line, on the finish piece, facing along the road at ride height.
    const CourseStation* near = &g->stations().front();
    for (const CourseStation& st : g->stations())
      if (glm::distance(st.center, marker.position) < glm::distance(near->center, marker.position)) near = &st;
    EXPECT_EQ(near->piece, static_cast<int>(g->plan().pieces.size()) - 1);
    EXPECT_GT(near->s, g->finishDistance() + 5.f) << "the display car stands on the finish line or before it";
    EXPECT_LT(near->s, g->length() - 2.f);
    EXPECT_NEAR(marker.yaw, near->yaw, 1e-3f);
    EXPECT_NEAR(solid.heightBelow(marker.position), marker.position.y - CourseGeometry::kRideHeight, 0.05f);
    EXPECT_FALSE(inAny(*g, CourseZoneKind::Exit, marker.position));
    EXPECT_FALSE(inAny(*g, CourseZoneKind::Finish, marker.position)) << "the display car would stand in the finish";

    ASSERT_EQ(g->checkpoints().size(), zonesOf(*g, CourseZoneKind::Checkpoint).size());
    for (const CoursePose& c : g->checkpoints()) {
      EXPECT_NEAR(solid.heightBelow(c.position), c.position.y - CourseGeometry::kRideHeight, 0.05f);
      const CourseStation* st = &g->stations().front();
      for (const CourseStation& s : g->stations())
        if (glm::distance(s.center, c.position) < glm::distance(st->center, c.position)) st = &s;
      EXPECT_NEAR(c.yaw, st->yaw, 1e-3f);
      EXPECT_FALSE(st->air);
    }
  }
}

// Each jump's plan can be flown: the launch speed lies between falling short and overshooting.
TEST(CourseGeometry, EveryJumpHasALaunchSpeedThatLandsOnTheLanding) {
  for (int n = 1; n <= kCourseCount; ++n) {
    auto g = loadCourse(n);
    ASSERT_TRUE(g);
    for (const CourseJump& j : g->jumps()) {
      SCOPED_TRACE("course " + std::to_string(n) + ", jump " + at(*g, g->stations()[j.lip]));
      const float landLength = g->stations()[j.landingEnd].s - g->stations()[j.landing].s;
      EXPECT_LT(j.minSpeed, j.launchSpeed);
      EXPECT_LT(j.launchSpeed, j.maxSpeed);
      const float down = g->landingPoint(j, j.launchSpeed, {});
      EXPECT_GE(down, 3.f);
      EXPECT_LE(down, 0.85f * landLength);
    }
  }
}

// Builder errors name the file, the piece and the field, like the loader's.
TEST(CourseGeometry, ImpossibleShapesAreRefusedNamingThePiece) {
  struct Case {
    const char* what;
    std::string pieces;
    std::string mustSay;
  };
  const Case cases[] = {
      {"mega ramp too short for its bends",
       R"({"type": "straight", "length": 80}, {"type": "megaramp", "drop": 10, "angle": 30, "radius": 120},
          {"type": "gap", "length": 20}, {"type": "landing", "length": 60, "drop": 2}, {"type": "finish"})",
       "probe.json:1: piece 2 (megaramp): drop: at least 40"},
      {"a flat loop back onto itself",
       R"({"type": "straight", "length": 80}, {"type": "curve", "angle": 360, "radius": 40}, {"type": "finish"})",
       "piece 2 (curve): runs into piece 1 (straight)"},
      {"a curve back across the start",
       R"({"type": "straight", "length": 200}, {"type": "curve", "angle": 180, "radius": 30},
          {"type": "straight", "length": 100}, {"type": "curve", "angle": 180, "radius": 30},
          {"type": "straight", "length": 200}, {"type": "finish"})",
       "runs into piece 1 (straight)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string error;
    auto plan = planOf(c.pieces, error);
    ASSERT_TRUE(plan) << error;
    EXPECT_FALSE(CourseGeometry::build(*plan, error));
    EXPECT_NE(error.find(c.mustSay), std::string::npos) << error;
  }
  // The same loop climbing over itself is a fine spiral.
  EXPECT_TRUE(buildCourse(R"({"type": "straight", "length": 80},
      {"type": "curve", "angle": 360, "radius": 40, "rise": 20}, {"type": "finish"})"));
}

}  // namespace
