#pragma once
/// A linked GLSL program (needs a current GL context).
#include <string>

namespace vorn {

/// The first lines every shader gets: the GLSL version (3.30 core on the desktop, ES 3.00
/// in the browser) and the precision the ES target needs. Shaders are written in the
/// subset both accept.
const char* shaderPrelude();
/// `source` with its own #version line (if any) replaced by shaderPrelude().
std::string withPrelude(const char* source);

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
