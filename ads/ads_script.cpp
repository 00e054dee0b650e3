/*
 * Runs the ad lines of a scenario against an AdNetwork: runAdsCommand changes settings or ends a
 * showing ad, and checkAdExpectation compares the network's state with what the line claims. Both
 * take the line already split into words and return nullopt on success, or a message that starts
 * with the line itself. The branches test the first word together with the word count, so a known
 * command with the wrong number of words falls through to the usage text at the end. Neither
 * function moves the network clock, so answers that wait on latency need ticks between the lines.
 */
#include "ads/ads_script.h"

#include <charconv>
#include <cmath>

namespace vorn::ads {

namespace {

std::string joined(const std::vector<std::string>& words) {
  std::string s;
  for (const auto& w : words) s += (s.empty() ? "" : " ") + w;
  return s;
}

// As strict as the settings parser: trailing characters, an empty word, "inf" and "nan" give
// nullopt.
std::optional<double> number(const std::string& v) {
  double out = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(out)) return std::nullopt;
  return out;
}

// Narrower than the flags in a settings string: "yes" and "no" are not accepted here.
std::optional<bool> flag(const std::string& v) {
  if (v == "1" || v == "true" || v == "on") return true;
  if (v == "0" || v == "false" || v == "off") return false;
  return std::nullopt;
}

// KIND, with "interstitial" meaning both slots when `allowBoth`.
std::vector<AdKind> kinds(const std::string& word, bool allowBoth) {
  if (allowBoth && word == "interstitial") return {AdKind::Interstitial0, AdKind::Interstitial1};
  if (auto k = parseAdKind(word)) return {*k};
  return {};
}

// The script runner hands a quoted word over with its leading quote only ("\"gdpr.consent");
// a word still wearing both quotes is taken too.
std::string unquote(const std::string& s) {
  // "\"gdpr.consent" becomes gdpr.consent. A lone quote is both first and last character, so the
  // size test below keeps it out of the two-quote case and it ends up empty.
  if (s.empty() || s.front() != '"') return s;
  if (s.size() >= 2 && s.back() == '"') return s.substr(1, s.size() - 2);
  return s.substr(1);
}

const char* kKinds = "banner, interstitial0, interstitial1 or rewarded";

}  // namespace

// Values are checked before the first setter is called, so a refused command leaves the network as
// it was, even when it names both interstitial slots.
std::optional<std::string> runAdsCommand(AdNetwork& network, const std::vector<std::string>& words) {
  const std::string what = "ads " + joined(words) + ": ";
  if (words.empty()) return what + "missing command";
  const std::string& cmd = words[0];
  const size_t n = words.size();

  if (cmd == "earn" && n == 1) {
    if (!network.earn()) return what + "no rewarded video is showing, or it has paid already";
    return std::nullopt;
  }
  if (cmd == "close" && n == 1) {
    if (!network.close()) return what + "no full-screen ad is showing";
    return std::nullopt;
  }
  // The whole settings string has to arrive as one word; with blanks between its entries the count
  // no longer matches.
  if (cmd == "set" && n == 2) {
    if (auto e = network.configure(words[1])) return what + *e;
    return std::nullopt;
  }
  if (cmd == "adapter" && n == 3) {
    if (words[2] == "ready")
      network.setAdapterState(unquote(words[1]), AdapterState::Ready);
    else if (words[2] == "not-ready")
      network.setAdapterState(unquote(words[1]), AdapterState::NotReady);
    else
      return what + "state must be ready or not-ready";
    return std::nullopt;
  }
  if ((cmd == "fill" || cmd == "latency") && n == 3) {
    auto ks = kinds(words[1], true);
    if (ks.empty()) return what + "KIND must be " + kKinds;
    // Parsed once for both commands, but a bad number is reported inside each branch so that the
    // message states that command's range.
    auto v = number(words[2]);
    if (cmd == "fill") {
      if (!v || *v < 0 || *v > 1) return what + "fill must be a number from 0 to 1";
      for (auto k : ks) network.setFill(k, *v);
    } else {
      if (!v || *v < 0) return what + "latency must be a number of seconds >= 0";
      for (auto k : ks) network.setLatency(k, *v);
    }
    return std::nullopt;
  }
  if ((cmd == "fail-load" || cmd == "fail-open") && (n == 2 || n == 3)) {
    auto ks = kinds(words[1], true);
    if (ks.empty()) return what + "KIND must be " + kKinds;
    // Without a third word the fault is switched on: "fail-load rewarded" sets it and "fail-load
    // rewarded 0" clears it. An unreadable flag leaves this empty.
    auto on = n == 3 ? flag(words[2]) : std::optional<bool>(true);
    if (!on) return what + "expected 0 or 1 after the kind";
    for (auto k : ks) cmd == "fail-load" ? network.setFailLoad(k, *on) : network.setFailOpen(k, *on);
    return std::nullopt;
  }
  return what +
         "unknown ads command (expected fill KIND F, latency KIND S, fail-load KIND, fail-open KIND, "
         "adapter NAME ready|not-ready, earn, close, set SETTINGS)";
}

