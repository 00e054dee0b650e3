/*
 * Gathers a frame's meshes, static batches, scene views and interface quads, then draws them
 * together with OpenGL. beginFrame empties the lists, the draw and sceneView calls fill them,
 * endFrame does the drawing and present shows the result. Within endFrame, buildGroups turns
 * submissions into instanced groups, shadowsFor fills the shadow map, drawLit and drawSky make the
 * 3D view, and the interface follows in stretches with the scene views between them. Meshes are
 * uploaded and programs built when first needed. A failed program build is kept in status_, and
 * from then on beginFrame and endFrame return at once.
 */
#include "engine/render/renderer.h"

#include "engine/render/gl.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <tuple>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/core/log.h"
#include "engine/render/frustum.h"
#include "engine/render/gl_context.h"
#include "engine/render/icon_field.h"
#include "engine/render/shaders.h"

namespace vorn {

namespace {

// Locations 0 to 3 hold the vertex's own attributes, so the matrix takes 4 to 7, one column each.
constexpr GLuint kInstanceLocation = 4;

// The per-instance model matrix, four columns from the instance buffer bound at draw time.
void enableInstanceAttributes() {
  for (GLuint i = 0; i < 4; ++i) {
    glEnableVertexAttribArray(kInstanceLocation + i);
    // A divisor of 1 moves to the next matrix once per instance instead of once per vertex. The
    // pointers themselves are set by bindInstances before each draw, since their offset changes
    // with the group.
    glVertexAttribDivisor(kInstanceLocation + i, 1);
  }
}

// A vertex as the GPU holds it: the normal in 10 bits a component (a tenth of a degree at
// worst), the rest as given (texture coordinates run to hundreds of metres).
struct GpuVertex {
  glm::vec3 position;
  uint32_t normal;
  glm::vec2 uv;
  glm::u8vec4 color;
};
static_assert(sizeof(GpuVertex) == 28, "the layout below reads 28-byte vertices");

// Each component becomes a signed 10-bit integer in two's complement: 1 gives 511, 0 gives 0, and
// -1 gives -511, which the mask turns into 513. The clamp keeps longer vectors from spilling into
// the neighbouring bits. The order x, y, z from the low end is what GL_INT_2_10_10_10_REV reads;
// its two top bits stay 0.
uint32_t packNormal(const glm::vec3& n) {
  auto bits = [](float v) { return uint32_t(int32_t(std::lround(glm::clamp(v, -1.f, 1.f) * 511.f))) & 0x3FFu; };
  return bits(n.x) | bits(n.y) << 10 | bits(n.z) << 20;
}

// Records the layout in the bound vertex array, reading from the buffer bound to GL_ARRAY_BUFFER
// at this moment, so both must be bound beforehand. The normal is declared with four components
// because the packed format demands it.
void setVertexLayout() {
  const auto stride = GLsizei(sizeof(GpuVertex));
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, position)));
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_INT_2_10_10_10_REV, GL_TRUE, stride,
                        reinterpret_cast<void*>(offsetof(GpuVertex, normal)));
  glEnableVertexAttribArray(2);
  glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, uv)));
  glEnableVertexAttribArray(3);
  glVertexAttribPointer(3, 4, GL_UNSIGNED_BYTE, GL_TRUE, stride, reinterpret_cast<void*>(offsetof(GpuVertex, color)));
  enableInstanceAttributes();
}

// Packs `vertices` into the bound vertex buffer from vertex `first` on, a slice at a time so
// that the packed copy stays small.
void writeVertices(size_t first, const std::vector<Vertex>& vertices) {
  // 8192 vertices of 28 bytes make slices of 229376 bytes. For 20000 vertices the loop writes
  // 8192, 8192 and 3616, reusing the same memory.
  constexpr size_t kSlice = 8192;
  std::vector<GpuVertex> packed;
  packed.reserve(std::min(vertices.size(), kSlice));
  for (size_t at = 0; at < vertices.size(); at += kSlice) {
    const size_t n = std::min(kSlice, vertices.size() - at);
    packed.clear();
    for (size_t i = at; i < at + n; ++i) {
      const Vertex& v = vertices[i];
      packed.push_back({v.position, packNormal(v.normal), v.uv, v.color});
    }
    glBufferSubData(GL_ARRAY_BUFFER, GLintptr((first + at) * sizeof(GpuVertex)), GLsizeiptr(n * sizeof(GpuVertex)),
                    packed.data());
  }
}

// 16-bit indices wherever they reach every vertex: half the element buffer.
GLenum indexTypeFor(size_t vertexCount) { return vertexCount <= 0x10000 ? GL_UNSIGNED_SHORT : GL_UNSIGNED_INT; }
// Offsets into the element buffer are in bytes, so index positions are multiplied by this: index
// 300 lies at byte 600 with 16-bit indices and at 1200 with 32-bit ones.
size_t indexSize(GLenum type) { return type == GL_UNSIGNED_SHORT ? sizeof(uint16_t) : sizeof(uint32_t); }

// Writes `indices` moved by `base` into the bound element buffer from index `first` on.
void writeIndices(GLenum type, size_t first, const std::vector<uint32_t>& indices, uint32_t base) {
  if (indices.empty()) return;
  const auto offset = GLintptr(first * indexSize(type));
  if (type == GL_UNSIGNED_SHORT) {
    std::vector<uint16_t> shorts(indices.size());
    // The narrowing loses nothing as long as `type` was chosen from the vertex count of the whole
    // buffer, base included: 65536 vertices reach index 65535 at most.
    for (size_t i = 0; i < indices.size(); ++i) shorts[i] = uint16_t(indices[i] + base);
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, offset, GLsizeiptr(shorts.size() * sizeof(uint16_t)), shorts.data());
  } else if (base == 0) {
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, offset, GLsizeiptr(indices.size() * sizeof(uint32_t)), indices.data());
  } else {
    std::vector<uint32_t> moved(indices.size());
    for (size_t i = 0; i < indices.size(); ++i) moved[i] = indices[i] + base;
    glBufferSubData(GL_ELEMENT_ARRAY_BUFFER, offset, GLsizeiptr(moved.size() * sizeof(uint32_t)), moved.data());
  }
}

// A new vertex array with vertex and element buffers of the given sizes, left bound.
void makeBuffers(size_t vertexBytes, size_t indexBytes, unsigned& vao, unsigned& vbo, unsigned& ibo) {
  glGenVertexArrays(1, &vao);
  glGenBuffers(1, &vbo);
  glGenBuffers(1, &ibo);
  // The vertex array is bound before the element buffer because it remembers that binding; drawing
  // later binds the vertex array alone. The storage is left unfilled for writeVertices and
  // writeIndices.
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, vbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(vertexBytes), nullptr, GL_STATIC_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, ibo);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(indexBytes), nullptr, GL_STATIC_DRAW);
  setVertexLayout();
}

// Names are zeroed after deletion, so a second call does nothing and a cleared name reads as "not
// made".
void deleteBuffers(unsigned& vao, unsigned& vbo, unsigned& ibo) {
  if (vao) glDeleteVertexArrays(1, &vao);
  if (vbo) glDeleteBuffers(1, &vbo);
  if (ibo) glDeleteBuffers(1, &ibo);
  vao = vbo = ibo = 0;
}

// fovY is in degrees. The aspect must not be 0, so callers guard the height they divide by.
glm::mat4 projection(const CameraView& c, float aspect) {
  return glm::perspective(glm::radians(c.fovY), aspect, c.nearPlane, c.farPlane);
}

// This and the overloads below set a value on the program in use, not on `p` as such: glUniform
// writes to the current program, so p.use() must come first or the location is applied to another
// one.
void uniform(const ShaderProgram& p, const char* name, const glm::vec3& v) {
  glUniform3fv(p.uniform(name), 1, glm::value_ptr(v));
}
void uniform(const ShaderProgram& p, const char* name, const glm::vec4& v) {
  glUniform4fv(p.uniform(name), 1, glm::value_ptr(v));
}
void uniform(const ShaderProgram& p, const char* name, const glm::vec2& v) {
  glUniform2fv(p.uniform(name), 1, glm::value_ptr(v));
}
void uniform(const ShaderProgram& p, const char* name, const glm::mat4& v) {
  // glm stores matrices by column as GL expects, hence no transpose.
  glUniformMatrix4fv(p.uniform(name), 1, GL_FALSE, glm::value_ptr(v));
}
void uniform(const ShaderProgram& p, const char* name, float v) { glUniform1f(p.uniform(name), v); }
void uniform(const ShaderProgram& p, const char* name, int v) { glUniform1i(p.uniform(name), v); }

// A quad's box in frame pixels, cut to its clip rectangle (empty when hi <= lo).
void clippedBox(const std::vector<UiVertex>& v, size_t quad, glm::vec2& lo, glm::vec2& hi) {
  // Starts inside out, so that the first corner replaces both limits. The clip is read from the
  // quad's first vertex, so its four vertices must share one. A quad from 10 to 50 clipped to
  // 20..40 gives 20..40; clipped to 60..80 it gives lo 60 and hi 50, which callers treat as empty.
  lo = glm::vec2(1e9f);
  hi = glm::vec2(-1e9f);
  for (size_t i = 0; i < 4; ++i) {
    lo = glm::min(lo, v[quad * 4 + i].position);
    hi = glm::max(hi, v[quad * 4 + i].position);
  }
  const glm::vec4& clip = v[quad * 4].clip;
  lo = glm::max(lo, glm::vec2(clip.x, clip.y));
  hi = glm::min(hi, glm::vec2(clip.z, clip.w));
}

}  // namespace

