#pragma once
/// The desktop's device services, on SDL: the browser, the clipboard, the screen saver and
/// game-pad rumble for vibration.
#include "engine/platform/platform.h"

namespace vorn {

class DesktopPlatform final : public Platform {
 public:
  /// `launchBrowser` false (headless runs) logs each address instead of opening it.
  explicit DesktopPlatform(bool launchBrowser = true);

  /// Rumbles every open game pad briefly; nothing without one.
  void vibrate() override;
  void setScreenSleepTimeout(ScreenSleep sleep) override;
  /// SDL's clipboard when the video layer runs, else one kept in the process.
  void setClipboard(std::string_view text) override;
  std::string getClipboard() const override;
  /// Simulated: a share puts its text on the clipboard and logs the request.
  SimulatedJavaBridge& javaBridge() override { return bridge_; }

 protected:
  bool openCheckedUrl(const std::string& url) override;

 private:
  bool launchBrowser_;
  std::string clipboard_;
  SimulatedJavaBridge bridge_;
};

}  // namespace vorn
