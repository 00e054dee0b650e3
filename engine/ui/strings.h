#pragma once
/// The interface's words in each language. Labels keep their source text (what the scene
/// file or the code wrote); drawing shows that text through the table of the language in use.
/// A key is a source text, or a pattern of one where "{0}" stands for a number ("关卡: {0}").
/// A text without a key is shown as it is (numbers, names).
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/core/runtime.h"

namespace vorn {

class StringTable final : public System {
 public:
  /// The one registered on `runtime`, or nullptr.
  static StringTable* of(Runtime& runtime);

  /// Reads a table file: a JSON object of key → text. Returns an error naming the file and
  /// what is wrong, or an empty string.
  std::string load(const std::string& language, const std::string& file);
  /// Adds one entry (tests).
  void add(const std::string& language, const std::string& key, const std::string& text);

  /// The language shown; one of languages(), or the text stays as written.
  void setLanguage(std::string language) { language_ = std::move(language); }
  const std::string& language() const { return language_; }
  std::vector<std::string> languages() const;
  /// Keys of one language's table, sorted.
  std::vector<std::string> keys(const std::string& language) const;
  bool has(const std::string& language, const std::string& key) const;

  /// `source` as the current language shows it. The reference stays valid until the table
  /// changes; results of patterns are kept, so a frame's lookups allocate nothing once seen.
  const std::string& display(const std::string& source) const { return display(source, language_); }
  const std::string& display(const std::string& source, const std::string& language) const;

 private:
  struct Table {
    std::unordered_map<std::string, std::string> exact;
    struct Pattern {
      std::string prefix, suffix, text;  // text holds "{0}" where the number goes
    };
    std::vector<Pattern> patterns;
    std::map<std::string, std::string> all;  // as loaded, for keys()
  };
  std::map<std::string, Table, std::less<>> tables_;
  std::string language_;
  mutable std::unordered_map<std::string, std::string> made_;  // language + '\n' + source → shown
};

/// The language a locale name picks: "zh…" → "zh", "C", "POSIX" or empty → "zh", anything
/// else → "en". `lcAll` wins over `lang`, as the C library has it.
std::string languageFromLocale(const char* lcAll, const char* lang);

}  // namespace vorn