// Fills in the view matrix alone; field of view and plane distances keep the defaults of
// CameraView.
CameraView CameraView::lookAt(const glm::vec3& eye, const glm::vec3& target, const glm::vec3& up) {
  CameraView c;
  c.view = glm::lookAt(eye, target, up);
  return c;
}

// The view matrix takes the world to the camera, so the last column of its inverse is the camera's
// place in the world.
glm::vec3 CameraView::position() const { return glm::vec3(glm::inverse(view)[3]); }

// The draw-only meshes' buffers belong to the renderer's mesh cache, not to the batch.
StaticBatch::~StaticBatch() { deleteBuffers(vao_, vbo_, ibo_); }

// Counts the geometry the batch holds, whether or not a part is in view. The combined shadow range
// is left out, as it covers the same indices again.
int64_t StaticBatch::triangleCount() const {
  int64_t n = 0;
  for (const Part& p : parts_) n += p.indexCount / 3;
  return n;
}

Renderer::Renderer(const std::filesystem::path& programCache) {
  // Programs are built on first use: the boot screen needs only the interface's, and a
  // first frame comes up sooner without the others.
  if (!programCache.empty()) {
    cache_ = std::make_unique<ProgramCache>(programCache);
    // Without support for stored programs the cache is dropped, and ready() then passes a null
    // cache and builds from source.
    if (!cache_->supported()) cache_.reset();
  }
  // No storage yet: buildGroups allocates it on first use. The empty vertex array serves draws
  // that feed no attributes, which still need one bound.
  glGenBuffers(1, &instanceVbo_);
  glGenVertexArrays(1, &emptyVao_);

  // Interface vertices.
  glGenVertexArrays(1, &uiVao_);
  glGenBuffers(1, &uiVbo_);
  glGenBuffers(1, &uiIbo_);
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
  const auto stride = GLsizei(sizeof(UiVertex));
  struct Attr {
    GLint size;
    GLenum type;
    GLboolean norm;
    size_t offset;
  };
  // A row's position in this table is its attribute location, so the order must match the
  // locations in the interface's vertex shader. Adding or moving a row without changing the shader
  // feeds it the wrong fields.
  const Attr attrs[] = {
      {2, GL_FLOAT, GL_FALSE, offsetof(UiVertex, position)},
      {2, GL_FLOAT, GL_FALSE, offsetof(UiVertex, local)},
      {2, GL_FLOAT, GL_FALSE, offsetof(UiVertex, size)},
      {2, GL_FLOAT, GL_FALSE, offsetof(UiVertex, uv)},
      {4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(UiVertex, color)},
      {4, GL_UNSIGNED_BYTE, GL_TRUE, offsetof(UiVertex, color2)},
      {4, GL_FLOAT, GL_FALSE, offsetof(UiVertex, shape)},
      {4, GL_FLOAT, GL_FALSE, offsetof(UiVertex, fill)},
      {4, GL_FLOAT, GL_FALSE, offsetof(UiVertex, clip)},
      {1, GL_FLOAT, GL_FALSE, offsetof(UiVertex, feather)},
  };
  for (GLuint i = 0; i < GLuint(std::size(attrs)); ++i) {
    glEnableVertexAttribArray(i);
    glVertexAttribPointer(i, attrs[i].size, attrs[i].type, attrs[i].norm, stride,
                          reinterpret_cast<void*>(attrs[i].offset));
  }
  // Unbound so that a later element-buffer binding does not land in the interface's vertex array.
  glBindVertexArray(0);

  glGenTextures(1, &atlasTex_);
  glBindTexture(GL_TEXTURE_2D, atlasTex_);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
}

namespace {
// Zeroing the names matters beyond deletion: a texture of 0 is how fillLayer knows to make a new
// one and how the byte count skips the layer.
void releaseLayer(unsigned& fbo, unsigned& texture, unsigned& tileVao, unsigned& tileVbo) {
  if (fbo) glDeleteFramebuffers(1, &fbo);
  if (texture) glDeleteTextures(1, &texture);
  if (tileVao) glDeleteVertexArrays(1, &tileVao);
  if (tileVbo) glDeleteBuffers(1, &tileVbo);
  fbo = texture = tileVao = tileVbo = 0;
}
}  // namespace

// Deletes GL objects by name, so the context they were made in must still be current. Static
// batches delete their own merged buffers and need the context as well.
Renderer::~Renderer() {
  for (auto& [_, m] : meshes_) deleteBuffers(m.vao, m.vbo, m.ibo);
  for (UiSegment& seg : segments_)
    for (UiLayer* l : {&seg.head, &seg.tail}) releaseLayer(l->fbo, l->texture, l->tileVao, l->tileVbo);
  deleteBuffers(uiVao_, uiVbo_, uiIbo_);
  if (instanceVbo_) glDeleteBuffers(1, &instanceVbo_);
  if (emptyVao_) glDeleteVertexArrays(1, &emptyVao_);
  if (shadowFbo_) glDeleteFramebuffers(1, &shadowFbo_);
  if (shadowTex_) glDeleteTextures(1, &shadowTex_);
  if (atlasTex_) glDeleteTextures(1, &atlasTex_);
}

// Tried once, on first request. After a failure this keeps returning null without reading the disk
// or logging again, so callers must cope with a missing font.
Font* Renderer::font() {
  if (!fontTried_) {
    fontTried_ = true;
    auto loaded = Font::load(findFontPath(fontPath_));
    if (loaded)
      font_ = std::move(*loaded);
    else
      logError("interface font: " + loaded.error() + " (set VORN_FONT to a font file)");
  }
  return font_.get();
}

// Returns the index type it chose, which the caller must keep: drawing needs it both for the call
// and to turn index positions into byte offsets.
unsigned Renderer::uploadInto(const MeshData& data, unsigned& vao, unsigned& vbo, unsigned& ibo) {
  const GLenum type = indexTypeFor(data.vertices.size());
  makeBuffers(data.vertices.size() * sizeof(GpuVertex), data.indices.size() * indexSize(type), vao, vbo, ibo);
  writeVertices(0, data.vertices);
  writeIndices(type, 0, data.indices, 0);
  glBindVertexArray(0);
  return type;
}

// Finds or makes the GPU copy of a mesh. The cache is keyed by address but holds no ownership, so
// a hit counts only if the weak owner is still this very mesh. Returns null when the vertices are
// no longer there to upload; callers then skip the mesh.
Renderer::GpuMesh* Renderer::upload(const MeshPtr& mesh) {
  auto it = meshes_.find(mesh.get());
  if (it != meshes_.end()) {
    if (it->second.owner.lock() == mesh) return &it->second;
    // The address was reused by a newer mesh.
    deleteBuffers(it->second.vao, it->second.vbo, it->second.ibo);
    meshes_.erase(it);
  }
  if (mesh->data().indices.size() != mesh->indexCount()) {
    // Another renderer holds the only copy of this draw-only mesh.
    if (!warnedGoneMesh_) logError("a draw-only mesh gave its vertices to another renderer: not drawn");
    warnedGoneMesh_ = true;
    return nullptr;
  }
  GpuMesh g;
  g.owner = mesh;
  g.indexCount = int(mesh->indexCount());
  g.indexType = uploadInto(mesh->data(), g.vao, g.vbo, g.ibo);
  // Must come after uploadInto, which reads the data. The index count was stored above for the
  // same reason: later draws rely on the cached entry.
  mesh->releaseData();
  return &meshes_.emplace(mesh.get(), g).first->second;
}

// Frees the buffers of meshes that no longer exist; endFrame runs it every 120 frames. Between
// sweeps dead entries linger harmlessly, since upload checks the owner before it trusts an
// address.
void Renderer::sweepMeshes() {
  for (auto it = meshes_.begin(); it != meshes_.end();) {
    if (it->second.owner.expired()) {
      deleteBuffers(it->second.vao, it->second.vbo, it->second.ibo);
      it = meshes_.erase(it);
    } else {
      ++it;
    }
  }
}

