#pragma once
/// The scenario script's ad commands and expectations, for the scenario runner to call.
#include <optional>
#include <string>
#include <vector>

#include "ads/ad_network.h"

namespace vorn::ads {

/// Runs the words after "ads": `fill KIND F`, `latency KIND SECONDS`, `fail-load KIND [0|1]`,
/// `fail-open KIND [0|1]`, `adapter NAME ready|not-ready`, `earn`, `close`, `set SETTINGS`.
/// KIND: banner, interstitial0, interstitial1, rewarded (or interstitial for both slots).
/// Returns a message saying what is wrong, or nullopt when done.
std::optional<std::string> runAdsCommand(AdNetwork& network, const std::vector<std::string>& words);

/// Checks the words after "ad": `banner visible|hidden`, `showing interstitial0|interstitial1|
/// rewarded|none`, `loaded KIND`, `not-loaded KIND`, `shown KIND count OP N` (OP one of == !=
/// < <= > >=), `consent KEY == true|false`. Returns the failure (or a usage error), or nullopt.
std::optional<std::string> checkAdExpectation(const AdNetwork& network, const std::vector<std::string>& words);

}  // namespace vorn::ads
