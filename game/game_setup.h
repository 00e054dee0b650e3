#pragma once
// How Vorn Stunt plugs into the engine's program: its scenes, its systems and its script
// commands.
#include "engine/app/app.h"

namespace vornstunt {

/// Scene files by build index: boot, menu, driving.
const std::vector<std::string>& sceneFiles();
/// Adds the game's systems (ads, tweens, physics, drawing) to a session.
void configureSession(vorn::GameSession& session);
/// The whole description handed to vorn::runApp.
vorn::GameDescription describeGame();

}  // namespace vornstunt
