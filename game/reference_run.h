#pragma once
// The reference driver's run of a level in the real driving scene, headless: the record the
// run timer keeps of it. The medal targets come from these runs, and they are the records
// the determinism tests replay.
#include <filesystem>
#include <optional>
#include <string>

#include "Assets/Scripts/RunRecord.h"

namespace vornstunt {

/// Drives level `level` (0..19) with car 0 and the reference driver from the scene's start;
/// nothing when it does not reach the finish within `limitSeconds` of game time (`error` says why).
std::optional<RunRecord> referenceRun(const std::filesystem::path& assetRoot, int level, std::string& error,
                                      double limitSeconds = 300.0);

}  // namespace vornstunt
