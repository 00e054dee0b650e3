#pragma once
/// JSON files with line numbers, so that errors in scene and level data can say where.
#include <optional>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/core/result.h"

namespace vorn {

using Json = nlohmann::json;

/// Deepest nesting of objects and arrays a data file may have; real files stay below 12.
inline constexpr size_t kMaxJsonDepth = 64;
/// Largest data file read; the biggest real scene is well under 1 MB.
inline constexpr size_t kMaxJsonFileBytes = 16u * 1024u * 1024u;

/// A parsed file and the line of every object key and array element.
struct JsonFile {
  std::string path;
  Json root;
  /// Line of each value, keyed by its parent's number and its own key or index ("3/name");
  /// the root is number 0. Held this way so that memory grows with the file, not its depth.
  std::unordered_map<std::string, int> lines;

  /// Line of the value at `pointer` ("/objects/0/name"), or of its nearest parent.
  int lineOf(const std::string& pointer) const;
};

/// Reads and parses `path`. A failure (unreadable, a folder, too large, bad syntax, a number
/// outside the double range, nesting past kMaxJsonDepth) says "path:line: message".
Result<JsonFile> readJsonFile(const std::string& path);
/// The same from text (path only names it in messages).
Result<JsonFile> parseJsonText(const std::string& text, const std::string& path);

/// Escapes a key for use in a JSON pointer.
std::string pointerKey(const std::string& key);

}  // namespace vorn
