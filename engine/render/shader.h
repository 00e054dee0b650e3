#pragma once
/// A linked GLSL program (needs a current GL context).
#include <string>

#include "engine/core/result.h"

namespace vorn {

class ShaderProgram {
 public:
  ShaderProgram() = default;
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  /// Compiles and links; a failure carries the driver's log.
  Result<void> build(const char* name, const char* vertexSource, const char* fragmentSource);
  void use() const;
  /// Location of a uniform (-1 when the linker dropped it).
  int uniform(const char* name) const;
  unsigned id() const { return program_; }

 private:
  unsigned program_ = 0;
};

}  // namespace vorn
