#include "game/game_icon.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include <glm/glm.hpp>

namespace vornstunt {

namespace {

constexpr float kCanvas = 256.f;  // the icon is designed on a 256-unit square
constexpr float kCorner = 48.f;
const glm::vec4 kSkyTop{0.16f, 0.10f, 0.37f, 1.f};
const glm::vec4 kSkyBottom{1.00f, 0.54f, 0.24f, 1.f};

struct Shape {
  std::vector<glm::vec2> points;  // a polygon, or one point for a circle
  float radius = 0.f;             // > 0: a circle around points[0]
  glm::vec4 colour{1.f};          // straight alpha
};

std::vector<glm::vec2> rotated(std::vector<glm::vec2> pts, glm::vec2 at, float degrees) {
  const float a = glm::radians(degrees), c = std::cos(a), s = std::sin(a);
  for (auto& p : pts) p = at + glm::vec2(p.x * c - p.y * s, p.x * s + p.y * c);
  return pts;
}

// Back to front: sun, ramp and landing, speed streaks, then the car in the air.
std::vector<Shape> iconShapes() {
  std::vector<Shape> s;
  const glm::vec4 dark{0.11f, 0.13f, 0.20f, 1.f};
  s.push_back({{{206.f, 178.f}}, 36.f, {1.f, 0.83f, 0.35f, 1.f}});
  s.push_back({{{0, 256}, {0, 212}, {24, 212}, {116, 166}, {116, 256}}, 0, dark});
  s.push_back({{{24, 212}, {116, 166}, {116, 174}, {28, 218}}, 0, {1.f, 0.80f, 0.15f, 1.f}});
  s.push_back({{{168, 256}, {168, 224}, {256, 224}, {256, 256}}, 0, dark});
  const glm::vec4 streak{1.f, 1.f, 1.f, 0.65f};
  s.push_back({{{40, 118}, {104, 104}, {104, 110}, {40, 122}}, 0, streak});
  s.push_back({{{56, 138}, {108, 127}, {108, 133}, {56, 142}}, 0, streak});
  s.push_back({{{30, 98}, {96, 84}, {96, 88}, {30, 101}}, 0, streak});

  // The car, drawn nose-up around its centre, then turned and placed.
  const glm::vec2 at{156.f, 104.f};
  const float tilt = -16.f;
  s.push_back(
      {rotated({{-52, 6}, {-50, -12}, {-22, -16}, {-6, -34}, {26, -34}, {40, -16}, {54, -12}, {56, 8}}, at, tilt),
       0,
       {0.91f, 0.20f, 0.18f, 1.f}});
  s.push_back({rotated({{-14, -16}, {-2, -29}, {10, -29}, {10, -16}}, at, tilt), 0, {0.62f, 0.86f, 1.f, 1.f}});
  s.push_back({rotated({{16, -16}, {16, -29}, {24, -29}, {33, -16}}, at, tilt), 0, {0.62f, 0.86f, 1.f, 1.f}});
  s.push_back({rotated({{-52, -2}, {56, -2}, {56, 1}, {-52, 1}}, at, tilt), 0, {1.f, 0.95f, 0.85f, 0.9f}});
  for (float x : {-30.f, 34.f}) {
    const glm::vec2 c = rotated({{x, 8}}, at, tilt)[0];
    s.push_back({{c}, 14.f, {0.08f, 0.08f, 0.10f, 1.f}});
    s.push_back({{c}, 6.f, {0.70f, 0.72f, 0.78f, 1.f}});
  }
  return s;
}

bool insideRoundedSquare(glm::vec2 p) {
  const glm::vec2 half{kCanvas / 2.f};
  const glm::vec2 q = glm::abs(p - half) - (half - glm::vec2(kCorner));
  const float outside = glm::length(glm::max(q, glm::vec2(0.f)));
  return outside + std::min(std::max(q.x, q.y), 0.f) <= kCorner;
}

bool inside(const Shape& s, glm::vec2 p) {
  if (s.radius > 0.f) {
    const glm::vec2 d = p - s.points[0];
    return glm::dot(d, d) <= s.radius * s.radius;
  }
  bool in = false;  // even-odd crossing test
  for (size_t i = 0, j = s.points.size() - 1; i < s.points.size(); j = i++) {
    const glm::vec2 a = s.points[i], b = s.points[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

std::string hex(const glm::vec4& c) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "#%02x%02x%02x", int(std::lround(c.r * 255)), int(std::lround(c.g * 255)),
                int(std::lround(c.b * 255)));
  return buf;
}

}  // namespace

vorn::Picture drawGameIcon(int size) {
  vorn::Picture pic(std::max(size, 1), std::max(size, 1));
  const auto shapes = iconShapes();
  constexpr int kSub = 4;  // 4x4 samples a pixel
  const float unit = kCanvas / float(pic.width);
  for (int y = 0; y < pic.height; ++y)
    for (int x = 0; x < pic.width; ++x) {
      glm::vec4 sum{0.f};  // premultiplied
      for (int sy = 0; sy < kSub; ++sy)
        for (int sx = 0; sx < kSub; ++sx) {
          const glm::vec2 p{(float(x) + (float(sx) + 0.5f) / kSub) * unit,
                            (float(y) + (float(sy) + 0.5f) / kSub) * unit};
          if (!insideRoundedSquare(p)) continue;
          glm::vec4 c = glm::mix(kSkyTop, kSkyBottom, p.y / kCanvas);
          for (const Shape& s : shapes)
            if (inside(s, p)) c = glm::vec4(glm::mix(glm::vec3(c), glm::vec3(s.colour), s.colour.a), 1.f);
          sum += glm::vec4(glm::vec3(c), 1.f);
        }
      sum /= float(kSub * kSub);
      uint8_t* px = pic.at(x, y);
      const float a = sum.a;
      for (int i = 0; i < 3; ++i)
        px[i] = uint8_t(std::lround(a > 0.f ? std::clamp(sum[i] / a, 0.f, 1.f) * 255.f : 0.f));
      px[3] = uint8_t(std::lround(a * 255.f));
    }
  return pic;
}

std::string gameIconSvg() {
  std::string out =
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"256\" height=\"256\" viewBox=\"0 0 256 256\">\n"
      "  <defs>\n"
      "    <linearGradient id=\"sky\" x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\">\n"
      "      <stop offset=\"0\" stop-color=\"" +
      hex(kSkyTop) +
      "\"/>\n"
      "      <stop offset=\"1\" stop-color=\"" +
      hex(kSkyBottom) +
      "\"/>\n"
      "    </linearGradient>\n"
      "    <clipPath id=\"tile\"><rect width=\"256\" height=\"256\" rx=\"48\" ry=\"48\"/></clipPath>\n"
      "  </defs>\n"
      "  <g clip-path=\"url(#tile)\">\n"
      "    <rect width=\"256\" height=\"256\" fill=\"url(#sky)\"/>\n";
  char buf[64];
  for (const Shape& s : iconShapes()) {
    std::string opacity;
    if (s.colour.a < 1.f) {
      std::snprintf(buf, sizeof buf, " fill-opacity=\"%.2f\"", s.colour.a);
      opacity = buf;
    }
    if (s.radius > 0.f) {
      std::snprintf(buf, sizeof buf, "<circle cx=\"%.1f\" cy=\"%.1f\" r=\"%.1f\"", s.points[0].x, s.points[0].y,
                    s.radius);
      out += "    " + std::string(buf) + " fill=\"" + hex(s.colour) + "\"" + opacity + "/>\n";
      continue;
    }
    out += "    <polygon points=\"";
    for (size_t i = 0; i < s.points.size(); ++i) {
      std::snprintf(buf, sizeof buf, "%s%.1f,%.1f", i ? " " : "", s.points[i].x, s.points[i].y);
      out += buf;
    }
    out += "\" fill=\"" + hex(s.colour) + "\"" + opacity + "/>\n";
  }
  out += "  </g>\n</svg>\n";
  return out;
}

}  // namespace vornstunt
