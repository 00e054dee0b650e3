/*
 * Builds triangle meshes on the CPU and wraps them for sharing. The shape makers fill a MeshData
 * with positions, outward normals, texture coordinates in the mesh's own length units and
 * counter-clockwise triangles; ramps and wedges go through makeExtrusion, which closes its ends
 * with triangulatePolygon. MeshData::append bakes a transform into a copied piece, and
 * mergeByMaterial uses it to gather instances into one mesh per material. Mesh takes over finished
 * data and works out its bounds at once, so these outlive the vertices when releaseData drops
 * them.
 */
#include "engine/render/mesh.h"

#include <algorithm>
#include <cassert>
#include <cmath>

#include <glm/gtc/constants.hpp>

namespace vorn {

namespace {

// Adds a quad p0..p3 given counter-clockwise as seen from its front.
void addQuad(MeshData& m, const glm::vec3 p[4], const glm::vec3& n, const glm::vec2 uv[4]) {
  // Taken before the vertices are added, so the new indices point at this quad's own four. The
  // quad is split along the diagonal from p0 to p2.
  const auto base = static_cast<uint32_t>(m.vertices.size());
  for (int i = 0; i < 4; ++i) m.vertices.push_back({p[i], n, uv[i], {255, 255, 255, 255}});
  for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) m.indices.push_back(base + i);
}

float cross2(const glm::vec2& a, const glm::vec2& b) { return a.x * b.y - a.y * b.x; }

// Positive for counter-clockwise outlines and negative for clockwise ones: the unit square gives 1
// or -1. Callers use the sign to settle the direction.
float signedArea(const std::vector<glm::vec2>& poly) {
  float a = 0.f;
  for (size_t i = 0; i < poly.size(); ++i) a += cross2(poly[i], poly[(i + 1) % poly.size()]);
  return a * 0.5f;
}

// The corners must run counter-clockwise. Points on an edge count as inside, so triangulatePolygon
// will not cut an ear that touches another corner.
bool insideTriangle(const glm::vec2& p, const glm::vec2& a, const glm::vec2& b, const glm::vec2& c) {
  return cross2(b - a, p - a) >= 0.f && cross2(c - b, p - b) >= 0.f && cross2(a - c, p - c) >= 0.f;
}

}  // namespace

// An empty mesh leaves the box inverted, with `min` at infinity and `max` at minus infinity;
// callers must expect that.
void MeshData::bounds(glm::vec3& min, glm::vec3& max) const {
  min = glm::vec3(INFINITY);
  max = glm::vec3(-INFINITY);
  for (const Vertex& v : vertices) {
    min = glm::min(min, v.position);
    max = glm::max(max, v.position);
  }
}

// `other` must be a different mesh, because the index loop reads its size again while adding to
// this one.
void MeshData::append(const MeshData& other, const glm::mat4& transform) {
  const auto base = static_cast<uint32_t>(vertices.size());
  const float det = glm::determinant(glm::mat3(transform));
  // A flattened piece (scale 0) has no normal matrix; its normals stay as they are.
  const glm::mat3 normalMatrix =
      std::abs(det) > 1e-30f ? glm::transpose(glm::inverse(glm::mat3(transform))) : glm::mat3(1.f);
  // A mirroring transform flips the triangles' facing, so their winding flips too.
  const bool mirrored = det < 0.f;
  vertices.reserve(vertices.size() + other.vertices.size());
  for (Vertex v : other.vertices) {
    v.position = glm::vec3(transform * glm::vec4(v.position, 1.f));
    const glm::vec3 n = normalMatrix * v.normal;
    const float len = glm::length(n);
    // A normal of zero length cannot be normalised, so the original is kept instead of dividing by
    // zero.
    v.normal = len > 0.f ? n / len : v.normal;
    vertices.push_back(v);
  }
  indices.reserve(indices.size() + other.indices.size());
  // Works on whole triangles, and a leftover of one or two indices is dropped. When mirrored,
  // corners 0, 1, 2 are stored as 0, 2, 1.
  for (size_t i = 0; i + 2 < other.indices.size(); i += 3) {
    indices.push_back(base + other.indices[i]);
    indices.push_back(base + other.indices[i + (mirrored ? 2 : 1)]);
    indices.push_back(base + other.indices[i + (mirrored ? 1 : 2)]);
  }
}

