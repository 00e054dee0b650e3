#pragma once
/// A platform for tests: nothing leaves the process; everything asked is remembered.
#include <vector>

#include "engine/platform/platform.h"

namespace vorn {

class RecordingPlatform final : public Platform {
 public:
  /// A share started through the bridge puts its text on the clipboard, as on the desktop.
  RecordingPlatform();

  void vibrate() override { ++vibrations_; }
  void setScreenSleepTimeout(ScreenSleep sleep) override { screenSleep_ = sleep; }
  void setClipboard(std::string_view text) override { clipboard_ = text; }
  std::string getClipboard() const override { return clipboard_; }
  SimulatedJavaBridge& javaBridge() override { return bridge_; }

  int vibrations() const { return vibrations_; }
  /// The last address opened, or empty.
  std::string lastUrl() const { return urls_.empty() ? std::string() : urls_.back(); }
  /// Every address opened, in order (refused ones are not).
  const std::vector<std::string>& urls() const { return urls_; }
  ScreenSleep screenSleep() const { return screenSleep_; }
  /// Activities started through the bridge.
  const std::vector<StartedActivity>& startedActivities() const { return started_; }
  /// Forgets the counts (vibrations, addresses, started activities, bridge calls).
  void mark();

 protected:
  bool openCheckedUrl(const std::string& url) override;

 private:
  int vibrations_ = 0;
  std::vector<std::string> urls_;
  std::string clipboard_;
  ScreenSleep screenSleep_ = ScreenSleep::System;
  SimulatedJavaBridge bridge_;
  std::vector<StartedActivity> started_;
};

}  // namespace vorn
