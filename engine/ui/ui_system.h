#pragma once
/// Pointer events for the interface: hit testing from the top of the draw order, presses,
/// releases, clicks and slider drags, for every pointer at once (mouse and fingers).
#include <unordered_map>
#include <vector>

#include "engine/ui/widgets.h"

namespace vorn {

class UiSystem : public System {
 public:
  void beginFrame(Runtime& rt) override;
  void uiEvents(Runtime& rt) override;

  /// Graphics of every active canvas, back to front.
  static std::vector<Graphic*> drawOrder(Runtime& rt);
  /// Canvases, back to front.
  static std::vector<Canvas*> canvases(Runtime& rt);
  /// The topmost pointer-hit graphic at a window point, or nullptr.
  static Graphic* hitTest(Runtime& rt, glm::vec2 screen);
  /// The same against a draw order already made this frame.
  static Graphic* hitTest(const std::vector<Graphic*>& order, glm::vec2 screen);
  /// The object that takes a pointer press landing on `hit`: the nearest object, from
  /// `hit` up, with a component that receives pointers.
  static SceneObject* pressTarget(SceneObject* hit);

 private:
  struct Press {
    Ref<SceneObject> target;
  };
  std::unordered_map<int, Press> presses_;
};

}  // namespace vorn