void MeshData::setColor(const glm::vec4& color) {
  // Clamping first keeps the value in a byte's range, and the added 0.5 rounds: 0.5 becomes 128
  // and 1 stays 255. Only vertices present now are coloured.
  const glm::u8vec4 c(glm::clamp(color, 0.f, 1.f) * 255.f + 0.5f);
  for (Vertex& v : vertices) v.color = c;
}

// The counts are read from `data_`, since `data` has been moved from. They are stored separately
// because releaseData may empty the vectors later.
Mesh::Mesh(MeshData data, bool drawOnly, const std::vector<IndexRange>& submeshes)
    : data_(std::move(data)),
      drawOnly_(drawOnly),
      vertexCount_(data_.vertices.size()),
      indexCount_(data_.indices.size()) {
  data_.bounds(min_, max_);
  for (IndexRange r : submeshes) {
    // Cuts a range to the indices that exist: with 10 indices, first 8 and count 5 becomes count
    // 2, and first 12 becomes an empty range at 10. Limiting `first` beforehand keeps the unsigned
    // subtraction from wrapping.
    r.first = std::min(r.first, uint32_t(indexCount_));
    r.count = std::min(r.count, uint32_t(indexCount_) - r.first);
    Submesh& sub = submeshes_.emplace_back();
    sub.indices = r;
    sub.min = glm::vec3(INFINITY);
    sub.max = glm::vec3(-INFINITY);
    for (uint32_t i = r.first; i < r.first + r.count; ++i) {
      const uint32_t v = data_.indices[i];
      // An index past the vertices is left out of the box instead of being read. A submesh with no
      // usable index keeps its inverted infinite box.
      if (v >= vertexCount_) continue;
      sub.min = glm::min(sub.min, data_.vertices[v].position);
      sub.max = glm::max(sub.max, data_.vertices[v].position);
    }
  }
  // Without vertices the box is infinite both ways and its middle would be NaN, so centre and
  // radius keep their initial values.
  if (data_.vertices.empty()) return;
  center_ = (min_ + max_) * 0.5f;
  // The sphere is centred on the box and reaches the farthest vertex, so it encloses the mesh but
  // need not be the smallest such sphere.
  for (const Vertex& v : data_.vertices) radius_ = std::max(radius_, glm::length(v.position - center_));
}

void Mesh::releaseData() const {
  // Does nothing for meshes not made draw-only. After a release the vertices and indices are gone,
  // while counts, bounds and submeshes remain.
  if (drawOnly_) data_ = MeshData();
}

MeshPtr makeMesh(MeshData data) { return std::make_shared<const Mesh>(std::move(data)); }

MeshPtr makeDrawOnlyMesh(MeshData data, const std::vector<IndexRange>& submeshes) {
  return std::make_shared<const Mesh>(std::move(data), true, submeshes);
}

MeshData makeBox(const glm::vec3& size) {
  MeshData m;
  const glm::vec3 h = size * 0.5f;
  // Each face: normal, u axis, v axis with cross(u, v) == normal.
  struct Face {
    glm::vec3 n, u, v;
  };
  const Face faces[6] = {
      {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}}, {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}},
      {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}}, {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
  };
  for (const Face& f : faces) {
    // The dot product with an axis picks the half size along it. For size (2, 4, 6) the +x face
    // gets du = 3, dv = 2 and its centre at x = 1, and its texture runs to (6, 4).
    const float du = glm::dot(glm::abs(f.u), h), dv = glm::dot(glm::abs(f.v), h);
    const glm::vec3 c = f.n * glm::dot(glm::abs(f.n), h);
    const glm::vec3 p[4] = {c - f.u * du - f.v * dv, c + f.u * du - f.v * dv, c + f.u * du + f.v * dv,
                            c - f.u * du + f.v * dv};
    const glm::vec2 uv[4] = {{0, 0}, {2 * du, 0}, {2 * du, 2 * dv}, {0, 2 * dv}};
    addQuad(m, p, f.n, uv);
  }
  return m;
}