// Only reads the network, and compares its state at the moment of the call without waiting for
// anything to happen.
std::optional<std::string> checkAdExpectation(const AdNetwork& network, const std::vector<std::string>& words) {
  const std::string what = "ad " + joined(words) + ": ";
  const size_t n = words.size();
  if (n == 0) return what + "missing expectation";
  const std::string& key = words[0];

  if (key == "banner" && n == 2 && (words[1] == "visible" || words[1] == "hidden")) {
    // "hidden" is the plain opposite of visible, so it also holds for a banner view that is shown
    // but has no content yet.
    bool visible = network.bannerVisible();
    if (visible != (words[1] == "visible")) return what + "the banner is " + (visible ? "visible" : "hidden");
    return std::nullopt;
  }
  if (key == "showing" && n == 2) {
    // Left empty for "none", so one comparison of optionals covers both a wanted ad and a clear
    // screen. Banner is refused because showing() reports full-screen ads.
    std::optional<AdKind> want;
    if (words[1] != "none") {
      auto k = parseAdKind(words[1]);
      if (!k || *k == AdKind::Banner) return what + "expected interstitial0, interstitial1, rewarded or none";
      want = k;
    }
    auto now = network.showing();
    if (now != want) return what + "showing " + (now ? std::string(adKindName(*now)) : std::string("none"));
    return std::nullopt;
  }
  if ((key == "loaded" || key == "not-loaded") && n == 2) {
    // Takes one exact kind; the group name "interstitial" is refused, as each slot has its own
    // loaded state.
    auto k = parseAdKind(words[1]);
    if (!k) return what + "KIND must be " + kKinds;
    bool loaded = network.loaded(*k);
    if (loaded != (key == "loaded"))
      return what + std::string(adKindName(*k)) + (loaded ? " is loaded" : " is not loaded");
    return std::nullopt;
  }
  // The five words are those of "shown rewarded count >= 1", with the operator at index 3 and the
  // number at index 4.
  if (key == "shown" && n == 5 && words[2] == "count") {
    auto k = parseAdKind(words[1]);
    if (!k || *k == AdKind::Banner) return what + "KIND must be interstitial0, interstitial1 or rewarded";
    auto v = number(words[4]);
    // A fraction is refused here, as the cast below would cut 1.5 down to 1 and compare with the
    // wrong number.
    if (!v || *v != std::floor(*v)) return what + "N must be a whole number";
    const int count = network.shownCount(*k);
    const int want = static_cast<int>(*v);
    const std::string& op = words[3];
    bool ok;
    if (op == "==")
      ok = count == want;
    else if (op == "!=")
      ok = count != want;
    else if (op == "<")
      ok = count < want;
    else if (op == "<=")
      ok = count <= want;
    else if (op == ">")
      ok = count > want;
    else if (op == ">=")
      ok = count >= want;
    else
      return what + "OP must be one of == != < <= > >=";
    if (!ok) return what + "shown count is " + std::to_string(count);
    return std::nullopt;
  }
  if (key == "consent" && n == 4 && words[2] == "==") {
    auto want = flag(words[3]);
    if (!want) return what + "expected true or false";
    const std::string k = unquote(words[1]);
    auto v = network.mediationMetaData(k);
    // A key that was not set is an empty optional and differs from both true and false, so either
    // expectation fails and the message says "not set".
    if (v != want) return what + "\"" + k + "\" is " + (v ? (*v ? "true" : "false") : "not set");
    return std::nullopt;
  }
  return what +
         "unknown ad expectation (expected banner visible|hidden, showing KIND|none, loaded KIND, "
         "not-loaded KIND, shown KIND count OP N, consent KEY == true|false)";
}

}  // namespace vorn::ads
