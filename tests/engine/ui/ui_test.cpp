// The interface model: layout, canvas scaling, hit testing, clicks, sliders, several pointers.
#include <gmock/gmock.h>

#include <cmath>

#include "engine/reflect/type_builder.h"
#include "engine/ui/ui_system.h"
#include "tests/engine/core/core_fixture.h"

namespace vorn::test {
namespace {

/// Counts the handler calls that buttons and sliders make through their bindings.
class Listener : public Component {
 public:
  int clicks = 0, changes = 0;
  std::vector<int> picks;
  void OnClick() { ++clicks; }
  void Pick(int i) { picks.push_back(i); }
  void Changed() { ++changes; }
  // The names given here are the ones a HandlerBinding carries; a binding's int argument reaches
  // Pick, while OnClick and Changed take none.
  static void describe(TypeBuilder<Listener>& t) {
    t.handler("OnClick", &Listener::OnClick).handler("Pick", &Listener::Pick).handler("Changed", &Listener::Changed);
  }
};

struct Box {
  glm::vec2 min, max;  // window pixels: min is top-left
};

// Base for the tests below: a runtime with the UI system and a window the size of the reference
// layout, so the canvas scale is 1 and one unit is one pixel. Layout counts y up from the bottom
// while the window counts it down from the top, so window y = 720 - layout y.
class Ui : public RuntimeTest {
 protected:
  Ui() {
    registerUiTypes();
    registerType<Listener>("Listener");
    rt.addSystem(&ui);
    rt.input().windowSize = {1280.f, 720.f};
    listener = &rt.createObject("Listener").addComponent<Listener>();
  }
  ~Ui() override {
    // Objects go first, while the system is still attached; then ui must leave rt, because this
    // class's members are destroyed before the base fixture that holds rt.
    rt.clear();
    rt.removeSystem(&ui);
  }

