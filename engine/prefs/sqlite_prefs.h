#pragma once
/// The preferences store on disk: one SQLite database in WAL mode.
#include <filesystem>
#include <string>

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
/// A missing file starts empty. Only a file SQLite reports as damaged is moved aside (to
/// "<path>.corrupt-<n>") with one error line, and the store starts from defaults. A save
/// that cannot be written (a read-only file or folder, a full disk, another game holding
/// the folder's lock) is left as it is: its values are read and kept in memory, and one
/// line "progress cannot be saved: <path>: <reason>" says so.
class SqlitePrefs final : public CachedPrefs {
 public:
  /// Opens or creates the database at `path`, creating missing parent folders.
  explicit SqlitePrefs(std::filesystem::path path, PrefsSync sync = PrefsSync::Normal);
  /// Commits pending writes, then closes.
  ~SqlitePrefs() override;
  SqlitePrefs(const SqlitePrefs&) = delete;
  SqlitePrefs& operator=(const SqlitePrefs&) = delete;

  /// False when nothing is written to disk: values then live in memory only.
  bool persistent() const { return db_ != nullptr; }
  std::string saveProblem() const override { return saveProblem_; }
  /// Where a bad file was moved at open, or empty.
  const std::filesystem::path& movedAside() const { return movedAside_; }
  /// Transactions committed on this connection (schema set-up included).
  int transactionCount() const { return transactions_; }
  const std::filesystem::path& path() const { return path_; }

 protected:
  bool persist(const PrefMap& dirty) override;
  PersistResult persistWithSums(const PrefMap& dirty, const PrefDeltas& added, PrefMap& stored) override;

 private:
  /// Opens, checks and loads; on failure returns a reason and leaves db_ closed. `busy`
  /// tells a file held by another program (sound, so left in place) from a bad one.
  /// `corrupt` tells a file SQLite reports as damaged (moved aside) from one that cannot
  /// be written (left in place, read if it can be).
  bool tryOpen(PrefMap& loaded, std::string& reason, bool& busy, bool& corrupt);
  /// Reads every value without writing anything; false when the file cannot be read.
  bool readOnly(PrefMap& loaded, std::string& reason, bool& corrupt);
  void cannotSave(const std::string& reason);
  bool takeLock(std::string& reason);
  bool loadAll(sqlite3* db, PrefMap& loaded, std::string& reason, bool& corrupt);
  void close();
  std::filesystem::path moveAside();

  std::filesystem::path path_;
  PrefsSync sync_;
  sqlite3* db_ = nullptr;
  sqlite3_stmt* upsert_ = nullptr;
  int transactions_ = 0;
  bool failing_ = false;  // a commit failed and was reported; report again only after success
  std::filesystem::path movedAside_;
  std::string saveProblem_;
  int lockFd_ = -1;  // held for the store's life: one game per save folder
};

}  // namespace vorn