// Builds a batch in two phases. The first sorts pieces into parts and adds up the sizes per
// material; the second allocates one shared vertex array and merges each material's pieces into
// its range. Null and empty meshes are skipped. Indices into `parts` are held by the groups, so
// nothing may be removed from `parts` until the end.
std::unique_ptr<StaticBatch> Renderer::buildStatic(const std::vector<StaticPiece>& pieces) {
  std::unique_ptr<StaticBatch> batch(new StaticBatch());
  std::vector<StaticBatch::Part>& parts = batch->parts_;
  // One merged part per material; a draw-only mesh is a part of its own, drawn where it is
  // placed from the buffers its upload made.
  struct Group {
    size_t part;
    std::vector<const StaticPiece*> pieces;
    size_t vertices = 0, indices = 0, firstVertex = 0, firstIndex = 0;
  };
  std::vector<Group> groups;
  for (const StaticPiece& piece : pieces) {
    if (!piece.mesh || piece.mesh->empty()) continue;
    const Mesh& mesh = *piece.mesh;
    // An index outside the mesh's list, -1 included, means the whole mesh here, whereas draw()
    // ignores a submesh number past the end.
    const Submesh* sub = piece.submesh >= 0 && size_t(piece.submesh) < mesh.submeshes().size()
                             ? &mesh.submeshes()[size_t(piece.submesh)]
                             : nullptr;
    if (mesh.drawOnly() || sub) {
      if (sub && sub->indices.count == 0) continue;
      const GpuMesh* gm = upload(piece.mesh);
      if (!gm) continue;
      StaticBatch::Part part;
      part.material = piece.material;
      part.vao = gm->vao;
      part.indexCount = sub ? int(sub->indices.count) : gm->indexCount;
      part.indexType = gm->indexType;
      part.indexOffset = sub ? sub->indices.first * indexSize(GLenum(gm->indexType)) : 0;
      part.mesh = piece.mesh;
      part.model = piece.transform;
      // A part at the identity needs no matrix of its own; buildGroups points it at instance 0.
      part.placed = piece.transform != glm::mat4(1.f);
      const glm::mat4& t = piece.transform;
      // The longest column is the largest stretch along an axis, which keeps the sphere around the
      // part under uneven scaling. Scaled by 1, 2 and 3, a box with a diagonal of 2 gets radius 1
      // * 3 = 3.
      const float scale =
          std::max({glm::length(glm::vec3(t[0])), glm::length(glm::vec3(t[1])), glm::length(glm::vec3(t[2]))});
      const glm::vec3 lo = sub ? sub->min : mesh.boundsMin(), hi = sub ? sub->max : mesh.boundsMax();
      part.center = glm::vec3(t * glm::vec4((lo + hi) * 0.5f, 1.f));
      part.radius = glm::length(hi - lo) * 0.5f * scale;
      parts.push_back(part);
      continue;
    }
    auto it = std::find_if(groups.begin(), groups.end(),
                           [&](const Group& g) { return parts[g.part].material == piece.material; });
    if (it == groups.end()) {
      // The group takes parts.size() before the part is added, which makes it the new part's
      // index. `it` is set anew because push_back may have moved the groups.
      groups.push_back({parts.size(), {}});
      parts.emplace_back().material = piece.material;
      it = groups.end() - 1;
    }
    it->pieces.push_back(&piece);
    it->vertices += mesh.vertexCount();
    // Rounds down to whole triangles: 8 indices count as 6. These sums size the buffers and become
    // the part's index count.
    it->indices += mesh.indexCount() / 3 * 3;
  }

  if (!groups.empty()) {
    // Vertex ranges follow group order, while index ranges are laid out separately below. With
    // groups of 30 casting, 60 not casting and 90 casting indices, the first indices are 0, 120
    // and 30, and casterIndices is 120.
    size_t vertices = 0, indices = 0;
    for (Group& g : groups) {
      g.firstVertex = vertices;
      vertices += g.vertices;
    }
    auto casts = [&](const Group& g) {
      const Material& m = parts[g.part].material;
      return m.castsShadow && !m.transparent();
    };
    // The casters' indices first and together: the shadow pass draws them in one call.
    for (Group& g : groups)
      if (casts(g)) {
        g.firstIndex = indices;
        indices += g.indices;
      }
    const size_t casterIndices = indices;
    for (Group& g : groups)
      if (!casts(g)) {
        g.firstIndex = indices;
        indices += g.indices;
      }
    // Chosen from the total over all groups, since the merged indices are moved by their group's
    // first vertex and must reach the end of the shared buffer.
    const GLenum type = indexTypeFor(vertices);
    makeBuffers(vertices * sizeof(GpuVertex), indices * indexSize(type), batch->vao_, batch->vbo_, batch->ibo_);
    // Starts inside out so that the first caster sets both limits. The values are used only if
    // casters added indices.
    glm::vec3 castersLo(INFINITY), castersHi(-INFINITY);
    for (const Group& g : groups) {
      // One material's merged copy at a time, gone before the next is made.
      MeshData merged;
      merged.vertices.reserve(g.vertices);
      merged.indices.reserve(g.indices);
      for (const StaticPiece* piece : g.pieces) merged.append(piece->mesh->data(), piece->transform);
      StaticBatch::Part& part = parts[g.part];
      part.vao = batch->vao_;
      part.indexCount = int(g.indices);
      part.indexType = type;
      part.indexOffset = g.firstIndex * indexSize(type);
      glm::vec3 lo, hi;
      merged.bounds(lo, hi);
      part.center = (lo + hi) * 0.5f;
      part.radius = glm::length(hi - lo) * 0.5f;
      if (casts(g)) {
        castersLo = glm::min(castersLo, lo);
        castersHi = glm::max(castersHi, hi);
      }
      writeVertices(g.firstVertex, merged.vertices);
      // The merged copy counts its vertices from 0; adding the group's first vertex points the
      // indices at its range in the shared buffer.
      writeIndices(type, g.firstIndex, merged.indices, uint32_t(g.firstVertex));
    }
    glBindVertexArray(0);
    if (casterIndices > 0) {
      batch->shadow_.vao = batch->vao_;
      batch->shadow_.indexCount = int(casterIndices);
      batch->shadow_.indexType = type;
      batch->shadow_.center = (castersLo + castersHi) * 0.5f;
      batch->shadow_.radius = glm::length(castersHi - castersLo) * 0.5f;
    }
  }
  // Safe only now, when the groups' indices into `parts` are no longer used. The shadow range
  // lives outside this list and is not affected.
  std::erase_if(parts, [](const StaticBatch::Part& p) { return p.indexCount <= 0; });
  return batch;
}

// Makes sure a program is built and notes this frame as its last use, which keeps
// releaseIdlePrograms away from it. The first failure is stored in status_; after that, programs
// not yet built are refused without another attempt, while built ones still pass. Each program
// object must be passed with the same sources and defines every time, as a built one is returned
// without comparing them.
bool Renderer::ready(ShaderProgram& program, const char* name, const char* vertex, const char* fragment,
                     const std::string& defines) {
  programUsed_[&program] = frameNumber_;
  if (program.built()) return true;
  if (!status_) return false;
  const std::string vs = shaderSource(vertex, defines), fs = shaderSource(fragment, defines);
  std::string err;
  if (!buildProgram(cache_.get(), program, name, vs, fs, &err)) {
    status_ = fail(err.empty() ? std::string(name) + ": shader build failed" : err);
    logError(status_.error());
    return false;
  }
  ++stats_.programsBuilt;
  return true;
}

// Picks the variant by shadow taps, 4 or fewer against more, and makes sure the depth program is
// there too, since shadowPass uses it without asking. It sets scene_, which drawLit and
// setMaterial go through, so it has to succeed before either runs.
ShaderProgram* Renderer::sceneProgram() {
  const bool four = quality_.shadowTaps <= 4;
  ShaderProgram& p = four ? scene4_ : scene9_;
  if (!ready(p, "scene", shaders::kSceneVertex, shaders::kSceneFragment,
             four ? "#define SHADOW_TAPS 4\n" : "#define SHADOW_TAPS 9\n") ||
      !ready(depth_, "depth", shaders::kDepthVertex, shaders::kDepthFragment))
    return nullptr;
  scene_ = &p;
  return &p;
}

ShaderProgram* Renderer::uiProgram() {
  // The icon field's layout, from the code that bakes it.
  const std::string defines = "#define ICON_CELL " + std::to_string(IconField::kCell) + ".0\n#define ICON_COLUMNS " +
                              std::to_string(IconField::kColumns) + "\n#define ICON_SCALE " +
                              std::to_string(IconField::kScale) + "\n#define ICON_COUNT " +
                              std::to_string(int(Icon::Count)) + "\n#define ICON_EXTENT " +
                              std::to_string(IconField::kExtent) + "\n";
  if (!ready(uiProgram_, "interface", shaders::kUiVertex, shaders::kUiFragment, defines)) return nullptr;
  return &uiProgram_;
}

// Adds the icons used this frame that iconsBaked_ lacks. The sets are 32-bit masks with a bit for
// each icon number, so numbers must stay below 32. An icon's cell is found by division: the
// remainder by kColumns is the column and the quotient the row. The pixels go to iconBytes_ and
// reach the GPU through uploadAtlas.
void Renderer::bakeIcons() {
  // Icons are baked as they first show: the boot screen needs one, not all.
  const uint32_t missing = ui_.iconsUsed() & ~iconsBaked_;
  if (!missing) return;
  if (iconBytes_.empty()) iconBytes_.assign(size_t(IconField::kWidth) * IconField::kHeight, 255);  // far outside
  std::vector<float> cell(size_t(IconField::kCell) * IconField::kCell);
  for (int id = 0; id < int(Icon::Count); ++id) {
    if (!(missing & (1u << id))) continue;
    bakeIconCell(Icon(id), cell.data());
    const int x0 = id % IconField::kColumns * IconField::kCell, y0 = id / IconField::kColumns * IconField::kCell;
    for (int j = 0; j < IconField::kCell; ++j)
      for (int i = 0; i < IconField::kCell; ++i)
        iconBytes_[size_t(y0 + j) * IconField::kWidth + size_t(x0 + i)] =
            encodeIconDistance(cell[size_t(j) * IconField::kCell + size_t(i)]);
  }
  iconsBaked_ |= missing;
  iconsChanged_ = true;
}