  Canvas& canvas(const std::string& name = "Canvas", int order = 0) {
    SceneObject& o = rt.createObject(name, nullptr, true);
    Canvas& c = o.addComponent<Canvas>();
    c.sortingOrder = order;
    // The system fits canvases at a frame's start; fitting here lets a test measure boxes and
    // centres before it has run a frame.
    c.fitTo(rt.input().windowSize);
    return c;
  }
  /// An element with an image: anchors (minX, minY, maxX, maxY), pivot, position, size.
  SceneObject& element(SceneObject& parent, const std::string& name, glm::vec4 anchors, glm::vec2 pivot, glm::vec2 pos,
                       glm::vec2 size) {
    SceneObject& o = rt.createObject(name, &parent, true);
    RectTransform& r = *o.rectTransform();
    r.anchorMin = {anchors.x, anchors.y};
    r.anchorMax = {anchors.z, anchors.w};
    r.pivot = pivot;
    r.anchoredPosition = pos;
    r.sizeDelta = size;
    o.addComponent<Image>();
    return o;
  }
  // Anchors and pivot are all zero, so pos is the lower-left corner counted from the parent's
  // lower-left corner. On a canvas, pos {100, 100} and the default size cover window x 100..200, y
  // 570..620, and the centre is {150, 595}.
  Button& button(SceneObject& parent, const std::string& name, glm::vec2 pos, glm::vec2 size = {100.f, 50.f}) {
    SceneObject& o = element(parent, name, {0.f, 0.f, 0.f, 0.f}, {0.f, 0.f}, pos, size);
    Button& b = o.addComponent<Button>();
    b.onClick.push_back({listener, "Listener", "OnClick", std::nullopt});
    return b;
  }
  // Takes two opposite corners from local space to the world and on through the canvas to window
  // pixels. Because y flips on the way, the local minimum ends up at the bottom, so the corners
  // are sorted again per axis. The object must lie under a Canvas, and two corners describe it
  // only while nothing is rotated.
  static Box box(SceneObject& o) {
    const RectTransform& r = *o.rectTransform();
    Canvas* c = o.getComponentInParent<Canvas>();
    const glm::mat4 m = r.localToWorld();
    const glm::vec2 a = c->toScreen(glm::vec2(m * glm::vec4(r.localMin(), 0.f, 1.f)));
    const glm::vec2 b = c->toScreen(glm::vec2(m * glm::vec4(r.localMax(), 0.f, 1.f)));
    return {{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
  }
  static glm::vec2 centre(SceneObject& o) { return o.getComponent<Graphic>()->screenCentre(); }
  // Press and release get a frame each, so the system sees the pointer held before it sees it let
  // go.
  void tap(glm::vec2 at, int id = 0) {
    rt.input().pointerDown(id, at);
    frames(1);
    rt.input().pointerUp(id, at);
    frames(1);
  }

  UiSystem ui;
  Listener* listener = nullptr;
};

void expectBox(const Box& b, glm::vec2 min, glm::vec2 max, const std::string& what) {
  EXPECT_NEAR(b.min.x, min.x, 1e-3f) << what;
  EXPECT_NEAR(b.min.y, min.y, 1e-3f) << what;
  EXPECT_NEAR(b.max.x, max.x, 1e-3f) << what;
  EXPECT_NEAR(b.max.y, max.y, 1e-3f) << what;
}

TEST_F(Ui, RectLayoutFromAnchorsPivotPositionAndSize) {
  Canvas& c = canvas();
  struct Case {
    const char* what;
    glm::vec4 anchors;
    glm::vec2 pivot, pos, size;
    glm::vec2 min, max;  // window pixels, origin top-left
  };
  // An element's size is the span between its anchors plus sizeDelta, and anchoredPosition moves
  // its pivot away from the anchors. For the margins case that is 1280 - 40 = 1240 wide, centred
  // at 640, so x 20..1260; for the moved case the centre is {740, 410} in layout units, so y
  // 360..460 becomes 260..360 in the window.
  const Case cases[] = {
      {"centred", {0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {200, 100}, {540, 310}, {740, 410}},
      {"moved up and right", {0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f}, {100, 50}, {200, 100}, {640, 260}, {840, 360}},
      {"bottom-left corner", {0, 0, 0, 0}, {0, 0}, {0, 0}, {100, 50}, {0, 670}, {100, 720}},
      {"top-right corner", {1, 1, 1, 1}, {1, 1}, {-10, -10}, {100, 50}, {1170, 10}, {1270, 60}},
      {"stretched full", {0, 0, 1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0}, {0, 0}, {1280, 720}},
      {"stretched with margins", {0, 0, 1, 1}, {0.5f, 0.5f}, {0, 0}, {-40, -20}, {20, 10}, {1260, 710}},
      {"top bar", {0, 1, 1, 1}, {0.5f, 1}, {0, 0}, {0, 80}, {0, 0}, {1280, 80}},
      {"pivot at the top-left", {0.5f, 0.5f, 0.5f, 0.5f}, {0, 1}, {0, 0}, {200, 100}, {640, 360}, {840, 460}},
  };
  for (const Case& k : cases) {
    SceneObject& e = element(c.object(), k.what, k.anchors, k.pivot, k.pos, k.size);
    expectBox(box(e), k.min, k.max, k.what);
  }
}

TEST_F(Ui, ChildrenLayOutInsideTheirParent) {
  Canvas& c = canvas();
  SceneObject& panel = element(c.object(), "Panel", {0.5f, 0.5f, 0.5f, 0.5f}, {0.5f, 0.5f}, {0, 0}, {400, 200});
  // The panel covers layout x 440..840, y 260..460. Inner is 400 - 20 = 380 wide and sits 10 above
  // the panel's bottom edge: x 450..830, y 270..310, which is 410..450 in the window.
  SceneObject& inner = element(panel, "Inner", {0, 0, 1, 0}, {0.5f, 0}, {0, 10}, {-20, 40});
  expectBox(box(inner), {450, 410}, {830, 450}, "bottom strip of the panel");
  panel.transform().setLocalScale({0.5f, 0.5f, 1.f});  // scaling the panel shrinks around its pivot
  // Distances to the panel's pivot at {640, 360} halve: 450 is 190 to the left and becomes 545,
  // 410 is 50 below and becomes 385.
  expectBox(box(inner), {545, 385}, {735, 405}, "scaled");
}

TEST_F(Ui, CanvasScalesTheReferenceLayoutToTheWindow) {
  struct Case {
    glm::vec2 window;
    float scale;
  };
  // The expected scale is the smaller of width / 1280 and height / 720, so the whole reference
  // layout fits. For 2560x1080 that is min(2, 1.5) = 1.5.
  const Case cases[] = {
      {{1280, 720}, 1.f},  {{1920, 1080}, 1.5f},
      {{640, 360}, 0.5f},  {{2560, 1080}, 1.5f},  // wider: the extra room goes to the sides
      {{1280, 1024}, 1.f},                        // taller: the extra room goes above and below
  };
  for (const Case& k : cases) {
    Runtime local;
    UiSystem sys;
    local.addSystem(&sys);
    local.input().windowSize = k.window;
    SceneObject& root = local.createObject("Canvas", nullptr, true);
    Canvas& c = root.addComponent<Canvas>();
    SceneObject& full = local.createObject("Full", &root, true);
    full.rectTransform()->anchorMin = {0, 0};
    full.rectTransform()->anchorMax = {1, 1};
    full.rectTransform()->sizeDelta = {0, 0};
    SceneObject& corner = local.createObject("Corner", &root, true);
    corner.rectTransform()->anchorMin = corner.rectTransform()->anchorMax = {1, 0};
    corner.rectTransform()->pivot = {1, 0};
    corner.rectTransform()->sizeDelta = {100, 100};
    full.addComponent<Image>();
    corner.addComponent<Image>();
    local.frame(kFrame);  // the system fits canvases at the frame's start
    const std::string what = std::to_string(int(k.window.x)) + "x" + std::to_string(int(k.window.y));
    EXPECT_FLOAT_EQ(c.scale(), k.scale) << what;
    expectBox(box(full), {0, 0}, k.window, what);
    expectBox(box(corner), k.window - glm::vec2(100 * k.scale, 100 * k.scale), k.window, what);
    // The window's middle maps to the canvas's middle and back.
    const glm::vec2 mid = c.fromScreen(k.window * 0.5f);
    EXPECT_NEAR(c.toScreen(mid).x, k.window.x * 0.5f, 1e-3f);
    EXPECT_NEAR(mid.y * c.scale(), k.window.y * 0.5f, 1e-3f);
    local.clear();
    local.removeSystem(&sys);
  }
}

// Under, Child and Over are nested around the window's middle, covering x 440..840, 490..790 and
// 540..740; Top covers x 740..840, y 160..260. Drawing goes parent, its children, then the next
// sibling, so Over lies above Child, and each point is chosen to miss the boxes above the expected
// one.
TEST_F(Ui, HitTestingStartsAtTheTopOfTheDrawOrder) {
  Canvas& back = canvas("Back", 0);
  Canvas& front = canvas("Front", 5);
  const glm::vec4 mid{0.5f, 0.5f, 0.5f, 0.5f};
  const glm::vec2 p{0.5f, 0.5f};
  SceneObject& under = element(back.object(), "Under", mid, p, {0, 0}, {400, 400});
  SceneObject& over = element(back.object(), "Over", mid, p, {0, 0}, {200, 200});     // later sibling: on top
  SceneObject& child = element(under, "Child", mid, p, {0, 0}, {300, 300});           // drawn after Under only
  SceneObject& top = element(front.object(), "Top", mid, p, {150, 150}, {100, 100});  // higher canvas
  const glm::vec2 centreOfScreen{640, 360};
  auto hit = [&](glm::vec2 at) -> SceneObject* {
    Graphic* g = UiSystem::hitTest(rt, at);
    return g ? &g->object() : nullptr;
  };
  EXPECT_EQ(hit(centreOfScreen), &over);
  EXPECT_EQ(hit({640 + 120, 360}), &child);
  EXPECT_EQ(hit({800, 210}), &top);
  EXPECT_EQ(hit({640 + 190, 360 + 190}), &under);
  EXPECT_EQ(hit({10, 10}), nullptr);

  over.getComponent<Image>()->raycastTarget = false;  // passes the pointer through
  EXPECT_EQ(hit(centreOfScreen), &child);
  child.getComponent<Image>()->color.a = 0.f;  // invisible
  EXPECT_EQ(hit(centreOfScreen), &under);
  top.setActive(false);
  EXPECT_EQ(hit({800, 210}), &under);
  front.sortingOrder = -1;
  top.setActive(true);
  EXPECT_EQ(hit({800, 210}), &under);  // the front canvas now draws first
  back.object().setActive(false);
  EXPECT_EQ(hit({800, 210}), &top);
}

// A click needs the press and the release over the same button; the first three cases of the table
// each break that rule.
TEST_F(Ui, ClickRunsTheBindingsOnReleaseOverThePressedButton) {
  Canvas& c = canvas();
  Button& b = button(c.object(), "Play", {100, 100});
  Button& other = button(c.object(), "Quit", {400, 100});
  const glm::vec2 on = centre(b.object()), off = centre(other.object()), empty{1200, 50};

  rt.input().pointerDown(0, on);
  frames(1);
  EXPECT_TRUE(b.pressed());
  EXPECT_EQ(listener->clicks, 0);  // nothing on the press
  rt.input().pointerUp(0, on);
  frames(1);
  EXPECT_EQ(listener->clicks, 1);
  EXPECT_EQ(b.clickCount(), 1);
  EXPECT_FALSE(b.pressed());

  struct Case {
    const char* what;
    glm::vec2 down, up;
    int playClicks, quitClicks;
  };
  const Case cases[] = {
      {"dragged off before release", on, empty, 0, 0},
      {"pressed elsewhere, released on it", empty, on, 0, 0},
      {"pressed on one, released on another", on, off, 0, 0},
      {"quick tap", on, on, 1, 0},
  };
  for (const Case& k : cases) {
    const int before = b.clickCount(), quitBefore = other.clickCount();
    rt.input().pointerDown(0, k.down);
    frames(1);
    rt.input().pointerMove(0, k.up);
    frames(1);
    rt.input().pointerUp(0, k.up);
    frames(1);
    EXPECT_EQ(b.clickCount() - before, k.playClicks) << k.what;
    EXPECT_EQ(other.clickCount() - quitBefore, k.quitClicks) << k.what;
  }
}

TEST_F(Ui, ClickOnTheButtonsLabelReachesTheButton) {
  Canvas& c = canvas();
  Button& b = button(c.object(), "Play", {100, 100});
  SceneObject& label = element(b.object(), "Text", {0, 0, 1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  // The label is drawn after its parent and covers it fully, so it takes the hit; the click has to
  // travel up to the Button.
  EXPECT_EQ(&UiSystem::hitTest(rt, centre(b.object()))->object(), &label);
  tap(centre(b.object()));
  EXPECT_EQ(b.clickCount(), 1);
}

// Each obstacle is removed before the next is tried, so every zero has one cause, and the last tap
// shows the button works once all are gone.
TEST_F(Ui, CoveredDisabledOrHiddenButtonsGetNoClick) {
  Canvas& c = canvas();
  Button& b = button(c.object(), "Play", {100, 100});
  const glm::vec2 at = centre(b.object());

  SceneObject& cover = element(c.object(), "Popup", {0, 0, 1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  tap(at);
  EXPECT_EQ(b.clickCount(), 0);
  cover.setActive(false);

  b.interactable = false;
  tap(at);
  EXPECT_EQ(b.clickCount(), 0);
  b.interactable = true;

  b.setEnabled(false);
  tap(at);
  EXPECT_EQ(b.clickCount(), 0);
  b.setEnabled(true);

  b.object().setActive(false);
  tap(at);
  b.object().setActive(true);
  EXPECT_EQ(b.clickCount(), 0);

  tap(at);
  EXPECT_EQ(b.clickCount(), 1);
  EXPECT_EQ(listener->clicks, 1);
}

TEST_F(Ui, ButtonMadeUninteractableWhileHeldDoesNotClick) {
  Canvas& c = canvas();
  Button& b = button(c.object(), "Play", {100, 100});
  rt.input().pointerDown(0, centre(b.object()));
  frames(1);
  // The press was already accepted, so interactable has to count at the release as well.
  b.interactable = false;
  rt.input().pointerUp(0, centre(b.object()));
  frames(1);
  EXPECT_EQ(b.clickCount(), 0);
}

TEST_F(Ui, ClickHandlerThatDestroysOrHidesTheButtonIsSafe) {
  class Closer : public Component {
   public:
    void Close() { object().destroy(); }
    static void describe(TypeBuilder<Closer>& t) { t.handler("Close", &Closer::Close); }
  };
  registerType<Closer>("Closer");
  Canvas& c = canvas();
  Button& b = button(c.object(), "Close", {100, 100});
  Closer& closer = b.object().addComponent<Closer>();
  // Placed ahead of the Listener binding, so destroy() is called while that binding is still
  // waiting to run.
  b.onClick.insert(b.onClick.begin(), HandlerBinding{&closer, "Closer", "Close", std::nullopt});
  // Turns false once the object is gone. After the tap, b and closer refer to destroyed objects
  // and must not be used.
  Ref<SceneObject> ref(&b.object());
  tap(centre(b.object()));
  EXPECT_FALSE(ref);
  EXPECT_EQ(listener->clicks, 1);  // bindings after the closing one still ran
}

TEST_F(Ui, BindingsWithAnIntArgument) {
  Canvas& c = canvas();
  Button& level3 = button(c.object(), "Level3", {100, 100});
  // Replaces the OnClick binding that button() added; the 3 is stored in the binding and handed to
  // Pick.
  level3.onClick = {{listener, "Listener", "Pick", 3}};
  tap(centre(level3.object()));
  EXPECT_THAT(listener->picks, ::testing::ElementsAre(3));
}

TEST_F(Ui, ButtonTintFollowsItsState) {
  Canvas& c = canvas();
  Button& b = button(c.object(), "Play", {100, 100});
  Image& img = *b.object().getComponent<Image>();
  frames(1);
  EXPECT_EQ(img.tint, b.normalColor);
  rt.input().pointerMove(0, centre(b.object()));
  rt.input().mousePosition = centre(b.object());
  frames(1);
  EXPECT_EQ(img.tint, b.highlightedColor);
  rt.input().pointerDown(0, centre(b.object()));
  frames(1);
  EXPECT_EQ(img.tint, b.pressedColor);
  // The pointer is still down, so this also shows that the disabled colour wins over the pressed
  // one.
  b.interactable = false;
  frames(1);
  EXPECT_EQ(img.tint, b.disabledColor);
}

// Two fingers press two buttons in the same frame; each release clicks its own button.
TEST_F(Ui, SeveralPointersAtOnce) {
  Canvas& c = canvas();
  Button& gas = button(c.object(), "Gas", {1000, 50});
  Button& brake = button(c.object(), "Brake", {100, 50});
  rt.input().pointerDown(1, centre(gas.object()));
  rt.input().pointerDown(2, centre(brake.object()));
  frames(1);
  EXPECT_TRUE(gas.pressed());
  EXPECT_TRUE(brake.pressed());
  // Only pointer 2 lifts, so the press must be kept per pointer id, not once for the whole
  // interface.
  rt.input().pointerUp(2, centre(brake.object()));
  frames(1);
  EXPECT_EQ(brake.clickCount(), 1);
  EXPECT_EQ(gas.clickCount(), 0);
  EXPECT_TRUE(gas.pressed());  // the other finger still holds it
  // A third finger taps the brake while the gas is held.
  tap(centre(brake.object()), 3);
  EXPECT_EQ(brake.clickCount(), 2);
  EXPECT_TRUE(gas.pressed());
  rt.input().pointerUp(1, centre(gas.object()));
  frames(1);
  EXPECT_EQ(gas.clickCount(), 1);
  EXPECT_EQ(listener->clicks, 3);
}

TEST_F(Ui, PointerDownAndUpReachComponentsThatReceiveThem) {
  class Pedal : public Component {
   public:
    std::vector<int> downs, ups;
    void onPointerDown(const PointerEvent& e) override { downs.push_back(e.pointerId); }
    void onPointerUp(const PointerEvent& e) override { ups.push_back(e.pointerId); }
    // The pointer lands on Icon, which covers Nos and has no handler of its own, so the event has
    // to go up to the parent's component that answers true here.
    bool receivesPointer() const override { return true; }
  };
  Canvas& c = canvas();
  SceneObject& nos = element(c.object(), "Nos", {0, 0, 0, 0}, {0, 0}, {0, 0}, {100, 100});
  Pedal& pedal = nos.addComponent<Pedal>();
  SceneObject& icon = element(nos, "Icon", {0, 0, 1, 1}, {0.5f, 0.5f}, {0, 0}, {0, 0});
  rt.input().pointerDown(4, centre(icon));
  frames(1);
  EXPECT_THAT(pedal.downs, ::testing::ElementsAre(4));
  rt.input().pointerMove(4, {1200, 20});  // released elsewhere: up still arrives
  rt.input().pointerUp(4, {1200, 20});
  frames(1);
  EXPECT_THAT(pedal.ups, ::testing::ElementsAre(4));
}

// Adds a slider bound to Listener::Changed and a fill bar the slider sizes. Fill has no Image, so
// the slider's own image is what the pointer hits.
class SliderTest : public Ui {
 protected:
  SliderTest() {
    Canvas& c = canvas();
    // 200 units wide, its left edge at x = 100 and its middle at y = 100 (window 620).
    SceneObject& o = element(c.object(), "Volume", {0, 0, 0, 0}, {0, 0.5f}, {100, 100}, {200, 20});
    slider = &o.addComponent<Slider>();
    slider->onValueChanged.push_back({listener, "Listener", "Changed", std::nullopt});
    SceneObject& fill = rt.createObject("Fill", &o, true);
    fill.rectTransform()->anchorMin = {0, 0};
    fill.rectTransform()->anchorMax = {1, 1};
    fill.rectTransform()->sizeDelta = {0, 0};
    slider->fillRect = fill.rectTransform();
    frames(1);
  }
  // The fraction may lie outside 0..1 to aim beyond the ends: at(1.5) is x = 400, past the right
  // edge at 300.
  static glm::vec2 at(float fraction) { return {100.f + 200.f * fraction, 620.f}; }
  Slider* slider = nullptr;
};

TEST_F(SliderTest, DragSetsTheValueAlongItsWidth) {
  slider->minValue = 0.f;
  slider->maxValue = 10.f;
  rt.input().pointerDown(0, at(0.25f));
  frames(1);
  EXPECT_NEAR(slider->value(), 2.5f, 1e-4f);
  struct Step {
    float x;
    float value;
  };
  // Positions past either end clamp to the range: -0.5 is x = 0, left of the slider, and gives the
  // minimum.
  const Step steps[] = {{0.5f, 5.f}, {1.f, 10.f}, {1.5f, 10.f}, {-0.5f, 0.f}, {0.75f, 7.5f}};
  for (const Step& s : steps) {
    rt.input().pointerMove(0, at(s.x));  // off the slider too: the press owns the pointer
    frames(1);
    EXPECT_NEAR(slider->value(), s.value, 1e-4f) << s.x;
  }
  rt.input().pointerUp(0, at(0.75f));
  frames(1);
  rt.input().pointerMove(0, at(0.1f));  // no longer held
  frames(1);
  EXPECT_NEAR(slider->value(), 7.5f, 1e-4f);
  // The fill follows the fraction of the range, not the value: 7.5 / 10 = 0.75.
  EXPECT_NEAR(slider->fillRect.get()->anchorMax.x, 0.75f, 1e-4f);
}

// Counts the notices step by step: one for the press, one for 0.2, one for the clamped 5. Whether
// a call counts is decided by the clamped result against the value held, not by the number passed
// in.
TEST_F(SliderTest, ValueChangedIsNotifiedOnlyOnChangeAndAlsoFromCode) {
  rt.input().pointerDown(0, at(0.5f));
  frames(1);
  EXPECT_EQ(listener->changes, 1);
  frames(3);  // held still: no change, no notice
  EXPECT_EQ(listener->changes, 1);
  rt.input().pointerUp(0, at(0.5f));
  frames(1);

  slider->setValue(0.2f);
  EXPECT_EQ(listener->changes, 2);
  slider->setValue(0.2f);
  EXPECT_EQ(listener->changes, 2);
  slider->setValue(5.f);  // clamped to 1: a change
  EXPECT_EQ(slider->value(), 1.f);
  slider->setValue(2.f);  // clamped to 1 again: none
  EXPECT_EQ(listener->changes, 3);
  slider->setValueWithoutNotify(0.4f);
  EXPECT_EQ(listener->changes, 3);
  EXPECT_FLOAT_EQ(slider->value(), 0.4f);

  slider->interactable = false;
  tap(at(0.9f));
  EXPECT_FLOAT_EQ(slider->value(), 0.4f);
}

TEST_F(SliderTest, NotANumberLandsOnTheMinimumAndIsOneChange) {
  slider->minValue = 0.25f;
  slider->setValue(0.6f);
  const int before = listener->changes;
  // NaN is unequal even to itself, so if it were stored, each later call would look like a change.
  // It has to become the minimum before the comparison.
  slider->setValue(std::nanf(""));
  EXPECT_EQ(slider->value(), 0.25f);
  EXPECT_EQ(listener->changes, before + 1);
  slider->setValue(std::nanf(""));
  EXPECT_EQ(listener->changes, before + 1);
  slider->setValueWithoutNotify(std::nanf(""));
  EXPECT_EQ(slider->value(), 0.25f);
  EXPECT_FALSE(std::isnan(slider->fillRect.get()->anchorMax.x));
}

TEST_F(SliderTest, WholeNumbersRound) {
  slider->minValue = 0.f;
  slider->maxValue = 4.f;
  slider->wholeNumbers = true;
  slider->setValue(2.4f);
  EXPECT_EQ(slider->value(), 2.f);
  rt.input().pointerDown(0, at(0.7f));  // 2.8
  frames(1);
  EXPECT_EQ(slider->value(), 3.f);
  // One change to 2 from 2.4 and one to 3 from the press: 0.7 * 4 = 2.8, rounded to the nearest
  // whole number.
  EXPECT_EQ(listener->changes, 2);
}

}  // namespace
}  // namespace vorn::test
