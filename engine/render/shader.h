#pragma once
/// A linked GLSL program (needs a current GL context).
#include <string>

namespace vorn {

class ShaderProgram {
 public:
  ShaderProgram() = default;
  ~ShaderProgram();
  ShaderProgram(const ShaderProgram&) = delete;
  ShaderProgram& operator=(const ShaderProgram&) = delete;

  /// Compiles and links; false with the driver's log in `error`.
  bool build(const char* name, const char* vertexSource, const char* fragmentSource, std::string* error);
  void use() const;
  /// Location of a uniform (-1 when the linker dropped it).
  int uniform(const char* name) const;
  unsigned id() const { return program_; }

 private:
  unsigned program_ = 0;
};

}  // namespace vorn
