/*
 * Puts a course's name on the label of the same object. With a course file set, start() loads it
 * once and update() does nothing; with none, update() looks each frame for the scene's course
 * until a name is shown, then may hide the object when the car is freed.
 */
#include "Assets/Scripts/CourseNameLabel.h"

#include <algorithm>

#include "Assets/Scripts/StuntCourse.h"
#include "courses/CourseFile.h"
#include "courses/CourseGeometry.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/core/scene_object.h"
#include "engine/physics/rigidbody.h"
#include "engine/ui/widgets.h"
#include "vehicle/vehicle_controller.h"

namespace {
constexpr float kGlyphWidth = 0.56f;  // of the font size, for the bold Latin face on average
}

void CourseNameLabel::start() {
  // Kept before any name is set, as show() shrinks from this size.
  if (auto* label = object().getComponent<vorn::Label>()) fontSize_ = label->fontSize;
  if (course.empty()) return;
  std::string error;
  const auto plan = CourseFile::load((StuntCourse::assetRoot / course).string(), error);
  if (!plan) {
    vorn::logError(object().path() + ": CourseNameLabel: " + error);
    return;
  }
  show(plan->name);
}

void CourseNameLabel::show(const std::string& name) {
  auto* label = object().getComponent<vorn::Label>();
  if (!label || name.empty()) return;
  label->setText(name);
  // A width of 224 and 20 characters give 224 / (0.56 * 20) = 20, used unless the label's own size
  // is smaller. size() counts bytes, so accented UTF-8 letters count more than once.
  if (fitWidth > 0.f) label->fontSize = std::min(fontSize_, fitWidth / (kGlyphWidth * static_cast<float>(name.size())));
  shown_ = true;
}

void CourseNameLabel::update() {
  if (!course.empty()) return;
  // The geometry may not exist yet, so this is tried again each frame.
  if (!shown_)
    if (auto* c = runtime().findFirst<StuntCourse>(); c && c->geometry()) show(c->geometry()->plan().name);
  if (!untilRelease) return;
  // A body with no frozen axes is the sign that the countdown is over.
  if (auto* vc = runtime().findFirst<vorn::VehicleController>())
    if (auto* rb = vc->rigidbody(); rb && rb->constraints() == vorn::kFreezeNone) object().setActive(false);
}

void CourseNameLabel::describe(vorn::TypeBuilder<CourseNameLabel>& t) {
  t.field("course", &CourseNameLabel::course);
  t.field("fitWidth", &CourseNameLabel::fitWidth);
  t.field("untilRelease", &CourseNameLabel::untilRelease);
}

// Registered next to the class: scene files, buttons and timed calls find it by name.
static const vorn::TypeInfo& kRegistered = vorn::registerType<CourseNameLabel>("CourseNameLabel");
