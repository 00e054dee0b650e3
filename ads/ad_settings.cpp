/*
 * Turns a settings string into changes on an AdNetworkSettings, all or nothing. applyAdSettings
 * cuts the text at commas, splits an entry at its equals sign and hands the trimmed pair to
 * applyEntry, which picks the field by the scope before the dot and checks the value before
 * writing it. Writes go to a working copy that replaces the caller's settings after the last entry
 * has passed. Errors travel up as text: applyEntry gives the bare reason, and its caller puts the
 * entry's number and wording in front.
 */
#include "ads/ad_settings.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace vorn::ads {

namespace {

// Drops blanks and tabs only; a line break stays part of the text. The result is a view into the
// caller's characters, not a copy.
std::string_view trim(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  return s;
}

// The number must use up the whole view, so "1.5s" and an empty value are refused. from_chars also
// reads "inf" and "nan", which the isfinite test turns away.
std::optional<double> parseNumber(std::string_view v) {
  double out = 0;
  auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), out);
  if (ec != std::errc() || end != v.data() + v.size() || !std::isfinite(out)) return std::nullopt;
  return out;
}

std::optional<bool> parseFlag(std::string_view v) {
  if (v == "1" || v == "true" || v == "on" || v == "yes") return true;
  if (v == "0" || v == "false" || v == "off" || v == "no") return false;
  return std::nullopt;
}

// Applies one entry; returns the reason it is bad, empty when applied.
std::string applyEntry(AdNetworkSettings& s, std::string_view key, std::string_view value) {
  // The one key without a scope, so it is handled before the missing dot counts as an error.
  if (key == "seed") {
    auto n = parseNumber(value);
    // The range is checked before the cast, since converting an out-of-range double to an integer
    // is undefined. 1e3 passes as 1000, 1.5 fails the floor test.
    if (!n || *n < 0 || *n > 4294967295.0 || *n != std::floor(*n))
      return "seed must be a whole number from 0 to 4294967295";
    s.seed = static_cast<std::uint32_t>(*n);
    return {};
  }
  // Split at the first dot, because adapter names contain dots themselves:
  // "adapter.VornAds.MediationAdapter" gives the scope "adapter" and the field
  // "VornAds.MediationAdapter".
  auto dot = key.find('.');
  if (dot == std::string_view::npos) return "unknown setting \"" + std::string(key) + "\"";
  std::string_view scope = key.substr(0, dot);
  std::string_view field = key.substr(dot + 1);

  if (scope == "adapter") {
    if (field.empty()) return "adapter name is empty";
    if (value == "ready")
      s.setAdapter(std::string(field), AdapterState::Ready);
    else if (value == "not-ready")
      s.setAdapter(std::string(field), AdapterState::NotReady);
    else
      return "adapter state must be ready or not-ready";
    return {};
  }
  if (scope == "init") {
    if (field != "latency") return "unknown setting \"" + std::string(field) + "\" for init (expected latency)";
    auto n = parseNumber(value);
    if (!n || *n < 0) return "latency must be a number of seconds >= 0";
    s.initLatency = *n;
    return {};
  }

  // Holds one kind, or both interstitial slots for the group name. It is never empty past this
  // choice, and a pair is of one format, so looking at the front element settles the format.
  std::vector<AdKind> kinds;
  if (scope == "interstitial") {
    kinds = {AdKind::Interstitial0, AdKind::Interstitial1};
  } else if (auto k = parseAdKind(scope)) {
    kinds = {*k};
  } else {
    return "unknown ad kind \"" + std::string(scope) +
           "\" (expected banner, interstitial, interstitial0, interstitial1, rewarded, adapter, init)";
  }
  const bool interstitial = kinds.front() != AdKind::Banner && kinds.front() != AdKind::Rewarded;
  const bool rewarded = kinds.front() == AdKind::Rewarded;

  if (field == "fill") {
    auto n = parseNumber(value);
    if (!n || *n < 0 || *n > 1) return "fill must be a number from 0 to 1";
    for (auto k : kinds) s.of(k).fill = *n;
  } else if (field == "latency") {
    auto n = parseNumber(value);
    if (!n || *n < 0) return "latency must be a number of seconds >= 0";
    for (auto k : kinds) s.of(k).latency = *n;
  } else if (field == "fail-load" || field == "fail-open" || field == "raise") {
    auto f = parseFlag(value);
    if (!f) return std::string(field) + " must be 0 or 1";
    for (auto k : kinds) {
      auto& ks = s.of(k);
      (field == "fail-load" ? ks.failLoad : field == "fail-open" ? ks.failOpen : ks.raise) = *f;
    }
  } else if (field == "id") {
    if (value.empty() || value.find_first_of(" \t") != std::string_view::npos)
      return "id must be non-empty, without spaces";
    // The group name would give both slots the same id, so this field takes a single kind.
    if (kinds.size() != 1) return "id needs one slot: interstitial0 or interstitial1";
    std::string v(value);
    switch (kinds.front()) {
      case AdKind::Banner:
        s.ids.banner = v;
        break;
      case AdKind::Interstitial0:
        s.ids.interstitial0 = v;
        break;
      case AdKind::Interstitial1:
        s.ids.interstitial1 = v;
        break;
      case AdKind::Rewarded:
        s.ids.rewarded = v;
        break;
    }
  } else if (field == "close-after" && interstitial) {
    // One value serves both slots, so "interstitial1.close-after" changes it for interstitial0 as
    // well.
    auto n = parseNumber(value);
    if (!n || *n < 0) return "close-after must be a number of seconds >= 0";
    s.interstitialCloseAfter = *n;
  } else if (field == "duration" && rewarded) {
    auto n = parseNumber(value);
    if (!n || *n < 0) return "duration must be a number of seconds >= 0";
    s.rewardedDuration = *n;
  } else {
    // Also reached by a known field on the wrong scope, such as "banner.duration", so the list is
    // built for the scope at hand.
    std::string expected = "fill, latency, fail-load, fail-open, raise, id";
    if (interstitial) expected += ", close-after";
    if (rewarded) expected += ", duration";
    return "unknown setting \"" + std::string(field) + "\" for " + std::string(scope) + " (expected " + expected + ")";
  }
  return {};
}

}  // namespace

