/*
 * Finds what a pointer touches and sends presses, drags and releases to it. Active outermost
 * canvases are sorted and their object trees flattened into one back-to-front list, which hit
 * tests read from the end. A hit graphic is then resolved upwards to the object that takes the
 * press. That object is remembered per pointer id in presses_ until release, so a drag or click
 * belongs to where it began. Positions are converted with the scale and size that beginFrame gives
 * each canvas.
 */
#include "engine/ui/ui_system.h"

#include <algorithm>

namespace vorn {

namespace {
// Depth first, parent before children, so children draw over their parent and later siblings over
// earlier ones. An inactive object drops its whole subtree, while a disabled graphic drops only
// itself.
void collect(SceneObject& o, std::vector<Graphic*>& out) {
  if (!o.activeInHierarchy()) return;
  for (auto& c : o.components())
    if (auto* g = dynamic_cast<Graphic*>(c.get()); g && g->isActiveAndEnabled()) out.push_back(g);
  for (size_t i = 0; i < o.childCount(); ++i) collect(*o.child(i), out);
}
}  // namespace

std::vector<Canvas*> UiSystem::canvases(Runtime& rt) {
  // Every outermost canvas, wherever it hangs (an overlay may sit under a plain object).
  std::vector<Canvas*> out;
  for (Component* comp : rt.componentsOf<Canvas>()) {
    auto* c = static_cast<Canvas*>(comp);
    if (c->destroyed() || !c->isActiveAndEnabled()) continue;
    SceneObject* parent = c->object().parent();
    // The search starts at the parent because this object carries a canvas of its own.
    if (parent && parent->getComponentInParent<Canvas>()) continue;  // nested: drawn with its outer canvas
    out.push_back(c);
  }
  // Stable, so canvases with equal sortingOrder keep the order componentsOf gave them.
  std::stable_sort(out.begin(), out.end(), [](Canvas* a, Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  return out;
}

std::vector<Graphic*> UiSystem::drawOrder(Runtime& rt) {
  std::vector<Graphic*> out;
  for (Canvas* c : canvases(rt)) collect(c->object(), out);
  return out;
}

Graphic* UiSystem::hitTest(Runtime& rt, glm::vec2 screen) { return hitTest(drawOrder(rt), screen); }

Graphic* UiSystem::hitTest(const std::vector<Graphic*>& order, glm::vec2 screen) {
  // Walks front to back. A graphic with zero alpha or raycastTarget off lets the point through to
  // what lies behind it.
  for (auto it = order.rbegin(); it != order.rend(); ++it)
    if ((*it)->raycastTarget && (*it)->color.a > 0.f && (*it)->contains(screen)) return *it;
  return nullptr;
}

SceneObject* UiSystem::pressTarget(SceneObject* hit) {
  for (SceneObject* o = hit; o; o = o->parent())
    for (auto& c : o->components())
      if (c->isActiveAndEnabled() && c->receivesPointer()) return o;
  return nullptr;
}

void UiSystem::beginFrame(Runtime& rt) {
  const glm::vec2 screen = rt.input().windowSize;
  for (Canvas* c : canvases(rt)) c->fitTo(screen);
}

namespace {
// Takes the window point through canvas units into the slider's local space, then maps its x to
// the value range. With a width of 200 from -100, local x 50 gives n = 0.75, and a range of 0 to
// 10 gives 7.5. Points past either end clamp to that end.
void dragSlider(Slider& s, glm::vec2 screen) {
  if (!s.interactable) return;
  RectTransform* r = s.object().rectTransform();
  Canvas* c = s.object().getComponentInParent<Canvas>();
  if (!r || !c) return;
  const glm::vec2 p = c->fromScreen(screen);
  const auto inv = inverseIfRegular(r->localToWorld());
  if (!inv) return;
  const glm::vec2 local = glm::vec2(*inv * glm::vec4(p, 0.f, 1.f));
  const float w = r->localMax().x - r->localMin().x;
  const float n = w > 0.f ? (local.x - r->localMin().x) / w : 0.f;
  s.setValue(s.minValue + std::clamp(n, 0.f, 1.f) * (s.maxValue - s.minValue));
}

bool isSameOrBelow(SceneObject* o, SceneObject* ancestor) {
  for (; o; o = o->parent())
    if (o == ancestor) return true;
  return false;
}
}  // namespace

void UiSystem::uiEvents(Runtime& rt) {
  const Input& in = rt.input();
  // One draw order serves every hit test until a handler runs, which may change the interface.
  std::vector<Graphic*> order = drawOrder(rt);
  bool orderStale = false;
  auto hitAt = [&](glm::vec2 screen) {
    if (orderStale) {
      order = drawOrder(rt);
      orderStale = false;
    }
    return hitTest(order, screen);
  };
  // Hover tint for the mouse.
  Graphic* hover = nullptr;
  for (auto& p : in.pointers())
    if (p.id == 0) hover = hitAt(p.position);
  // Also reached when pointer 0 is present but hits nothing.
  if (!hover) hover = hitAt(in.mousePosition);
  SceneObject* hoverTarget = hover ? pressTarget(&hover->object()) : nullptr;
  for (Component* c : rt.componentsOf<Button>()) {
    auto* b = static_cast<Button*>(c);
    // Written for each button every frame, which also clears the hover of the one the mouse has
    // left.
    b->hovered_ = !b->destroyed() && &b->object() == hoverTarget;
  }

  for (const Pointer& p : in.pointers()) {
    const PointerEvent ev{p.id, p.position};
    if (p.pressed) {
      Graphic* hit = hitAt(p.position);
      SceneObject* target = hit ? pressTarget(&hit->object()) : nullptr;
      // Stored even without a target, replacing any earlier press of the same pointer id.
      presses_[p.id] = {Ref<SceneObject>(target)};
      if (target) {
        // Indexed, with the size read anew each turn, because a handler may change the component
        // list.
        for (size_t i = 0; i < target->components().size(); ++i) {
          Component* c = target->components()[i].get();
          if (!c->isActiveAndEnabled()) continue;
          if (auto* b = dynamic_cast<Button*>(c)) b->pressed_ = b->interactable;
          if (auto* s = dynamic_cast<Slider*>(c)) dragSlider(*s, p.position);
          rt.callSafely(*c, "onPointerDown", [&] { c->onPointerDown(ev); });
        }
        orderStale = true;
      }
    } else if (p.down) {
      // No hit test here: the slider goes on following the pointer after it has left the slider's
      // area.
      auto it = presses_.find(p.id);
      if (it != presses_.end())
        if (SceneObject* t = it->second.target.get())
          if (auto* s = t->getComponent<Slider>(); s && s->isActiveAndEnabled()) {
            dragSlider(*s, p.position);
            orderStale = true;  // the slider's change notification may run handlers
          }
    }
    // Not an else branch, so a tap that starts and ends within one frame gets both its press and
    // its release.
    if (p.released) {
      auto it = presses_.find(p.id);
      if (it == presses_.end()) continue;
      // Copied out because the erase below destroys the stored entry.
      Ref<SceneObject> targetRef = it->second.target;
      presses_.erase(it);
      SceneObject* target = targetRef.get();
      if (!target) continue;
      Graphic* hit = hitAt(p.position);
      // Releasing over a child, such as a button's label, still counts; releasing elsewhere ends
      // the press without a click.
      const bool over = hit && isSameOrBelow(&hit->object(), target);
      orderStale = true;
      for (size_t i = 0; i < target->components().size(); ++i) {
        Component* c = target->components()[i].get();
        if (auto* b = dynamic_cast<Button*>(c)) {
          const bool wasPressed = b->pressed_;
          // Cleared before click(), since a handler may destroy the button and `b` must not be
          // touched afterwards.
          b->pressed_ = false;
          if (wasPressed && over && b->interactable && b->isActiveAndEnabled()) b->click();
        }
        if (!targetRef.get()) break;  // a click may destroy the object
        if (c->isActiveAndEnabled()) rt.callSafely(*c, "onPointerUp", [&] { c->onPointerUp(ev); });
      }
    }
  }
}

}  // namespace vorn
