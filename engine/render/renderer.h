#pragma once
/// The GL renderer: a sky, lit meshes with one shadow map around the camera, fog, then the
/// interface on top. Static geometry is merged per material; repeated meshes are instanced.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include <glm/glm.hpp>

#include "engine/core/result.h"
#include "engine/render/font.h"
#include "engine/render/material.h"
#include "engine/render/mesh.h"
#include "engine/render/picture.h"
#include "engine/render/program_cache.h"
#include "engine/render/quality.h"
#include "engine/render/render_target.h"
#include "engine/render/shader.h"
#include "engine/render/ui_draw.h"

namespace vorn {

class GlContext;

/// Where the scene is seen from.
struct CameraView {
  glm::mat4 view{1.f};  ///< world to camera
  float fovY = 60.f;    ///< degrees
  float nearPlane = 0.3f;
  float farPlane = 1500.f;
  /// A camera at `eye` looking at `target`.
  static CameraView lookAt(const glm::vec3& eye, const glm::vec3& target, const glm::vec3& up = {0, 1, 0});
  glm::vec3 position() const;
};

/// Light, sky and fog of the scene.
struct Environment {
  glm::vec3 lightDirection = glm::normalize(glm::vec3(-0.45f, -1.f, -0.35f));  ///< the way light travels
  glm::vec3 lightColor{0.85f, 0.8f, 0.72f};
  glm::vec3 skyTop{0.25f, 0.48f, 0.85f};
  glm::vec3 skyHorizon{0.72f, 0.84f, 0.95f};
  glm::vec3 skyGround{0.42f, 0.45f, 0.48f};
  glm::vec3 ambientSky{0.36f, 0.42f, 0.52f};
  glm::vec3 ambientGround{0.22f, 0.2f, 0.18f};
  glm::vec3 fogColor{0.72f, 0.84f, 0.95f};
  float fogStart = 150.f;
  float fogEnd = 900.f;
  bool shadows = true;
  float shadowDistance = 70.f;  ///< the shadow map covers this far from the camera
  int shadowMapSize = 2048;
};

/// What one frame cost the GPU side.
struct FrameStats {
  int drawCalls = 0;
  int64_t triangles = 0;
  int instances = 0;  ///< dynamic mesh instances drawn
  int culled = 0;     ///< dynamic instances outside the view
  int uiQuads = 0;
  int uiCachedQuads = 0;     ///< interface quads shown from a cached layer, not drawn again
  int programsBuilt = 0;     ///< programs made this frame (compiled or taken from the cache)
  int programsReleased = 0;  ///< programs deleted this frame, left unused for a while
};

/// A piece of static geometry: a mesh placed in the world with a material.
struct StaticPiece {
  MeshPtr mesh;
  Material material;
  glm::mat4 transform{1.f};
  int submesh = -1;  ///< one of the mesh's submeshes, or the whole mesh
};

/// Static geometry merged per material and uploaded once (made by Renderer::buildStatic).
/// Draw-only meshes and submeshes are not merged (their CPU copy may be gone): each is a part
/// drawn from its mesh's buffers, which the renderer keeps as long as the mesh lives.
class StaticBatch {
 public:
  ~StaticBatch();
  StaticBatch(const StaticBatch&) = delete;
  StaticBatch& operator=(const StaticBatch&) = delete;
  size_t materialCount() const { return parts_.size(); }
  int64_t triangleCount() const;