// An existing adapter keeps its place and a new one goes last, which preserves the report order.
void AdNetworkSettings::setAdapter(const std::string& name, AdapterState state) {
  for (auto& [n, st] : adapters) {
    if (n == name) {
      st = state;
      return;
    }
  }
  adapters.emplace_back(name, state);
}

// Entries apply from left to right, so a repeated key ends with its last value. Empty text
// succeeds and changes nothing.
std::optional<std::string> applyAdSettings(AdNetworkSettings& settings, std::string_view text) {
  AdNetworkSettings work = settings;
  int index = 0;
  while (!text.empty()) {
    auto comma = text.find(',');
    std::string_view raw = text.substr(0, comma);
    text = comma == std::string_view::npos ? std::string_view{} : text.substr(comma + 1);
    std::string_view entry = trim(raw);
    if (entry.empty()) continue;  // "a,,b" and a trailing comma are harmless
    // Empty entries are not counted: in "a=1,,b=2" the entry "b=2" is number 2.
    ++index;
    auto where = "ads settings: entry " + std::to_string(index) + " \"" + std::string(entry) + "\": ";
    // Only the first equals sign splits, so a value may contain more of them: "banner.id=a=b" sets
    // the id "a=b".
    auto eq = entry.find('=');
    if (eq == std::string_view::npos) return where + "expected key=value";
    std::string_view key = trim(entry.substr(0, eq));
    std::string_view value = trim(entry.substr(eq + 1));
    if (key.empty()) return where + "key is empty";
    if (auto why = applyEntry(work, key, value); !why.empty()) return where + why;
  }
  settings = std::move(work);
  return std::nullopt;
}

}  // namespace vorn::ads
