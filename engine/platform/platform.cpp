/*
 * Filters web addresses before a platform opens them. openUrl() passes an address to the
 * subclass's openCheckedUrl() only if isOpenableUrl() accepts it, and otherwise logs the refusal.
 */
#include "engine/platform/platform.h"

#include <cctype>

#include "engine/core/log.h"

namespace vorn {

namespace {
// Only s is lowered, so prefix must be given in lower case.
bool startsWithNoCase(std::string_view s, std::string_view prefix) {
  if (s.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(s[i])) != prefix[i]) return false;
  return true;
}
constexpr size_t kMaxUrlLength = 4096;
}  // namespace

bool isOpenableUrl(std::string_view url) {
  if (url.size() > kMaxUrlLength) return false;
  size_t rest;
  if (startsWithNoCase(url, "https://"))
    rest = 8;
  else if (startsWithNoCase(url, "http://"))
    rest = 7;
  else
    return false;
  for (unsigned char c : url)
    if (c <= 0x20 || c == 0x7f) return false;  // spaces and control characters split or hide arguments
  const size_t hostEnd = url.find_first_of("/?#", rest);
  return (hostEnd == std::string_view::npos ? url.size() : hostEnd) > rest;
}

bool Platform::openUrl(std::string_view url) {
  if (!isOpenableUrl(url)) {
    // Cutting and masking keep a refused address to one short log line.
    std::string shown(url.substr(0, 200));
    for (char& c : shown)
      if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    logError("openUrl: refused \"" + shown + "\": only http and https addresses are opened");
    return false;
  }
  return openCheckedUrl(std::string(url));
}

}  // namespace vorn
