// The worlds file is read strictly: each mistake is refused with the file, line and field,
// and the shipped file sets every level in one of at least four themes.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "worlds/WorldFile.h"

namespace {

// Feeds a small worlds file to the reader and checks what comes out: the values of a good file, or
// the exact start of the message for a bad one. A good text is assembled once from a theme and a
// level list, and each bad text is that same text with one edit, so a refusal can only come from
// the edit. Expected messages carry hard line numbers, which tie them to the layout of the
// assembled text. The last test reads the shipped file from disk instead and checks how its themes
// are shared out among the levels.
const char* kPath = "worlds/test.json";

// One theme, its name on line 3 and each section on a line of its own (4: sky ... 9: clouds).
std::string themeText() {
  // The ground and scenery rows are each split over two literals but hold a single newline, so
  // each stays one line of JSON. Adding or moving a newline here shifts the line numbers expected
  // in the refusal cases.
  return "    \"sea\": {\n"                                                                                        // 3
         "      \"sky\": {\"top\": [0.1, 0.4, 0.8], \"horizon\": [0.7, 0.8, 0.9], \"below\": [0.6, 0.7, 0.8]},\n"  // 4
         "      \"fog\": {\"color\": [0.7, 0.8, 0.9], \"start\": 200, \"end\": 1500},\n"                           // 5
         "      \"light\": {\"sun\": [1, 1, 1], \"ambientSky\": [0.4, 0.4, 0.5], \"ambientGround\": [0.2, 0.2, 0.2]},\n"  // 6
         "      \"ground\": {\"color\": [0, 0.3, 0.5], \"color2\": [0, 0.35, 0.55], \"pattern\": \"checker\", "
         "\"cell\": 50, \"shine\": 0.5},\n"  // 7
         "      \"scenery\": {\"kind\": \"islands\", \"color\": [0.3, 0.5, 0.2], \"color2\": [0.9, 0.8, 0.6], "
         "\"count\": 10, \"height\": [20, 90]},\n"                    // 8
         "      \"clouds\": {\"color\": [1, 1, 1], \"count\": 12}\n"  // 9
         "    }";
}

std::string fileText(const std::string& theme, const std::string& levels = "[\"sea\", \"sea\", \"sea\"]") {
  return "{\n  \"themes\": {\n" + theme + "\n  },\n  \"levels\": " + levels + "\n}\n";
}

// Runs both stages a file goes through, JSON syntax first and then the world rules, and returns
// either failure the same way: no plan, with the reason in error. The levels argument is the
// number of entries the list must have.
std::optional<WorldPlan> parse(const std::string& text, std::string& error, int levels = 3) {
  auto file = vorn::parseJsonText(text, kPath);
  if (!file) {
    error = file.error();
    return std::nullopt;
  }
  return WorldFile::parse(*file, levels, error);
}

// Changes the first match only, so from must be text whose first occurrence is the intended one. A
// pattern that is not found fails the test but still returns the text unchanged, since a fatal
// gtest assertion cannot be used in a function that returns a value.
std::string replaced(std::string s, const std::string& from, const std::string& to) {
  const size_t at = s.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) s.replace(at, from.size(), to);
  return s;
}

TEST(WorldFile, ReadsEveryValueOfAGoodFile) {
  std::string error;
  auto plan = parse(fileText(themeText()), error);
  // Fatal, because the lines below dereference the plan.
  ASSERT_TRUE(plan) << error;
  ASSERT_EQ(plan->themes.size(), 1u);
  const WorldTheme& t = plan->themes[0];
  EXPECT_EQ(t.name, "sea");
  EXPECT_EQ(t.line, 3);
  EXPECT_FLOAT_EQ(t.skyTop.z, 0.8f);
  EXPECT_FLOAT_EQ(t.skyBelow.x, 0.6f);
  EXPECT_FLOAT_EQ(t.fogEnd, 1500.f);
  EXPECT_FLOAT_EQ(t.ambientGround.y, 0.2f);
  EXPECT_EQ(t.groundPattern, WorldGroundPattern::Checker);
  EXPECT_FLOAT_EQ(t.groundCell, 50.f);
  EXPECT_FLOAT_EQ(t.groundShine, 0.5f);
  EXPECT_EQ(t.scenery, WorldSceneryKind::Islands);
  EXPECT_EQ(t.sceneryCount, 10);
  EXPECT_FLOAT_EQ(t.sceneryMin, 20.f);
  EXPECT_FLOAT_EQ(t.sceneryMax, 90.f);
  EXPECT_EQ(t.cloudCount, 12);
  // Levels are stored as indices into themes, so three times "sea" becomes three zeros.
  EXPECT_EQ(plan->levels, (std::vector<int>{0, 0, 0}));
  // Comparing addresses shows that themeOf gives the plan's own theme and not a copy.
  EXPECT_EQ(&plan->themeOf(2), &plan->themes[0]);
}

