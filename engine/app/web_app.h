#pragma once
/// The program in a browser page: the page's storage, its address bar (scenario scripts,
/// save stores) and its events (hidden tab, device orientation) around the same game.
#include "engine/app/app.h"

namespace vorn {

/// Hands control to the page, which mounts storage and then starts the game or a script.
int runWebApp(const GameDescription& game);

}  // namespace vorn
