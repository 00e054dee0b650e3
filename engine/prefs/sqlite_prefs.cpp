#include "engine/prefs/sqlite_prefs.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

#include "engine/core/log.h"

namespace vorn {

namespace {

constexpr const char* kSchema =
    "CREATE TABLE IF NOT EXISTS prefs ("
    " key TEXT PRIMARY KEY NOT NULL,"
    " type TEXT NOT NULL,"
    " value NOT NULL)";
constexpr const char* kUpsert =
    "INSERT INTO prefs (key, type, value) VALUES (?1, ?2, ?3)"
    " ON CONFLICT (key) DO UPDATE SET type = excluded.type, value = excluded.value";
// SQLite stores NaN as NULL, so it travels as this text instead.
constexpr const char* kNaNText = "NaN";

int countCommit(void* self) {
  ++*static_cast<int*>(self);
  return 0;  // 0 lets the commit go ahead
}

std::string errorOf(sqlite3* db) { return db ? sqlite3_errmsg(db) : "out of memory"; }

// Runs one statement that returns at most one text row; `out` receives it.
bool execText(sqlite3* db, const char* sql, std::string* out, std::string& reason) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
    reason = errorOf(db);
    return false;
  }
  int rc = sqlite3_step(st);
  if (rc == SQLITE_ROW && out) {
    auto* t = sqlite3_column_text(st, 0);
    *out = t ? reinterpret_cast<const char*>(t) : "";
  }
  bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
  if (!ok) reason = errorOf(db);
  sqlite3_finalize(st);
  return ok;
}

bool exec(sqlite3* db, const char* sql, std::string& reason) { return execText(db, sql, nullptr, reason); }

// One row of the table, or false when its type and value do not belong together.
bool readRow(sqlite3_stmt* st, PrefValue& out) {
  auto* typeText = sqlite3_column_text(st, 1);
  std::string_view type = typeText ? reinterpret_cast<const char*>(typeText) : "";
  int valueType = sqlite3_column_type(st, 2);
  if (type == "int" && valueType == SQLITE_INTEGER) {
    sqlite3_int64 v = sqlite3_column_int64(st, 2);
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    out = PrefValue::ofInt(static_cast<int32_t>(v));
    return true;
  }
  if (type == "float" && (valueType == SQLITE_FLOAT || valueType == SQLITE_INTEGER)) {
    out = PrefValue::ofFloat(static_cast<float>(sqlite3_column_double(st, 2)));
    return true;
  }
  if (type == "blob" && valueType == SQLITE_BLOB) {
    const void* bytes = sqlite3_column_blob(st, 2);
    const int n = sqlite3_column_bytes(st, 2);
    out = PrefValue::ofBlob(std::string(static_cast<const char*>(bytes), static_cast<size_t>(n)));
    return true;
  }
  if (type == "float" && valueType == SQLITE_TEXT &&
      std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(st, 2))) == kNaNText) {
    out = PrefValue::ofFloat(std::numeric_limits<float>::quiet_NaN());
    return true;
  }
  return false;
}

}  // namespace

namespace {
// SQLite's own verdict that the bytes are not a sound database.
bool isCorruptCode(int code) {
  const int primary = code & 0xff;
  return primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB;
}
}  // namespace

