#pragma once
// Every pay-out into "coins" goes through here.
#include <climits>

#include "Assets/Scripts/pref_keys.h"
#include "engine/prefs/prefs.h"

namespace coins {

/// Adds `amount` to "coins", held within the int range: a balance near the top must not wrap
/// round to a debt.
inline void addCoins(vorn::Prefs& prefs, int amount) {
  const long long sum = static_cast<long long>(prefs.getInt(prefkeys::kCoins, 0)) + amount;
  prefs.setInt(prefkeys::kCoins, static_cast<int>(sum > INT_MAX ? INT_MAX : (sum < INT_MIN ? INT_MIN : sum)));
}

}  // namespace coins
