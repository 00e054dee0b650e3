#pragma once
/// The interface model: canvases, images, labels, buttons and sliders. They work headless;
/// engine/render draws them.
#include <span>
#include <string>
#include <vector>

#include "engine/core/math.h"
#include "engine/core/runtime.h"
#include "engine/reflect/binding.h"

namespace vorn {

template <class T>
class TypeBuilder;

/// Root of an interface tree. Its rect is the screen in reference units: the canvas scales
/// a 1280×720 layout to the window so that the whole reference area stays visible.
class Canvas : public Component {
 public:
  glm::vec2 referenceResolution{1280.f, 720.f};
  int sortingOrder = 0;

  /// Window pixels per reference unit for a window of `screen` pixels.
  static float scaleFor(glm::vec2 screen, glm::vec2 reference);
  /// Sizes the root rect to the window (called by the UI system each frame).
  void fitTo(glm::vec2 screen);
  float scale() const { return scale_; }
  glm::vec2 screen() const { return screen_; }
  /// Canvas units (origin bottom-left, y up) to window pixels (origin top-left).
  glm::vec2 toScreen(glm::vec2 canvasPoint) const;
  glm::vec2 fromScreen(glm::vec2 screenPoint) const;

  void awake() override;
  static void describe(TypeBuilder<Canvas>& t);

 private:
  float scale_ = 1.f;
  glm::vec2 screen_{1280.f, 720.f};
  glm::vec2 offset_{0.f};
};

/// Anything drawn on a canvas; the pointer hits only graphics with raycastTarget.
class Graphic : public Component {
 public:
  Color color{1.f, 1.f, 1.f, 1.f};
  bool raycastTarget = true;

  void setAlpha(float a) { color.a = a; }
  /// The canvas this graphic draws on, or nullptr.
  Canvas* canvas() const;
  /// Whether window point `screen` is inside this element's rectangle.
  bool contains(glm::vec2 screen) const;
  /// The rectangle's centre in window pixels.
  glm::vec2 screenCentre() const;
  /// Tint a button puts over the colour (multiplied when drawing).
  Color tint{1.f, 1.f, 1.f, 1.f};
  bool receivesPointer() const override { return false; }
  static void describe(TypeBuilder<Graphic>& t);

 private:
  // The canvas lookup walks up the parents and their components; the hit test and the
  // drawing ask every frame, so the answer is kept until the hierarchy changes.
  mutable Canvas* canvas_ = nullptr;
  mutable uint64_t canvasVersion_ = UINT64_MAX;
};

enum class FillMethod { None, Horizontal, Vertical, Radial360 };
enum class ImageShape { Rect, Rounded, Circle, Ring, Icon };

class Image : public Graphic {
 public:
  FillMethod fillMethod = FillMethod::None;
  float fillAmount = 1.f;  ///< 0..1 of the fill method
  int fillOrigin = 0;      ///< Horizontal: 0 left, 1 right. Radial: 0 bottom, 1 right, 2 top, 3 left
  bool fillClockwise = true;
  ImageShape shape = ImageShape::Rect;
  float cornerRadius = 16.f;              ///< reference units, for Rounded
  float thickness = 8.f;                  ///< ring width, for Ring
  std::string icon;                       ///< procedural icon name, for Icon ("play", "gear", "lock", ...)
  Color gradientTop{0.f, 0.f, 0.f, 0.f};  ///< alpha 0: plain colour; else a vertical gradient
  float outline = 0.f;                    ///< outline width in reference units (0: none)
  Color outlineColor{0.f, 0.f, 0.f, 0.6f};
  float shadow = 0.f;  ///< drop shadow offset in reference units (0: none)

  void setFillAmount(float f) { fillAmount = f < 0.f ? 0.f : (f > 1.f ? 1.f : f); }
  static void describe(TypeBuilder<Image>& t);
};

enum class TextAlign { TopLeft, Top, TopRight, Left, Center, Right, BottomLeft, Bottom, BottomRight };

/// A text label. Per-character offsets and colours let the text animator move letters.
class Label : public Graphic {
 public:
  Label() { raycastTarget = false; }
  std::string text;
  float fontSize = 32.f;  ///< reference units
  TextAlign alignment = TextAlign::Center;
  bool bold = false;
  float outline = 0.f;
  Color outlineColor{0.f, 0.f, 0.f, 0.8f};

  void setText(std::string t) { text = std::move(t); }
  static void describe(TypeBuilder<Label>& t);
};

/// Clickable element: tints its graphic on hover/press, calls its bindings on a release
/// over it.
class Button : public Component {
 public:
  bool interactable = true;
  std::vector<HandlerBinding> onClick;
  Color normalColor{1.f, 1.f, 1.f, 1.f};
  Color highlightedColor{0.92f, 0.92f, 0.92f, 1.f};
  Color pressedColor{0.75f, 0.75f, 0.75f, 1.f};
  Color disabledColor{0.6f, 0.6f, 0.6f, 0.6f};

  /// Runs the click: every binding in order. Returns the number that ran.
  int click();
  /// Number of clicks delivered since creation (tests and scripts).
  int clickCount() const { return clicks_; }
  /// True while a pointer holds it down.
  bool pressed() const { return pressed_; }
  bool hovered() const { return hovered_; }

  void update() override;
  bool receivesPointer() const override { return true; }
  static void describe(TypeBuilder<Button>& t);

 private:
  friend class UiSystem;
  int clicks_ = 0;
  bool pressed_ = false;
  bool hovered_ = false;
};

/// A value between minValue and maxValue that a pointer drags horizontally.
class Slider : public Component {
 public:
  float minValue = 0.f;
  float maxValue = 1.f;
  bool wholeNumbers = false;
  bool interactable = true;
  std::vector<HandlerBinding> onValueChanged;
  Ref<RectTransform> fillRect;    ///< stretched to the value
  Ref<RectTransform> handleRect;  ///< placed at the value

  float value() const { return value_; }
  /// Sets the value (clamped); the bindings are called when, and only when, it changes.
  void setValue(float v);
  /// Sets the value without notifying.
  void setValueWithoutNotify(float v);
  float normalizedValue() const;

  void start() override;
  bool receivesPointer() const override { return true; }
  static void describe(TypeBuilder<Slider>& t);

 private:
  friend class UiSystem;
  void placeParts();
  float value_ = 0.f;
};

/// Clicks a button on the same object when a key or gamepad button goes down (Escape and
/// the gamepad's start button reach the pause button this way).
class ButtonShortcut : public Component {
 public:
  int scancode = 41;      ///< Escape
  int gamepadButton = 6;  ///< start
  void update() override;
  static void describe(TypeBuilder<ButtonShortcut>& t);
};

/// Registers the interface components with the type registry.
void registerUiTypes();

}  // namespace vorn
