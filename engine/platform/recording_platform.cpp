/*
 * Stores each request in memory so tests can read it back.
 */
#include "engine/platform/recording_platform.h"

namespace vorn {

RecordingPlatform::RecordingPlatform() {
  bridge_.setOnStartActivity([this](const StartedActivity& a) {
    started_.push_back(a);
    if (!a.text.empty()) setClipboard(a.text);
  });
}

bool RecordingPlatform::openCheckedUrl(const std::string& url) {
  urls_.push_back(url);
  return true;
}

// The clipboard, the screen sleep setting and the bridge's objects are kept.
void RecordingPlatform::mark() {
  vibrations_ = 0;
  urls_.clear();
  started_.clear();
  bridge_.clearCalls();
}

}  // namespace vorn
