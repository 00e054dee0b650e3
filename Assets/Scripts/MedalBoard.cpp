/*
 * Walks through the levels once at start, turning each saved best time and its course targets into
 * a medal. Each earned medal is added to the total, then drawn with the time on the level's button
 * if the level selection has one. Nothing is refreshed later, so a new best shows only when
 * start() runs again.
 */
#include "Assets/Scripts/MedalBoard.h"

#include "Assets/Scripts/RunTimer.h"
#include "Assets/Scripts/StuntCourse.h"
#include "Assets/Scripts/Vorn_LevelSelection.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/prefs/prefs.h"

namespace {

constexpr int kLevels = 20;

// Position and size are applied only if the new object has a rect transform.
vorn::SceneObject& uiChild(vorn::Runtime& rt, vorn::SceneObject& parent, const char* name, const glm::vec2& at,
                           const glm::vec2& size) {
  vorn::SceneObject& o = rt.createObject(name, &parent, true);
  if (auto* r = o.rectTransform()) {
    r->setAnchoredPosition(at);
    r->setSizeDelta(size);
  }
  return o;
}

}  // namespace

void MedalBoard::start() {
  auto& rt = runtime();
  const Vorn_LevelSelection* selection = rt.findFirst<Vorn_LevelSelection>(true);
  int count = 0;
  medals_.assign(kLevels, Medal::None);
  for (int level = 0; level < kLevels; ++level) {
    const int best = rt.prefs().getInt(RunTimer::bestKey(level));
    CourseMedals targets;
    // The course file is read only for levels with a best time, since the others earn no medal
    // whatever the targets. If loading fails the targets keep their defaults, and the level still
    // earns at least bronze.
    if (best > 0) {
      std::string error;
      auto plan = CourseFile::load((StuntCourse::assetRoot / MedalRules::courseFile(level)).string(), error);
      if (plan)
        targets = plan->medals;
      else
        vorn::logError("medals: " + error);
    }
    const Medal medal = MedalRules::medalFor(best, targets);
    medals_[static_cast<size_t>(level)] = medal;
    // The medal's enum value is its worth: bronze adds 1, gold 3 and author 4. Reordering Medal
    // would change the total.
    count += static_cast<int>(medal);
    // This comes after the count, so a missing level selection or button hides the badge but not
    // the medal's share of the total.
    if (medal == Medal::None || !selection || static_cast<size_t>(level) >= selection->vornlevelselection.size())
      continue;
    vorn::SceneObject* button = selection->vornlevelselection[static_cast<size_t>(level)].get();
    // On the button's slot, beside the markers the level selection switches.
    vorn::SceneObject* slot = button && button->parent() ? button->parent() : button;
    // The slot is null only when the button is, so button can be used below.
    if (!slot) continue;
    auto& badge = uiChild(rt, *slot, "Medal", {38.f, 30.f}, {26.f, 26.f}).addComponent<vorn::Image>();
    badge.shape = vorn::ImageShape::Circle;
    badge.color = RunTimer::medalColor(medal);
    badge.outline = 2.f;
    badge.raycastTarget = false;
    // The best time takes the place of the button's "LEVEL" caption.
    if (vorn::SceneObject* caption = rt.find(button->path() + "/Open/Caption")) caption->setActive(false);
    auto& time = uiChild(rt, *slot, "Best", {0.f, -30.f}, {112.f, 24.f}).addComponent<vorn::Label>();
    time.setText(RunTimer::format(best));
    time.fontSize = 17.f;
    time.bold = true;
    time.outline = 2.f;
  }
  if (auto* l = medalCount.get()) l->setText(std::to_string(count));
}

void MedalBoard::describe(vorn::TypeBuilder<MedalBoard>& t) { t.field("medalCount", &MedalBoard::medalCount); }

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<MedalBoard>("MedalBoard");
