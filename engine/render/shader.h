#pragma once
/// A linked GLSL program (needs a current GL context).
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/result.h"

namespace vorn {

/// The first lines every shader gets: the GLSL version (3.30 core on the desktop, ES 3.00
/// in the browser) and the precision the ES target needs. Shaders are written in the
/// subset both accept.
const char* shaderPrelude();
/// `source` with its own #version line (if any) replaced by shaderPrelude().
std::string withPrelude(const char* source);
/// A full source: the prelude, then `defines` ("#define X 1\n" lines), then `body`.
std::string shaderSource(const char* body, const std::string& defines = {});

class ShaderProgram {
 public:
  ShaderProgram() = default;
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  /// Compiles and links; false with the driver's log in `error`. With `retrievable` the
  /// driver keeps the program's binary for binary().
  bool build(const char* name, const char* vertexSource, const char* fragmentSource, std::string* error,
             bool retrievable = false);
  /// Links from a binary that binary() gave earlier; false (and nothing built) when the
  /// driver refuses it.
  bool load(uint32_t format, const std::vector<uint8_t>& data);
  /// The linked program's binary; false when the driver gives none.
  bool binary(uint32_t& format, std::vector<uint8_t>& data) const;
  /// Deletes the linked program (the driver frees its code and variants); build or load
  /// makes it again.
  void release();
  void use() const;
  /// Location of a uniform (-1 when the linker dropped it).
  int uniform(const char* name) const;
  unsigned id() const { return program_; }
  bool built() const { return program_ != 0; }

 private:
  unsigned program_ = 0;
};

}  // namespace vorn