// Brings the texture shared by glyphs and icons up to date, sending only what changed. Icons are
// baked first because that may set iconsChanged_, which the early return checks. A change in glyph
// height allocates the texture anew and moves the icons, so both halves are sent again.
void Renderer::uploadAtlas() {
  bakeIcons();
  const GlyphAtlas* glyphs = font_ ? &font_->atlas() : nullptr;
  const uint64_t version = glyphs ? glyphs->version() : 0;
  const int glyphRows = glyphs ? glyphs->height() : 0;
  const bool resize = !atlasMade_ || glyphRows != atlasHeight_;
  if (!resize && version == atlasVersion_ && !iconsChanged_) return;
  glBindTexture(GL_TEXTURE_2D, atlasTex_);
  // Texels are one byte each, and the default alignment of 4 would skip bytes at the end of rows
  // whose width is not a multiple of 4.
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  // The glyphs' rows first, the icons' below them.
  if (resize)
    glTexImage2D(GL_TEXTURE_2D, 0, GL_R8, GlyphAtlas::kWidth, glyphRows + IconField::kHeight, 0, GL_RED,
                 GL_UNSIGNED_BYTE, nullptr);
  if (glyphs && glyphRows > 0 && (resize || version != atlasVersion_))
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, GlyphAtlas::kWidth, glyphRows, GL_RED, GL_UNSIGNED_BYTE,
                    glyphs->pixels().data());
  if (resize || iconsChanged_) {
    // A new texture has undefined contents, so the icon area is filled even when no icon has been
    // used yet.
    if (iconBytes_.empty()) iconBytes_.assign(size_t(IconField::kWidth) * IconField::kHeight, 255);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, glyphRows, IconField::kWidth, IconField::kHeight, GL_RED, GL_UNSIGNED_BYTE,
                    iconBytes_.data());
  }
  atlasMade_ = true;
  iconsChanged_ = false;
  // drawUi's layers compare against this version and height goes to the shader, so both are stored
  // only after the upload.
  atlasVersion_ = version;
  atlasHeight_ = glyphRows;
}

void Renderer::beginFrame(glm::ivec2 size, int samples, bool window) {
  if (!status_) return;
  // Below full resolution the 3D view has a target (and the multisampling) of its own; the
  // interface is drawn over it at full resolution.
  const bool scaled = quality_.renderScale < 0.999f;
  frameSamples_ = samples;
  // With scaling on, the samples belong to the smaller 3D target, which endFrame makes with
  // frameSamples_; the main target then stays single-sampled.
  const int mainSamples = scaled ? 0 : samples;
  // The window has no depth buffer: only the interface (and scene views through targets of
  // their own) may draw into it.
  if (window && scaled)
    target_.useWindow(size);
  else if (!target_.ensure(size, mainSamples))
    logError("render target incomplete at " + std::to_string(size.x) + "x" + std::to_string(size.y));
  sceneVisible_ = true;
  presented_ = false;
  if (font_) font_->resetIfFull();
  submissions_.clear();
  statics_.clear();
  materials_.clear();
  ui_.clear();
  views_.clear();
  stats_ = {};
}

// Reserves a rectangle of the interface for a 3D view. The box is widened to whole pixels and cut
// to the frame: 10.4 to 99.2 becomes 10 to 100. The current index count is stored as its place in
// the order, so quads added before it end up underneath and later ones on top. An empty rectangle
// is ignored.
void Renderer::sceneView(glm::vec2 min, glm::vec2 max, const CameraView& camera) {
  const glm::ivec2 size = target_.size();
  const glm::ivec2 lo = glm::clamp(glm::ivec2(glm::floor(min)), glm::ivec2(0), size);
  const glm::ivec2 hi = glm::clamp(glm::ivec2(glm::ceil(max)), glm::ivec2(0), size);
  if (hi.x <= lo.x || hi.y <= lo.y) return;
  views_.push_back({ui_.indices().size(), {lo.x, lo.y, hi.x - lo.x, hi.y - lo.y}, camera});
}

// Records one mesh to be drawn in endFrame. The submission holds a plain pointer, so the mesh must
// stay alive until then. A negative submesh stands for the whole mesh and is stored as -1.
void Renderer::draw(const MeshPtr& mesh, const Material& material, const glm::mat4& model, int submesh) {
  if (!mesh || mesh->empty()) return;
  if (submesh >= 0 &&
      (size_t(submesh) >= mesh->submeshes().size() || mesh->submeshes()[size_t(submesh)].indices.count == 0))
    return;
  // Uploading now guarantees the entry that buildGroups looks up with at(), which throws when a
  // mesh is missing.
  if (!upload(mesh)) return;
  // Equal materials share one index, which is what lets buildGroups join their meshes into
  // instanced calls.
  auto it = std::find(materials_.begin(), materials_.end(), material);
  int index = int(it - materials_.begin());
  if (it == materials_.end()) materials_.push_back(material);
  submissions_.push_back({mesh.get(), std::max(submesh, -1), index, model});
}

// Stores the address only: the batch must outlive endFrame.
void Renderer::draw(const StaticBatch& batch) { statics_.push_back(&batch); }

// Fills opaque_, blended_ and the instance buffer for one camera. endFrame calls it for the main
// view and drawSceneView again for each scene view, replacing the previous contents, so a view's
// shadow and colour passes must finish before the next view is prepared. Static parts are not
// culled here; the passes test them by their own bounds.
void Renderer::buildGroups(const CameraView& camera, float aspect) {
  opaque_.clear();
  blended_.clear();
  instanceData_.clear();
  instanceData_.push_back(glm::mat4(1.f));  // static parts draw as one identity instance
  const glm::mat4 viewProj = projection(camera, aspect) * camera.view;
  const Frustum frustum(viewProj);
  const glm::vec3 eye = camera.position();

  for (const StaticBatch* b : statics_)
    for (const StaticBatch::Part& p : b->parts_) {
      size_t instance = 0;
      if (p.placed) {
        instance = instanceData_.size();
        instanceData_.push_back(p.model);
      }
      DrawGroup g{p.vao, p.indexCount, p.indexType, p.indexOffset, -1, &p, instance, 1, glm::length(p.center - eye)};
      (p.material.transparent() ? blended_ : opaque_).push_back(g);
    }

  // Sort by mesh and material so that equal pairs become one instanced call.
  std::vector<const Submission*> order;
  order.reserve(submissions_.size());
  for (const Submission& s : submissions_) {
    const float scale = std::max(
        {glm::length(glm::vec3(s.model[0])), glm::length(glm::vec3(s.model[1])), glm::length(glm::vec3(s.model[2]))});
    const glm::vec3 c = glm::vec3(s.model * glm::vec4(s.mesh->center(), 1.f));
    // Off-screen meshes that cast shadows are kept, because the shadow pass draws from the same
    // groups and their shadow may still fall into view.
    if (!frustum.sees(c, s.mesh->radius() * scale) && !materials_[size_t(s.material)].castsShadow) {
      ++stats_.culled;
      continue;
    }
    order.push_back(&s);
  }
  // Brings equal mesh, submesh and material together. Submissions of mesh A, B, A in one material
  // become A, A, B and so two groups, the first with two instances. The stable sort keeps
  // submission order within a group.
  std::stable_sort(order.begin(), order.end(), [](const Submission* a, const Submission* b) {
    return std::tie(a->mesh, a->submesh, a->material) < std::tie(b->mesh, b->submesh, b->material);
  });
  for (size_t i = 0; i < order.size();) {
    size_t j = i;
    const Submission* s = order[i];
    const GpuMesh& gm = meshes_.at(s->mesh);
    DrawGroup g{gm.vao, gm.indexCount, gm.indexType, 0, s->material, nullptr, instanceData_.size(), 0, 0.f};
    if (s->submesh >= 0) {
      const IndexRange r = s->mesh->submeshes()[size_t(s->submesh)].indices;
      g.indexCount = int(r.count);
      g.indexOffset = r.first * indexSize(GLenum(gm.indexType));
    }
    while (j < order.size() && order[j]->mesh == s->mesh && order[j]->submesh == s->submesh &&
           order[j]->material == s->material) {
      instanceData_.push_back(order[j]->model);
      g.depth += glm::length(glm::vec3(order[j]->model[3]) - eye);
      ++j;
    }
    g.instanceCount = int(j - i);
    // A group gets the mean distance of its instances. The blended sort below can only order whole
    // groups by it, not the instances inside one.
    g.depth /= float(g.instanceCount);
    stats_.instances += g.instanceCount;
    (materials_[size_t(s->material)].transparent() ? blended_ : opaque_).push_back(g);
    i = j;
  }
  // Farthest first, since blending is right only when nearer surfaces are laid over farther ones.
  std::sort(blended_.begin(), blended_.end(), [](const DrawGroup& a, const DrawGroup& b) { return a.depth > b.depth; });

  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  const size_t bytes = instanceData_.size() * sizeof(glm::mat4);
  // Grows at least twofold to avoid allocating every frame: with room for 10 matrices (640 bytes)
  // and 11 needed (704), it becomes 1280 bytes.
  if (bytes > instanceCapacity_) {
    instanceCapacity_ = std::max(bytes, instanceCapacity_ * 2);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(instanceCapacity_), nullptr, GL_STREAM_DRAW);
  }
  glBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(bytes), instanceData_.data());
}