TEST(WorldFile, RefusesMistakesWithFileLineAndField) {
  struct Case {
    const char* what;
    std::string text;
    const char* message;
  };
  const std::string t = themeText();
  const Case cases[] = {
      {"unknown top field", replaced(fileText(t), "\"levels\"", "\"level\": 1,\n  \"levels\""),
       "worlds/test.json:12: level: unknown field (known: themes, levels, comment)"},
      {"no themes", "{\n  \"levels\": []\n}\n", "worlds/test.json:1: themes: missing"},
      {"unknown section", replaced(fileText(t), "\"clouds\"", "\"stars\": {},\n      \"clouds\""),
       "worlds/test.json:9: themes.sea.stars: unknown field (known: sky, fog, light, ground, scenery, clouds, "
       "comment)"},
      {"missing section", replaced(fileText(t), ",\n      \"clouds\": {\"color\": [1, 1, 1], \"count\": 12}", ""),
       "worlds/test.json:3: themes.sea: clouds: missing"},
      {"missing field", replaced(fileText(t), ", \"start\": 200", ""),
       "worlds/test.json:5: themes.sea.fog: start: missing"},
      {"unknown field in a section", replaced(fileText(t), "\"shine\": 0.5", "\"shine\": 0.5, \"gloss\": 1"),
       "worlds/test.json:7: themes.sea.ground.gloss: unknown field (known: color, color2, pattern, cell, shine)"},
      {"colour out of range", replaced(fileText(t), "\"top\": [0.1, 0.4, 0.8]", "\"top\": [0.1, 4, 0.8]"),
       "worlds/test.json:4: themes.sea.sky.top: must be [r, g, b] with values from 0 to 1, got [0.1,4,0.8]"},
      {"colour of two", replaced(fileText(t), "\"sun\": [1, 1, 1]", "\"sun\": [1, 1]"),
       "worlds/test.json:6: themes.sea.light.sun: must be [r, g, b]"},
      {"fog ends before it starts", replaced(fileText(t), "\"end\": 1500", "\"end\": 100"),
       "worlds/test.json:5: themes.sea.fog.end: must be beyond start (200), got 100"},
      {"number as text", replaced(fileText(t), "\"cell\": 50", "\"cell\": \"50\""),
       "worlds/test.json:7: themes.sea.ground.cell: must be a number from 1 to 1000, got \"50\""},
      {"unknown pattern", replaced(fileText(t), "\"checker\"", "\"dots\""),
       "worlds/test.json:7: themes.sea.ground.pattern: unknown \"dots\" (known: none, checker, grid)"},
      {"unknown scenery", replaced(fileText(t), "\"islands\"", "\"forest\""),
       "worlds/test.json:8: themes.sea.scenery.kind: unknown \"forest\" (known: peaks, mesas, islands, skyline)"},
      {"fractional count", replaced(fileText(t), "\"count\": 10", "\"count\": 2.5"),
       "worlds/test.json:8: themes.sea.scenery.count: must be a whole number from 0 to 400, got 2.5"},
      {"heights upside down", replaced(fileText(t), "[20, 90]", "[90, 20]"),
       "worlds/test.json:8: themes.sea.scenery.height: must be [lowest, highest] in metres, 1 to 2000, got [90,20]"},
      {"too few levels", fileText(t, "[\"sea\", \"sea\"]"),
       "worlds/test.json:12: levels: must list one theme name for each of the 3 levels, got 2 entries"},
      {"unknown theme", fileText(t, "[\"sea\",\n \"moon\", \"sea\"]"),
       "worlds/test.json:13: levels[1] (level 2): unknown theme \"moon\" (known: sea)"},
  };
  for (const Case& c : cases) {
    // Fresh for each case, so a message left by the case before cannot pass for this one.
    std::string error;
    EXPECT_FALSE(parse(c.text, error)) << c.what;
    // Searching backwards from position 0 can only match at the start, so this is a prefix test.
    // It lets an expected message stop early, as "colour of two" does.
    EXPECT_EQ(error.rfind(c.message, 0), 0u) << c.what << "\n  got: " << error << "\n  want: " << c.message;
  }
}

TEST(WorldFile, AMissingOrBrokenFileNamesItself) {
  std::string error;
  EXPECT_FALSE(WorldFile::load("/nonexistent/worlds.json", 20, error));
  EXPECT_NE(error.find("/nonexistent/worlds.json"), std::string::npos) << error;
  EXPECT_FALSE(parse("{\n  \"themes\": {,\n}", error));
  EXPECT_EQ(error.rfind("worlds/test.json:2", 0), 0u) << error;
}

TEST(WorldFile, TheShippedFileSetsTwentyLevelsInAtLeastFourThemes) {
  std::string error;
  auto plan = WorldFile::load(std::string(VORN_SOURCE_DIR) + "/Assets/Worlds/worlds.json", 20, error);
  ASSERT_TRUE(plan) << error;
  EXPECT_GE(plan->themes.size(), 4u);
  // The set drops repeats, so its size is the number of different themes in use; if it equals the
  // number of themes, none is left without a level.
  std::set<int> used(plan->levels.begin(), plan->levels.end());
  EXPECT_EQ(used.size(), plan->themes.size()) << "every theme is some level's";
  std::set<WorldSceneryKind> kinds;
  std::set<std::tuple<float, float, float>> fogs;
  for (const WorldTheme& th : plan->themes) {
    kinds.insert(th.scenery);
    fogs.insert({th.fogColor.r, th.fogColor.g, th.fogColor.b});
  }
  // The unknown scenery case above lists four kinds. With at least four themes required, this
  // holds only for exactly four; a fifth theme needs a new kind first.
  EXPECT_EQ(kinds.size(), plan->themes.size()) << "each theme has scenery of its own";
  EXPECT_EQ(fogs.size(), plan->themes.size()) << "each theme has a fog of its own";
}

}  // namespace
