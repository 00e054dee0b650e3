// Procedural meshes: closed shapes face outwards with the right volume, normals agree with
// winding, extrusions follow their path, and static merging keeps one mesh per material.
#include <gtest/gtest.h>

#include <cmath>

#include <glm/gtc/constants.hpp>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/mesh.h"

namespace vorn {
namespace {

float signedVolume(const MeshData& m) {
  double v = 0;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const glm::vec3 a = m.vertices[m.indices[i]].position, b = m.vertices[m.indices[i + 1]].position,
                    c = m.vertices[m.indices[i + 2]].position;
    v += glm::dot(a, glm::cross(b, c)) / 6.0;
  }
  return float(v);
}

// Triangles whose winding disagrees with the normals stored on their corners.
int windingMismatches(const MeshData& m) {
  int bad = 0;
  for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
    const Vertex &a = m.vertices[m.indices[i]], &b = m.vertices[m.indices[i + 1]], &c = m.vertices[m.indices[i + 2]];
    const glm::vec3 n = glm::cross(b.position - a.position, c.position - a.position);
    if (glm::length(n) < 1e-9f) continue;  // degenerate sliver
    if (glm::dot(n, a.normal + b.normal + c.normal) <= 0.f) ++bad;
  }
  return bad;
}

bool indicesInRange(const MeshData& m) {
  for (uint32_t i : m.indices)
    if (i >= m.vertices.size()) return false;
  return m.indices.size() % 3 == 0;
}

std::vector<PathPoint> bentPath() {
  std::vector<PathPoint> path;
  for (int i = 0; i <= 8; ++i) {
    const float a = glm::half_pi<float>() * float(i) / 8.f;
    path.push_back({{10.f * std::sin(a), 0.f, -10.f * (1.f - std::cos(a))}, {0, 1, 0}});
  }
  return path;
}

struct ClosedShape {
  const char* name;
  MeshData mesh;
  float volume;
  float tolerance;  // relative
};

TEST(Mesh, ClosedShapesFaceOutwardsWithTheirVolume) {
  const float pi = glm::pi<float>();
  const std::vector<glm::vec2> square = {{-0.5f, 0}, {0.5f, 0}, {0.5f, 1}, {-0.5f, 1}};  // anticlockwise
  std::vector<glm::vec2> squareCw(square.rbegin(), square.rend());
  const ClosedShape shapes[] = {
      {"box", makeBox({2, 3, 4}), 24.f, 1e-5f},
      {"wedge", makeWedge({2, 1, 4}), 4.f, 1e-5f},
      // Curved ramp: the area under h*t^2 over the length is h*l/3.
      {"curved ramp", makeRamp(2, 6, 3, 64, 1.f), 2.f * 6.f * 3.f / 3.f, 2e-3f},
      {"cylinder", makeCylinder(1, 2, 64), 2.f * pi, 5e-3f},
      {"sphere", makeSphere(1, 64, 32), 4.f / 3.f * pi, 1e-2f},
      // Unit square swept 90 degrees round a bend of radius 10, either winding.
      // (eight straight segments make it about 0.6% smaller than the true bend).
      {"extruded bend", makeExtrusion(square, true, bentPath(), true), 10.f * pi / 2.f, 1e-2f},
      {"extruded bend, clockwise profile", makeExtrusion(squareCw, true, bentPath(), true), 10.f * pi / 2.f, 1e-2f},
  };
  for (const ClosedShape& s : shapes) {
    SCOPED_TRACE(s.name);
    ASSERT_FALSE(s.mesh.empty());
    EXPECT_TRUE(indicesInRange(s.mesh));
    EXPECT_EQ(windingMismatches(s.mesh), 0);
    EXPECT_NEAR(signedVolume(s.mesh), s.volume, s.volume * s.tolerance);
  }
}

TEST(Mesh, BoxHasFlatFacesAndMetreTextureCoordinates) {
  const MeshData box = makeBox({2, 3, 4});
  EXPECT_EQ(box.vertices.size(), 24u);
  EXPECT_EQ(box.triangleCount(), 12u);
  glm::vec3 lo, hi;
  box.bounds(lo, hi);
  EXPECT_EQ(lo, glm::vec3(-1, -1.5f, -2));
  EXPECT_EQ(hi, glm::vec3(1, 1.5f, 2));
  // The top face (+y) spans 2 by 4 metres in texture space.
  glm::vec2 uvMax(0.f);
  for (const Vertex& v : box.vertices)
    if (v.normal == glm::vec3(0, 1, 0)) uvMax = glm::max(uvMax, v.uv);
  EXPECT_EQ(uvMax, glm::vec2(2, 4));
}