// Points the matrix columns at one group's slice of the instance buffer; the draw call itself has
// no argument for a first instance. For firstInstance 3 the base is 192 and the columns start at
// 192, 208, 224 and 240. The vertex array keeps these pointers, so every draw must set them again.
void Renderer::bindInstances(unsigned vao, size_t firstInstance) {
  glBindVertexArray(vao);
  glBindBuffer(GL_ARRAY_BUFFER, instanceVbo_);
  const size_t base = firstInstance * sizeof(glm::mat4);
  for (GLuint i = 0; i < 4; ++i)
    glVertexAttribPointer(kInstanceLocation + i, 4, GL_FLOAT, GL_FALSE, GLsizei(sizeof(glm::mat4)),
                          reinterpret_cast<void*>(base + i * sizeof(glm::vec4)));
}

// Draws with whatever program and state are current, so the shadow pass and the lit pass share it.
// The counters therefore include shadow draws as well.
void Renderer::drawGroup(const DrawGroup& g) {
  bindInstances(g.vao, g.firstInstance);
  glDrawElementsInstanced(GL_TRIANGLES, g.indexCount, GLenum(g.indexType), reinterpret_cast<void*>(g.indexOffset),
                          g.instanceCount);
  ++stats_.drawCalls;
  stats_.triangles += int64_t(g.indexCount / 3) * g.instanceCount;
}

// Writes to scene_, which must already be in use. Values stay until the next call, so it runs
// before each group.
void Renderer::setMaterial(const Material& m) {
  uniform(*scene_, "uColor", m.color);
  uniform(*scene_, "uColor2", m.color2);
  uniform(*scene_, "uPattern", int(m.pattern));
  uniform(*scene_, "uScale", m.patternScale);
  uniform(*scene_, "uLineWidth", m.lineWidth);
  uniform(*scene_, "uSpecular", m.specular);
  uniform(*scene_, "uEmissive", m.emissive);
}

void Renderer::shadowPass(const glm::mat4& lightViewProj) {
  // The same limits as in shadowsFor, which works out the size of a shadow texel from them. If one
  // changes, the other must follow or the snapping no longer fits the map.
  const int size = std::clamp(environment_.shadowMapSize, 256, 8192);
  if (size != shadowSize_) {
    if (!shadowTex_) glGenTextures(1, &shadowTex_);
    glBindTexture(GL_TEXTURE_2D, shadowTex_);
    // Sixteen bits hold the light's depth range to millimetres and halve the map's memory.
    glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT16, size, size, 0, GL_DEPTH_COMPONENT, GL_UNSIGNED_SHORT, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Makes the sampler return the result of a depth comparison instead of the depth; together
    // with linear filtering, neighbouring results are blended into softer edges.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
    if (!shadowFbo_) glGenFramebuffers(1, &shadowFbo_);
    glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, shadowTex_, 0);
    const GLenum none = GL_NONE;
    // The framebuffer has no colour attachment, so drawing to and reading from colour are switched
    // off.
    glDrawBuffers(1, &none);
    glReadBuffer(GL_NONE);
    shadowSize_ = size;
  }
  glBindFramebuffer(GL_FRAMEBUFFER, shadowFbo_);
  glViewport(0, 0, shadowSize_, shadowSize_);
  glEnable(GL_DEPTH_TEST);
  // glClear respects the depth mask, so writing has to be on before the clear.
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  // Both faces cast, so open shapes (a road surface) shadow too.
  glDisable(GL_CULL_FACE);
  glEnable(GL_POLYGON_OFFSET_FILL);
  // Pushes the stored depth slightly away from the light, more on slanted faces, so that surfaces
  // do not shadow themselves through rounding.
  glPolygonOffset(1.5f, 3.f);
  depth_.use();
  uniform(depth_, "uViewProj", lightViewProj);
  // Merged static geometry: one call per batch, from the batch's own vertices (the pass
  // reads positions only), skipped when it lies outside the map (a podium far behind).
  // Draw-only meshes and moving ones by their own groups.
  const Frustum light(lightViewProj);
  for (const StaticBatch* b : statics_) {
    const StaticBatch::Part& p = b->shadow_;
    if (p.indexCount > 0 && light.sees(p.center, p.radius))
      drawGroup(DrawGroup{p.vao, p.indexCount, p.indexType, p.indexOffset, -1, &p, 0, 1, 0.f});
  }
  // Neighbouring submeshes of one mesh, placed alike, draw as one run.
  std::vector<DrawGroup> runs;
  for (const DrawGroup& g : opaque_)
    if (g.part && g.part->mesh && g.part->material.castsShadow) runs.push_back(g);
  // Puts parts of one vertex array side by side in index order, so that a neighbour can be found
  // by looking at the next entry alone.
  std::sort(runs.begin(), runs.end(), [](const DrawGroup& a, const DrawGroup& b) {
    return std::tie(a.vao, a.indexOffset) < std::tie(b.vao, b.indexOffset);
  });
  for (size_t i = 0; i < runs.size();) {
    DrawGroup run = runs[i];
    size_t j = i + 1;
    // A part joins the run if it starts exactly where the run ends and has the same matrix. A run
    // of 300 16-bit indices from byte 0 is extended by a part at byte 600, not by one at 700. A
    // mesh placed twice yields equal offsets, which end the run; those parts are still drawn, in
    // more calls.
    for (; j < runs.size(); ++j) {
      const DrawGroup& next = runs[j];
      if (next.vao != run.vao ||
          next.indexOffset != run.indexOffset + size_t(run.indexCount) * indexSize(GLenum(run.indexType)) ||
          instanceData_[next.firstInstance] != instanceData_[run.firstInstance])
        break;
      run.indexCount += next.indexCount;
    }
    drawGroup(run);
    i = j;
  }
  // The remaining casters are submitted meshes, which carry no part and look up their material by
  // index.
  for (const DrawGroup& g : opaque_)
    if (!g.part && materials_[size_t(g.material)].castsShadow) drawGroup(g);
  glDisable(GL_POLYGON_OFFSET_FILL);
}

// Fits the light's view to the part of the scene within shadowDistance, draws the map and hands
// back the matrix and texel size that drawLit needs. It leaves the shadow framebuffer bound, so
// callers bind their own target afterwards.
void Renderer::shadowsFor(const CameraView& camera, float aspect, glm::mat4& lightViewProj, float& texelWorld) {
  // A sphere around the near part of the view, texel-snapped so that edges do not crawl as
  // the camera moves.
  const glm::vec3 eye = camera.position();
  const glm::vec3 toLight = -glm::normalize(environment_.lightDirection);
  const glm::mat4 invView = glm::inverse(camera.view);
  const glm::vec3 forward = -glm::vec3(invView[2]);
  const float d = std::max(environment_.shadowDistance, 1.f);
  const float tanY = std::tan(glm::radians(camera.fovY) * 0.5f), tanX = tanY * aspect;
  // The distance from the sphere's centre, halfway along the covered depth, to a far corner. With
  // d 10, tanY 0.5 and aspect 2 it is sqrt(100 + 25 + 25), about 12.2, rounded up to 13. A radius
  // that does not depend on where the camera looks keeps the texel size constant.
  const float radius = std::ceil(std::sqrt(d * tanX * d * tanX + d * tanY * d * tanY + 0.25f * d * d));
  const glm::vec3 centre = eye + forward * (d * 0.5f);
  // lookAt needs an up vector that is not parallel to the view direction, so a nearly vertical
  // light uses the z axis.
  const glm::vec3 up = std::abs(toLight.y) > 0.99f ? glm::vec3(0, 0, 1) : glm::vec3(0, 1, 0);
  // Looks from the origin, not from the camera, so the texel grid depends on the light's direction
  // alone and stays put while the camera moves.
  const glm::mat4 lightView = glm::lookAt(glm::vec3(0.f), -toLight, up);
  glm::vec3 c = glm::vec3(lightView * glm::vec4(centre, 1.f));
  const int mapSize = std::clamp(environment_.shadowMapSize, 256, 8192);
  texelWorld = 2.f * radius / float(mapSize);
  // With radius 13 and a 1024 map a texel covers about 0.025 units; the centre moves in whole
  // steps of that.
  c.x = std::floor(c.x / texelWorld) * texelWorld;
  c.y = std::floor(c.y / texelWorld) * texelWorld;
  constexpr float kBehind = 250.f;  // tall casters behind the covered sphere still cast
  const glm::mat4 lightProj =
      glm::ortho(c.x - radius, c.x + radius, c.y - radius, c.y + radius, -c.z - radius - kBehind, -c.z + radius);
  lightViewProj = lightProj * lightView;
  shadowPass(lightViewProj);
}

