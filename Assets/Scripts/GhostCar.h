#pragma once
// The ghost of the player's best run on this course: a see-through car that drives the
// saved record from the release, beside the player. With `author` set, the ghost of the
// reference driver's own run instead (shipped beside the course file, off by default). It is only drawn: no collider,
// no trigger, no rigid body, so it never touches the player's run. The record is driven once, when the course is ready,
// in a private world; a record that no longer reaches its finish there is dropped with one log line (the best time
// stays).
#include <memory>
#include <optional>

#include "Assets/Scripts/GhostRun.h"
#include "engine/reflect/type_builder.h"

class GhostCar : public vorn::Component {
 public:
  /// The saved switches: "ghosts" 1 or absent shows the best run's ghost, 0 hides it;
  /// "authorghost" 1 shows the reference driver's, 0 or absent hides it.
  static constexpr const char* kSwitchKey = "ghosts";
  static constexpr const char* kAuthorSwitchKey = "authorghost";
  static constexpr float kAlpha = 0.4f;

  /// The reference driver's run rather than the player's best.
  bool author = false;

  /// The reference driver's record of level `level` (0..19), from the asset root.
  static std::string authorFile(int level);
  /// Whether this ghost's switch is on.
  bool switchedOn();

  void update() override;
  void lateUpdate() override;

  /// The ghost is on the road this frame.
  bool visible() const;
  /// Its run, once it has one.
  const GhostRun* run() const { return run_ ? &*run_ : nullptr; }

  static void describe(vorn::TypeBuilder<GhostCar>& t);

 private:
  void prepare();
  void place();

  bool tried_ = false;
  std::optional<GhostRun> run_;
  vorn::Ref<vorn::SceneObject> model_;
};
