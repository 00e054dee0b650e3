// The game's string tables: both languages have every key, and every text the scenes and
// the game's code put on screen has a key (or is a number or a car's name).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include <memory>

#include <nlohmann/json.hpp>

#include "engine/ui/strings.h"

namespace {

const std::filesystem::path kRoot = VORN_SOURCE_DIR;

// The game's two tables; systems do not move, so it is handed out on the heap.
std::unique_ptr<vorn::StringTable> loadTables() {
  auto t = std::make_unique<vorn::StringTable>();
  for (const char* lang : {"zh", "en"})
    EXPECT_EQ(t->load(lang, (kRoot / "Assets" / "Strings" / (std::string(lang) + ".json")).string()), "");
  return t;
}

TEST(StringTables, EveryKeyIsInBothLanguages) {
  const auto tables = loadTables();
  const vorn::StringTable& t = *tables;
  const auto zh = t.keys("zh"), en = t.keys("en");
  ASSERT_FALSE(zh.empty());
  for (const auto& k : zh) EXPECT_TRUE(t.has("en", k)) << "missing in en: " << k;
  for (const auto& k : en) EXPECT_TRUE(t.has("zh", k)) << "missing in zh: " << k;
}

TEST(StringTables, ChineseKeepsTheGamesOwnTextsAndEnglishHasNoDollar) {
  const auto tables = loadTables();
  const vorn::StringTable& t = *tables;
  for (const char* own : {"关卡: 7", "购买 2500 $", "您的硬币数量不足。", "WATCH VEDIO TO GET 1000 COINS"})
    EXPECT_EQ(t.display(own, "zh"), own);
  EXPECT_EQ(t.display("关卡: 1", "en"), "Level: 1");
  for (std::string k : t.keys("en")) {
    if (const size_t slot = k.find("{0}"); slot != std::string::npos) k.replace(slot, 3, "7");
    EXPECT_EQ(t.display(k, "en").find('$'), std::string::npos) << k;
  }
}

// A text that needs no words: numbers, percentages, car names.
bool wordless(const std::string& s) {
  static const std::regex kPlain(R"(^[0-9+%.,: ]*$|^VORN[A-Z]+$)");
  return std::regex_match(s, kPlain);
}

void sceneTexts(const nlohmann::json& j, std::set<std::string>& out) {
  if (j.is_object()) {
    if (j.contains("type") && j["type"] == "Label" && j.contains("text") && j["text"].is_string())
      out.insert(j["text"].get<std::string>());
    for (const auto& [k, v] : j.items()) sceneTexts(v, out);
  } else if (j.is_array()) {
    for (const auto& v : j) sceneTexts(v, out);
  }
}

TEST(StringTables, EveryTextOnScreenHasAKey) {
  const auto tables = loadTables();
  const vorn::StringTable& t = *tables;
  std::set<std::string> texts;
  for (const char* scene : {"boot", "menu", "driving"}) {
    std::ifstream in(kRoot / "Assets" / "Scenes" / (std::string(scene) + ".json"));
    sceneTexts(nlohmann::json::parse(in), texts);
  }
  // Texts the game's code writes into labels, with a number where the code puts one.
  for (const char* code :
       {"关卡: 3", "购买 2500 $", "您的硬币数量不足。", "WATCH VEDIO TO GET 1000 COINS", "Go", "FINISH!"})
    texts.insert(code);
  ASSERT_GT(texts.size(), 50u);
  for (const std::string& s : texts) {
    if (wordless(s)) continue;
    const bool keyed = t.has("en", s) || t.display(s, "en") != s || t.display(s, "zh") != s;
    EXPECT_TRUE(keyed) << "no key for \"" << s << "\"";
  }
}

}  // namespace