// Draws the groups left by buildGroups into the bound target: opaque ones, then the callback, then
// blended ones. sceneProgram() must have succeeded first. When `shadows` is false the matrix and
// texel size are still sent, and the uShadows flag tells the shader so.
void Renderer::drawLit(const CameraView& camera, float aspect, bool shadows, const glm::mat4& lightViewProj,
                       float texelWorld, const std::function<void()>& beforeBlended) {
  const glm::mat4 viewProj = projection(camera, aspect) * camera.view;
  const glm::vec3 eye = camera.position();
  const glm::vec3 toLight = -glm::normalize(environment_.lightDirection);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_TRUE);
  glEnable(GL_CULL_FACE);
  glCullFace(GL_BACK);
  scene_->use();
  uniform(*scene_, "uViewProj", viewProj);
  uniform(*scene_, "uToLight", toLight);
  uniform(*scene_, "uLightColor", environment_.lightColor);
  uniform(*scene_, "uAmbientSky", environment_.ambientSky);
  uniform(*scene_, "uAmbientGround", environment_.ambientGround);
  uniform(*scene_, "uCameraPos", eye);
  uniform(*scene_, "uFogColor", environment_.fogColor);
  // Keeps the end at least 0.01 beyond the start, so that the fog range never has zero or negative
  // length.
  uniform(*scene_, "uFog",
          glm::vec2(environment_.fogStart, std::max(environment_.fogEnd, environment_.fogStart + 0.01f)));
  uniform(*scene_, "uShadows", shadows ? 1 : 0);
  uniform(*scene_, "uLightViewProj", lightViewProj);
  uniform(*scene_, "uShadowTexel", texelWorld);
  uniform(*scene_, "uShadowFade", 0.08f);
  uniform(*scene_, "uShadowMapStep", 1.f / float(std::max(shadowSize_, 1)));
  // The shadow map sits on unit 1; unit 0 is made active again because later code binds its
  // textures there.
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, shadowTex_);
  uniform(*scene_, "uShadowMap", 1);
  glActiveTexture(GL_TEXTURE0);
  const Frustum frustum(viewProj);
  // Only static parts are tested. Submitted meshes went through buildGroups, where those kept out
  // of view are shadow casters.
  auto visible = [&](const DrawGroup& g) { return !g.part || frustum.sees(g.part->center, g.part->radius); };
  for (const DrawGroup& g : opaque_) {
    if (!visible(g)) continue;
    setMaterial(g.part ? g.part->material : materials_[size_t(g.material)]);
    drawGroup(g);
  }
  if (beforeBlended) {
    beforeBlended();
    // The callback may change program and culling, as drawSky does, so both are set again before
    // the blended groups.
    scene_->use();
    glEnable(GL_CULL_FACE);
    glCullFace(GL_BACK);
  }
  if (!blended_.empty()) {
    glEnable(GL_BLEND);
    glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
    // Blended surfaces are tested against the opaque depth but write none, or a near one could
    // hide another drawn after it.
    glDepthMask(GL_FALSE);
    glEnable(GL_DEPTH_TEST);
    for (const DrawGroup& g : blended_) {
      if (!visible(g)) continue;
      setMaterial(g.part ? g.part->material : materials_[size_t(g.material)]);
      drawGroup(g);
    }
    glDepthMask(GL_TRUE);
  }
}

// Fills the pixels still at the far plane. Of the three programs, quality picks the grid or a
// per-pixel one with or without the sun; if it cannot be built, the clear colour remains. Depth
// writes are switched off for the draw and on again after it.
void Renderer::drawSky(const glm::mat4& viewProj, const glm::vec3& eye, const glm::vec3& toLight) {
  const bool perPixel = quality_.skyPerPixel;
  ShaderProgram& sky = !perPixel ? skyGrid_ : quality_.skySun ? skySun_ : sky_;
  const bool made = perPixel ? ready(sky, "sky", shaders::kSkyVertex, shaders::kSkyFragment,
                                     quality_.skySun ? "#define SKY_SUN 1\n" : "#define SKY_SUN 0\n")
                             : ready(sky, "sky grid", shaders::kSkyGridVertex, shaders::kSkyGridFragment);
  if (!made) return;
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDepthMask(GL_FALSE);
  glDisable(GL_BLEND);
  glDisable(GL_CULL_FACE);
  sky.use();
  uniform(sky, "uInvViewProj", glm::inverse(viewProj));
  uniform(sky, "uCameraPos", eye);
  uniform(sky, "uSkyTop", environment_.skyTop);
  uniform(sky, "uSkyHorizon", environment_.skyHorizon);
  uniform(sky, "uSkyGround", environment_.skyGround);
  uniform(sky, "uToLight", toLight);
  uniform(sky, "uSunColor", environment_.lightColor);
  // No vertex data is fed, so the shaders have to work out positions from the vertex number.
  glBindVertexArray(emptyVao_);
  if (perPixel) {
    glDrawArrays(GL_TRIANGLES, 0, 3);
    stats_.triangles += 1;
  } else {
    // Rows close enough that the bend of the gradient at the horizon stays smooth.
    constexpr int kColumns = 8, kRows = 64;
    uniform(sky, "uColumns", kColumns);
    uniform(sky, "uCells", glm::vec2(kColumns, kRows));
    // A row of 8 columns takes 18 strip vertices, plus 2 more per row, so 64 rows make 64 * 20 =
    // 1280. The triangle count below covers the visible cells alone: 8 * 64 * 2 = 1024.
    glDrawArrays(GL_TRIANGLE_STRIP, 0, kRows * (2 * kColumns + 4));
    stats_.triangles += kColumns * kRows * 2;
  }
  ++stats_.drawCalls;
  glDepthMask(GL_TRUE);
}

// Draws the frame's meshes again through another camera into a rectangle of the interface. It
// rebuilds the groups and the shadow map for that camera, overwriting those of the main view,
// which is finished by now. With nothing to draw the interface below stays as it is.
void Renderer::drawSceneView(const SceneViewCall& view, size_t index) {
  const float aspect = float(view.rect.z) / float(std::max(view.rect.w, 1));
  buildGroups(view.camera, aspect);
  if ((opaque_.empty() && blended_.empty()) || !sceneProgram()) return;
  glm::mat4 lightViewProj(1.f);
  float texelWorld = 0.f;
  const bool shadows = environment_.shadows && !opaque_.empty();
  if (shadows) shadowsFor(view.camera, aspect, lightViewProj, texelWorld);
  // GL counts rows from the bottom.
  const glm::ivec2 at(view.rect.x, target_.size().y - view.rect.y - view.rect.w), extent(view.rect.z, view.rect.w);
  ViewTarget* own = nullptr;
  if (target_.isWindow()) {
    // The window has no depth: the view draws into a target of its own over a copy of the
    // interface under it (it clears only depth), and the result goes back in its place.
    if (viewTargets_.size() <= index) viewTargets_.resize(index + 1);
    if (!viewTargets_[index]) viewTargets_[index] = std::make_unique<ViewTarget>();
    own = viewTargets_[index].get();
    if (!own->target.ensure(extent, 0)) {
      logError("scene view target incomplete at " + std::to_string(extent.x) + "x" + std::to_string(extent.y));
      return;
    }
    own->lastUsed = frameNumber_;
    own->target.copyFrom(target_, at, glm::ivec2(0), extent);
    own->target.bind();
  } else {
    target_.bind();
    glViewport(at.x, at.y, extent.x, extent.y);
    // glClear ignores the viewport, so without the scissor the depth clear below would reach the
    // whole target.
    glEnable(GL_SCISSOR_TEST);
    glScissor(at.x, at.y, extent.x, extent.y);
  }
  glDepthMask(GL_TRUE);
  glClear(GL_DEPTH_BUFFER_BIT);
  drawLit(view.camera, aspect, shadows, lightViewProj, texelWorld);
  glDisable(GL_SCISSOR_TEST);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  if (own) target_.copyFrom(own->target, glm::ivec2(0), at, extent);
  target_.bind();
}

