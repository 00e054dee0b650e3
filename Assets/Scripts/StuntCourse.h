#pragma once
// One level's course, built from its file the first time the level is shown: the road and
// decoration meshes, the road's collision mesh, the trigger zones with the tags the car's
// scripts react to, the finish marker's place, and the line for the reference driver.
// Only the shown level is built, so the driving scene loads as fast with twenty levels as
// with one.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/component.h"
#include "engine/reflect/type_builder.h"

class CourseGeometry;

class StuntCourse : public vorn::Component {
 public:
  /// The course file, from the asset root ("Assets/Levels/course_01.json").
  std::string course;
  /// The finish marker of this level (the display car stands there at the finish).
  vorn::Ref<vorn::SceneObject> finishMarker;
  /// The orbiting finish camera, moved to the marker with it.
  vorn::Ref<vorn::SceneObject> finishCamera;
  /// The drivable cars: each air-drag zone gets one drag script per car.
  std::vector<vorn::Ref<vorn::SceneObject>> cars;

  /// Folder that holds Assets/; the game sets it when its session starts.
  static std::filesystem::path assetRoot;

  void onEnable() override;

  /// The built course, or nullptr before the first enable or after an error.
  const CourseGeometry* geometry() const { return geometry_.get(); }

  static void describe(vorn::TypeBuilder<StuntCourse>& t);

 private:
  void build();

  bool tried_ = false;
  std::shared_ptr<const CourseGeometry> geometry_;
};