SqlitePrefs::SqlitePrefs(std::filesystem::path path, PrefsSync sync) : path_(std::move(path)), sync_(sync) {
  std::error_code ec;
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);
  const bool existed = std::filesystem::exists(path_, ec);

  PrefMap loaded;
  std::string reason;
  bool busy = false, corrupt = false;
  if (!takeLock(reason)) {
    // Another game plays from this folder: read what it has saved, write nothing.
    if (readOnly(loaded, reason, corrupt)) resetValues(std::move(loaded));
    cannotSave("another game is using this save folder");
    return;
  }
  if (tryOpen(loaded, reason, busy, corrupt)) {
    resetValues(std::move(loaded));
    return;
  }
  const std::string where = "prefs: " + path_.string();
  if (busy) {
    // Another program holds the file; it is not damaged, so it stays untouched.
    if (readOnly(loaded, reason, corrupt)) resetValues(std::move(loaded));
    cannotSave("in use by another program (" + reason + ")");
    return;
  }
  if (!corrupt) {
    // The file may be the player's whole progress: it stays exactly as it is. A file this
    // start created (a full disk, no save yet) is removed, so each start does not add one.
    if (!existed && std::filesystem::exists(path_, ec) && std::filesystem::file_size(path_, ec) == 0 && !ec) {
      std::filesystem::remove(path_, ec);
      auto withSuffix = [](std::filesystem::path p, const char* x) { return p += x; };
      std::filesystem::remove(withSuffix(path_, "-wal"), ec);
      std::filesystem::remove(withSuffix(path_, "-shm"), ec);
    }
    std::string readReason;
    bool readCorrupt = false;
    if (existed && readOnly(loaded, readReason, readCorrupt)) resetValues(std::move(loaded));
    cannotSave(reason);
    return;
  }
  std::filesystem::path aside = moveAside();
  if (aside.empty()) {
    // Keep the file where it is: it may still be the player's data.
    logError(where + ": damaged (" + reason + ") and could not be moved aside; starting from defaults");
    cannotSave("damaged (" + reason + ")");
    return;
  }
  movedAside_ = aside;
  std::string retryReason;
  loaded.clear();
  if (tryOpen(loaded, retryReason, busy, corrupt)) {
    resetValues(std::move(loaded));
    logError(where + ": damaged (" + reason + "); moved to " + aside.string() + ", starting from defaults");
  } else {
    logError(where + ": damaged (" + reason + "); moved to " + aside.string() + ", starting from defaults");
    cannotSave(retryReason);
  }
}

SqlitePrefs::~SqlitePrefs() {
  commit();
  close();
  if (lockFd_ >= 0) ::close(lockFd_);
}

void SqlitePrefs::cannotSave(const std::string& reason) {
  close();
  saveProblem_ = path_.string() + ": " + reason;
  logError("progress cannot be saved: " + saveProblem_);
}

bool SqlitePrefs::takeLock(std::string& reason) {
  std::filesystem::path lock = path_;
  lock += ".lock";
  lockFd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  // A folder we cannot write to has no lock file; opening the save says the rest.
  if (lockFd_ < 0) return true;
  if (::flock(lockFd_, LOCK_EX | LOCK_NB) == 0) return true;
  if (errno != EWOULDBLOCK) return true;  // a file system without locks: play as before
  reason = std::strerror(errno);
  ::close(lockFd_);
  lockFd_ = -1;
  return false;
}

bool SqlitePrefs::loadAll(sqlite3* db, PrefMap& loaded, std::string& reason, bool& corrupt) {
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT key, type, value FROM prefs", -1, &st, nullptr) != SQLITE_OK) {
    reason = errorOf(db);
    const int code = sqlite3_extended_errcode(db);
    // A sound database without our table's columns is some other program's file, not a save.
    corrupt = isCorruptCode(code) || code == SQLITE_ERROR;
    return false;
  }
  std::string badKeys;
  int bad = 0, rc = 0;
  while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
    auto* keyText = sqlite3_column_text(st, 0);
    std::string key(keyText ? reinterpret_cast<const char*>(keyText) : "",
                    static_cast<size_t>(sqlite3_column_bytes(st, 0)));
    PrefValue v;
    if (readRow(st, v)) {
      loaded[std::move(key)] = v;
    } else {
      if (bad++ < 5) badKeys += (badKeys.empty() ? "\"" : ", \"") + key + "\"";
    }
  }
  sqlite3_finalize(st);
  if (rc != SQLITE_DONE) {
    reason = errorOf(db);
    corrupt = isCorruptCode(sqlite3_extended_errcode(db));
    return false;
  }
  if (bad > 0) {
    // The rest of the file is sound, so keep it; these keys read as absent until rewritten.
    logError("prefs: " + path_.string() + ": ignored " + std::to_string(bad) +
             " value(s) of the wrong type: " + badKeys + (bad > 5 ? ", ..." : ""));
  }
  return true;
}