// Draws everything gathered since beginFrame. The order matters: shadows come before the target is
// bound because they bind their own framebuffer, the 3D view comes before the interface that
// covers it, and idle resources are released last, when this frame's uses have been noted.
void Renderer::endFrame() {
  if (!status_) return;
  ++frameNumber_;
  if (frameNumber_ % 120 == 0) sweepMeshes();

  const glm::ivec2 size = target_.size();
  const float aspect = float(size.x) / float(std::max(size.y, 1));
  // With no scene camera shown (a menu) only the interface's scene views draw geometry.
  if (sceneVisible_) buildGroups(camera_, aspect);
  const glm::mat4 viewProj = projection(camera_, aspect) * camera_.view;
  const glm::vec3 eye = camera_.position();
  const glm::vec3 toLight = -glm::normalize(environment_.lightDirection);

  glm::mat4 lightViewProj(1.f);
  // Evaluated from left to right: the groups are looked at only if they were built for this frame,
  // and the scene program is built only if there is something to draw.
  const bool lit = sceneVisible_ && (!opaque_.empty() || !blended_.empty()) && sceneProgram();
  const bool shadows = lit && environment_.shadows && !opaque_.empty();
  float shadowTexelWorld = 0.f;
  if (shadows) shadowsFor(camera_, aspect, lightViewProj, shadowTexelWorld);

  // The 3D view: into the frame, or into a smaller target that is then stretched over it.
  const bool scaled = sceneVisible_ && quality_.renderScale < 0.999f;
  if (scaled) {
    // At 1920x1080 and a scale of 0.75 this gives 1440x810; very small results are held at one
    // pixel.
    const glm::ivec2 small = glm::max(glm::ivec2(glm::round(glm::vec2(size) * quality_.renderScale)), glm::ivec2(1));
    if (!sceneTarget_.ensure(small, frameSamples_, true)) logError("3D view target incomplete");
    sceneTarget_.bind();
  } else {
    target_.bind();
  }
  glDisable(GL_SCISSOR_TEST);
  glDepthMask(GL_TRUE);
  glClearColor(environment_.skyHorizon.r, environment_.skyHorizon.g, environment_.skyHorizon.b, 1.f);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  // The sky after the opaque geometry, at the far plane: only the pixels it shows are shaded.
  auto sky = [&] { drawSky(viewProj, eye, toLight); };
  if (lit)
    drawLit(camera_, aspect, shadows, lightViewProj, shadowTexelWorld, sky);
  else if (sceneVisible_)
    sky();
  // Effects over the finished 3D picture (blended, unlit), into the same target.
  if (sceneVisible_ && scenePass_) scenePass_(viewProj, eye, stats_);
  if (scaled) {
    // A multisampled target has no colour texture, so it takes the blit below, which resolves it
    // first. The blit also steps in when the layer program cannot be built.
    if (sceneTarget_.colorTexture() &&
        ready(layerProgram_, "interface layer", shaders::kLayerVertex, shaders::kLayerFragment)) {
      // Stretched by a textured triangle: cheaper than a scaling blit on a software renderer.
      target_.bind();
      glDisable(GL_DEPTH_TEST);
      glDepthMask(GL_FALSE);
      glDisable(GL_BLEND);
      glDisable(GL_CULL_FACE);
      layerProgram_.use();
      glActiveTexture(GL_TEXTURE0);
      glBindTexture(GL_TEXTURE_2D, sceneTarget_.colorTexture());
      uniform(layerProgram_, "uLayer", 0);
      glBindVertexArray(emptyVao_);
      glDrawArrays(GL_TRIANGLES, 0, 3);
      glDepthMask(GL_TRUE);
    } else {
      sceneTarget_.blitTo(target_);
    }
    ++stats_.drawCalls;
  }

  // The interface, broken where a scene view sits in its draw order.
  uploadUi();
  size_t drawn = 0, segment = 0;
  for (size_t i = 0; i < views_.size(); ++i) {
    // With one view stored at index 60 of 150, indices 0 to 60 are drawn, then the view, then 60
    // to 150. Each stretch has its own segment number, by which its cached layers are found again
    // next frame.
    drawUi(segment++, drawn, views_[i].uiIndex);
    drawn = views_[i].uiIndex;
    drawSceneView(views_[i], i);
  }
  drawUi(segment, drawn, ui_.indices().size());
  glBindVertexArray(0);
  releaseIdleLayers();
  releaseIdlePrograms();
}

// Looks every 30 frames for programs unused for longer than kProgramIdleFrames. A released program
// is built again by ready() when next asked for, and its entry returns then.
void Renderer::releaseIdlePrograms() {
  if (frameNumber_ % 30 != 0) return;
  for (auto it = programUsed_.begin(); it != programUsed_.end();) {
    if (frameNumber_ - it->second <= kProgramIdleFrames) {
      ++it;
      continue;
    }
    if (it->first->built()) {
      it->first->release();
      ++stats_.programsReleased;
    }
    it = programUsed_.erase(it);
  }
}

// Four bytes per RGBA8 pixel of the textures held now; the small tile vertex buffers are not
// counted.
size_t Renderer::interfaceLayerBytes() const {
  size_t n = 0;
  for (const UiSegment& seg : segments_)
    for (const UiLayer* l : {&seg.head, &seg.tail})
      if (l->texture) n += size_t(l->size.x) * size_t(l->size.y) * 4;
  return n;
}

// Slots may be null, as the list is resized to reach a view's index and filled when that view is
// drawn.
size_t Renderer::sceneViewTargetBytes() const {
  size_t n = 0;
  for (const auto& v : viewTargets_)
    if (v) n += v->target.bytes();
  return n;
}

void Renderer::releaseIdleLayers() {
  // A second of frames: long enough for a panel that only blinks, short enough that a
  // scene's layers (a full frame each) do not outlive it.
  constexpr uint64_t kIdleFrames = 60;
  for (UiSegment& seg : segments_)
    for (UiLayer* l : {&seg.head, &seg.tail})
      if (l->texture && frameNumber_ - l->lastShown > kIdleFrames) {
        releaseLayer(l->fbo, l->texture, l->tileVao, l->tileVbo);
        // Cleared along with the textures, so that keepLayer sees an empty, invalid layer and has
        // to fill it anew.
        l->size = l->frame = {0, 0};
        l->valid = false;
        l->cached = 0;
      }
  for (auto& v : viewTargets_)
    if (v && v->target.bytes() > 0 && frameNumber_ - v->lastUsed > kIdleFrames) v->target.release();
}

void Renderer::uploadUi() {
  if (ui_.vertices().empty()) return;
  stats_.uiQuads = int(ui_.quadCount());
  uploadAtlas();
  // The vertex array must be bound first, as the element buffer binding belongs to it. Without
  // vertices the function returns earlier and drawUi draws nothing either.
  glBindVertexArray(uiVao_);
  glBindBuffer(GL_ARRAY_BUFFER, uiVbo_);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(ui_.vertices().size() * sizeof(UiVertex)), ui_.vertices().data(),
               GL_STREAM_DRAW);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, uiIbo_);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(ui_.indices().size() * sizeof(uint32_t)), ui_.indices().data(),
               GL_STREAM_DRAW);
}

namespace {
// Fewer quads than this are cheaper to draw again than to keep in a layer.
constexpr size_t kMinCachedQuads = 24;
// Nor when they shade less than this share of the frame's pixels.
constexpr float kMinShadedShare = 0.3f;
// Layers kept: one per stretch of interface between scene views, the first few only.
constexpr size_t kMaxLayers = 3;
// Frames a longer unchanged run must hold before the layer is filled again to take it in.
constexpr int kGrowFrames = 30;

// Compares raw bytes, so values that are equal but stored differently count as changed. That errs
// on the safe side: the quad is merely drawn again.
bool sameQuad(const UiVertex* a, const UiVertex* b) { return std::memcmp(a, b, 4 * sizeof(UiVertex)) == 0; }
}  // namespace

// Draws quads from firstQuad up to but not including endQuad into the bound framebuffer. It relies
// on six indices per quad in quad order, so quad 10 starts at byte 10 * 6 * 4 = 240. fillLayer
// uses it too, with uiFragOrigin_ set.
void Renderer::drawQuads(size_t firstQuad, size_t endQuad) {
  if (endQuad <= firstQuad) return;
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glBindVertexArray(uiVao_);
  const glm::ivec2 size = target_.size();
  const ShaderProgram* program = uiProgram();
  if (!program) return;
  program->use();
  uniform(*program, "uScreen", glm::vec2(size));
  uniform(*program, "uFragOrigin", uiFragOrigin_);
  uniform(*program, "uAtlasSize", glm::vec2(GlyphAtlas::kWidth, atlasHeight_ + IconField::kHeight));
  uniform(*program, "uIconTop", float(atlasHeight_));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, atlasTex_);
  uniform(*program, "uAtlas", 0);
  glDrawElements(GL_TRIANGLES, GLsizei((endQuad - firstQuad) * 6), GL_UNSIGNED_INT,
                 reinterpret_cast<void*>(firstQuad * 6 * sizeof(uint32_t)));
  ++stats_.drawCalls;
  stats_.triangles += int64_t((endQuad - firstQuad) * 2);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

