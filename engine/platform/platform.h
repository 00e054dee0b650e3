#pragma once
/// Device services behind one interface: vibration, screen sleep, quit, web addresses, the
/// app's identifier, the clipboard and the Java bridge.
#include <string>
#include <string_view>

#include "engine/platform/java_bridge.h"

namespace vorn {

/// How long the screen may stay idle before it dims.
enum class ScreenSleep { Never, System };

/// True for an http or https address with a host and no spaces or control characters: the
/// only kind openUrl hands on.
bool isOpenableUrl(std::string_view url);

class Platform {
 public:
  /// The identifier a fresh platform reports.
  static constexpr const char* kDefaultAppIdentifier = "com.vornstunt.game";

  virtual ~Platform() = default;

  /// Vibrates the device once.
  virtual void vibrate() = 0;
  virtual void setScreenSleepTimeout(ScreenSleep sleep) = 0;

  /// Asks the app to end. It takes effect after the running handler and after the frame's
  /// end (so later steps and the prefs commit still run): the runtime reads quitRequested().
  void requestQuit() { quit_ = true; }
  bool quitRequested() const { return quit_; }

  /// Opens a web address in the browser. Anything but http/https is refused with an error
  /// line (it could name a local program or file). Returns whether it was handed on.
  bool openUrl(std::string_view url);

  /// The app's package identifier, a setting.
  const std::string& appIdentifier() const { return appIdentifier_; }
  void setAppIdentifier(std::string id) { appIdentifier_ = std::move(id); }

  virtual void setClipboard(std::string_view text) = 0;
  virtual std::string getClipboard() const = 0;

  virtual JavaBridge& javaBridge() = 0;

 protected:
  /// Opens an address already checked by isOpenableUrl.
  virtual bool openCheckedUrl(const std::string& url) = 0;

 private:
  bool quit_ = false;
  std::string appIdentifier_ = kDefaultAppIdentifier;
};

}  // namespace vorn