bool SqlitePrefs::readOnly(PrefMap& loaded, std::string& reason, bool& corrupt) {
  // Plain read-only first (it sees another game's latest commits); a read-only folder has no
  // room for the WAL index, and then the file is read as it stands on disk.
  for (const char* mode : {"", "?immutable=1"}) {
    std::string uri = "file:";
    for (char c : path_.string()) {
      if (c == '?' || c == '#' || c == '%') {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%%%02X", static_cast<unsigned char>(c));
        uri += hex;
      } else {
        uri += c;
      }
    }
    uri += mode;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(uri.c_str(), &db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, nullptr) != SQLITE_OK) {
      reason = errorOf(db);
      sqlite3_close_v2(db);
      continue;
    }
    sqlite3_extended_result_codes(db, 1);
    sqlite3_busy_timeout(db, 250);
    PrefMap values;
    const bool ok = loadAll(db, values, reason, corrupt);
    const int primary = sqlite3_extended_errcode(db) & 0xff;
    sqlite3_close_v2(db);
    if (ok) {
      loaded = std::move(values);
      return true;
    }
    // Immutable reading is only for a folder that cannot hold the WAL index: a file another
    // program is writing would be read half-written.
    if (corrupt || primary == SQLITE_BUSY || primary == SQLITE_LOCKED) return false;
  }
  return false;
}

bool SqlitePrefs::tryOpen(PrefMap& loaded, std::string& reason, bool& busy, bool& corrupt) {
  std::error_code ec;
  auto status = std::filesystem::status(path_, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    reason = "not a file";
    return false;
  }
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    reason = errorOf(db_);
    if (db_ && sqlite3_system_errno(db_) != 0)
      reason += " (" + std::string(std::strerror(sqlite3_system_errno(db_))) + ")";
    close();
    return false;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_commit_hook(db_, countCommit, &transactions_);
  sqlite3_busy_timeout(db_, 250);

  auto fail = [&](std::string why) {
    reason = std::move(why);
    const int code = sqlite3_extended_errcode(db_);
    busy = (code & 0xff) == SQLITE_BUSY || (code & 0xff) == SQLITE_LOCKED;
    corrupt = isCorruptCode(code);
    if (!corrupt && !busy && sqlite3_system_errno(db_) != 0)
      reason += " (" + std::string(std::strerror(sqlite3_system_errno(db_))) + ")";
    close();
    return false;
  };
  if (sqlite3_db_readonly(db_, "main") == 1) {
    reason = "the file is read-only";
    close();
    return false;
  }
  std::string mode;
  // A garbage file fails here first, with "file is not a database".
  if (!execText(db_, "PRAGMA journal_mode=WAL", &mode, reason)) return fail(reason);
  if (mode != "wal") return fail("journal mode " + mode + " instead of wal");
  // NORMAL in WAL mode: COMMIT returns once the WAL frames are written to the OS, so a
  // killed process loses nothing; FULL adds an fsync per commit against power cuts.
  if (!exec(db_, sync_ == PrefsSync::Full ? "PRAGMA synchronous=FULL" : "PRAGMA synchronous=NORMAL", reason))
    return fail(reason);
  std::string check;
  if (!execText(db_, "PRAGMA quick_check", &check, reason)) return fail(reason);
  if (check != "ok") {
    reason = "damaged: " + check;
    corrupt = true;
    close();
    return false;
  }
  if (!exec(db_, kSchema, reason)) return fail(reason);
  if (!loadAll(db_, loaded, reason, corrupt)) {
    close();
    return false;
  }
  if (sqlite3_prepare_v3(db_, kUpsert, -1, SQLITE_PREPARE_PERSISTENT, &upsert_, nullptr) != SQLITE_OK)
    return fail(errorOf(db_));
  return true;
}

void SqlitePrefs::close() {
  if (upsert_) sqlite3_finalize(upsert_);
  upsert_ = nullptr;
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
}

std::filesystem::path SqlitePrefs::moveAside() {
  std::error_code ec;
  for (int n = 1; n < 1000; ++n) {
    std::filesystem::path aside = path_;
    aside += ".corrupt-" + std::to_string(n);
    if (std::filesystem::exists(aside, ec)) continue;
    std::filesystem::rename(path_, aside, ec);
    if (ec) return {};
    // The journal files belong to the bad database: keep its WAL beside it, drop the index.
    auto withSuffix = [](std::filesystem::path p, const char* s) { return p += s; };
    std::filesystem::rename(withSuffix(path_, "-wal"), withSuffix(aside, "-wal"), ec);
    std::filesystem::remove(withSuffix(path_, "-shm"), ec);
    return aside;
  }
  return {};
}

