/*
 * Moves RGBA8 pictures between memory and PNG files through stb; a failure comes back as a result
 * whose text starts with the path.
 */
#include "engine/render/picture.h"

#include <cerrno>
#include <cstring>

// The one place the image codecs are compiled; their sources are not held to our warnings.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wall"
#pragma GCC diagnostic ignored "-Wextra"
#pragma GCC diagnostic ignored "-Wpedantic"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wunused-but-set-variable"
#define STB_IMAGE_WRITE_IMPLEMENTATION
#include <stb/stb_image_write.h>
#define STB_IMAGE_IMPLEMENTATION
#define STBI_ONLY_PNG
#include <stb/stb_image.h>
#pragma GCC diagnostic pop

namespace vorn {

Result<void> writePng(const std::string& path, const Picture& image) {
  // stb gets a bare pointer and reads height rows of width * 4 bytes, so a shorter vector would be
  // read past its end: a 2 x 3 picture must hold exactly 24 bytes.
  if (image.empty() || image.pixels.size() != size_t(image.width) * size_t(image.height) * 4)
    return fail(path + ": nothing to write (empty picture)");
  // Cleared first so that the failure message cannot quote an error left by an earlier call.
  errno = 0;
  if (!stbi_write_png(path.c_str(), image.width, image.height, 4, image.pixels.data(), image.width * 4))
    return fail(path + ": cannot write PNG" + (errno ? std::string(": ") + std::strerror(errno) : ""));
  return success();
}

Result<Picture> readPng(const std::string& path) {
  int w = 0, h = 0, n = 0;
  // The 4 asks for four channels whatever the file holds, so the buffer has the size the copy
  // below takes.
  unsigned char* data = stbi_load(path.c_str(), &w, &h, &n, 4);
  if (!data) return fail(path + ": cannot read PNG: " + (stbi_failure_reason() ? stbi_failure_reason() : "unknown"));
  Picture image(w, h);
  std::memcpy(image.pixels.data(), data, image.pixels.size());
  stbi_image_free(data);
  return image;
}

}  // namespace vorn
