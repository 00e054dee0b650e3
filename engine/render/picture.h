#pragma once
/// RGBA8 pictures in memory and PNG files.
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/result.h"

namespace vorn {

/// An RGBA picture, 8 bits a channel, rows from the top.
struct Picture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> pixels;  ///< width * height * 4 bytes

  Picture() = default;
  Picture(int w, int h) : width(w), height(h), pixels(size_t(w) * size_t(h) * 4, 0) {}
  bool empty() const { return width <= 0 || height <= 0; }
  uint8_t* at(int x, int y) { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
  const uint8_t* at(int x, int y) const { return &pixels[(size_t(y) * size_t(width) + size_t(x)) * 4]; }
};

/// Writes a PNG; fails naming the file when it cannot be written.
Result<void> writePng(const std::string& path, const Picture& image);
/// Reads a PNG (any channel count, converted to RGBA).
Result<Picture> readPng(const std::string& path);

}  // namespace vorn