bool SqlitePrefs::persist(const PrefMap& dirty) {
  PrefMap stored;
  return persistWithSums(dirty, {}, stored) == PersistResult::Saved;
}

PersistResult SqlitePrefs::persistWithSums(const PrefMap& dirty, const PrefDeltas& added, PrefMap& stored) {
  if (!db_) return PersistResult::Saved;  // memory only; reported once at open
  std::string reason;
  bool conflict = false;
  auto bindValue = [&](const std::string& key, const PrefValue& v) {
    sqlite3_bind_text(upsert_, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    if (v.type == PrefValue::Type::Int) {
      sqlite3_bind_text(upsert_, 2, "int", 3, SQLITE_STATIC);
      sqlite3_bind_int64(upsert_, 3, v.i);
    } else if (v.type == PrefValue::Type::Blob) {
      sqlite3_bind_text(upsert_, 2, "blob", 4, SQLITE_STATIC);
      // A zero-length blob would be NULL with a null pointer; the schema wants a value.
      sqlite3_bind_blob(upsert_, 3, v.b.empty() ? "" : v.b.data(), static_cast<int>(v.b.size()), SQLITE_STATIC);
    } else {
      sqlite3_bind_text(upsert_, 2, "float", 5, SQLITE_STATIC);
      if (std::isnan(v.f)) {
        sqlite3_bind_text(upsert_, 3, kNaNText, -1, SQLITE_STATIC);
      } else {
        sqlite3_bind_double(upsert_, 3, static_cast<double>(v.f));
      }
    }
    const int rc = sqlite3_step(upsert_);
    sqlite3_reset(upsert_);
    sqlite3_clear_bindings(upsert_);
    if (rc != SQLITE_DONE) reason = errorOf(db_);
    return rc == SQLITE_DONE;
  };
  // The stored int under `key` as this transaction sees it (another game may have changed it).
  auto storedInt = [&](const std::string& key, int64_t& out) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db_, "SELECT type, value FROM prefs WHERE key = ?1", -1, &st, nullptr) != SQLITE_OK) {
      reason = errorOf(db_);
      return false;
    }
    sqlite3_bind_text(st, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
    const int rc = sqlite3_step(st);
    out = 0;
    if (rc == SQLITE_ROW && sqlite3_column_type(st, 1) == SQLITE_INTEGER &&
        std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "int")
      out = sqlite3_column_int64(st, 1);
    const bool ok = rc == SQLITE_ROW || rc == SQLITE_DONE;
    if (!ok) reason = errorOf(db_);
    sqlite3_finalize(st);
    return ok;
  };

  bool ok = exec(db_, "BEGIN IMMEDIATE", reason);
  PrefMap sums;
  if (ok) {
    for (const auto& [key, v] : dirty)
      if (!(ok = bindValue(key, v))) break;
  }
  if (ok) {
    for (const auto& [key, d] : added) {
      int64_t now = 0;
      if (!(ok = storedInt(key, now))) break;
      const int64_t sum = now + d.sum;
      if (sum < d.floor) {
        conflict = true;
        ok = false;
        break;
      }
      const PrefValue v =
          PrefValue::ofInt(static_cast<int32_t>(std::min<int64_t>(sum, std::numeric_limits<int32_t>::max())));
      if (!(ok = bindValue(key, v))) break;
      sums[key] = v;
    }
  }
  if (ok) ok = exec(db_, "COMMIT", reason);
  if (!ok) {
    std::string ignored;
    exec(db_, "ROLLBACK", ignored);
  }
  if (conflict) {
    // The stored balance no longer covers this frame's spending: another game changed it.
    // Nothing of the frame is kept, and the store shows what is saved.
    logError("prefs: " + path_.string() +
             ": the saved coins changed under this game (another game on the same save?); this frame's changes were "
             "dropped");
    stored.clear();
    std::string why;
    bool corrupt = false;
    if (!loadAll(db_, stored, why, corrupt)) stored = values();
    failing_ = false;
    return PersistResult::Conflict;
  }
  if (!ok && !failing_) {
    logError("prefs: " + path_.string() + ": could not save (" + reason + "); will retry next frame");
  }
  failing_ = !ok;
  if (!ok) return PersistResult::Failed;
  stored = std::move(sums);
  return PersistResult::Saved;
}

}  // namespace vorn