TEST(Mesh, RampRisesTowardsForward) {
  const float h = 2.f, l = 8.f;
  const MeshData ramp = makeRamp(3, l, h, 16, 1.f);
  float yFront = -1.f, yBack = -1.f, yMid = -1.f;
  for (const Vertex& v : ramp.vertices) {
    if (std::abs(v.position.z - l / 2) < 1e-4f) yFront = std::max(yFront, v.position.y);
    if (std::abs(v.position.z + l / 2) < 1e-4f) yBack = std::max(yBack, v.position.y);
    if (std::abs(v.position.z) < 1e-4f) yMid = std::max(yMid, v.position.y);
  }
  EXPECT_FLOAT_EQ(yFront, 0.f);         // the car meets it at ground level
  EXPECT_FLOAT_EQ(yBack, h);            // the lip, towards -z
  EXPECT_NEAR(yMid, h * 0.25f, 1e-5f);  // quarter curve: t^2 at the middle
}

TEST(Mesh, OpenProfileSweepsARoadFacingUp) {
  // Road cross-section drawn left to right, swept along the bend.
  const std::vector<glm::vec2> road = {{-4, 0.3f}, {-3.5f, 0}, {3.5f, 0}, {4, 0.3f}};
  const std::vector<PathPoint> path = bentPath();
  const MeshData m = makeExtrusion(road, false, path, true);
  EXPECT_EQ(m.triangleCount(), (path.size() - 1) * (road.size() - 1) * 2);
  EXPECT_TRUE(indicesInRange(m));
  EXPECT_EQ(windingMismatches(m), 0);
  // The flat middle faces straight up (the curbs' slant is not smoothed into it) and v
  // grows along the path's length.
  float maxV = 0.f;
  size_t up = 0;
  for (const Vertex& v : m.vertices) {
    up += v.normal.y > 0.9999f ? 1 : 0;
    maxV = std::max(maxV, v.uv.y);
  }
  EXPECT_EQ(up, path.size() * 2);
  EXPECT_NEAR(maxV, 10.f * glm::half_pi<float>(), 0.05f);
  // The end frame turned with the path (now heading -z, up to the last segment's chord):
  // the profile's right edge lies towards +x.
  EXPECT_NEAR(m.vertices.back().position.x, 14.f, 0.1f);
  EXPECT_NEAR(m.vertices.back().position.z, -10.f, 0.5f);
}

TEST(Mesh, TooShortInputGivesNoMesh) {
  EXPECT_TRUE(makeExtrusion({{0, 0}, {1, 0}}, false, {{}}, false).empty());
  EXPECT_TRUE(makeExtrusion({{0, 0}, {1, 0}}, true, bentPath(), true).empty());
  EXPECT_TRUE(triangulatePolygon({{0, 0}, {1, 0}}).empty());
}

TEST(Mesh, TriangulatesConcavePolygonsOfEitherWinding) {
  // An L shape: area 3.
  std::vector<glm::vec2> l = {{0, 0}, {2, 0}, {2, 1}, {1, 1}, {1, 2}, {0, 2}};
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass ? "clockwise" : "anticlockwise");
    const std::vector<uint32_t> tris = triangulatePolygon(l);
    ASSERT_EQ(tris.size(), 4u * 3u);
    float area = 0.f;
    for (size_t i = 0; i < tris.size(); i += 3) {
      const glm::vec2 a = l[tris[i]], b = l[tris[i + 1]], c = l[tris[i + 2]];
      const float t = 0.5f * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x));
      EXPECT_GT(t, 0.f) << "every triangle anticlockwise";
      area += t;
    }
    EXPECT_NEAR(area, 3.f, 1e-5f);
    std::reverse(l.begin(), l.end());
  }
}

TEST(Mesh, MergingGroupsByMaterialAndKeepsMirroredPiecesOutward) {
  const MeshData box = makeBox({1, 1, 1});
  const MeshData wedge = makeWedge({1, 1, 1});
  Material red, blue;
  red.color = {1, 0, 0, 1};
  blue.color = {0, 0, 1, 1};
  const std::vector<MeshInstance> parts = {
      {&box, red, glm::translate(glm::mat4(1.f), {5, 0, 0})},
      {&wedge, blue, glm::mat4(1.f)},
      // Mirrored in x: the merged copy must still face outwards.
      {&wedge, red, glm::scale(glm::mat4(1.f), {-1, 1, 1})},
  };
  const std::vector<MaterialBatch> batches = mergeByMaterial(parts);
  ASSERT_EQ(batches.size(), 2u);
  EXPECT_EQ(batches[0].material, red);  // order of first appearance
  EXPECT_EQ(batches[0].mesh.triangleCount(), box.triangleCount() + wedge.triangleCount());
  EXPECT_EQ(batches[1].mesh.triangleCount(), wedge.triangleCount());
  EXPECT_NEAR(signedVolume(batches[0].mesh), 1.f + 0.5f, 1e-5f);
  EXPECT_EQ(windingMismatches(batches[0].mesh), 0);
  glm::vec3 lo, hi;
  batches[0].mesh.bounds(lo, hi);
  EXPECT_FLOAT_EQ(hi.x, 5.5f);
}

}  // namespace
}  // namespace vorn