 private:
  friend class Renderer;
  StaticBatch() = default;
  struct Part {
    Material material;
    unsigned vao = 0;
    int indexCount = 0;
    unsigned indexType = 0;  // GL_UNSIGNED_SHORT or GL_UNSIGNED_INT
    size_t indexOffset = 0;  // bytes into its element buffer
    glm::vec3 center{0.f};   // world space
    float radius = 0.f;
    MeshPtr mesh;          // set when drawn from the mesh's own buffers
    glm::mat4 model{1.f};  // where that mesh is placed
    bool placed = false;   // model is not the identity
  };
  std::vector<Part> parts_;
  // The merged parts share one vertex and one element buffer; the shadow casters' indices
  // lie together in it, so the shadow pass draws them all in one call.
  unsigned vao_ = 0, vbo_ = 0, ibo_ = 0;
  Part shadow_;
};

class Renderer {
 public:
  /// Frames a program may go unused before it is deleted (made again on its next use).
  static constexpr uint64_t kProgramIdleFrames = 180;

  /// Needs a current GL 3.3 context. Check status() before use. Programs are made on first use;
  /// with `programCache` (a file in the save folder) their binaries are kept there.
  explicit Renderer(const std::filesystem::path& programCache = {});
  ~Renderer();
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;
  /// Whether it can draw; a failure names the first program that did not build (the lit
  /// geometry's build on first use, so this can turn into a failure later).
  const Result<void>& status() const { return status_; }

  /// Merges and uploads static geometry (draw-only meshes are uploaded as they are).
  std::unique_ptr<StaticBatch> buildStatic(const std::vector<StaticPiece>& pieces);

  /// The preset's shadow filter, 3D resolution and sky (the map size comes with the
  /// environment, multisampling with beginFrame).
  void setQuality(const QualitySettings& q) { quality_ = q; }
  const QualitySettings& quality() const { return quality_; }
  /// Keeps unchanged runs of interface quads in cached layers (on unless turned off).
  void setInterfaceCache(bool on) { uiCacheOn_ = on; }
  /// Bytes of texture the interface layers hold now (layers left unshown are freed).
  size_t interfaceLayerBytes() const;
  /// Bytes the scene views' own targets hold now (made only over the window, freed when unused).
  size_t sceneViewTargetBytes() const;

  /// Starts a frame of `size` pixels; multisampling when `samples` > 0. With `window`, when
  /// the 3D view has a target of its own (below full resolution, no multisampling), the frame
  /// draws straight into the current window's framebuffer, which needs no depth buffer.
  void beginFrame(glm::ivec2 size, int samples = 0, bool window = false);
  void setCamera(const CameraView& camera) { camera_ = camera; }
  /// Without a scene (no camera) a frame is the clear colour and the interface only.
  void setSceneVisible(bool visible) { sceneVisible_ = visible; }
  const CameraView& camera() const { return camera_; }
  Environment& environment() { return environment_; }
  /// Queues a mesh (or one of its submeshes) for this frame; equal mesh, submesh and
  /// material draw as one instanced call.
  void draw(const MeshPtr& mesh, const Material& material, const glm::mat4& model, int submesh = -1);
  /// Queues static geometry for this frame (it must live until endFrame).
  void draw(const StaticBatch& batch);
  /// The interface drawn over the scene this frame, in screen pixels.
  UiDrawList& ui() { return ui_; }
  /// Draws the scene seen by `camera` into the frame rectangle `min`..`max` (pixels, origin
  /// top-left) at this point of the interface's draw order: what the interface drew there
  /// before stays as the background, later elements cover it (a 3D model inside a panel).
  void sceneView(glm::vec2 min, glm::vec2 max, const CameraView& camera);
  /// The interface font (loaded on first use from findFontPath(fontPath)); null if missing.
  Font* font();
  /// The font when it was loaded already (never loads it).
  Font* loadedFont() { return font_.get(); }
  void setFontPath(std::string path) { fontPath_ = std::move(path); }
  /// Drawn after the lit scene, before the interface, over the scene's depth (effects).
  using ScenePass = std::function<void(const glm::mat4& viewProj, const glm::vec3& eye, FrameStats& stats)>;
  void setScenePass(ScenePass pass) { scenePass_ = std::move(pass); }
  /// Draws everything queued since beginFrame into the frame's target.
  void endFrame();
  /// Copies the frame to the window and swaps.
  void present(GlContext& context);
  /// The last frame's picture. Drawing straight into a window, it is gone once shown.
  Picture readPixels() const { return target_.readPixels(); }
  /// Whether the last frame went into the window and was shown (readPixels has nothing).
  bool frameGone() const { return presented_ && target_.isWindow(); }
  const FrameStats& stats() const { return stats_; }
  glm::ivec2 frameSize() const { return target_.size(); }
  /// The program cache, when one was given and the driver supports it (else nullptr).
  const ProgramCache* programCache() const { return cache_.get(); }
  ProgramCache* programCache() { return cache_.get(); }

