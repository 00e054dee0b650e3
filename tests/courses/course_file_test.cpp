// Course files are read strictly: every mistake a level designer can make is refused with a
// message that leads straight to it (file, line, piece, field), and a good file keeps every
// value it was given.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "courses/CourseFile.h"

namespace {

// Only a label for messages: the tests that use it parse text from memory and open no such file.
const char* kPath = "levels/test_course.json";

// A file with one piece per line: piece k (from 0) sits on line 5 + k.
std::string courseText(const std::vector<std::string>& pieces, const std::string& extra = "") {
  std::string text = "{\n  \"name\": \"Test Run\",\n  \"timeLimit\": 90,\n" + extra + "  \"pieces\": [\n";
  // The last piece gets no comma, as JSON allows none there. With no pieces the loop adds nothing
  // and the list is empty.
  for (size_t i = 0; i < pieces.size(); ++i) text += "    " + pieces[i] + (i + 1 < pieces.size() ? ",\n" : "\n");
  return text + "  ]\n}\n";
}

// Runs both stages the way a file load would, text to JSON and JSON to plan, and reports a failure
// of either through the same error string. Cases can therefore mix syntax faults and rule faults.
std::optional<CoursePlan> parse(const std::string& text, std::string& error) {
  auto file = vorn::parseJsonText(text, kPath);
  // The comma operator stores the parser's message first and then yields nullopt as the return
  // value.
  if (!file) return error = file.error(), std::nullopt;
  return CourseFile::parse(*file, error);
}

// At 100 m and level, this meets the rule that a course begins with a level straight of at least
// 30 m, so it can open any test course.
const std::string kStraight = R"({"type": "straight", "length": 100})";
// Ramp, gap and landing are valid only as neighbours in this order; the cases below drop or swap
// one of them to break that rule.
const std::string kRamp = R"({"type": "ramp", "height": 3, "angle": 12})";
const std::string kGap = R"({"type": "gap", "length": 16})";
const std::string kLanding = R"({"type": "landing", "length": 60, "drop": 1})";
const std::string kFinish = R"({"type": "finish"})";

// The smallest valid course with the piece under test put second.
std::vector<std::string> around(const std::string& piece) { return {kStraight, piece, kStraight, kFinish}; }

// One faulty course and the fragments its message must hold. Fragments are matched separately, so
// the wording between them may change without breaking the test.
struct Broken {
  const char* what;
  std::string text;
  std::vector<std::string> mustSay;  // each must appear in the message
};

TEST(CourseFile, BrokenFilesAreRefusedWithFileLinePieceAndField) {
  // Shared start of the messages; a case adds its line number straight after the colon. The two
  // cases on overall size give no line and look for the path and the text separately.
  const std::string p = std::string(kPath) + ":";
  // Some cases break two rules and so fix which one is reported. A course ending in a ramp also
  // lacks a finish, but the ramp's complaint wins. Twelve straights of 3000 m have no finish
  // either, yet the length is named: ten pieces make exactly 30 km, which is allowed, and piece 11
  // goes over. The zero time limit is written out by hand because courseText already supplies a
  // timeLimit of its own.
  const std::vector<Broken> cases = {
      {"unknown piece type",
       courseText(around(R"({"type": "spiral", "radius": 10})")),
       {p + "6: piece 2: type: unknown \"spiral\"", "known: straight"}},
      {"piece without a type", courseText(around(R"({"length": 10})")), {p + "6: piece 2: type: missing"}},
      {"piece that is no object", courseText(around(R"("straight")")), {p + "6: piece 2: must be an object"}},
      {"misspelt field",
       courseText(around(R"({"type": "ramp", "height": 3, "angel": 12})")),
       {p + "6: piece 2 (ramp): angel: unknown field", "known: height, angle"}},
      {"field of another piece type",
       courseText(around(R"({"type": "straight", "length": 50, "slowMotion": true})")),
       {p + "6: piece 2 (straight): slowMotion: unknown field"}},
      {"checkpoint takes no fields",
       courseText(around(R"({"type": "checkpoint", "length": 5})")),
       {p + "6: piece 2 (checkpoint): length: unknown field (this piece takes none)"}},
      {"number given as text",
       courseText(around(R"({"type": "straight", "length": "80"})")),
       {p + "6: piece 2 (straight): length: must be a number, got \"80\""}},
      {"flag given as a number",
       courseText(around(R"({"type": "straight", "length": 50, "downforce": 1})")),
       {p + "6: piece 2 (straight): downforce: must be true or false, got 1"}},
      {"unknown rails",
       courseText(around(R"({"type": "straight", "length": 50, "rails": "middle"})")),
       {p + "6: piece 2 (straight): rails: must be one of none, left, right, both, outside; got \"middle\""}},
      {"ramp too steep",
       courseText({kStraight, R"({"type": "ramp", "height": 3, "angle": 60})", kGap, kLanding, kFinish}),
       {p + "6: piece 2 (ramp): angle: must be from 3 to 45, got 60"}},
      {"gap too long",
       courseText({kStraight, kRamp, R"({"type": "gap", "length": 400})", kLanding, kFinish}),
       {p + "7: piece 3 (gap): length: must be from 2 to 300, got 400"}},
      {"negative width",
       courseText(around(R"({"type": "straight", "length": 50, "width": -2})")),
       {p + "6: piece 2 (straight): width: must be from 3 to 40, got -2"}},
      {"rise steeper than the piece allows",
       courseText(around(R"({"type": "straight", "length": 50, "rise": 11})")),
       {p + "6: piece 2 (straight): rise: must be from -10 to 10, got 11"}},
      {"air drag below zero",
       courseText(around(R"({"type": "straight", "length": 50, "airDrag": -0.5})")),
       {p + "6: piece 2 (straight): airDrag: must be from 0 to 10"}},
      {"curve that hardly turns",
       courseText(around(R"({"type": "curve", "angle": 0.5, "radius": 50})")),
       {p + "6: piece 2 (curve): angle: must turn at least 1 degree"}},
      {"ramp without its height",
       courseText({kStraight, R"({"type": "ramp", "angle": 12})", kGap, kLanding, kFinish}),
       {p + "6: piece 2 (ramp): height: missing (a number from 0.5 to 40)"}},
      {"curve without its radius",
       courseText(around(R"({"type": "curve", "angle": 90})")),
       {p + "6: piece 2 (curve): radius: missing"}},
      {"empty pieces", courseText({}), {p + "4: pieces: must be a non-empty list of pieces"}},
      {"no pieces at all", "{\n  \"name\": \"Nothing\"\n}\n", {p + "1: pieces: missing"}},
      {"unknown course field",
       courseText({kStraight, kFinish}, "  \"timelimit\": 90,\n"),
       {p + "4: timelimit: unknown field"}},
      {"time limit of zero",
       "{\n  \"timeLimit\": 0,\n  \"pieces\": [" + kStraight + ", " + kFinish + "]\n}\n",
       {p + "2: timeLimit: must be a number of seconds above 0"}},
      {"accent out of range",
       courseText({kStraight, kFinish}, "  \"accent\": [1, 2, 0],\n"),
       {p + "4: accent: must be [r, g, b] with values from 0 to 1"}},
      {"file holding a list", "[\n" + kStraight + "\n]\n", {p + "1: a course file holds one object"}},
      {"course starting on a ramp",
       courseText({kRamp, kGap, kLanding, kFinish}),
       {p + "5: piece 1 (ramp): the course must begin with a level straight of at least 30 m"}},
      {"first straight too short",
       courseText({R"({"type": "straight", "length": 20})", kFinish}),
       {p + "5: piece 1 (straight): the course must begin with a level straight"}},
      {"first straight climbing",
       courseText({R"({"type": "straight", "length": 100, "rise": 5})", kFinish}),
       {p + "5: piece 1 (straight): the course must begin with a level straight"}},
      {"ramp into the road",
       courseText({kStraight, kRamp, kStraight, kFinish}),
       {p + "6: piece 2 (ramp): a ramp must be followed by a gap"}},
      {"gap with no ramp",
       courseText({kStraight, kGap, kLanding, kFinish}),
       {p + "6: piece 2 (gap): a gap must follow a ramp or megaramp"}},
      {"gap with no landing",
       courseText({kStraight, kRamp, kGap, kStraight, kFinish}),
       {p + "7: piece 3 (gap): a gap must be followed by a landing"}},
      {"landing with no gap",
       courseText({kStraight, kLanding, kFinish}),
       {p + "6: piece 2 (landing): a landing must follow a gap"}},
      {"finish before the end",
       courseText({kStraight, kFinish, kStraight}),
       {p + "6: piece 2 (finish): the finish must be the last piece"}},
      {"no finish",
       courseText({kStraight, kStraight}),
       {p + "6: piece 2 (straight): the last piece must be the finish"}},
      {"ramp as the last piece",
       courseText({kStraight, kRamp}),
       {p + "6: piece 2 (ramp): a ramp must be followed by a gap"}},
      {"medal targets out of order",
       courseText({kStraight, kFinish}, "  \"medals\": {\"author\": 40, \"gold\": 38, \"silver\": 50},\n"),
       {p + "4: medals: must be {\"author\": S, \"gold\": S, \"silver\": S}",
        "got {\"author\":40,\"gold\":38,\"silver\":50}"}},
      {"medal target missing",
       courseText({kStraight, kFinish}, "  \"medals\": {\"author\": 40, \"gold\": 42},\n"),
       {p + "4: medals: must be"}},
      // The stunt pieces.
      {"booster leading nowhere",
       courseText({kStraight, R"({"type": "booster"})", kStraight, kFinish}),
       {p + "6: piece 2 (booster): a booster must be followed by a ramp, megaramp, loop, corkscrew or wallride"}},
      {"loop too tight",
       courseText(around(R"({"type": "loop", "radius": 3})")),
       {p + "6: piece 2 (loop): radius: must be from 6 to 40, got 3"}},
      {"wall ride banked like a curve",
       courseText(around(R"({"type": "wallride", "angle": 90, "radius": 40, "bank": 30})")),
       {p + "6: piece 2 (wallride): bank: must be from 70 to 90, got 30"}},
      {"corkscrew rolled half way",
       courseText(around(R"({"type": "corkscrew", "angle": 180})")),
       {p + "6: piece 2 (corkscrew): angle: must be 360 or -360 (one full roll), got 180"}},
      {"half-pipe without walls",
       courseText(around(R"({"type": "halfpipe", "length": 80, "wall": 0.5})")),
       {p + "6: piece 2 (halfpipe): wall: must be from 2 to 12, got 0.5"}},
      {"drop that runs out level into a gap",
       courseText({kStraight, R"({"type": "megaramp", "drop": 150, "angle": 45, "lipAngle": 0, "radius": 40})", kGap,
                   kLanding, kFinish}),
       {p + "6: piece 2 (megaramp): a megaramp with lipAngle 0 runs out level: it cannot lead into a gap"}},
      {"mega drop past its limit",
       courseText(around(R"({"type": "megaramp", "drop": 400})")),
       {p + "6: piece 2 (megaramp): drop: must be from 5 to 300, got 400"}},
      {"ring with a size",
       courseText(around(R"({"type": "ring", "radius": 5})")),
       {p + "6: piece 2 (ring): radius: unknown field (this piece takes none)"}},
      {"signature past the end",
       courseText(around(kStraight), "  \"signature\": 9,\n"),
       {p + "4: signature: piece 9 does not exist (the course has 4)"}},
      {"ground above the sky",
       courseText(around(kStraight), "  \"height\": -5,\n"),
       {p + "4: height: must be a number of metres from 0 to 2000, got -5"}},
      {"number past the double range",
       courseText(around(R"({"type": "straight", "length": 1e400})")),
       {p + "6: /pieces/1/length: number overflow parsing '1e400'"}},
      {"more pieces than any course",
       courseText(std::vector<std::string>(401, kStraight)),
       {p, "pieces: 401 pieces, at most 400 are allowed"}},
      {"road longer than any course",
       courseText(std::vector<std::string>(12, R"({"type": "straight", "length": 3000})")),
       {p, "piece 11 (straight): the course is longer than 30 km at this piece"}},
  };
  // The case with 1e400 stops in the JSON parser, since a double ends near 1.8e308. Its message
  // therefore uses the parser's path, where the second piece is /pieces/1, counted from zero, and
  // not "piece 2".
  for (const Broken& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh for each case, so a message left by the one before cannot satisfy this one.
    std::string error;
    const auto plan = parse(c.text, error);
    // Expected, not asserted: a case that loads by mistake is reported and the rest of the table
    // still runs.
    EXPECT_FALSE(plan) << "loaded anyway";
    for (const std::string& s : c.mustSay) EXPECT_NE(error.find(s), std::string::npos) << "message: " << error;
  }
}

// Gives tests real files in GoogleTest's temporary directory, for the behaviour that needs load
// and not just parse.
class CourseFileOnDisk : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& text) {
    const std::filesystem::path path = std::filesystem::path(::testing::TempDir()) / name;
    // The stream is a temporary, so it is flushed and closed at the end of this statement, before
    // the path is handed to a reader. Binary mode keeps newlines as written, and a file left by an
    // earlier run is overwritten.
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
};

