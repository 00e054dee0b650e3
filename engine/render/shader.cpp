/*
 * Turns GLSL text or a stored driver binary into a linked GL program and owns its handle. Text
 * goes through compile(), which puts the target's prelude in place of a leading #version line, and
 * build() then links the two stages; load() and binary() skip the text and exchange the driver's
 * own form of the program. program_ is 0 while nothing is linked, and a successful build() or
 * load() deletes the program it replaces. The GL calls need the context current, the destructor's
 * included.
 */
#include "engine/render/shader.h"

#include "engine/render/gl.h"

#include <string_view>
#include <vector>

namespace vorn {

const char* shaderPrelude() {
#ifdef __EMSCRIPTEN__
  // WebGL 2 has no default float precision in fragment shaders and none for shadow samplers.
  return "#version 300 es\n"
         "precision highp float;\nprecision highp int;\n"
         "precision highp sampler2D;\nprecision highp sampler2DShadow;\n";
#else
  return "#version 330 core\n";
#endif
}

std::string withPrelude(const char* source) {
  std::string_view body(source);
  // Sources may carry a #version line of their own; the target's prelude replaces it.
  const size_t start = body.find_first_not_of(" \t\r\n");
  // Only white space may stand before the directive for it to be found: "\n#version 330 core\nvoid
  // main" gives start 1 and leaves "void main". A #version line without a newline leaves an empty
  // body.
  if (start != std::string_view::npos && body.substr(start, 8) == "#version") {
    const size_t eol = body.find('\n', start);
    body = eol == std::string_view::npos ? std::string_view() : body.substr(eol + 1);
  }
  return std::string(shaderPrelude()) + std::string(body);
}

namespace {
GLuint compile(GLenum type, const char* rawSource, std::string& log) {
  const std::string text = withPrelude(rawSource);
  const char* source = text.c_str();
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    // At least one zeroed byte, so a missing log still reads as an empty string below.
    std::vector<char> text(size_t(len > 0 ? len : 1));
    glGetShaderInfoLog(s, GLsizei(text.size()), nullptr, text.data());
    log = text.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

std::string shaderSource(const char* body, const std::string& defines) {
  return std::string(shaderPrelude()) + defines + body;
}

ShaderProgram::~ShaderProgram() {
  if (program_) glDeleteProgram(program_);
}

bool ShaderProgram::build(const char* name, const char* vertexSource, const char* fragmentSource, std::string* error,
                          bool retrievable) {
  std::string log;
  GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, log);
  if (!vs) {
    if (error) *error = std::string(name) + " vertex shader: " + log;
    return false;
  }
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, log);
  if (!fs) {
    glDeleteShader(vs);
    if (error) *error = std::string(name) + " fragment shader: " + log;
    return false;
  }
  // The old program goes only once both stages have compiled: a compile error leaves it usable,
  // while a link error ends with program_ at 0.
  if (program_) glDeleteProgram(program_);
  program_ = glCreateProgram();
  // The hint takes effect at link time, so it has to come before glLinkProgram.
  if (retrievable) glProgramParameteri(program_, GL_PROGRAM_BINARY_RETRIEVABLE_HINT, GL_TRUE);
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  // Detached, the compiled shaders go now rather than with the program (their IR is large
  // on a software renderer).
  glDetachShader(program_, vs);
  glDetachShader(program_, fs);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    char text[2048] = {};
    glGetProgramInfoLog(program_, sizeof text, nullptr, text);
    if (error) *error = std::string(name) + " link: " + text;
    glDeleteProgram(program_);
    program_ = 0;
    return false;
  }
  return true;
}

bool ShaderProgram::load(uint32_t format, const std::vector<uint8_t>& data) {
  if (data.empty()) return false;
  // Tried under a name of its own, so a refused binary leaves program_ as it was.
  GLuint p = glCreateProgram();
  glProgramBinary(p, GLenum(format), data.data(), GLsizei(data.size()));
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  // A refused binary leaves an error behind; it must not be mistaken for a later one.
  while (glGetError() != GL_NO_ERROR) {}
  if (!ok) {
    glDeleteProgram(p);
    return false;
  }
  if (program_) glDeleteProgram(program_);
  program_ = p;
  return true;
}

bool ShaderProgram::binary(uint32_t& format, std::vector<uint8_t>& data) const {
  if (!program_) return false;
  GLint length = 0;
  glGetProgramiv(program_, GL_PROGRAM_BINARY_LENGTH, &length);
  if (length <= 0) return false;
  data.resize(size_t(length));
  GLenum f = 0;
  GLsizei written = 0;
  glGetProgramBinary(program_, length, &written, &f, data.data());
  if (written <= 0) return false;
  // length was the room offered and written is what the driver filled, so the unused tail is cut
  // off. The outputs count only when this returns true.
  data.resize(size_t(written));
  format = uint32_t(f);
  return true;
}

void ShaderProgram::release() {
  if (program_) glDeleteProgram(program_);
  program_ = 0;
}

void ShaderProgram::use() const { glUseProgram(program_); }

// Looked up in the driver on each call. A location belongs to one link, so ask again after build()
// or load().
int ShaderProgram::uniform(const char* name) const { return glGetUniformLocation(program_, name); }

}  // namespace vorn