MeshData makePlane(const glm::vec2& size) {
  MeshData m;
  const float x = size.x * 0.5f, z = size.y * 0.5f;
  // Counter-clockwise as seen from above, so the front faces +y; v grows towards -z.
  const glm::vec3 p[4] = {{-x, 0, z}, {x, 0, z}, {x, 0, -z}, {-x, 0, -z}};
  const glm::vec2 uv[4] = {{0, 0}, {size.x, 0}, {size.x, size.y}, {0, size.y}};
  addQuad(m, p, {0, 1, 0}, uv);
  return m;
}

MeshData makeRamp(float width, float length, float height, int segments, float curve) {
  segments = std::max(segments, 1);
  curve = glm::clamp(curve, 0.f, 1.f);
  // Side profile in (z, y): the extrusion runs along +x, whose right is +z.
  std::vector<glm::vec2> profile;
  for (int i = 0; i <= segments; ++i) {
    const float t = float(i) / float(segments);
    // Blends a straight slope with a parabola. At height 2, curve 0.5 and t = 0.5 this gives 0.75,
    // where the straight slope gives 1.
    const float y = height * ((1.f - curve) * t + curve * t * t);
    profile.push_back({length * (0.5f - t), y});
  }
  // Adds the foot below the high end; closing the profile then draws the back wall and the
  // underside. At height 0 the last point already lies there.
  if (height > 0.f) profile.push_back({-length * 0.5f, 0.f});
  const std::vector<PathPoint> path = {{{-width * 0.5f, 0, 0}, {0, 1, 0}}, {{width * 0.5f, 0, 0}, {0, 1, 0}}};
  return makeExtrusion(profile, true, path, true);
}

MeshData makeWedge(const glm::vec3& size) { return makeRamp(size.x, size.z, size.y, 1, 0.f); }

MeshData makeCylinder(float radius, float height, int segments) {
  segments = std::max(segments, 3);
  MeshData m;
  const float h = height * 0.5f;
  const float circumference = glm::two_pi<float>() * radius;
  // One column more than there are segments: the first and last share a place but not a u, so the
  // texture does not run backwards across the seam.
  for (int i = 0; i <= segments; ++i) {
    const float a = glm::two_pi<float>() * float(i) / float(segments);
    const glm::vec3 n(std::cos(a), 0.f, -std::sin(a));
    const float u = circumference * float(i) / float(segments);
    m.vertices.push_back({n * radius + glm::vec3(0, -h, 0), n, {u, 0}, {255, 255, 255, 255}});
    m.vertices.push_back({n * radius + glm::vec3(0, h, 0), n, {u, height}, {255, 255, 255, 255}});
  }
  for (int i = 0; i < segments; ++i) {
    const auto b = static_cast<uint32_t>(i * 2);
    // Per column the lower vertex comes first and the upper second, so 0 and 1 are this column and
    // 2 and 3 the next.
    for (uint32_t k : {0u, 2u, 3u, 0u, 3u, 1u}) m.indices.push_back(b + k);
  }
  for (int cap = 0; cap < 2; ++cap) {
    const float y = cap ? h : -h;
    const glm::vec3 n(0, cap ? 1.f : -1.f, 0);
    const auto centre = static_cast<uint32_t>(m.vertices.size());
    // Caps have vertices of their own because their normals point along the axis, unlike those of
    // the side.
    m.vertices.push_back({{0, y, 0}, n, {0, 0}, {255, 255, 255, 255}});
    for (int i = 0; i < segments; ++i) {
      const float a = glm::two_pi<float>() * float(i) / float(segments);
      const glm::vec2 d(std::cos(a), -std::sin(a));
      m.vertices.push_back({{d.x * radius, y, d.y * radius}, n, d * radius, {255, 255, 255, 255}});
    }
    for (int i = 0; i < segments; ++i) {
      // The cap ring has no doubled seam vertex, so the last segment wraps to the first. The swap
      // below turns the bottom cap's triangles to face down.
      const uint32_t a = centre + 1 + uint32_t(i), b = centre + 1 + uint32_t((i + 1) % segments);
      m.indices.push_back(centre);
      m.indices.push_back(cap ? a : b);
      m.indices.push_back(cap ? b : a);
    }
  }
  return m;
}

