/*
 * Serves device requests through SDL, with the browser's own sharing used in Emscripten builds.
 * Shares arrive through the callback the constructor gives the simulated Java bridge, and outside
 * the browser they end in setClipboard(). Clipboard calls depend on the video layer: clipboard_
 * stands in for the system's clipboard when that layer is not running.
 */
#include "engine/platform/desktop_platform.h"

#include <SDL.h>
#ifdef __EMSCRIPTEN__
#include <emscripten.h>
// EM_ASM names its arguments $0, $1.
#pragma clang diagnostic ignored "-Wdollar-in-identifier-extension"
#endif

#include "engine/core/log.h"

namespace vorn {

namespace {
constexpr Uint32 kRumbleMs = 400;
bool videoRuns() { return SDL_WasInit(SDL_INIT_VIDEO) != 0; }
}  // namespace

DesktopPlatform::DesktopPlatform(bool launchBrowser) : launchBrowser_(launchBrowser) {
  bridge_.setOnStartActivity([this](const StartedActivity& a) {
#ifdef __EMSCRIPTEN__
    // The browser's share sheet where there is one, else its clipboard.
    clipboard_ = a.text;
    // A page without vornShare yields 0. Here 1 means the share sheet took the text, 2 means it
    // went to the clipboard, and other values are logged as neither.
    const int how = EM_ASM_INT({ return Module.vornShare ? Module.vornShare(UTF8ToString($0)) : 0; }, a.text.c_str());
    if (how == 1) {
      logInfo("share: the browser's share sheet; request: " + a.description);
      return;
    }
    logInfo(std::string("share: no share sheet in this browser; ") +
            (how == 2 ? "the text is on the clipboard" : "the clipboard is not reachable either") +
            "; request: " + a.description);
    return;
#endif
    // An empty share leaves the current clipboard text alone.
    if (!a.text.empty()) setClipboard(a.text);
    logInfo("share: no share sheet on this system; " +
            std::string(a.text.empty() ? "nothing to copy" : "the text is on the clipboard") +
            "; request: " + a.description);
  });
}

void DesktopPlatform::vibrate() {
  // Without the controller subsystem there are no pads to ask, so the call does nothing.
  if (!SDL_WasInit(SDL_INIT_GAMECONTROLLER)) return;
  for (int i = 0; i < SDL_NumJoysticks(); ++i) {
    if (!SDL_IsGameController(i)) continue;
    // Only pads the app has opened: opening one here would steal it from the input layer.
    if (SDL_GameController* pad = SDL_GameControllerFromInstanceID(SDL_JoystickGetDeviceInstanceID(i)))
      SDL_GameControllerRumble(pad, 0xFFFF, 0xFFFF, kRumbleMs);
  }
}

void DesktopPlatform::setScreenSleepTimeout(ScreenSleep sleep) {
  if (sleep == ScreenSleep::Never)
    SDL_DisableScreenSaver();
  else
    SDL_EnableScreenSaver();
}

void DesktopPlatform::setClipboard(std::string_view text) {
  // The copy comes first: it gives SDL the terminated string a string_view may lack, and it is
  // what getClipboard() returns without video.
  clipboard_ = text;
  if (videoRuns() && SDL_SetClipboardText(clipboard_.c_str()) != 0)
    logError(std::string("clipboard: cannot set the text (") + SDL_GetError() + ")");
}

std::string DesktopPlatform::getClipboard() const {
  if (!videoRuns()) return clipboard_;
  char* text = SDL_GetClipboardText();
  std::string out = text ? text : "";
  // SDL allocates the returned text, so it must be freed with SDL_free after the copy into out.
  SDL_free(text);
  return out;
}

bool DesktopPlatform::openCheckedUrl(const std::string& url) {
  if (!launchBrowser_) {
    logInfo("openUrl: " + url);
    // Reports success although only a log line was written, so callers behave as they do with a
    // browser.
    return true;
  }
  // SDL starts the desktop's opener directly with the address as one argument: no shell.
  if (SDL_OpenURL(url.c_str()) != 0) {
    logError("openUrl: cannot open \"" + url + "\" (" + SDL_GetError() + ")");
    return false;
  }
  return true;
}

}  // namespace vorn
