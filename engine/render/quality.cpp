#include "engine/render/quality.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace vorn {

namespace {
std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return out;
}
}  // namespace

QualitySettings qualitySettings(Quality q) {
  QualitySettings s;
  s.quality = q;
  switch (q) {
    case Quality::High:
      break;  // the picture the game always had
    case Quality::Medium:
      s.shadowMapSize = 2048;
      s.shadowTaps = 4;
      s.msaaSamples = 2;
      s.particleBudget = 200;
      break;
    case Quality::Low:
      // A software renderer pays per pixel: fewer of them for the 3D view, no multisampling,
      // a smaller shadow map read through the hardware comparison's own filtering.
      s.shadowMapSize = 1024;
      s.shadowTaps = 4;
      s.msaaSamples = 0;
      s.renderScale = 0.6f;
      s.skySun = false;
      s.skyPerPixel = false;  // a third less CPU for the sky on the software renderer
      s.particleBudget = 60;
      break;
  }
  return s;
}

const char* qualityName(Quality q) {
  switch (q) {
    case Quality::Low:
      return "low";
    case Quality::Medium:
      return "medium";
    case Quality::High:
      return "high";
  }
  return "high";
}

std::optional<Quality> parseQuality(std::string_view name) {
  const std::string n = lower(name);
  for (Quality q : {Quality::Low, Quality::Medium, Quality::High})
    if (n == qualityName(q)) return q;
  return std::nullopt;
}

std::optional<Quality> qualityFromSaved(int value) {
  if (value < 0 || value > 2) return std::nullopt;
  return static_cast<Quality>(value);
}

Quality defaultQuality(std::string_view glRenderer, std::string_view glVersion, bool phone) {
  const std::string r = lower(glRenderer), v = lower(glVersion);
  for (const char* soft : {"llvmpipe", "softpipe", "swiftshader", "swrast", "software rasterizer", "lavapipe"})
    if (r.find(soft) != std::string::npos) return Quality::Low;
  // A browser's WebGL 2 reports an OpenGL ES version; on a phone it starts cheap.
  if (phone && (v.find("webgl") != std::string::npos || v.find("opengl es") != std::string::npos)) return Quality::Low;
  return Quality::High;
}

}  // namespace vorn
