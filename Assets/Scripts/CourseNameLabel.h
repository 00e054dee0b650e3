#pragma once
// Shows a course's name on the label beside it: a level button's course, read from its file
// when the menu starts, or in the driving scene the shown level's, until the countdown frees
// the car. Long names are set smaller to fit.
#include <string>

#include "engine/core/component.h"
#include "engine/reflect/type_builder.h"

class CourseNameLabel : public vorn::Component {
 public:
  /// The course file from the asset root; empty: the level shown in the driving scene.
  std::string course;
  /// Width the name must fit in, reference units (0: the label's own size is kept).
  float fitWidth = 0.f;
  /// Hides the label once the countdown has freed the player car.
  bool untilRelease = false;

  void start() override;
  void update() override;

  static void describe(vorn::TypeBuilder<CourseNameLabel>& t);

 private:
  void show(const std::string& name);
  bool shown_ = false;
  float fontSize_ = 0.f;
};
