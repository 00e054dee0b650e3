#pragma once
/// The program around a game: command line, the window or headless loop, scenario scripts.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/app/game_session.h"
#include "engine/app/scenario_runner.h"
#include "engine/core/result.h"

namespace vorn {

struct AppOptions {
  bool help = false;
  bool version = false;
  bool helpScript = false;
  bool headless = false;
  bool demo = false;
  bool fullscreen = false;
  /// A script through the real sound device, its frames paced to real time.
  bool sound = false;
  std::string lang;  ///< "zh", "en" or empty (the system locale)
  std::optional<double> seconds;
  std::filesystem::path dataDir;
  std::filesystem::path assetRoot;
  std::string script;
  std::string screenshot;
  std::string ads;
  std::string quality;  ///< "low", "medium" or "high": this run's graphics preset
  long frames = -1;     ///< in a window: quit after this many frames (benchmarks)
  int width = 1280;
  int height = 720;
};

/// Reads the command line; a bad argument fails with a message naming it.
Result<AppOptions> parseCommandLine(const std::vector<std::string>& args);
/// The --help text.
std::string commandLineHelp(const std::string& program);

/// What the game plugs into the program.
struct GameDescription {
  std::string name;     ///< "Vorn Stunt"
  std::string version;  ///< printed by --version
  /// Files under the asset root the game cannot start without (the scenes are checked too).
  std::vector<std::string> requiredFiles;
  std::vector<std::string> scenes;   ///< scene file per build index
  GameSession::Configure configure;  ///< adds the game's systems to a session
  /// Adds the game's own scenario commands (driving, ads) to a runner.
  std::function<void(ScenarioRunner&, std::function<GameSession&()>)> scriptCommands;
  /// Runs the game in a window until it quits; returns the exit code. Null: no window.
  std::function<int(GameSession&, const AppOptions&)> runWindow;
  /// A scenario script under the asset root that --demo plays, narrating with "say".
  std::string demoScript;
  /// Draws the current frame offscreen into a PNG (--screenshot).
  std::function<bool(GameSession&, const std::string&, int, int)> screenshot;
};

/// Covers the screen with "the game's files are damaged:" and `why` (kept across loads).
void showDamagedPanel(Runtime& rt, const std::string& why);

/// True once SIGINT or SIGTERM arrived: every loop finishes its frame and ends, exit code 0.
bool stopRequested();

/// Runs the program: parses `argv`, then the window, headless loop or script. Returns the
/// process exit code.
int runApp(int argc, char** argv, const GameDescription& game);

/// Runs a scenario script against fresh sessions built from `options`; 0 when every
/// expectation held.
int runScript(const std::string& path, const SessionOptions& options, const GameDescription& game);

}  // namespace vorn
