// The settings panels and the driving HUD share their space among blocks added one by one:
// no control may lie over another, and each stays on its card.
#include <gtest/gtest.h>

#include <glm/glm.hpp>
#include <string>
#include <vector>

#include "engine/core/transform.h"
#include "tests/Assets/Scripts/game_harness.h"

namespace {

// Axis-aligned, in world coordinates. overlap() relies on min being no greater than max on both
// axes.
struct Box {
  glm::vec2 min, max;
};

// Carries two opposite corners of the local rect into world space, which gives the full extent as
// long as the rect is not rotated by anything but quarter turns.
Box worldBox(GameHarness& g, const std::string& path) {
  const vorn::RectTransform* r = g.at(path).transform().asRect();
  if (!r) {
    // ADD_FAILURE marks the test as failed but does not leave the function, so a box still has to
    // be returned.
    ADD_FAILURE() << path << " has no rect transform";
    return {};
  }
  const glm::mat4 m = r->localToWorld();
  const glm::vec2 a = glm::vec2(m * glm::vec4(r->localMin(), 0.f, 1.f));
  const glm::vec2 b = glm::vec2(m * glm::vec4(r->localMax(), 0.f, 1.f));
  // Sorting each axis on its own keeps min below max even where a negative scale swaps the
  // corners.
  return {glm::min(a, b), glm::max(a, b)};
}

// The comparisons are strict, so blocks that only share an edge do not overlap: x ranges 0 to 10
// and 10 to 20 fail at 10 < 10. A gap on one axis is enough to part two boxes.
bool overlap(const Box& a, const Box& b) {
  return a.min.x < b.max.x && b.min.x < a.max.x && a.min.y < b.max.y && b.min.y < a.max.y;
}

// No two of `paths` overlap (a handle and its own slider excepted), and all lie on `card`.
void expectLaidOut(GameHarness& g, const std::string& card, const std::vector<std::string>& paths) {
  const Box c = worldBox(g, card);
  for (size_t i = 0; i < paths.size(); ++i) {
    const Box a = worldBox(g, paths[i]);
    // Inclusive, unlike overlap(): a control may reach right up to the card's edge.
    EXPECT_TRUE(a.min.x >= c.min.x && a.max.x <= c.max.x && a.min.y >= c.min.y && a.max.y <= c.max.y)
        << paths[i] << " reaches off " << card;
    for (size_t j = i + 1; j < paths.size(); ++j) {
      // Skips a pair when the later path lies below the earlier one, at any depth, so a parent
      // must be listed before its children. The added slash keeps a sibling whose name merely
      // starts the same from being skipped.
      if (paths[j].rfind(paths[i] + "/", 0) == 0) continue;
      EXPECT_FALSE(overlap(a, worldBox(g, paths[j]))) << paths[i] << " overlaps " << paths[j];
    }
  }
}

TEST(PanelLayout, MenuSettingsControlsEachHaveTheirOwnPlace) {
  GameHarness g;
  g.start(1);
  g.frames(2);
  g.press("/MenuCanvas/MainMenuPanel/SettingsButton");
  g.frames(30);
  const std::string p = "/MenuCanvas/SettingsPanel/";
  // VolumeSlider, Graphics and MusicAndLanguage are siblings of Panel and not its children, so
  // their place on the card is a matter of measured position, not of the hierarchy.
  expectLaidOut(
      g, p + "Panel",
      {p + "Panel/Header", p + "VolumeSlider", p + "VolumeSlider/Handle", p + "Panel/VibrationOff", p + "Graphics",
       p + "MusicAndLanguage", p + "MusicAndLanguage/MusicSlider/Handle", p + "MusicAndLanguage/LanguageButton",
       p + "Panel/GhostSwitch", p + "Panel/AuthorGhostSwitch", p + "Panel/DoneButton"});
  // The rows' own buttons are pressable (nothing drawn over them).
  for (const char* b : {"Graphics/Low", "Graphics/Medium", "Graphics/High", "MusicAndLanguage/LanguageButton",
                        "Panel/GhostSwitch", "Panel/AuthorGhostSwitch"})
    g.press(p + b);
}

TEST(PanelLayout, DrivingSettingsAndHudEachHaveTheirOwnPlace) {
  GameHarness g;
  g.start(2);
  g.simulate(5.0);
  // The HUD: timer, speed readout, level label and the top-right buttons apart.
  const std::vector<std::string> hud = {"/GameplayCanvas/RunTime",        "/DrivingCanvas/Controls/Speed",
                                        "/GameplayCanvas/LevelLabel",     "/GameplayCanvas/PauseButton",
                                        "/GameplayCanvas/SettingsButton", "/GameplayCanvas/ResetButton"};
  // The HUD has no card to stay on and no nested paths, so plain pairs are enough. It is measured
  // before the settings panel opens.
  for (size_t i = 0; i < hud.size(); ++i)
    for (size_t j = i + 1; j < hud.size(); ++j)
      EXPECT_FALSE(overlap(worldBox(g, hud[i]), worldBox(g, hud[j]))) << hud[i] << " overlaps " << hud[j];

  g.script("call GameManagerSc.settingBtn");
  g.simulate(1.0);
  const std::string p = "/PanelCanvas/SettingsPanel/";
  expectLaidOut(
      g, p + "Card",
      {p + "Card/Title", p + "Card/VolumeSlider", p + "Card/VolumeSlider/Handle", p + "Card/VibrationOff",
       p + "Card/Scheme0", p + "Card/Scheme1", p + "Card/Scheme2", p + "Card/Graphics", p + "MusicAndLanguage",
       p + "MusicAndLanguage/MusicSlider/Handle", p + "MusicAndLanguage/LanguageButton", p + "Card/Done",
       p + "Card/GhostSwitch", p + "Card/AuthorGhostSwitch"});
  // The three preset buttons are missing from the list above, where Graphics stands as one block,
  // so these presses are their own check.
  for (const char* b : {"Card/Graphics/Low", "Card/Graphics/Medium", "Card/Graphics/High",
                        "MusicAndLanguage/LanguageButton", "Card/GhostSwitch", "Card/AuthorGhostSwitch"})
    g.press(p + b);
}

}  // namespace
