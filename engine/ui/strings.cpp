/*
 * Turns interface texts into the words of a chosen language. Entries come in through load or add
 * and are split into exact keys and patterns with one number slot. display tries the exact keys
 * first, then the patterns in the order they were added, and falls back to the source text.
 * Pattern results are kept in made_, which add empties because a new entry may change them.
 */
#include "engine/ui/strings.h"

#include <fstream>

#include <nlohmann/json.hpp>

namespace vorn {

namespace {
constexpr std::string_view kSlot = "{0}";

// A number in a pattern's slot: digits, with a sign or thousands commas, or a time or a
// decimal ("0:41.23"): a ':' or '.' between digits.
bool isNumber(std::string_view s) {
  // "-5", "1,234" and "0:41.23" pass; "1." fails because no digit follows the dot, and "," fails
  // because it holds no digit.
  if (s.empty()) return false;
  bool digit = false;
  auto isDigit = [&](size_t i) { return i < s.size() && s[i] >= '0' && s[i] <= '9'; };
  for (size_t i = 0; i < s.size(); ++i) {
    const char c = s[i];
    if (c >= '0' && c <= '9')
      digit = true;
    else if ((c == ':' || c == '.') && i > 0 && isDigit(i - 1) && isDigit(i + 1))
      continue;
    else if (!((c == '-' || c == '+') && i == 0) && c != ',')
      return false;
  }
  return digit;
}
}  // namespace

StringTable* StringTable::of(Runtime& runtime) {
  for (System* s : runtime.systems())
    if (auto* t = dynamic_cast<StringTable*>(s)) return t;
  return nullptr;
}

std::string StringTable::load(const std::string& language, const std::string& file) {
  std::ifstream in(file);
  if (!in) return file + ": cannot open the string table";
  nlohmann::json j;
  try {
    j = nlohmann::json::parse(in);
  } catch (const nlohmann::json::parse_error& e) {
    return file + ": " + e.what();
  }
  if (!j.is_object()) return file + ": a string table is an object of key → text";
  for (auto& [key, text] : j.items()) {
    // Entries are added as they are read, so those before a non-string text stay in the table when
    // the error returns.
    if (!text.is_string()) return file + ": \"" + key + "\": the text must be a string";
    add(language, key, text.get<std::string>());
  }
  return {};
}

void StringTable::add(const std::string& language, const std::string& key, const std::string& text) {
  Table& t = tables_[language];
  t.all[key] = text;
  made_.clear();
  // The key is split at its first slot: "关卡: {0}" gives the prefix "关卡: " and an empty suffix.
  if (const size_t at = key.find(kSlot); at != std::string::npos)
    t.patterns.push_back({key.substr(0, at), key.substr(at + kSlot.size()), text});
  else
    t.exact[key] = text;
}

std::vector<std::string> StringTable::languages() const {
  std::vector<std::string> out;
  for (const auto& [name, t] : tables_) out.push_back(name);
  return out;
}

std::vector<std::string> StringTable::keys(const std::string& language) const {
  std::vector<std::string> out;
  if (auto it = tables_.find(language); it != tables_.end())
    for (const auto& [k, v] : it->second.all) out.push_back(k);
  return out;
}

bool StringTable::has(const std::string& language, const std::string& key) const {
  auto it = tables_.find(language);
  return it != tables_.end() && it->second.all.count(key);
}

const std::string& StringTable::display(const std::string& source, const std::string& language) const {
  auto t = tables_.find(language);
  // The result may be `source` itself, so the caller's string has to outlive the returned
  // reference.
  if (t == tables_.end() || source.empty()) return source;
  if (auto e = t->second.exact.find(source); e != t->second.exact.end()) return e->second;
  if (t->second.patterns.empty()) return source;
  std::string cacheKey = language;  // small: stays in the string's own buffer for short texts
  cacheKey += '\n';
  cacheKey += source;
  if (auto m = made_.find(cacheKey); m != made_.end()) return m->second;
  std::string shown = source;
  for (const auto& p : t->second.patterns) {
    // Leaves at least one character for the number and keeps prefix and suffix from overlapping in
    // a short source.
    if (source.size() <= p.prefix.size() + p.suffix.size()) continue;
    if (source.compare(0, p.prefix.size(), p.prefix) != 0) continue;
    if (source.compare(source.size() - p.suffix.size(), p.suffix.size(), p.suffix) != 0) continue;
    const std::string_view number(source.data() + p.prefix.size(), source.size() - p.prefix.size() - p.suffix.size());
    if (!isNumber(number)) continue;
    shown = p.text;
    if (const size_t at = shown.find(kSlot); at != std::string::npos) shown.replace(at, kSlot.size(), number);
    break;
  }
  // A text that fits no pattern is kept too, as itself. References to unordered_map elements
  // survive later insertions.
  return made_.emplace(std::move(cacheKey), std::move(shown)).first->second;
}

std::string languageFromLocale(const char* lcAll, const char* lang) {
  // An empty `lcAll` counts as unset, so "" with "en_US.UTF-8" gives "en".
  const char* name = lcAll && *lcAll ? lcAll : lang;
  const std::string_view n = name ? name : "";
  if (n.empty() || n == "C" || n == "POSIX" || n.starts_with("C.") || n.starts_with("zh")) return "zh";
  return "en";
}

}  // namespace vorn