MeshData makeSphere(float radius, int segments, int rings) {
  segments = std::max(segments, 3);
  rings = std::max(rings, 2);
  MeshData m;
  for (int r = 0; r <= rings; ++r) {
    const float phi = glm::pi<float>() * float(r) / float(rings);  // 0 at the top
    for (int s = 0; s <= segments; ++s) {
      const float theta = glm::two_pi<float>() * float(s) / float(segments);
      const glm::vec3 n(std::sin(phi) * std::cos(theta), std::cos(phi), -std::sin(phi) * std::sin(theta));
      const glm::vec2 uv(glm::two_pi<float>() * radius * float(s) / float(segments),
                         glm::pi<float>() * radius * (1.f - float(r) / float(rings)));
      // Each row, even at a pole, has segments + 1 vertices, so every column has its own u and the
      // index arithmetic below stays regular.
      m.vertices.push_back({n * radius, n, uv, {255, 255, 255, 255}});
    }
  }
  const auto row = static_cast<uint32_t>(segments + 1);
  for (uint32_t r = 0; r < uint32_t(rings); ++r)
    for (uint32_t s = 0; s < uint32_t(segments); ++s) {
      // `a` is in the upper row and `b` straight below it. With 8 segments and 4 rings the two end
      // bands give 8 triangles each and the middle ones 16, in all 48.
      const uint32_t a = r * row + s, b = a + row;
      // The rows at the poles collapse to a point: one triangle per quad there.
      if (r + 1 < uint32_t(rings)) m.indices.insert(m.indices.end(), {a, b, b + 1});
      if (r > 0) m.indices.insert(m.indices.end(), {a, b + 1, a + 1});
    }
  return m;
}

// Cuts off one convex corner at a time while no other point lies in its triangle. Expects an
// outline that does not cross itself. The result is counter-clockwise whatever the input's
// direction, its indices refer to `polygon` as given, and n points give n - 2 triangles.
std::vector<uint32_t> triangulatePolygon(const std::vector<glm::vec2>& polygon) {
  std::vector<uint32_t> out;
  if (polygon.size() < 3) return out;
  std::vector<uint32_t> ring(polygon.size());
  for (uint32_t i = 0; i < ring.size(); ++i) ring[i] = i;
  if (signedArea(polygon) < 0.f) std::reverse(ring.begin(), ring.end());
  // Bounds the number of corners tried, so an outline with no ear left still ends: four points
  // allow 24 tries.
  size_t guard = ring.size() * ring.size() + 8;
  size_t i = 0;
  while (ring.size() > 3 && guard-- > 0) {
    const size_t n = ring.size();
    const uint32_t ia = ring[(i + n - 1) % n], ib = ring[i % n], ic = ring[(i + 1) % n];
    const glm::vec2 &a = polygon[ia], &b = polygon[ib], &c = polygon[ic];
    // Only a corner that turns clearly left can be an ear; inward and straight corners are passed
    // over.
    bool ear = cross2(b - a, c - b) > 1e-12f;
    for (size_t k = 0; ear && k < n; ++k) {
      const uint32_t ik = ring[k];
      if (ik == ia || ik == ib || ik == ic) continue;
      if (insideTriangle(polygon[ik], a, b, c)) ear = false;
    }
    if (ear) {
      out.insert(out.end(), {ia, ib, ic});
      ring.erase(ring.begin() + long(i % n));
      // The next corner has moved into the erased place, so `i` stays, wrapping only when the last
      // one was removed.
      i = i % ring.size();
    } else {
      i = (i + 1) % n;
    }
  }
  // A degenerate remainder (collinear points) closes as a fan rather than looping forever.
  for (size_t k = 1; k + 1 < ring.size(); ++k) out.insert(out.end(), {ring[0], ring[k], ring[k + 1]});
  return out;
}

