/*
 * Turns raw key, pad and pointer changes into held state plus flags that last one frame. The
 * setters compare the new state with the stored one, so a repeated down gives no second press.
 * beginFrame() has to run between frames, or old edges would be seen again.
 */
#include "engine/core/input.h"

#include <algorithm>

namespace vorn {

void Input::beginFrame() {
  pressed_.fill(false);
  released_.fill(false);
  buttonsPressed_.fill(false);
  // A lifted pointer stays listed through the frame of its release, so readers can see that edge,
  // and is dropped here.
  std::erase_if(pointers_, [](const Pointer& p) { return p.released; });
  for (auto& p : pointers_) p.pressed = false;
}

void Input::setKey(int s, bool down) {
  if (!inRange(s)) return;
  if (down && !keys_[s]) pressed_[s] = true;
  if (!down && keys_[s]) released_[s] = true;
  keys_[s] = down;
}

void Input::setGamepadAxis(int axis, float value) {
  if (axis >= 0 && axis < kAxisCount) axes_[axis] = value;
}

void Input::setGamepadButton(int b, bool down) {
  if (b < 0 || b >= kButtonCount) return;
  if (down && !buttons_[b]) buttonsPressed_[b] = true;
  buttons_[b] = down;
}

void Input::pointerDown(int id, glm::vec2 position) {
  if (id == 0) mousePosition = position;
  // Reusing the entry keeps one pointer per id.
  for (auto& p : pointers_)
    if (p.id == id) {
      p.position = position;
      p.down = p.pressed = true;
      p.released = false;
      return;
    }
  pointers_.push_back({id, position, true, true, false});
}

void Input::pointerMove(int id, glm::vec2 position) {
  if (id == 0) mousePosition = position;
  for (auto& p : pointers_)
    if (p.id == id) p.position = position;
}

void Input::pointerUp(int id, glm::vec2 position) {
  if (id == 0) mousePosition = position;
  for (auto& p : pointers_)
    if (p.id == id) {
      p.position = position;
      p.down = false;
      p.released = true;
    }
}

}  // namespace vorn
