#pragma once
// "Watch replay" on the level-complete panel: the run just driven, driven again from its
// record in a private world and shown on a car of its own, with the chase camera and, where
// the run went through a slow-motion zone, that zone's camera at its slow speed. A tap
// anywhere skips it; at its end, or on the tap, the panel comes back as it was.
#include <optional>

#include "Assets/Scripts/GhostRun.h"
#include "engine/reflect/type_builder.h"
#include "engine/render/render_components.h"

class RunReplay : public vorn::Component {
 public:
  static constexpr float kSlowMotion = 0.3f;  ///< as the game's slow-motion zones

  vorn::Ref<vorn::SceneObject> panel;    ///< the level-complete panel, hidden while the replay runs
  vorn::Ref<vorn::SceneObject> overlay;  ///< the full-screen tap-to-skip layer

  void WatchReplay();
  void SkipReplay();
  void update() override;

  bool playing() const { return playing_; }
  /// Steps of the run shown so far.
  double position() const { return at_; }

  static void describe(vorn::TypeBuilder<RunReplay>& t);

 private:
  void place();
  void end();
  void cameras(bool slow);

  std::optional<GhostRun> run_;
  vorn::Ref<vorn::SceneObject> model_;
  vorn::Ref<vorn::ChaseCamera> chase_;
  bool playing_ = false;
  bool slow_ = false;
  double at_ = 0.0;
};
