#pragma once
// One entry per loader of outside data. Each takes any bytes and must return without a
// crash, a hang or undefined behaviour; bad data is a refused load, nothing more.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace vorn::fuzz {

using Target = int (*)(const uint8_t* data, size_t size);

int sceneFile(const uint8_t* data, size_t size);       ///< a scene file, built into the game's runtime
int courseFile(const uint8_t* data, size_t size);      ///< a course file, read and built into geometry
int rosterFile(const uint8_t* data, size_t size);      ///< the car roster
int wavFile(const uint8_t* data, size_t size);         ///< a sound clip
int fontFile(const uint8_t* data, size_t size);        ///< a font face, glyphs drawn at a few sizes
int scenarioScript(const uint8_t* data, size_t size);  ///< a scenario script, run on the game
int prefsDatabase(const uint8_t* data, size_t size);   ///< the save file, opened, changed, committed

/// The target named `name` ("scene", "course", ...), or null.
Target byName(std::string_view name);

}  // namespace vorn::fuzz
