#include "engine/render/shader.h"

#include <epoxy/gl.h>

#include <vector>

namespace vorn {

namespace {
GLuint compile(GLenum type, const char* source, std::string& log) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &source, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    GLint len = 0;
    glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
    std::vector<char> text(size_t(len > 0 ? len : 1));
    glGetShaderInfoLog(s, GLsizei(text.size()), nullptr, text.data());
    log = text.data();
    glDeleteShader(s);
    return 0;
  }
  return s;
}
}  // namespace

ShaderProgram::~ShaderProgram() {
  if (program_) glDeleteProgram(program_);
}

Result<void> ShaderProgram::build(const char* name, const char* vertexSource, const char* fragmentSource) {
  std::string log;
  GLuint vs = compile(GL_VERTEX_SHADER, vertexSource, log);
  if (!vs) return fail(std::string(name) + " vertex shader: " + log);
  GLuint fs = compile(GL_FRAGMENT_SHADER, fragmentSource, log);
  if (!fs) {
    glDeleteShader(vs);
    return fail(std::string(name) + " fragment shader: " + log);
  }
  program_ = glCreateProgram();
  glAttachShader(program_, vs);
  glAttachShader(program_, fs);
  glLinkProgram(program_);
  glDeleteShader(vs);
  glDeleteShader(fs);
  GLint ok = 0;
  glGetProgramiv(program_, GL_LINK_STATUS, &ok);
  if (!ok) {
    char text[2048] = {};
    glGetProgramInfoLog(program_, sizeof text, nullptr, text);
    glDeleteProgram(program_);
    program_ = 0;
    return fail(std::string(name) + " link: " + text);
  }
  return success();
}

void ShaderProgram::use() const { glUseProgram(program_); }

int ShaderProgram::uniform(const char* name) const { return glGetUniformLocation(program_, name); }

}  // namespace vorn
