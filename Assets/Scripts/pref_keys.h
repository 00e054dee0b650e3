#pragma once
// Every preferences key the game stores, in one place. The values are the stored strings:
// changing one loses the players' saved progress.
#include <string>

namespace prefkeys {

inline constexpr const char* kCoins = "coins";                            ///< int: the coin balance
inline constexpr const char* kStuntLevel = "stuntLevel";                  ///< int: the level picked, 0..19
inline constexpr const char* kStuntLevelComplete = "stuntlevelcomplete";  ///< int: the newest level open
inline constexpr const char* kCurrentStuntCar = "currentstuntcar";        ///< int: the car picked in the garage
inline constexpr const char* kMaxSound = "MaxSound";                      ///< float: the master volume, 0..1
inline constexpr const char* kVibration = "off";                          ///< int: 1 when vibration is on
inline constexpr const char* kControlScheme = "vornsetting";              ///< int: 0 buttons, 1 tilt, 2 wheel

/// int: 1 once the car named `carName` is bought.
inline std::string carOwned(const std::string& carName) { return carName; }
/// int: the car's saved price (0 once bought).
inline std::string carPrice(const std::string& carName) { return carName + "pricce"; }

}  // namespace prefkeys
