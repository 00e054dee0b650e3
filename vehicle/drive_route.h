#pragma once
/// The line the reference driver follows on the course shown now. Whatever builds the course
/// puts one on the course's object and gives it a way to make the line for a car (launch
/// speeds depend on the car); the package itself knows nothing of courses.
#include <functional>
#include <vector>

#include "engine/core/component.h"
#include "vehicle/autopilot.h"

namespace vorn {

class Runtime;

class DriveRoute final : public Component {
 public:
  using LineFor = std::function<std::vector<DrivePoint>(const CarParams&)>;

  void setLine(LineFor lineFor) { lineFor_ = std::move(lineFor); }
  bool hasLine() const { return static_cast<bool>(lineFor_); }
  /// The line for a car with `car`'s data; empty when none was given.
  std::vector<DrivePoint> lineFor(const CarParams& car) const {
    return lineFor_ ? lineFor_(car) : std::vector<DrivePoint>{};
  }

  /// The first active route of the scene that has a line, or nullptr.
  static DriveRoute* shown(Runtime& rt);

 private:
  LineFor lineFor_;
};

}  // namespace vorn
