#include "engine/prefs/sqlite_prefs.h"

#include <sqlite3.h>

#include <cmath>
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

SqlitePrefs::SqlitePrefs(std::filesystem::path path, PrefsSync sync) : path_(std::move(path)), sync_(sync) {
  std::error_code ec;
  if (path_.has_parent_path()) std::filesystem::create_directories(path_.parent_path(), ec);

  PrefMap loaded;
  std::string reason;
  bool busy = false;
  if (tryOpen(loaded, reason, busy)) {
    resetValues(std::move(loaded));
    return;
  }
  const std::string where = "prefs: " + path_.string();
  if (busy) {
    // Another program holds the file; it is not damaged, so it stays untouched.
    logError(where + ": in use by another program (" + reason +
             "); starting from defaults, settings will not be saved this run");
    return;
  }
  if (!std::filesystem::exists(path_, ec)) {
    // Nothing to move aside: the folder itself is the problem.
    logError(where + ": cannot create the preferences database (" + reason +
             "); settings will not be saved this run");
    return;
  }
  std::filesystem::path aside = moveAside();
  if (aside.empty()) {
    // Keep the file where it is: it may still be the player's data.
    logError(where + ": unreadable (" + reason + ") and could not be moved aside; starting from defaults," +
             " settings will not be saved this run");
    return;
  }
  movedAside_ = aside;
  std::string retryReason;
  loaded.clear();
  if (tryOpen(loaded, retryReason, busy)) {
    resetValues(std::move(loaded));
    logError(where + ": unreadable (" + reason + "); moved to " + aside.string() + ", starting from defaults");
  } else {
    logError(where + ": unreadable (" + reason + "); moved to " + aside.string() +
             ", and a new one could not be created (" + retryReason +
             "); starting from defaults, settings will not be saved this run");
  }
}

SqlitePrefs::~SqlitePrefs() {
  commit();
  close();
}

bool SqlitePrefs::tryOpen(PrefMap& loaded, std::string& reason, bool& busy) {
  std::error_code ec;
  auto status = std::filesystem::status(path_, ec);
  if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
    reason = "not a file";
    return false;
  }
  int rc = sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  if (rc != SQLITE_OK) {
    reason = errorOf(db_);
    close();
    return false;
  }
  sqlite3_extended_result_codes(db_, 1);
  sqlite3_commit_hook(db_, countCommit, &transactions_);
  sqlite3_busy_timeout(db_, 250);

  auto fail = [&](std::string why) {
    reason = std::move(why);
    const int code = sqlite3_errcode(db_);
    busy = code == SQLITE_BUSY || code == SQLITE_LOCKED;
    close();
    return false;
  };
  if (sqlite3_db_readonly(db_, "main") == 1) return fail("cannot be written");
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
  if (check != "ok") return fail("damaged: " + check);
  if (!exec(db_, kSchema, reason)) return fail(reason);

  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(db_, "SELECT key, type, value FROM prefs", -1, &st, nullptr) != SQLITE_OK)
    return fail(errorOf(db_));
  std::string badKeys;
  int bad = 0;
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
  if (rc != SQLITE_DONE) return fail(errorOf(db_));
  if (bad > 0) {
    // The rest of the file is sound, so keep it; these keys read as absent until rewritten.
    logError("prefs: " + path_.string() + ": ignored " + std::to_string(bad) + " value(s) of the wrong type: " +
             badKeys + (bad > 5 ? ", ..." : ""));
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
  if (!db_) return true;  // memory only; reported once at open
  std::string reason;
  bool ok = exec(db_, "BEGIN IMMEDIATE", reason);
  if (ok) {
    for (const auto& [key, v] : dirty) {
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
      int rc = sqlite3_step(upsert_);
      sqlite3_reset(upsert_);
      if (rc != SQLITE_DONE) {
        ok = false;
        reason = errorOf(db_);
        break;
      }
    }
    sqlite3_clear_bindings(upsert_);
    if (ok) ok = exec(db_, "COMMIT", reason);
    if (!ok) {
      std::string ignored;
      exec(db_, "ROLLBACK", ignored);
    }
  }
  if (!ok && !failing_) {
    logError("prefs: " + path_.string() + ": could not save (" + reason + "); will retry next frame");
  }
  failing_ = !ok;
  return ok;
}

}  // namespace vorn
