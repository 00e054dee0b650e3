#pragma once
// Advances the game's tweens once per frame, after timed calls and routines (FrameStep::Tweens),
// and lets components find the one manager of their runtime.
#include <string>

#include "engine/core/runtime.h"
#include "engine/reflect/field_codec.h"
#include "tween/tween_manager.h"

class TweenDriver : public vorn::System {
 public:
  /// Steps every tween by this frame's scaled and unscaled time.
  void afterRoutines(vorn::Runtime& rt) override;

  /// The manager that owns every tween of this runtime.
  vorn::tween::TweenManager& manager() { return manager_; }

  /// The driver added to `rt`, or nullptr when the runtime has none.
  /// Kept for callers written before Runtime::system<T>(); use rt.system<TweenDriver>().
  static TweenDriver* of(vorn::Runtime& rt) { return rt.system<TweenDriver>(); }
  /// Its manager, or nullptr: components then build nothing.
  static vorn::tween::TweenManager* managerOf(vorn::Runtime& rt);

 private:
  vorn::tween::TweenManager manager_;
};

/// Tween handles in a component's data read out as "is it still running"; scene files
/// cannot set them.
template <>
struct vorn::FieldCodec<vorn::tween::Tween> {
  static void read(vorn::tween::Tween&, const vorn::Json&, vorn::FieldReader& r) {
    r.fail("tween handles are made by the game, not by scene data");
  }
  static vorn::Json write(const vorn::tween::Tween& t) { return t.isActive(); }
};
