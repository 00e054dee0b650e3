#pragma once
/// Linked programs kept on disk (the driver's own binaries), so a later start skips compiling.
/// The file is tied to the driver that wrote it; a stale, damaged or foreign file is ignored
/// with one log line and written afresh.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace vorn {

class ShaderProgram;

class ProgramCache {
 public:
  /// Needs a current GL context; reads `file` when it exists. Without driver support for
  /// program binaries the cache keeps nothing.
  explicit ProgramCache(std::filesystem::path file);

  /// Builds `program` from the cached binary of these sources, or compiles it and stores
  /// the result. False with the driver's log in `error` when compiling fails.
  bool build(ShaderProgram& program, const char* name, const std::string& vertex, const std::string& fragment,
             std::string* error);

  bool supported() const { return supported_; }
  int loadedFromCache() const { return loaded_; }  ///< programs taken from the file
  int compiled() const { return compiled_; }       ///< programs compiled from source
  const std::filesystem::path& file() const { return file_; }

 private:
  struct Entry {
    uint32_t format = 0;
    std::vector<uint8_t> data;
  };
  void read();
  void write() const;
  /// Drops every entry after a bad file; says why once.
  void reject(const std::string& why);

  std::filesystem::path file_;
  std::string driver_;  // renderer and version: binaries only fit the driver that made them
  bool supported_ = false;
  bool rejected_ = false;
  std::map<uint64_t, Entry> entries_;
  int loaded_ = 0, compiled_ = 0;
};

/// Builds `program` through `cache` when there is one, else compiles it as it is.
bool buildProgram(ProgramCache* cache, ShaderProgram& program, const char* name, const std::string& vertex,
                  const std::string& fragment, std::string* error);

}  // namespace vorn