 private:
  struct GpuMesh {
    std::weak_ptr<const Mesh> owner;
    unsigned vao = 0, vbo = 0, ibo = 0;
    int indexCount = 0;
    unsigned indexType = 0;
  };
  struct Submission {
    const Mesh* mesh;
    int submesh;
    int material;
    glm::mat4 model;
  };
  struct DrawGroup {
    unsigned vao;
    int indexCount;
    unsigned indexType;
    size_t indexOffset;  // bytes
    int material;        // index into materials_ (-1: static part, see part)
    const StaticBatch::Part* part;
    size_t firstInstance;
    int instanceCount;
    float depth;  // for sorting blended groups
  };

  /// The mesh's buffers, uploaded on first use; null when it cannot be (its data is gone).
  GpuMesh* upload(const MeshPtr& mesh);
  /// Builds `program` on first use; false (and error_ set) when it cannot be built.
  bool ready(ShaderProgram& program, const char* name, const char* vertex, const char* fragment,
             const std::string& defines = {});
  ShaderProgram* sceneProgram();
  ShaderProgram* uiProgram();
  /// Bakes the icons this frame shows for the first time.
  void bakeIcons();
  /// The interface atlas: the font's glyphs, then the icons' distances below them.
  void uploadAtlas();
  /// Returns the index type the buffers were given.
  unsigned uploadInto(const MeshData& data, unsigned& vao, unsigned& vbo, unsigned& ibo);
  void bindInstances(unsigned vao, size_t firstInstance);
  struct SceneViewCall {
    size_t uiIndex;   // interface indices drawn before it
    glm::ivec4 rect;  // x, y (from the top), width, height in pixels
    CameraView camera;
  };
  void buildGroups(const CameraView& camera, float aspect);
  /// Fits the shadow map around the near part of `camera`'s view and draws it.
  void shadowsFor(const CameraView& camera, float aspect, glm::mat4& lightViewProj, float& texelWorld);
  void shadowPass(const glm::mat4& lightViewProj);
  /// Opaque groups, then `beforeBlended` (the sky fills what they left), then blended ones.
  void drawLit(const CameraView& camera, float aspect, bool shadows, const glm::mat4& lightViewProj, float texelWorld,
               const std::function<void()>& beforeBlended = {});
  void drawSky(const glm::mat4& viewProj, const glm::vec3& eye, const glm::vec3& toLight);
  /// Draws view number `index` of the frame; over the window, through a target of its own.
  void drawSceneView(const SceneViewCall& view, size_t index);
  void setMaterial(const Material& m);
  void drawGroup(const DrawGroup& g);
  void uploadUi();
  /// The interface quads between two index positions; segment `segment` (between scene
  /// views) may show its unchanged first quads from a cached layer.
  void drawUi(size_t segment, size_t firstIndex, size_t endIndex);
  void drawQuads(size_t firstQuad, size_t endQuad);
  struct UiLayer {
    unsigned fbo = 0, texture = 0;
    glm::ivec2 frame{0};   // the frame size it was made for
    glm::ivec2 origin{0};  // its texture's top-left in the frame, pixels (y down)
    glm::ivec2 size{0};    // its texture's size: the tiles its quads touch, not the whole frame
    size_t cached = 0;     // quads held in the texture
    int growFrames = 0;
    uint64_t atlasVersion = 0;
    bool valid = false;
    unsigned tileVao = 0, tileVbo = 0;  // where the layer holds something, in tiles
    int tileVertices = 0;
    uint64_t lastShown = 0;  // frame number
  };
  // A stretch of interface between scene views: its unchanged first quads in one layer, its
  // unchanged last ones in another, what animates between them drawn live.
  struct UiSegment {
    UiLayer head, tail;
    std::vector<UiVertex> previous;  // the segment's quads last frame
    size_t lastHead = 0, lastTail = 0;
  };
  float shadedShare(size_t firstQuad, size_t count) const;
  /// Keeps `layer` for a run that held `stable` quads; true when it can be shown.
  bool keepLayer(UiLayer& layer, size_t stable, size_t lastStable, size_t firstQuad);
  void fillLayer(UiLayer& layer, size_t firstQuad, size_t count);
  void showLayer(const UiLayer& layer);
  /// Frees the textures of layers no frame has shown, and the scene views' targets no frame
  /// has drawn into, for a while (a scene left behind).
  void releaseIdleLayers();
  void sweepMeshes();
  /// Deletes programs no frame has used for kProgramIdleFrames: what a scene left behind
  /// (the menu's layers, another preset's lit program) costs the driver a lot of memory.
  void releaseIdlePrograms();

