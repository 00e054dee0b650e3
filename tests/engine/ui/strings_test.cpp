#include "engine/ui/strings.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vorn {
namespace {

// A table with a few words; systems do not move, so it is filled in place.
void fill(StringTable& t) {
  t.add("zh", "PLAY", "开始");
  t.add("en", "PLAY", "PLAY");
  t.add("zh", "关卡: {0}", "关卡: {0}");
  t.add("en", "关卡: {0}", "Level: {0}");
  t.add("en", "购买 {0} $", "Buy {0} coins");
}

TEST(StringTable, ShowsTheSourceThroughTheLanguageInUse) {
  StringTable t;
  fill(t);
  struct Case {
    const char* language;
    const char* source;
    const char* shown;
  } cases[] = {
      {"zh", "PLAY", "开始"},
      {"en", "PLAY", "PLAY"},
      {"en", "关卡: 12", "Level: 12"},  // a number fills the slot
      {"zh", "关卡: 12", "关卡: 12"},
      {"en", "购买 2500 $", "Buy 2500 coins"},
      {"en", "关卡: 0:41.23", "Level: 0:41.23"},  // a time fills it too
      {"en", "关卡: 4:", "关卡: 4:"},             // a ':' with no digit after is no time
      {"en", "关卡: x", "关卡: x"},               // not a number: no match, shown as written
      {"en", "关卡: ", "关卡: "},                 // an empty slot is no number
      {"en", "VORNTITAN", "VORNTITAN"},           // names have no key
      {"fr", "PLAY", "PLAY"},                     // no such table
      {"en", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(t.display(c.source, c.language), c.shown) << c.language << " " << c.source;
  t.setLanguage("en");
  EXPECT_EQ(t.display("关卡: 3"), "Level: 3");
  // The same text asked again is the same string: nothing is made twice.
  EXPECT_EQ(&t.display("关卡: 3"), &t.display("关卡: 3"));
}

TEST(StringTable, LoadNamesTheFileAndWhatIsWrong) {
  const auto dir = std::filesystem::temp_directory_path() / "vorn_strings_test";
  std::filesystem::create_directories(dir);
  auto write = [&](const char* name, const char* text) {
    std::ofstream(dir / name) << text;
    return (dir / name).string();
  };
  StringTable t;
  EXPECT_EQ(t.load("en", write("good.json", R"({"PLAY": "PLAY", "关卡: {0}": "Level: {0}"})")), "");
  EXPECT_TRUE(t.has("en", "PLAY"));
  EXPECT_EQ(t.keys("en").size(), 2u);
  const std::string bad = t.load("en", write("bad.json", R"({"PLAY": 3})"));
  EXPECT_NE(bad.find("bad.json"), std::string::npos);
  EXPECT_NE(bad.find("PLAY"), std::string::npos);
  EXPECT_NE(t.load("en", write("broken.json", "{")).find("broken.json"), std::string::npos);
  EXPECT_NE(t.load("en", (dir / "missing.json").string()).find("missing.json"), std::string::npos);
  EXPECT_NE(t.load("en", write("list.json", "[1]")).find("object"), std::string::npos);
}

TEST(StringTable, LocalePicksTheLanguage) {
  struct Case {
    const char* lcAll;
    const char* lang;
    const char* language;
  } cases[] = {
      {nullptr, nullptr, "zh"},  // unset
      {"", "", "zh"},
      {nullptr, "C", "zh"},
      {nullptr, "POSIX", "zh"},
      {nullptr, "C.UTF-8", "zh"},
      {nullptr, "zh_CN.UTF-8", "zh"},
      {nullptr, "en_GB.UTF-8", "en"},
      {nullptr, "de_DE.UTF-8", "en"},        // no German table: English
      {"zh_TW.UTF-8", "en_US.UTF-8", "zh"},  // LC_ALL wins
      {"en_US.UTF-8", "zh_CN.UTF-8", "en"},
      {"", "en_US.UTF-8", "en"},  // an empty LC_ALL does not count
  };
  for (const Case& c : cases)
    EXPECT_EQ(languageFromLocale(c.lcAll, c.lang), c.language)
        << (c.lcAll ? c.lcAll : "(unset)") << " / " << (c.lang ? c.lang : "(unset)");
}

}  // namespace
}  // namespace vorn