// Draws a run of quads into the layer's texture and notes which tiles of the frame it touches, so
// showLayer can cover just those. It takes over the frame size and atlas version by which
// keepLayer later judges the layer, and ends with the main target bound again.
void Renderer::fillLayer(UiLayer& layer, size_t firstQuad, size_t count) {
  const glm::ivec2 frame = target_.size();
  // The tiles the quads touch: a sparse layer (a driving HUD) is laid on only there, and the
  // layer's texture spans only the box around them (a side panel costs its own size).
  constexpr int kTile = 32;
  // Rounds up, so a frame 1000 wide has 32 tiles, the last one cut off at the frame's edge.
  const glm::ivec2 tiles = (frame + kTile - 1) / kTile;
  std::vector<uint8_t> used(size_t(tiles.x * tiles.y), 0);
  glm::ivec2 usedLo = tiles, usedHi(-1);
  const std::vector<UiVertex>& v = ui_.vertices();
  for (size_t q = firstQuad; q < firstQuad + count; ++q) {
    glm::vec2 lo, hi;
    clippedBox(v, q, lo, hi);
    const glm::ivec2 a = glm::clamp(glm::ivec2(glm::floor(lo)) / kTile, glm::ivec2(0), tiles - 1);
    const glm::ivec2 b = glm::clamp(glm::ivec2(glm::ceil(hi)) / kTile, glm::ivec2(0), tiles - 1);
    if (hi.x <= lo.x || hi.y <= lo.y) continue;
    usedLo = glm::min(usedLo, a);
    usedHi = glm::max(usedHi, b);
    for (int y = a.y; y <= b.y; ++y)
      for (int x = a.x; x <= b.x; ++x) used[size_t(y * tiles.x + x)] = 1;
  }
  if (usedHi.x < usedLo.x) usedLo = usedHi = glm::ivec2(0);  // nothing shows: one tile's worth
  // A single quad from x 100 to 300 touches tiles 3 to 9, so the texture starts at 96 and ends at
  // 320.
  const glm::ivec2 origin = usedLo * kTile;
  const glm::ivec2 size = glm::min((usedHi + 1) * kTile, frame) - origin;

  if (!layer.texture || layer.size != size) {
    if (!layer.texture) glGenTextures(1, &layer.texture);
    glBindTexture(GL_TEXTURE_2D, layer.texture);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, size.x, size.y, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    if (!layer.fbo) glGenFramebuffers(1, &layer.fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, layer.fbo);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, layer.texture, 0);
    layer.size = size;
  }
  layer.frame = frame;
  layer.origin = origin;
  glBindFramebuffer(GL_FRAMEBUFFER, layer.fbo);
  glDisable(GL_SCISSOR_TEST);
  glViewport(0, 0, size.x, size.y);
  glClearColor(0.f, 0.f, 0.f, 0.f);
  glClear(GL_COLOR_BUFFER_BIT);
  // The whole frame's viewport, shifted so that the layer's box lands on its texture (GL
  // rows run from the bottom); the interface's clip test is told the same shift.
  const int bottom = frame.y - (origin.y + size.y);
  glViewport(-origin.x, -bottom, frame.x, frame.y);
  uiFragOrigin_ = glm::vec2(float(origin.x), float(-bottom));
  // The blend below leaves premultiplied colour in the layer; showLayer lays it on as such.
  drawQuads(firstQuad, firstQuad + count);
  uiFragOrigin_ = glm::vec2(0.f);
  std::vector<glm::vec2> corners;
  for (int y = 0; y < tiles.y; ++y)
    for (int x = 0; x < tiles.x;) {
      if (!used[size_t(y * tiles.x + x)]) {
        ++x;
        continue;
      }
      int end = x;
      while (end < tiles.x && used[size_t(y * tiles.x + end)]) ++end;  // one quad per run of a row
      const glm::vec2 p0(float(x * kTile), float(y * kTile));
      const glm::vec2 p1(float(std::min(end * kTile, frame.x)), float(std::min((y + 1) * kTile, frame.y)));
      // Two triangles per run, in frame pixels from the top, cut at the frame's edge like the
      // texture.
      for (const glm::vec2& c : {p0, glm::vec2(p1.x, p0.y), p1, p0, p1, glm::vec2(p0.x, p1.y)}) corners.push_back(c);
      x = end;
    }
  if (!layer.tileVao) {
    glGenVertexArrays(1, &layer.tileVao);
    glGenBuffers(1, &layer.tileVbo);
    glBindVertexArray(layer.tileVao);
    glBindBuffer(GL_ARRAY_BUFFER, layer.tileVbo);
    glEnableVertexAttribArray(0);
    glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(glm::vec2), nullptr);
  }
  glBindVertexArray(layer.tileVao);
  glBindBuffer(GL_ARRAY_BUFFER, layer.tileVbo);
  glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(corners.size() * sizeof(glm::vec2)), corners.data(), GL_STATIC_DRAW);
  layer.tileVertices = int(corners.size());
  // The tile vertex array was bound for the upload; the interface's own is put back.
  glBindVertexArray(uiVao_);
  layer.cached = count;
  layer.lastShown = frameNumber_;
  layer.valid = true;
  layer.growFrames = 0;
  layer.atlasVersion = atlasVersion_;
  target_.bind();
}

// Lays a filled layer over the frame with a single call. Because its colour is already multiplied
// by alpha, the source factor is 1: half-transparent red is stored as (0.5, 0, 0, 0.5) and over
// white gives (1, 0.5, 0.5). Multiplying by alpha again would darken it.
void Renderer::showLayer(const UiLayer& layer) {
  if (!ready(tilesProgram_, "interface layer", shaders::kLayerTilesVertex, shaders::kLayerFragment)) return;
  glDisable(GL_DEPTH_TEST);
  glDepthMask(GL_FALSE);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFunc(GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  tilesProgram_.use();
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, layer.texture);
  uniform(tilesProgram_, "uLayer", 0);
  uniform(tilesProgram_, "uScreen", glm::vec2(target_.size()));
  uniform(tilesProgram_, "uOrigin", glm::vec2(layer.origin));
  uniform(tilesProgram_, "uLayerSize", glm::vec2(layer.size));
  glBindVertexArray(layer.tileVao);
  glDrawArrays(GL_TRIANGLES, 0, layer.tileVertices);
  ++stats_.drawCalls;
  stats_.uiCachedQuads += int(layer.cached);
  glDisable(GL_BLEND);
  glDepthMask(GL_TRUE);
}

// The pixels a run of quads shades, against the frame's (overdraw counts: it is the cost).
float Renderer::shadedShare(size_t firstQuad, size_t count) const {
  const std::vector<UiVertex>& v = ui_.vertices();
  double area = 0.0;
  for (size_t q = firstQuad; q < firstQuad + count; ++q) {
    glm::vec2 lo, hi;
    clippedBox(v, q, lo, hi);
    const glm::vec2 d = hi - lo;
    if (d.x > 0.f && d.y > 0.f) area += double(d.x) * double(d.y);
  }
  const glm::vec2 size(target_.size());
  // Can exceed 1: two quads that each cover the whole frame give 2. The lower bound of 1 avoids
  // dividing by zero for an empty frame.
  return float(area / std::max(double(size.x) * double(size.y), 1.0));
}

// Decides whether a layer can stand in for its quads this frame, filling or refilling it when
// worthwhile, and returns whether it may be shown. `stable` is how many quads are unchanged now
// and `lastStable` how many were last frame. A layer is dropped when the frame size or atlas
// changed, or when the unchanged run no longer covers all it holds.
bool Renderer::keepLayer(UiLayer& layer, size_t stable, size_t lastStable, size_t firstQuad) {
  if (layer.frame != target_.size() || layer.atlasVersion != atlasVersion_ || stable < layer.cached)
    layer.valid = false;
  if (!layer.valid) {
    // A run that held for two frames in a row is taken as settled; a sparse one (a driving
    // HUD) costs less to draw again than its layer's memory is worth.
    if (stable >= kMinCachedQuads && stable == lastStable && shadedShare(firstQuad, stable) >= kMinShadedShare)
      fillLayer(layer, firstQuad, stable);
  } else if (stable >= layer.cached + kMinCachedQuads) {
    if (++layer.growFrames >= kGrowFrames) fillLayer(layer, firstQuad, stable);
  } else {
    layer.growFrames = 0;
  }
  return layer.valid;
}

// Draws one stretch of the interface, replacing its unchanged start and end by cached layers. If
// quad 40 of 100 changes each frame, head is 40 and tail 59, so with both layers filled only that
// quad is drawn between them. The drawing order head, middle, tail keeps the overlaps right.
void Renderer::drawUi(size_t segment, size_t firstIndex, size_t endIndex) {
  if (ui_.vertices().empty() || endIndex <= firstIndex) return;
  const size_t first = firstIndex / 6, end = endIndex / 6, n = end - first;
  if (!uiCacheOn_ || segment >= kMaxLayers) return drawQuads(first, end);
  if (segments_.size() <= segment) segments_.resize(segment + 1);
  UiSegment& seg = segments_[segment];
  // How many leading and trailing quads are just as they were last frame.
  const UiVertex* now = ui_.vertices().data() + first * 4;
  const UiVertex* was = seg.previous.data();
  const size_t before = seg.previous.size() / 4;
  // The tail is counted from the end, so it still matches when quads are added or removed in the
  // middle. Stopping at head + tail = n keeps a quad from counting twice; in an unchanged stretch
  // the head takes everything.
  size_t head = 0, tail = 0;
  while (head < n && head < before && sameQuad(now + head * 4, was + head * 4)) ++head;
  while (head + tail < n && tail < before && sameQuad(now + (n - 1 - tail) * 4, was + (before - 1 - tail) * 4)) ++tail;
  const bool headShown = keepLayer(seg.head, head, seg.lastHead, first);
  const size_t headQuads = headShown ? seg.head.cached : 0;
  // The tail layer holds quads after the head layer's, never the same ones.
  const size_t tailRoom = std::min(tail, n - headQuads);
  // If the head layer has grown into the quads the tail layer holds, showing both would blend
  // those twice.
  if (seg.tail.cached > n - headQuads) seg.tail.valid = false;
  const bool tailShown = keepLayer(seg.tail, tailRoom, seg.lastTail, end - tailRoom);
  const size_t tailQuads = tailShown ? seg.tail.cached : 0;
  seg.lastHead = head;
  seg.lastTail = tailRoom;
  // Must follow the comparison, as `was` points into this vector.
  seg.previous.assign(now, now + n * 4);
  if (headShown) seg.head.lastShown = frameNumber_;
  if (tailShown) seg.tail.lastShown = frameNumber_;
  if (headShown) showLayer(seg.head);
  drawQuads(first + headQuads, end - tailQuads);
  if (tailShown) showLayer(seg.tail);
}

// Copies the frame to the window and swaps. When the target is the window itself the copy does
// nothing, and after the swap its picture can no longer be read back; presented_ records that this
// has happened.
void Renderer::present(GlContext& context) {
  target_.blitToDefault(context.drawableSize());
  context.swap();
  presented_ = true;
}

}  // namespace vorn