  Result<void> status_;
  bool sceneVisible_ = true;
  bool presented_ = false;
  ShaderProgram scene4_, scene9_, depth_, sky_, skySun_, skyGrid_, uiProgram_, layerProgram_, tilesProgram_;
  ShaderProgram* scene_ = &scene9_;                           // the lit program of this frame
  std::unordered_map<ShaderProgram*, uint64_t> programUsed_;  // the frame each was last used in
  std::unique_ptr<ProgramCache> cache_;
  QualitySettings quality_;
  bool uiCacheOn_ = true;
  std::vector<UiSegment> segments_;
  RenderTarget target_;
  RenderTarget sceneTarget_;  // the 3D view below full resolution
  // A scene view drawn over the window: colour and depth of its own rectangle.
  struct ViewTarget {
    RenderTarget target;
    uint64_t lastUsed = 0;  // frame number
  };
  std::vector<std::unique_ptr<ViewTarget>> viewTargets_;  // by the view's place in the frame
  int frameSamples_ = 0;
  unsigned shadowFbo_ = 0, shadowTex_ = 0;
  int shadowSize_ = 0;
  unsigned instanceVbo_ = 0;
  size_t instanceCapacity_ = 0;
  glm::vec2 uiFragOrigin_{0.f};  // where the interface's pixels sit in the frame (a layer's offset)
  unsigned emptyVao_ = 0;
  unsigned uiVao_ = 0, uiVbo_ = 0, uiIbo_ = 0;
  unsigned atlasTex_ = 0;
  bool atlasMade_ = false;
  std::vector<uint8_t> iconBytes_;  // the atlas's icon rows
  uint32_t iconsBaked_ = 0;         // a bit per Icon value, as in UiDrawList::iconsUsed
  bool iconsChanged_ = false;
  uint64_t atlasVersion_ = 0;
  int atlasHeight_ = 0;

  CameraView camera_;
  Environment environment_;
  std::unordered_map<const Mesh*, GpuMesh> meshes_;
  bool warnedGoneMesh_ = false;
  uint64_t frameNumber_ = 0;
  std::vector<Material> materials_;
  std::vector<Submission> submissions_;
  std::vector<const StaticBatch*> statics_;
  std::vector<glm::mat4> instanceData_;
  std::vector<DrawGroup> opaque_, blended_;
  UiDrawList ui_;
  std::vector<SceneViewCall> views_;
  FrameStats stats_;
  std::string fontPath_;
  ScenePass scenePass_;
  std::unique_ptr<Font> font_;
  bool fontTried_ = false;
};

}  // namespace vorn
