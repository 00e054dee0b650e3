#pragma once
/// The preferences store on disk: one SQLite database in WAL mode.
#include <filesystem>

#include "engine/prefs/prefs.h"

struct sqlite3;
struct sqlite3_stmt;

namespace vorn {

/// How hard a commit waits for the disk.
enum class PrefsSync {
  /// WAL + synchronous=NORMAL: a commit is in the OS once it returns, so killing the
  /// process loses nothing; only a power cut can lose the last commits (never corrupts).
  Normal,
  /// WAL + synchronous=FULL: also fsyncs every commit, surviving power cuts too.
  Full,
};

/// Loads every value at open and saves each frame's writes in one transaction.
/// A missing file starts empty; a corrupt or unreadable one is moved aside (to
/// "<path>.corrupt-<n>") with one error line, and the store starts from defaults.
class SqlitePrefs final : public CachedPrefs {
 public:
  /// Opens or creates the database at `path`, creating missing parent folders.
  explicit SqlitePrefs(std::filesystem::path path, PrefsSync sync = PrefsSync::Normal);
  /// Commits pending writes, then closes.
  ~SqlitePrefs() override;
  SqlitePrefs(const SqlitePrefs&) = delete;
  SqlitePrefs& operator=(const SqlitePrefs&) = delete;

  /// False when no database could be opened at all: values then live in memory only.
  bool persistent() const { return db_ != nullptr; }
  /// Where a bad file was moved at open, or empty.
  const std::filesystem::path& movedAside() const { return movedAside_; }
  /// Transactions committed on this connection (schema set-up included).
  int transactionCount() const { return transactions_; }
  const std::filesystem::path& path() const { return path_; }

 protected:
  bool persist(const PrefMap& dirty) override;

 private:
  /// Opens, checks and loads; on failure returns a reason and leaves db_ closed. `busy`
  /// tells a file held by another program (sound, so left in place) from a bad one.
  bool tryOpen(PrefMap& loaded, std::string& reason, bool& busy);
  void close();
  std::filesystem::path moveAside();

  std::filesystem::path path_;
  PrefsSync sync_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  int transactions_ = 0;
  bool failing_ = false;  // a commit failed and was reported; report again only after success
  std::filesystem::path movedAside_;
};

}  // namespace vorn
