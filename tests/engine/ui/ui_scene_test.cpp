// Interface elements built from scene data and driven through the pointer path.
#include <gmock/gmock.h>

#include "engine/reflect/type_builder.h"
#include "engine/scene/scene_loader.h"
#include "engine/ui/ui_system.h"
#include "tests/engine/core/core_fixture.h"

namespace vorn::test {
namespace {

// Records what the interface calls: the JSON bindings below name its handlers as
// "LevelMenu.OpenLevel" and so on, which works because describe() lists them under those names.
class LevelMenu : public Component {
 public:
  std::vector<int> opened;
  int paused = 0;
  // Negative at the start, so a handler that never ran can't be taken for a value that was set.
  float volume = -1.f;
  Ref<Slider> slider;
  void OpenLevel(int i) { opened.push_back(i); }
  void Pause() { ++paused; }
  void VolumeChanged() {
    if (Slider* s = slider.get()) volume = s->value();
  }
  static void describe(TypeBuilder<LevelMenu>& t) {
    t.field("slider", &LevelMenu::slider);
    t.handler("OpenLevel", &LevelMenu::OpenLevel).handler("Pause", &LevelMenu::Pause);
    t.handler("VolumeChanged", &LevelMenu::VolumeChanged);
  }
};

class UiScene : public RuntimeTest {
 protected:
  UiScene() {
    registerUiTypes();
    registerType<LevelMenu>("LevelMenu");
    TypeRegistry::global().attachTo(rt);
    rt.addSystem(&ui);
    rt.input().windowSize = {1920.f, 1080.f};
  }
  ~UiScene() override {
    // The base fixture's rt outlives ui, which is destroyed with this class, so ui has to be
    // detached here; the objects go first, while the system is still there.
    rt.clear();
    rt.removeSystem(&ui);
  }
  UiSystem ui;
};

TEST_F(UiScene, ButtonsAndSlidersFromAFileWorkThroughThePointer) {
  std::string err;
  // Menu comes before Canvas in the file yet points to /Canvas/Volume, so references must resolve
  // after the objects they name have been built.
  auto file = parseJsonText(R"({"objects": [
    {"name": "Menu", "components": [{"type": "LevelMenu", "slider": "/Canvas/Volume"}]},
    {"name": "Canvas", "rect": {}, "components": [{"type": "Canvas"}], "children": [
      {"name": "Level3", "rect": {"anchors": [0, 0, 0, 0], "pivot": [0, 0], "anchoredPosition": [100, 100],
                                  "sizeDelta": [100, 100]},
       "components": [{"type": "Image", "color": [1, 1, 1, 1]},
                      {"type": "Button", "onClick": [{"target": "/Menu", "call": "LevelMenu.OpenLevel", "arg": 3}]}]},
      {"name": "Pause", "rect": {"anchors": [1, 1, 1, 1], "pivot": [1, 1], "sizeDelta": [80, 80]},
       "components": [{"type": "Image"},
                      {"type": "Button", "onClick": [{"target": "/Menu", "call": "LevelMenu.Pause"}]},
                      {"type": "ButtonShortcut"}]},
      {"name": "Volume", "rect": {"anchors": [0.5, 0.5, 0.5, 0.5], "sizeDelta": [400, 40]},
       "components": [{"type": "Image"},
                      {"type": "Slider", "value": 1,
                       "onValueChanged": [{"target": "/Menu", "call": "LevelMenu.VolumeChanged"}]}]},
      {"name": "Backdrop", "active": false, "rect": {"anchors": [0, 0, 1, 1], "sizeDelta": [0, 0]},
       "components": [{"type": "Image", "color": [0, 0, 0, 0.5]}]}
    ]}
  ]})",
                            "menu.json");
  ASSERT_TRUE(file) << file.error();
  const auto r = loadSceneJson(rt, VORN_SOURCE_DIR, *file);
  ASSERT_TRUE(r.ok()) << r.error();
  // The canvas is fitted to the window at the start of a frame, so one must run before window
  // positions mean anything.
  frames(1);
  LevelMenu& menu = *rt.find("/Menu")->getComponent<LevelMenu>();

  // Window 1920x1080 scales the 1280x720 layout by 1.5: Level3 covers x 150..300, y 780..930.
  auto tap = [&](glm::vec2 at) {
    rt.input().pointerDown(0, at);
    frames(1);
    rt.input().pointerUp(0, at);
    frames(1);
  };
  tap({225, 855});
  tap({140, 855});  // just left of it
  EXPECT_THAT(menu.opened, ::testing::ElementsAre(3));

  // Pause is 80 units square in the top-right corner, so at scale 1.5 it covers x 1800..1920, y
  // 0..120.
  tap({1900, 20});
  EXPECT_EQ(menu.paused, 1);
  rt.input().setKey(41, true);  // Escape reaches the pause button
  frames(1);
  rt.input().setKey(41, false);
  frames(1);
  EXPECT_EQ(menu.paused, 2);
  // Under a panel's backdrop the key reaches it no more than a tap would.
  rt.find("/Canvas/Backdrop")->setActive(true);
  // Backdrop is the last sibling and stretches over the whole canvas, so it is hit before Pause
  // and the count stays at 2.
  tap({1900, 20});
  rt.input().setKey(41, true);
  frames(1);
  rt.input().setKey(41, false);
  frames(1);
  EXPECT_EQ(menu.paused, 2);
  rt.find("/Canvas/Backdrop")->setActive(false);

  // The slider spans x 660..1260 on the window; a press at a quarter sets 0.25.
  rt.input().pointerDown(0, {810, 540});
  frames(1);
  rt.input().pointerUp(0, {810, 540});
  frames(1);
  // (810 - 660) / 600 = 0.25; the value starts at 1, so the press is a change and VolumeChanged
  // runs.
  EXPECT_NEAR(menu.volume, 0.25f, 1e-4f);
  EXPECT_TRUE(errors().empty());
}

}  // namespace
}  // namespace vorn::test
