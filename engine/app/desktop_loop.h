#pragma once
/// The window: SDL events into the runtime's input, the frame clock, fullscreen and
/// screenshots.
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "engine/app/app.h"
#include "engine/render/picture.h"

namespace vorn {

class GlContext;

/// What the game's drawing plugs into the window loop.
struct WindowHooks {
  /// Called once the GL context exists (create the renderer and its system here).
  std::function<void(GlContext&)> attach;
  /// Shows the frame the draw step produced.
  std::function<void(GlContext&)> present;
  /// Writes the last frame as a PNG; false on failure.
  std::function<bool(const std::string&)> screenshot;
  /// Called before the context goes away.
  std::function<void()> detach;
  /// The window's icon (RGBA); none keeps the system's default.
  std::function<Picture()> icon;
};

/// Opens the window and runs frames until the game quits. Returns the exit code.
int runWindowLoop(GameSession& session, const AppOptions& options, const WindowHooks& hooks);

/// Where F12 saves a shot taken at `when`: "vornstunt-YYYYmmdd-HHMMSS.png" in `dir`, with
/// "-2", "-3", ... added when that name is taken.
std::string screenshotPath(const std::filesystem::path& dir, std::time_t when);

}  // namespace vorn
