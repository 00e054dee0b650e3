#pragma once
/// The game's debug log and error log. Lines go to stderr and to an optional recorder that
/// tests and scenario scripts read back.
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace vorn {

enum class LogLevel { Info, Error };

struct LogLine {
  LogLevel level;
  std::string text;
};

/// Keeps every line since the last clear(). Thread-safe: the ads stand-in logs from workers
/// only through the main-thread queue, but a recorder must never be the thing that races.
class LogRecorder {
 public:
  void add(LogLevel level, std::string_view text);
  std::vector<LogLine> lines() const;
  /// Index of the first line the next mark() window starts at.
  void mark();
  /// Lines added since the last mark().
  std::vector<LogLine> sinceMark() const;
  void clear();

 private:
  mutable std::mutex mutex_;
  std::vector<LogLine> lines_;
  size_t mark_ = 0;
};

/// Writes a plain debug line ("cube", "Loading banner ad.").
void logInfo(std::string_view text);
/// Writes an error line.
void logError(std::string_view text);

/// Routes log lines to `recorder` as well as stderr; nullptr detaches. Returns the previous one.
LogRecorder* setLogRecorder(LogRecorder* recorder);
/// When false, lines are not echoed to stderr (tests keep their output short).
void setLogEcho(bool echo);

}  // namespace vorn
