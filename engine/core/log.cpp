/*
 * Sends a line to stderr when echo is on and to the attached recorder when there is one. The
 * switches are atomics and stderr has its own mutex, so lines from several threads do not mix.
 */
#include "engine/core/log.h"

#include <atomic>
#include <cstdio>

namespace vorn {

namespace {
std::atomic<LogRecorder*> gRecorder{nullptr};
std::atomic<bool> gEcho{true};
std::mutex gStderrMutex;

void write(LogLevel level, std::string_view text) {
  if (gEcho.load()) {
    std::lock_guard lock(gStderrMutex);
    // A string_view need not end in a null, so the precision bounds the read.
    std::fprintf(stderr, "%s%.*s\n", level == LogLevel::Error ? "error: " : "", static_cast<int>(text.size()),
                 text.data());
  }
  if (auto* r = gRecorder.load()) r->add(level, text);
}
}  // namespace

void LogRecorder::add(LogLevel level, std::string_view text) {
  std::lock_guard lock(mutex_);
  lines_.push_back({level, std::string(text)});
}

std::vector<LogLine> LogRecorder::lines() const {
  std::lock_guard lock(mutex_);
  // The copy is made under the lock.
  return lines_;
}

void LogRecorder::mark() {
  std::lock_guard lock(mutex_);
  mark_ = lines_.size();
}

std::vector<LogLine> LogRecorder::sinceMark() const {
  std::lock_guard lock(mutex_);
  return {lines_.begin() + static_cast<std::ptrdiff_t>(mark_), lines_.end()};
}

void LogRecorder::clear() {
  std::lock_guard lock(mutex_);
  lines_.clear();
  // The mark must return to 0 with the lines, or sinceMark() would start past the end.
  mark_ = 0;
}

void logInfo(std::string_view text) { write(LogLevel::Info, text); }
void logError(std::string_view text) { write(LogLevel::Error, text); }
LogRecorder* setLogRecorder(LogRecorder* recorder) { return gRecorder.exchange(recorder); }
void setLogEcho(bool echo) { gEcho.store(echo); }

}  // namespace vorn
