/*
 * Picks the save folder: an explicit override first, then the environment, then a relative folder.
 */
#include "engine/prefs/data_dir.h"

#include <cstdlib>

namespace vorn {

std::filesystem::path defaultDataDir(const char* xdgDataHome, const char* home) {
  // The first test guards against null before reading a character. With XDG_DATA_HOME=data and
  // HOME=/home/u, the result is /home/u/.local/share/vornstunt.
  if (xdgDataHome && *xdgDataHome && std::filesystem::path(xdgDataHome).is_absolute()) {
    return std::filesystem::path(xdgDataHome) / "vornstunt";
  }
  if (home && *home) return std::filesystem::path(home) / ".local" / "share" / "vornstunt";
  return std::filesystem::path("vornstunt-data");
}

std::filesystem::path dataDir(const std::filesystem::path& override) {
  if (!override.empty()) return override;
  return defaultDataDir(std::getenv("XDG_DATA_HOME"), std::getenv("HOME"));
}

std::filesystem::path prefsPath(const std::filesystem::path& dataDir) { return dataDir / "prefs.db"; }

}  // namespace vorn
