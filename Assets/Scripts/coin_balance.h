#pragma once
// Every pay-out into "coins" goes through here.
#include <climits>

#include "Assets/Scripts/pref_keys.h"
#include "engine/prefs/prefs.h"

namespace coins {

/// Adds `amount` to "coins", held within the int range: a balance near the top must not wrap
/// round to a debt. The store adds it to the saved balance when the frame commits, so coins
/// another game on the same save spent or earned meanwhile are not written over.
inline void addCoins(vorn::Prefs& prefs, int amount) { prefs.addInt(prefkeys::kCoins, amount); }

/// Takes `price` from prefkeys::kCoins for a purchase the cached balance covers. At commit the saved
/// balance must still cover it, or the whole purchase is dropped: never half a purchase.
inline void spendCoins(vorn::Prefs& prefs, int price) { prefs.addInt(prefkeys::kCoins, -price, 0); }

}  // namespace coins
