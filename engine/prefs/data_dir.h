#pragma once
/// Where save data lives.
#include <filesystem>

namespace vorn {

/// The default folder of save data: $XDG_DATA_HOME/vornstunt, else ~/.local/share/vornstunt.
/// `xdgDataHome`/`home` are those variables (nullptr when unset); a relative or empty
/// XDG_DATA_HOME is ignored, as the base-directory rules ask. Without either, "vornstunt-data"
/// in the current folder.
std::filesystem::path defaultDataDir(const char* xdgDataHome, const char* home);
/// The folder of save data: `override` (from --data-dir) when not empty, else the default
/// read from the environment.
std::filesystem::path dataDir(const std::filesystem::path& override = {});
/// The preferences database inside a data folder.
std::filesystem::path prefsPath(const std::filesystem::path& dataDir);

}  // namespace vorn