// Sweeps a 2D profile along a path: x goes to the right of travel and y up. Each profile edge
// becomes its own strip, so a sharp corner can have two normals. Too few points in the path or
// profile give an empty mesh.
MeshData makeExtrusion(const std::vector<glm::vec2>& profileIn, bool closed, const std::vector<PathPoint>& path,
                       bool caps) {
  MeshData m;
  if (path.size() < 2 || profileIn.size() < 2 || (closed && profileIn.size() < 3)) return m;
  // Closed profiles run clockwise so that, as for open ones, the front is left of travel.
  std::vector<glm::vec2> profile = profileIn;
  if (closed && signedArea(profile) > 0.f) std::reverse(profile.begin(), profile.end());

  // Frames along the path.
  const size_t np = path.size();
  std::vector<glm::vec3> right(np), up(np);
  std::vector<float> along(np, 0.f);
  for (size_t i = 0; i < np; ++i) {
    // Inner points take their direction from both neighbours, so the section at a bend is turned
    // halfway between its two legs; the ends use the one leg they have.
    const glm::vec3 prev = path[i > 0 ? i - 1 : i].position, next = path[i + 1 < np ? i + 1 : i].position;
    glm::vec3 t = next - prev;
    // Neighbours in the same place give no direction, and normalising would give NaN, so -z is
    // used.
    t = glm::length(t) > 1e-9f ? glm::normalize(t) : glm::vec3(0, 0, -1);
    glm::vec3 r = glm::cross(t, path[i].up);
    // An `up` parallel to the travel gives no right vector. Another axis takes its place: y, or x
    // when the path itself is nearly vertical.
    if (glm::length(r) < 1e-6f) r = glm::cross(t, std::abs(t.y) < 0.9f ? glm::vec3(0, 1, 0) : glm::vec3(1, 0, 0));
    right[i] = glm::normalize(r);
    // Recomputed so that it is square to both the travel and `right`; the path's own `up` may
    // lean.
    up[i] = glm::cross(right[i], t);
    if (i > 0) along[i] = along[i - 1] + glm::length(path[i].position - path[i - 1].position);
  }
  auto place = [&](size_t i, const glm::vec2& q) { return path[i].position + right[i] * q.x + up[i] * q.y; };

  // 2D normal of each profile edge (left of travel), and smoothed normals at shallow bends.
  const size_t nq = profile.size();
  const size_t edges = closed ? nq : nq - 1;
  std::vector<glm::vec2> edgeNormal(edges);
  for (size_t e = 0; e < edges; ++e) {
    const glm::vec2 d = profile[(e + 1) % nq] - profile[e];
    const float len = glm::length(d);
    // Turns the edge a quarter to the left: (1, 0) gives (0, 1). Repeated points have no direction
    // and get a fixed normal.
    edgeNormal[e] = len > 0.f ? glm::vec2(-d.y, d.x) / len : glm::vec2(0, 1);
  }
  constexpr float kSmoothCos = 0.94f;  // bends under about 20 degrees look curved, not creased
  // Gives the normal at one end of edge `e`. A 10 degree bend has a cosine of about 0.98 and is
  // averaged with its neighbour, while a 45 degree one, 0.71, keeps its crease. The ends of an
  // open profile have no neighbour.
  auto cornerNormal = [&](size_t e, bool atEnd) {
    const glm::vec2 own = edgeNormal[e];
    const bool hasNeighbour = closed || (atEnd ? e + 1 < edges : e > 0);
    if (!hasNeighbour) return own;
    const glm::vec2 other = edgeNormal[atEnd ? (e + 1) % edges : (e + edges - 1) % edges];
    return glm::dot(own, other) > kSmoothCos ? glm::normalize(own + other) : own;
  };

  float u = 0.f;
  for (size_t e = 0; e < edges; ++e) {
    const glm::vec2 q0 = profile[e], q1 = profile[(e + 1) % nq];
    // u carries on from edge to edge, so the texture is continuous around the profile although the
    // strips share no vertices.
    const float u1 = u + glm::length(q1 - q0);
    const glm::vec2 n0 = cornerNormal(e, false), n1 = cornerNormal(e, true);
    const auto base = static_cast<uint32_t>(m.vertices.size());
    for (size_t i = 0; i < np; ++i) {
      m.vertices.push_back(
          {place(i, q0), glm::normalize(right[i] * n0.x + up[i] * n0.y), {u, along[i]}, {255, 255, 255, 255}});
      m.vertices.push_back(
          {place(i, q1), glm::normalize(right[i] * n1.x + up[i] * n1.y), {u1, along[i]}, {255, 255, 255, 255}});
    }
    for (uint32_t i = 0; i + 1 < np; ++i) {
      // Each path point adds two vertices, the edge's start and end: `a` and `b` here, `d` and `c`
      // at the next point.
      const uint32_t a = base + i * 2, b = a + 1, d = a + 2, c = a + 3;
      m.indices.insert(m.indices.end(), {a, b, c, a, c, d});
    }
    u = u1;
  }

  if (closed && caps) {
    const std::vector<uint32_t> tris = triangulatePolygon(profile);
    for (int end = 0; end < 2; ++end) {
      const size_t i = end ? np - 1 : 0;
      // The cross product in this order gives back the travel direction, so the start cap faces
      // backwards and the end cap forwards.
      const glm::vec3 t = glm::cross(up[i], right[i]);  // path direction
      const glm::vec3 n = end ? t : -t;
      const auto base = static_cast<uint32_t>(m.vertices.size());
      for (const glm::vec2& q : profile) m.vertices.push_back({place(i, q), n, q, {255, 255, 255, 255}});
      // Counter-clockwise in the profile plane faces back along the path: the start cap.
      for (size_t k = 0; k + 2 < tris.size(); k += 3) {
        m.indices.push_back(base + tris[k]);
        m.indices.push_back(base + tris[k + (end ? 2 : 1)]);
        m.indices.push_back(base + tris[k + (end ? 1 : 2)]);
      }
    }
  }
  return m;
}

// Batches come out in the order their materials first appear. Materials must match in every field,
// so a small difference in one number makes a separate batch.
std::vector<MaterialBatch> mergeByMaterial(const std::vector<MeshInstance>& instances) {
  std::vector<MaterialBatch> out;
  for (const MeshInstance& inst : instances) {
    assert(inst.mesh && "a merged instance always names its mesh");
    auto it = std::find_if(out.begin(), out.end(), [&](const MaterialBatch& b) { return b.material == inst.material; });
    if (it == out.end()) {
      out.push_back({inst.material, {}});
      // push_back may move the storage and leave `it` dangling, so it is set again to the new last
      // batch.
      it = out.end() - 1;
    }
    it->mesh.append(*inst.mesh, inst.transform);
  }
  return out;
}

}  // namespace vorn