TEST_F(CourseFileOnDisk, SyntaxErrorsAndMissingFilesNameTheFile) {
  std::string error;
  const std::string bad = write("course_syntax.json", courseText(around(R"({"type": "straight", "length": 50,})")));
  EXPECT_FALSE(CourseFile::load(bad, error));
  // A prefix test: path, line and separator must open the message, while the parser's own wording
  // after them is left free.
  EXPECT_EQ(error.rfind(bad + ":6: ", 0), 0u) << error;

  // No test writes this name, so opening it fails.
  const std::string missing = (std::filesystem::path(::testing::TempDir()) / "no_such_course.json").string();
  EXPECT_FALSE(CourseFile::load(missing, error));
  // Compared whole, because this text is the loader's own and has no line number to give.
  EXPECT_EQ(error, missing + ": cannot open the file");
}

TEST_F(CourseFileOnDisk, AGoodFileLoadsWithItsValuesAndTheDefaults) {
  // Values here differ from the defaults wherever a field is written, so a field that was ignored
  // would show. Fields left out are just as deliberate: they are what the default checks below
  // look at.
  const std::string path = write("course_good.json", R"({
  "name": "Good Run",
  "comment": "every piece type once",
  "width": 14,
  "timeLimit": 75.5,
  "accent": [0.1, 0.2, 0.3],
  "pieces": [
    {"type": "straight", "length": 80, "rails": "both", "comment": "the start"},
    {"type": "curve", "angle": -90, "radius": 40, "bank": 10, "rise": 3, "downforce": true, "speed": 90},
    {"type": "ramp", "height": 4, "angle": 14, "speed": 120},
    {"type": "gap", "length": 24, "slowMotion": true, "airDrag": 0.2},
    {"type": "landing", "length": 60, "drop": 1.5},
    {"type": "checkpoint"},
    {"type": "bridge", "length": 50, "airDrag": 0},
    {"type": "megaramp", "drop": 40, "width": 16},
    {"type": "gap", "length": 60},
    {"type": "landing", "length": 90, "drop": 5, "angle": 20, "rails": "outside"},
    {"type": "finish", "length": 80}
  ]
})");
  std::string error;
  const auto plan = CourseFile::load(path, error);
  ASSERT_TRUE(plan) << error;
  EXPECT_EQ(plan->path, path);
  EXPECT_EQ(plan->name, "Good Run");
  EXPECT_FLOAT_EQ(plan->width, 14.f);
  EXPECT_FLOAT_EQ(plan->timeLimit, 75.5f);
  EXPECT_EQ(plan->accent, glm::vec3(0.1f, 0.2f, 0.3f));
  // Must hold before the fixed indexes below are used.
  ASSERT_EQ(plan->pieces.size(), 11u);
  const auto& ps = plan->pieces;
  for (size_t i = 0; i < ps.size(); ++i) EXPECT_EQ(ps[i].line, 8 + static_cast<int>(i)) << "piece " << i + 1;

  EXPECT_EQ(ps[0].type, CoursePieceType::Straight);
  EXPECT_FLOAT_EQ(ps[0].length, 80.f);
  EXPECT_EQ(ps[0].rails, CourseRails::Both);
  EXPECT_FLOAT_EQ(ps[0].width, 0.f) << "no width of its own: the course's";
  // The marker has to lie outside the accepted range of 0 to 10, because 0 is a real setting: the
  // bridge further down uses it.
  EXPECT_FLOAT_EQ(ps[0].airDrag, -1.f) << "outside any air-drag zone";

  EXPECT_EQ(ps[1].type, CoursePieceType::Curve);
  EXPECT_FLOAT_EQ(ps[1].angle, -90.f);
  EXPECT_FLOAT_EQ(ps[1].radius, 40.f);
  EXPECT_FLOAT_EQ(ps[1].bank, 10.f);
  EXPECT_FLOAT_EQ(ps[1].rise, 3.f);
  // A quarter turn at 40 m radius is 40 x 1.5708 = 62.83 m. The angle is -90, so the sign gives
  // the direction of the turn and must not reach the length.
  EXPECT_NEAR(ps[1].length, 40.f * 3.14159265f / 2.f, 1e-3f) << "a curve's length is its arc";
  EXPECT_TRUE(ps[1].downforce);
  EXPECT_FLOAT_EQ(ps[1].speedKmh, 90.f);
  // Left out in the file, and kept apart from an explicit "none" so that code using the plan can
  // still choose.
  EXPECT_EQ(ps[1].rails, CourseRails::Default);

  EXPECT_EQ(ps[2].type, CoursePieceType::Ramp);
  EXPECT_FLOAT_EQ(ps[2].height, 4.f);
  EXPECT_FLOAT_EQ(ps[2].angle, 14.f);
  // Comes to 8 / 0.2493 = 32.09 m, twice the 16.04 m that a plain 14 degree slope needs for 4 m.
  // That fits a ramp that steepens evenly from level to its lip, with half the slope on average.
  EXPECT_NEAR(ps[2].length, 2.f * 4.f / std::tan(glm::radians(14.f)), 1e-3f) << "the ramp's run for its height";
  EXPECT_FLOAT_EQ(ps[2].speedKmh, 120.f);

  EXPECT_EQ(ps[3].type, CoursePieceType::Gap);
  EXPECT_FLOAT_EQ(ps[3].length, 24.f);
  EXPECT_TRUE(ps[3].slowMotion);
  EXPECT_FLOAT_EQ(ps[3].airDrag, 0.2f);

  EXPECT_EQ(ps[4].type, CoursePieceType::Landing);
  EXPECT_FLOAT_EQ(ps[4].drop, 1.5f);
  // This landing gives no angle; the second one, at index 9, sets 20 and must keep it.
  EXPECT_FLOAT_EQ(ps[4].angle, 12.f) << "default landing slope";
  EXPECT_EQ(ps[5].type, CoursePieceType::Checkpoint);

  EXPECT_EQ(ps[6].type, CoursePieceType::Bridge);
  // Unlike the straight, which stores 0 and takes the course's 14 m, a bridge without a width gets
  // a number of its own.
  EXPECT_FLOAT_EQ(ps[6].width, 5.5f) << "a bridge is narrow unless told otherwise";
  EXPECT_FLOAT_EQ(ps[6].airDrag, 0.f) << "a zone with no drag is still a zone";

  EXPECT_EQ(ps[7].type, CoursePieceType::MegaRamp);
  EXPECT_FLOAT_EQ(ps[7].drop, 40.f);
  // The file gives this piece a drop and a width, so the angle, lip angle and radius checked here
  // are defaults. A lip angle above zero is also what lets the gap after it pass the rule against
  // level run-outs.
  EXPECT_FLOAT_EQ(ps[7].angle, 30.f);
  EXPECT_FLOAT_EQ(ps[7].lipAngle, 20.f);
  EXPECT_FLOAT_EQ(ps[7].radius, 120.f);
  EXPECT_FLOAT_EQ(ps[7].width, 16.f);

  EXPECT_FLOAT_EQ(ps[9].angle, 20.f);
  EXPECT_EQ(ps[9].rails, CourseRails::Outside);
  EXPECT_EQ(ps[10].type, CoursePieceType::Finish);
  EXPECT_FLOAT_EQ(ps[10].length, 80.f);
}

// Messages about a piece found later (by the builder) point at the same place as the loader's.
TEST(CourseFile, WhereNamesFileLineAndPiece) {
  std::string error;
  const auto plan = parse(courseText({kStraight, kRamp, kGap, kLanding, kFinish}), error);
  ASSERT_TRUE(plan) << error;
  EXPECT_EQ(CourseFile::where(*plan, 2), std::string(kPath) + ":7: piece 3 (gap): ");
}

}  // namespace
