#pragma once
/// JSON files with line numbers, so that errors in scene and level data can say where.
#include <optional>
#include <string>
#include <unordered_map>

#include <nlohmann/json.hpp>

#include "engine/core/result.h"

namespace vorn {

using Json = nlohmann::json;

/// A parsed file and the line of every object key and array element (by JSON pointer).
struct JsonFile {
  std::string path;
  Json root;
  std::unordered_map<std::string, int> lines;

  /// Line of the value at `pointer` ("/objects/0/name"), or of its nearest parent.
  int lineOf(const std::string& pointer) const;
};

/// Reads and parses `path`; a failure says "path:line: message".
Result<JsonFile> readJsonFile(const std::string& path);
/// The same from text (path only names it in messages).
Result<JsonFile> parseJsonText(const std::string& text, const std::string& path);

/// Escapes a key for use in a JSON pointer.
std::string pointerKey(const std::string& key);

}  // namespace vorn
