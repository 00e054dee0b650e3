/*
 * Implements the interface components: fitting a canvas to the window, locating graphics in it,
 * and the behaviour of buttons, sliders and shortcuts. A canvas derives one scale from the window
 * size, and graphics use it to convert between window points and their own rectangles. Buttons
 * hold hover and press flags that update turns into a tint, while clicks and slider changes run
 * lists of bindings. The describe functions list the fields of each type by name, and
 * registerUiTypes registers the types.
 */
#include "engine/ui/widgets.h"

#include <algorithm>
#include <cmath>

#include "engine/reflect/type_builder.h"
#include "engine/ui/ui_system.h"

namespace vorn {

// --- Canvas ------------------------------------------------------------------------------

float Canvas::scaleFor(glm::vec2 screen, glm::vec2 reference) {
  // The smaller ratio wins, so the whole reference area stays visible: a 1600x900 window with an
  // 800x600 reference gives min(2, 1.5) = 1.5. The lower bound keeps the scale above zero, as the
  // conversions divide by it.
  if (reference.x <= 0.f || reference.y <= 0.f) return 1.f;
  return std::max(1e-4f, std::min(screen.x / reference.x, screen.y / reference.y));
}

void Canvas::awake() { fitTo(screen_); }

void Canvas::fitTo(glm::vec2 screen) {
  // A window without area keeps the previous fit.
  if (screen.x <= 0.f || screen.y <= 0.f) return;
  scale_ = scaleFor(screen, referenceResolution);
  screen_ = screen;
  // The canvas covers the window; the extra room of a wider window goes to the sides.
  const glm::vec2 units = screen / scale_;
  offset_ = {0.f, 0.f};
  if (RectTransform* r = object().rectTransform()) {
    // Written only on a difference, so an unchanged window leaves the rect alone although this
    // runs every frame.
    if (r->sizeDelta != units || r->pivot != glm::vec2(0.5f)) {
      r->pivot = {0.5f, 0.5f};
      r->setSizeDelta(units);
    }
    // With the pivot in the middle, half the size as position puts the canvas's lower left corner
    // at (0, 0), the origin toScreen and fromScreen count from.
    const glm::vec3 centre{units.x * 0.5f, units.y * 0.5f, 0.f};
    if (r->localPosition() != centre) r->setLocalPosition(centre);
  }
}

glm::vec2 Canvas::toScreen(glm::vec2 p) const { return {p.x * scale_, screen_.y - p.y * scale_}; }
// Window y grows downwards and canvas y upwards, hence the flip. At scale 1.5 and height 900, the
// window point (300, 750) becomes (200, 100).
glm::vec2 Canvas::fromScreen(glm::vec2 s) const { return {s.x / scale_, (screen_.y - s.y) / scale_}; }

void Canvas::describe(TypeBuilder<Canvas>& t) {
  t.field("referenceResolution", &Canvas::referenceResolution);
  t.field("sortingOrder", &Canvas::sortingOrder);
}

// --- Graphic -----------------------------------------------------------------------------

Canvas* Graphic::canvas() const {
  // The canvas is looked up again only after the hierarchy version has changed. A null result is
  // cached in the same way.
  const uint64_t version = object().runtime().hierarchyVersion();
  if (version != canvasVersion_) {
    canvas_ = object().getComponentInParent<Canvas>();
    canvasVersion_ = version;
  }
  return canvas_;
}

namespace {
// Element corner in canvas units through the element's full transform chain.
glm::vec2 toCanvas(const RectTransform& r, glm::vec2 local) {
  // The fourth component is 1 so that translations apply to the point.
  return glm::vec2(r.localToWorld() * glm::vec4(local, 0.f, 1.f));
}
}  // namespace

bool Graphic::contains(glm::vec2 screen) const {
  const RectTransform* r = const_cast<Graphic*>(this)->object().rectTransform();
  Canvas* c = canvas();
  if (!r || !c) return false;
  const glm::vec2 p = c->fromScreen(screen);
  // An element scaled to 0 on an axis covers nothing.
  const auto inv = inverseIfRegular(r->localToWorld());
  if (!inv) return false;
  // Testing in local space keeps the check right for rotated and scaled elements. The edges count
  // as inside.
  const glm::vec2 local = glm::vec2(*inv * glm::vec4(p, 0.f, 1.f));
  const glm::vec2 mn = r->localMin(), mx = r->localMax();
  return local.x >= mn.x && local.x <= mx.x && local.y >= mn.y && local.y <= mx.y;
}

glm::vec2 Graphic::screenCentre() const {
  const RectTransform* r = const_cast<Graphic*>(this)->object().rectTransform();
  Canvas* c = canvas();
  if (!r || !c) return {0.f, 0.f};
  // Uses the middle of the rectangle, not the pivot, which may lie elsewhere.
  return c->toScreen(toCanvas(*r, (r->localMin() + r->localMax()) * 0.5f));
}

void Graphic::describe(TypeBuilder<Graphic>& t) {
  t.field("color", &Graphic::color);
  t.field("raycastTarget", &Graphic::raycastTarget);
}

std::span<const EnumName> enumNames(FillMethod) {
  // The unnamed parameter only selects the overload. The array is static because the returned span
  // merely points into it.
  static const EnumName n[] = {{"None", 0}, {"Horizontal", 1}, {"Vertical", 2}, {"Radial360", 3}};
  return n;
}
std::span<const EnumName> enumNames(ImageShape) {
  static const EnumName n[] = {{"Rect", 0}, {"Rounded", 1}, {"Circle", 2}, {"Ring", 3}, {"Icon", 4}};
  return n;
}
std::span<const EnumName> enumNames(TextAlign) {
  static const EnumName n[] = {{"TopLeft", 0}, {"Top", 1},        {"TopRight", 2}, {"Left", 3},       {"Center", 4},
                               {"Right", 5},   {"BottomLeft", 6}, {"Bottom", 7},   {"BottomRight", 8}};
  return n;
}

void Image::describe(TypeBuilder<Image>& t) {
  // Brings in the fields described for Graphic, color and raycastTarget.
  t.base<Graphic>();
  t.field("fillMethod", &Image::fillMethod);
  t.field("fillAmount", &Image::fillAmount);
  t.field("fillOrigin", &Image::fillOrigin);
  t.field("fillClockwise", &Image::fillClockwise);
  t.field("shape", &Image::shape);
  t.field("cornerRadius", &Image::cornerRadius);
  t.field("thickness", &Image::thickness);
  t.field("icon", &Image::icon);
  t.field("gradientTop", &Image::gradientTop);
  t.field("outline", &Image::outline);
  t.field("outlineColor", &Image::outlineColor);
  t.field("shadow", &Image::shadow);
}

void Label::describe(TypeBuilder<Label>& t) {
  t.base<Graphic>();
  t.field("text", &Label::text);
  t.field("fontSize", &Label::fontSize);
  t.field("alignment", &Label::alignment);
  t.field("bold", &Label::bold);
  t.field("outline", &Label::outline);
  t.field("outlineColor", &Label::outlineColor);
}

// --- Button ------------------------------------------------------------------------------

int Button::click() {
  // Counts the call even when nothing is bound. interactable is not checked here; the callers in
  // uiEvents and ButtonShortcut do that first.
  ++clicks_;
  int ran = 0;
  // Copy: a handler may load a scene or change the bindings.
  const auto bindings = onClick;
  // Only locals are used from here on, so a handler may destroy this button.
  for (auto& b : bindings) ran += b.invoke();
  return ran;
}

void Button::update() {
  Graphic* g = object().getComponent<Graphic>();
  if (!g) return;
  // The order sets the priority: disabled beats pressed, and pressed beats hovered. The result
  // goes to tint, which leaves the graphic's own color, and the alpha that hit tests read,
  // unchanged.
  if (!interactable)
    g->tint = disabledColor;
  else if (pressed_)
    g->tint = pressedColor;
  else if (hovered_)
    g->tint = highlightedColor;
  else
    g->tint = normalColor;
}

void Button::describe(TypeBuilder<Button>& t) {
  t.field("interactable", &Button::interactable);
  t.field("onClick", &Button::onClick);
  t.field("normalColor", &Button::normalColor);
  t.field("highlightedColor", &Button::highlightedColor);
  t.field("pressedColor", &Button::pressedColor);
  t.field("disabledColor", &Button::disabledColor);
}

// --- Slider ------------------------------------------------------------------------------

float Slider::normalizedValue() const {
  // An empty or reversed range gives 0 and avoids a division by zero.
  return maxValue > minValue ? (value_ - minValue) / (maxValue - minValue) : 0.f;
}

void Slider::setValueWithoutNotify(float v) {
  // Sorted because std::clamp requires the lower bound not to exceed the upper one.
  const float lo = std::min(minValue, maxValue), hi = std::max(minValue, maxValue);
  // A NaN (a damaged saved volume) would pass the clamp and be a change every time.
  v = std::isnan(v) ? lo : std::clamp(v, lo, hi);
  if (wholeNumbers) v = std::round(v);
  value_ = v;
  placeParts();
}

void Slider::setValue(float v) {
  const float before = value_;
  setValueWithoutNotify(v);
  // Compared after clamping and rounding: with a maximum of 10 and the value already 10,
  // setValue(12) notifies nobody. Dragging beyond the end therefore stays quiet.
  if (value_ == before) return;
  // Copied because a handler may change the list while it is being walked.
  const auto bindings = onValueChanged;
  for (auto& b : bindings) b.invoke();
}

void Slider::placeParts() {
  // At 0.75 the fill's right anchor sits at 75% of its parent's width, and both horizontal anchors
  // of the handle sit at the same place. Either part may be absent.
  const float n = normalizedValue();
  if (RectTransform* f = fillRect.get()) {
    f->anchorMax.x = n;
    f->setSizeDelta(f->sizeDelta);
  }
  if (RectTransform* h = handleRect.get()) {
    h->anchorMin.x = h->anchorMax.x = n;
    h->setSizeDelta(h->sizeDelta);
  }
}

// The described field "value" points straight at value_, so a value set that way has not moved the
// fill and handle yet.
void Slider::start() { placeParts(); }

void Slider::describe(TypeBuilder<Slider>& t) {
  t.field("minValue", &Slider::minValue);
  t.field("maxValue", &Slider::maxValue);
  t.field("wholeNumbers", &Slider::wholeNumbers);
  t.field("interactable", &Slider::interactable);
  t.field("value", &Slider::value_);
  t.field("onValueChanged", &Slider::onValueChanged);
  t.field("fillRect", &Slider::fillRect);
  t.field("handleRect", &Slider::handleRect);
}

// --- ButtonShortcut ----------------------------------------------------------------------

void ButtonShortcut::update() {
  Input& in = runtime().input();
  // Either input is enough, and the costlier reachability test below runs only on a press.
  if (!in.keyPressed(scancode) && !in.gamepadButtonPressed(gamepadButton)) return;
  Button* b = object().getComponent<Button>();
  if (!b || !b->interactable || !b->isActiveAndEnabled()) return;
  // Only a button a tap could reach: one under a panel's backdrop stays untouched.
  if (auto* g = object().getComponent<Graphic>()) {
    Graphic* top = UiSystem::hitTest(runtime(), g->screenCentre());
    // The topmost hit may be a child such as a label, so it is resolved upwards as for a real
    // press and must end at this object.
    if (!top || UiSystem::pressTarget(&top->object()) != &object()) return;
  }
  b->click();
}

void ButtonShortcut::describe(TypeBuilder<ButtonShortcut>& t) {
  t.field("scancode", &ButtonShortcut::scancode);
  t.field("gamepadButton", &ButtonShortcut::gamepadButton);
}

// Each string is the name its type is registered under. Graphic has its own entry besides serving
// as the base of Image and Label.
void registerUiTypes() {
  registerType<Canvas>("Canvas");
  registerType<Graphic>("Graphic");
  registerType<Image>("Image");
  registerType<Label>("Label");
  registerType<Button>("Button");
  registerType<Slider>("Slider");
  registerType<ButtonShortcut>("ButtonShortcut");
}

}  // namespace vorn
