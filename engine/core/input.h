#pragma once
/// Input state for one frame, filled by the app from the platform's events (FrameStep::PlatformEvents)
/// or by a scenario script. Readers never see platform event types.
#include <array>
#include <cstdint>
#include <vector>

#include <glm/vec2.hpp>

namespace vorn {

/// One pointer contact: the mouse (id 0) or a finger (id 1+).
struct Pointer {
  int id = 0;
  glm::vec2 position{0.f};  ///< window pixels, origin top-left
  bool down = false;        ///< held this frame
  bool pressed = false;     ///< went down this frame
  bool released = false;    ///< went up this frame
};

/// What a component's pointer moments receive.
struct PointerEvent {
  int pointerId = 0;
  glm::vec2 position{0.f};  ///< window pixels, origin top-left
};

class Input {
 public:
  static constexpr int kKeyCount = 512;  ///< scancode range
  static constexpr int kAxisCount = 6;
  static constexpr int kButtonCount = 21;

  /// Start of a frame: clears the one-frame edges.
  void beginFrame();

  void setKey(int scancode, bool down);
  bool key(int scancode) const { return inRange(scancode) && keys_[scancode]; }
  bool keyPressed(int scancode) const { return inRange(scancode) && pressed_[scancode]; }
  bool keyReleased(int scancode) const { return inRange(scancode) && released_[scancode]; }

  /// Gamepad: axes in -1..1 (triggers 0..1), buttons by index; merged over pads.
  void setGamepadAxis(int axis, float value);
  void setGamepadButton(int button, bool down);
  float gamepadAxis(int axis) const { return axis >= 0 && axis < kAxisCount ? axes_[axis] : 0.f; }
  bool gamepadButton(int button) const { return button >= 0 && button < kButtonCount && buttons_[button]; }
  bool gamepadButtonPressed(int button) const {
    return button >= 0 && button < kButtonCount && buttonsPressed_[button];
  }
  bool gamepadConnected = false;

  /// Pointers.
  void pointerDown(int id, glm::vec2 position);
  void pointerMove(int id, glm::vec2 position);
  void pointerUp(int id, glm::vec2 position);
  const std::vector<Pointer>& pointers() const { return pointers_; }
  /// Last known mouse position (for tilt emulation), window pixels.
  glm::vec2 mousePosition{0.f};
  /// Window size in pixels, for code that maps positions to the screen.
  glm::vec2 windowSize{1280.f, 720.f};
  /// Device tilt in -1..1 when an accelerometer exists (desktop: none).
  bool hasAccelerometer = false;
  float tilt = 0.f;
  /// Without an accelerometer the mouse stands in for tilt (desktop); false makes the tilt
  /// scheme steer with the arrows instead (the browser, where fingers are no mouse).
  bool tiltStandIn = true;

 private:
  static bool inRange(int s) { return s >= 0 && s < kKeyCount; }
  std::array<bool, kKeyCount> keys_{};
  std::array<bool, kKeyCount> pressed_{};
  std::array<bool, kKeyCount> released_{};
  std::array<float, kAxisCount> axes_{};
  std::array<bool, kButtonCount> buttons_{};
  std::array<bool, kButtonCount> buttonsPressed_{};
  std::vector<Pointer> pointers_;
};

}  // namespace vorn
