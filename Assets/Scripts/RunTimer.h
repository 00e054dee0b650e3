#pragma once
// The run timer of the driving scene: counts the fixed steps from the car's release to the
// finish (game time, so a pause or a slow-motion zone cannot cheat it), shows them on the
// HUD, records the run as it goes, and at the finish keeps the best time and its record in
// the preferences (the same frame, so the same commit, as the finish reward) and fills the
// level-complete panel's best time and medal.
#include <memory>
#include <string>

#include "Assets/Scripts/GhostRun.h"
#include "Assets/Scripts/MedalRules.h"
#include "Assets/Scripts/RunRecord.h"
#include "engine/reflect/type_builder.h"
#include "engine/ui/widgets.h"
#include "vehicle/vehicle_controller.h"

class RunTimer : public vorn::Component {
 public:
  static vorn::Ref<RunTimer> instance;

  vorn::Ref<vorn::Label> timerLabel;         ///< HUD: "0:41.23"
  vorn::Ref<vorn::Label> bestLabel;          ///< level-complete panel: "best 0:41.23"
  vorn::Ref<vorn::SceneObject> newBestMark;  ///< shown when this run beat the best
  vorn::Ref<vorn::Label> runLabel;           ///< "this run 0:43.10", shown when it did not
  vorn::Ref<vorn::Label> medalLabel;         ///< the medal earned
  vorn::Ref<vorn::Image> medalImage;         ///< its colour
  vorn::Ref<vorn::Label> nextLabel;          ///< the next target

  RunTimer();
  ~RunTimer() override;
  void start() override;
  void update() override;
  void onDestroy() override;

  // What the car's scripts tell the recorder, as they do it.
  void noteFinish();
  void noteRespawn(const glm::vec3& position, const glm::quat& rotation);
  void notePlace(const glm::vec3& position, const glm::quat& rotation);
  void notePush(const glm::vec3& force, const glm::quat& rotation);
  /// A booster pushed `car` along `direction` up to `speed` before the coming step.
  void noteBoost(const vorn::SceneObject& car, const glm::vec3& direction, float speed);

  /// Fixed steps since the release (stops at the finish).
  int steps() const { return static_cast<int>(record_.steps.size()); }
  double seconds() const { return record_.seconds(); }
  bool released() const { return recording_; }
  bool finished() const { return finished_; }
  /// The run so far (the whole run after the finish).
  const RunRecord& record() const { return record_; }
  /// The car being recorded, once the run has a car.
  vorn::VehicleController* car() const { return car_.get(); }
  /// The recorded car's body as it was at the release (for replays once the car is gone).
  const GhostCarBody& carBody() const { return carBody_; }
  /// Keeps what the car is given for the step about to run (inside every physics step).
  void recordStep();

  /// "m:ss.cc" for a number of steps (hundredths cut, as a stopwatch does).
  static std::string format(int steps);
  /// The keys of a level's best time (int, steps of 1/120 s) and its record (blob).
  static std::string bestKey(int level);
  static std::string recordKey(int level);
  static vorn::Color medalColor(Medal medal);
  /// The medal targets of the course shown now (zero when it has none).
  CourseMedals targets();

  static void describe(vorn::TypeBuilder<RunTimer>& t);

 private:
  struct Listener;
  void showResult(int level, int best, bool improved);

  std::unique_ptr<Listener> listener_;
  vorn::PhysicsWorld* world_ = nullptr;
  vorn::Ref<vorn::VehicleController> car_;
  RunRecord record_;
  GhostCarBody carBody_;
  bool recording_ = false;
  bool finished_ = false;
  std::string shown_;
};
