#pragma once
/// Draws the runtime's active scene at the draw step: the first active camera, the sun,
/// mesh renderers (static ones merged per material) and every active canvas on top.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/runtime.h"
#include "engine/render/render_components.h"
#include "engine/render/renderer.h"

namespace vorn {

class Canvas;
class Graphic;

class RenderSystem : public System {
 public:
  /// Draws with `renderer`; with `window` each frame is shown there at its drawable size.
  explicit RenderSystem(Renderer& renderer, GlContext* window = nullptr);
  ~RenderSystem() override;

  /// Frame size without a window (offscreen drawing, screenshots).
  void setFrameSize(glm::ivec2 size) { frameSize_ = size; }
  /// Multisampling of a frame drawn without a window (0: none); a window's follows the preset.
  void setSamples(int samples) { samples_ = samples; }
  /// The graphics preset to draw at; asked again every frame when given as a function.
  void setQuality(Quality q) {
    qualityOf_ = {};
    quality_ = q;
  }
  void setQuality(std::function<Quality()> source) { qualityOf_ = std::move(source); }
  Quality quality() const { return quality_; }
  /// Extra interface drawn over every canvas (an ad banner in its slot, overlays).
  using Overlay = std::function<void(UiDrawList&, glm::vec2 frameSize)>;
  void addOverlay(Overlay overlay) { overlays_.push_back(std::move(overlay)); }

  void draw(Runtime& rt) override;
  // Shown and hidden pieces are noticed by comparing the static set each frame; a destroyed
  // renderer could leave its address to a new one, so destruction forces a rebuild.
  void componentDestroyed(Component&) override { staticDirty_ = true; }
  void sceneLoaded(Runtime&, int) override { staticDirty_ = true; }

  /// Draws a frame now without showing it (screenshots, tests).
  void drawFrame(Runtime& rt);
  /// The last drawn frame; a frame already shown in the window is drawn again for it.
  Picture screenshot();
  /// Writes the next frame of the draw step to a PNG before it is shown (F12); `done`
  /// hears whether it worked and the error message.
  using ScreenshotDone = std::function<void(bool ok, const std::string& message)>;
  void requestScreenshot(std::string path, ScreenshotDone done = {});
  const FrameStats& stats() const { return renderer_.stats(); }
  Renderer& renderer() { return renderer_; }

  /// The camera shown: the first camera that is active and enabled, or nullptr.
  static Camera* activeCamera(Runtime& rt);
  /// The view of a camera's object.
  static CameraView viewOf(const Camera& camera);

 private:
  void drawScene(Runtime& rt);
  void drawCanvases(Runtime& rt, glm::vec2 frame);
  void drawGraphic(Graphic& g, const glm::mat3& canvasToFrame);
  void rebuildStatic(const std::vector<MeshRenderer*>& statics);
  /// The renderer's mesh: its own, or the shared one of its shape (so equal shapes instance).
  const MeshPtr& meshOf(const MeshRenderer& m);

  Renderer& renderer_;
  GlContext* window_;
  Runtime* lastRuntime_ = nullptr;
  uint64_t sceneLoads_ = 0;  // the runtime's scene loads as of the last frame
  glm::ivec2 frameSize_{1280, 720};
  int samples_ = 0;
  Quality quality_ = Quality::High;
  std::function<Quality()> qualityOf_;
  std::vector<Overlay> overlays_;
  std::string screenshotPath_;
  ScreenshotDone screenshotDone_;
  std::unique_ptr<StaticBatch> static_;
  bool staticDirty_ = true;
  struct StaticKey {
    const MeshRenderer* renderer;
    uint64_t changes;
    const Mesh* mesh;
    int submesh;
  };
  std::vector<StaticKey> staticKeys_;
  struct ShapeKey {
    MeshShape shape;
    glm::vec3 size;
    int segments;
    float curve;
    bool operator<(const ShapeKey& o) const;
  };
  std::map<ShapeKey, MeshPtr> shapes_;
  std::unique_ptr<class ParticleDraw> particleDraw_;
  class ParticleSystem* particles_ = nullptr;   // this frame's, for the scene pass
  const class StringTable* strings_ = nullptr;  // this frame's words
};

}  // namespace vorn
