#include "engine/prefs/sqlite_prefs.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>

#include "engine/core/log.h"

namespace vorn {
namespace {

namespace fs = std::filesystem;

class SqlitePrefsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::path(::testing::TempDir()) / "prefsXXXXXX").string();
    ASSERT_NE(mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    path_ = dir_ / "prefs.db";
    previous_ = setLogRecorder(&log_);
    setLogEcho(false);
  }
  void TearDown() override {
    setLogRecorder(previous_);
    setLogEcho(true);
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (const auto& l : log_.lines())
      if (l.level == LogLevel::Error) out.push_back(l.text);
    return out;
  }

  void writeFile(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f << bytes;
  }
  std::string readFile(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(f), {}};
  }

  // Runs SQL on the database through a second connection, as another program would.
  void sql(const std::string& statement) {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    char* err = nullptr;
    EXPECT_EQ(sqlite3_exec(db, statement.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "");
    sqlite3_free(err);
    sqlite3_close(db);
  }

  fs::path dir_;
  fs::path path_;
  LogRecorder log_;
  LogRecorder* previous_ = nullptr;
};

TEST_F(SqlitePrefsTest, ValuesSurviveReopenBitForBit) {
  struct Int {
    const char* key;
    int32_t value;
  };
  struct Float {
    const char* key;
    float value;
  };
  const Int ints[] = {{"coins", 123000},
                      {"min", std::numeric_limits<int32_t>::min()},
                      {"max", std::numeric_limits<int32_t>::max()},
                      {"Coins", -1},  // differs from "coins" only by case
                      {"金币", 7},
                      {"", 3}};
  const Float floats[] = {{"MaxSound", 0.4f},
                          {"negZero", -0.0f},
                          {"tiny", std::numeric_limits<float>::denorm_min()},
                          {"inf", std::numeric_limits<float>::infinity()},
                          {"nan", std::numeric_limits<float>::quiet_NaN()}};
  {
    SqlitePrefs p(path_);
    ASSERT_TRUE(p.persistent());
    for (const auto& c : ints) p.setInt(c.key, c.value);
    for (const auto& c : floats) p.setFloat(c.key, c.value);
    ASSERT_TRUE(p.commit());
  }
  SqlitePrefs p(path_);
  for (const auto& c : ints) EXPECT_EQ(p.getInt(c.key, 42), c.value) << c.key;
  for (const auto& c : floats)
    EXPECT_EQ(std::bit_cast<uint32_t>(p.getFloat(c.key, 42.f)), std::bit_cast<uint32_t>(c.value)) << c.key;
  EXPECT_EQ(p.getFloat("coins", 0.5f), 0.5f);  // stored as int, read as float
  EXPECT_TRUE(errors().empty());
}

// A run's record: any bytes (zeros included), an empty one, and one far larger than a page.
TEST_F(SqlitePrefsTest, BlobsSurviveReopenByteForByte) {
  std::string big(200000, '\0');
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<char>(i * 7919 % 251);
  {
    SqlitePrefs p(path_);
    p.setBlob("stuntrecord0", big);
    p.setBlob("stuntrecord1", "");
    p.setBlob("stuntrecord2", std::string("a\0b", 3));
    p.setInt("stuntbest0", 2530);
    ASSERT_TRUE(p.commit());
  }
  SqlitePrefs p(path_);
  EXPECT_EQ(p.getBlob("stuntrecord0"), big);
  EXPECT_TRUE(p.hasKey("stuntrecord1"));
  EXPECT_EQ(p.getBlob("stuntrecord1"), "");
  EXPECT_EQ(p.getBlob("stuntrecord2"), std::string("a\0b", 3));
  EXPECT_EQ(p.getInt("stuntbest0"), 2530);
  EXPECT_TRUE(errors().empty());
}

TEST_F(SqlitePrefsTest, MissingFileStartsEmptyInWalMode) {
  SqlitePrefs p(dir_ / "new" / "deeper" / "prefs.db");
  EXPECT_TRUE(p.persistent());
  EXPECT_FALSE(p.hasKey("coins"));
  EXPECT_TRUE(errors().empty());

  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open((dir_ / "new" / "deeper" / "prefs.db").c_str(), &db), SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "PRAGMA journal_mode", -1, &st, nullptr), SQLITE_OK);
  ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
  EXPECT_STREQ(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)), "wal");
  sqlite3_finalize(st);
  sqlite3_close(db);
}

TEST_F(SqlitePrefsTest, AFramesWritesReachDiskInOneTransactionAtCommit) {
  SqlitePrefs p(path_);
  const int before = p.transactionCount();
  for (int i = 0; i < 100; ++i) p.setInt("k" + std::to_string(i), i);
  p.setInt("k5", 500);  // rewritten in the same frame

  // Nothing is on disk before the commit.
  {
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(db, "SELECT count(*) FROM prefs", -1, &st, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_step(st), SQLITE_ROW);
    EXPECT_EQ(sqlite3_column_int(st, 0), 0);
    sqlite3_finalize(st);
    sqlite3_close(db);
  }

  ASSERT_TRUE(p.commit());
  EXPECT_EQ(p.transactionCount(), before + 1);
  EXPECT_EQ(p.pendingWrites(), 0u);
  EXPECT_TRUE(p.commit());  // nothing pending: no transaction
  EXPECT_EQ(p.transactionCount(), before + 1);

  SqlitePrefs again(path_);
  EXPECT_EQ(again.getInt("k99"), 99);
  EXPECT_EQ(again.getInt("k5"), 500);
}

TEST_F(SqlitePrefsTest, QuitCommitsWhatIsPending) {
  {
    SqlitePrefs p(path_);
    p.setInt("stuntLevel", 4);
  }
  EXPECT_EQ(SqlitePrefs(path_).getInt("stuntLevel"), 4);
}

// A purchase (coins, ownership, price) written in one frame is never half-saved, and the
// kill after that frame's commit loses none of it.
TEST_F(SqlitePrefsTest, SigkillRightAfterACommitLosesNothing) {
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    setLogRecorder(nullptr);
    SqlitePrefs p(path_);
    p.setInt("coins", 250);
    p.setInt("Jeep", 1);
    p.setInt("Jeeppricce", 0);
    p.setFloat("MaxSound", 0.4f);
    bool ok = p.commit();
    p.setInt("coins", 99999);  // the next frame's write, not yet committed
    if (ok) raise(SIGKILL);
    _exit(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFSIGNALED(status)) << "child exited with " << WEXITSTATUS(status);
  ASSERT_EQ(WTERMSIG(status), SIGKILL);

  SqlitePrefs p(path_);
  EXPECT_EQ(p.getInt("coins"), 250);
  EXPECT_EQ(p.getInt("Jeep"), 1);
  EXPECT_TRUE(p.hasKey("Jeeppricce"));
  EXPECT_EQ(p.getFloat("MaxSound"), 0.4f);
  EXPECT_TRUE(errors().empty());
}

TEST_F(SqlitePrefsTest, BadFileIsMovedAsideWithOneErrorLine) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string header = "SQLite format 3";
  header.push_back('\0');
  const Case cases[] = {
      {"text", "coins=1000\nthis is not a database\n"},
      {"binary noise", std::string(4096, '\xA5')},
      {"torn header", header + std::string(84, '\x01')},
  };
  int n = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    log_.clear();
    writeFile(path_, c.bytes);
    {
      SqlitePrefs p(path_);
      ++n;
      fs::path aside = path_;
      aside += ".corrupt-" + std::to_string(n);
      EXPECT_EQ(p.movedAside(), aside);
      EXPECT_EQ(readFile(aside), c.bytes);  // the player's file is kept as it was
      EXPECT_TRUE(p.persistent());
      EXPECT_FALSE(p.hasKey("coins"));
      EXPECT_EQ(p.getFloat("MaxSound", 1.f), 1.f);
      auto errs = errors();
      ASSERT_EQ(errs.size(), 1u);
      EXPECT_EQ(errs[0].rfind("prefs: " + path_.string() + ": damaged (", 0), 0u) << errs[0];
      EXPECT_NE(errs[0].find("moved to " + aside.string()), std::string::npos) << errs[0];
      p.setInt("coins", 1000);
    }
    // The fresh database works.
    EXPECT_EQ(SqlitePrefs(path_).getInt("coins"), 1000);
    fs::remove(path_);
  }
}

TEST_F(SqlitePrefsTest, ForeignDatabaseIsMovedAside) {
  sql("CREATE TABLE prefs (name TEXT, data BLOB)");
  SqlitePrefs p(path_);
  EXPECT_FALSE(p.movedAside().empty());
  EXPECT_EQ(errors().size(), 1u);
  p.setInt("coins", 5);
  EXPECT_TRUE(p.commit());
}

TEST_F(SqlitePrefsTest, EmptyFileIsAnEmptyStore) {
  writeFile(path_, "");
  SqlitePrefs p(path_);
  EXPECT_TRUE(p.movedAside().empty());
  EXPECT_TRUE(errors().empty());
  p.setInt("coins", 5);
  EXPECT_TRUE(p.commit());
}

// Rows edited by hand into a wrong shape read as absent; the rest of the file is kept.
TEST_F(SqlitePrefsTest, RowsOfTheWrongShapeAreSkippedNotTheFile) {
  { SqlitePrefs p(path_); }
  sql("INSERT INTO prefs VALUES ('coins','int',1000), ('stuntLevel','int','three'),"
      " ('big','int',4294967296), ('odd','bool',1), ('MaxSound','float',0.5)");
  SqlitePrefs p(path_);
  EXPECT_TRUE(p.movedAside().empty());
  EXPECT_EQ(p.getInt("coins"), 1000);
  EXPECT_EQ(p.getFloat("MaxSound"), 0.5f);
  EXPECT_FALSE(p.hasKey("stuntLevel"));
  EXPECT_FALSE(p.hasKey("big"));
  auto errs = errors();
  ASSERT_EQ(errs.size(), 1u);
  EXPECT_NE(errs[0].find("ignored 3 value(s)"), std::string::npos) << errs[0];
  EXPECT_NE(errs[0].find("\"stuntLevel\""), std::string::npos) << errs[0];
}

// When the save fails (another program holds the database), the writes stay pending, the
// failure is told once, and the next commit saves them.
TEST_F(SqlitePrefsTest, FailedCommitKeepsWritesForTheNextFrame) {
  SqlitePrefs p(path_);
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

  p.setInt("coins", 1000);
  EXPECT_FALSE(p.commit());
  EXPECT_FALSE(p.commit());
  EXPECT_EQ(p.pendingWrites(), 1u);
  EXPECT_EQ(p.getInt("coins"), 1000);
  EXPECT_EQ(errors().size(), 1u);

  sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_TRUE(p.commit());
  EXPECT_EQ(SqlitePrefs(path_).getInt("coins"), 1000);
}

// A file locked by another program is sound: it is left in place, not moved aside.
TEST_F(SqlitePrefsTest, FileHeldByAnotherProgramIsLeftAlone) {
  sql("CREATE TABLE prefs (key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL, value NOT NULL);"
      "INSERT INTO prefs VALUES ('coins', 'int', 1000)");  // rollback-journal mode: locks block readers
  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &other), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(other, "BEGIN EXCLUSIVE; UPDATE prefs SET value = 2000", nullptr, nullptr, nullptr),
            SQLITE_OK);
  {
    SqlitePrefs p(path_);
    EXPECT_FALSE(p.persistent());
    EXPECT_TRUE(p.movedAside().empty());
    EXPECT_EQ(p.getInt("coins"), 0);
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_NE(errors()[0].find("in use by another program"), std::string::npos) << errors()[0];
  }
  sqlite3_exec(other, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(other);
  EXPECT_FALSE(fs::exists(path_.string() + ".corrupt-1"));
  EXPECT_EQ(SqlitePrefs(path_).getInt("coins"), 1000);
}

TEST_F(SqlitePrefsTest, UncreatableFolderRunsFromMemory) {
  writeFile(dir_ / "blocker", "x");
  SqlitePrefs p(dir_ / "blocker" / "prefs.db");
  EXPECT_FALSE(p.persistent());
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_EQ(errors()[0].rfind("progress cannot be saved: " + (dir_ / "blocker" / "prefs.db").string() + ": ", 0), 0u)
      << errors()[0];
  p.setInt("coins", 5);
  EXPECT_TRUE(p.commit());
  EXPECT_EQ(p.getInt("coins"), 5);
  EXPECT_EQ(readFile(dir_ / "blocker"), "x");
}

// --- saves under faults -------------------------------------------------------------

// What a start on a faulty save did, as text, so a case can run in a child process.
std::string describeStart(const fs::path& path, LogRecorder& log) {
  log.clear();
  std::ostringstream out;
  {
    SqlitePrefs p(path);
    out << "coins=" << p.getInt("coins", -1) << " persistent=" << p.persistent() << " problem=" << p.saveProblem();
    p.setInt("coins", 777);  // played on: kept in memory, never on disk
    out << " commit=" << p.commit() << " now=" << p.getInt("coins");
  }
  int errors = 0;
  std::string first;
  for (const auto& l : log.lines())
    if (l.level == LogLevel::Error && errors++ == 0) first = l.text;
  out << " errors=" << errors << " first=" << first;
  return out.str();
}

// Runs `body` as an ordinary user when the test runs as root, for whom permission bits
// stop nothing; returns its text.
template <class F>
std::string asPlayer(const fs::path& dir, F body) {
  if (geteuid() != 0) return body();
  int fds[2];
  if (pipe(fds) != 0) return "pipe failed";
  const uid_t nobody = 65534;
  std::error_code ec;
  for (const auto& e : fs::recursive_directory_iterator(dir, ec)) (void)!chown(e.path().c_str(), nobody, nobody);
  (void)!chown(dir.c_str(), nobody, nobody);
  const pid_t child = fork();
  if (child == 0) {
    close(fds[0]);
    if (setgid(nobody) != 0 || setuid(nobody) != 0) _exit(2);
    const std::string text = body();
    (void)!write(fds[1], text.data(), text.size());
    _exit(0);
  }
  close(fds[1]);
  std::string text;
  char buf[512];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, static_cast<size_t>(n));
  close(fds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  return text;
}

// Files of the folder besides the lock and the WAL files of the save.
std::string filesIn(const fs::path& dir) {
  std::string names;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec)) {
    const std::string n = e.path().filename().string();
    if (n != "prefs.db.lock" && n != "prefs.db-wal" && n != "prefs.db-shm") names += (names.empty() ? "" : " ") + n;
  }
  return names;
}

// A save the player cannot write is read and kept as it is, with one clear line; nothing
// healthy is moved aside and nothing on disk changes.
TEST_F(SqlitePrefsTest, SavesThatCannotBeWrittenAreReadAndKept) {
  struct Case {
    const char* what;
    fs::perms file, folder;  // applied after a healthy save of 3000 coins is written
    const char* coins;       // what the start reads
    const char* reason;      // in "progress cannot be saved: <path>: <reason>"
  };
  const auto rw = fs::perms::owner_all, ro = fs::perms::owner_read, rx = fs::perms::owner_read | fs::perms::owner_exec;
  const Case cases[] = {
      {"read-only file (0444)", ro | fs::perms::group_read | fs::perms::others_read, rw, "coins=3000",
       "the file is read-only"},
      {"unreadable file (0000)", fs::perms::none, rw, "coins=-1", "unable to open database file"},
      {"read-only folder", rw, rx, "coins=3000", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    {
      SqlitePrefs p(path_);
      p.setInt("coins", 3000);
    }
    const std::string before = readFile(path_);
    fs::permissions(path_, c.file);
    fs::permissions(dir_, c.folder);
    const std::string got = asPlayer(dir_, [&] { return describeStart(path_, log_); });
    fs::permissions(dir_, rw);
    fs::permissions(path_, rw);
    EXPECT_NE(got.find(c.coins), std::string::npos) << got;
    EXPECT_NE(got.find("persistent=0"), std::string::npos) << got;
    EXPECT_NE(got.find("commit=1 now=777"), std::string::npos) << got;  // plays on from memory
    EXPECT_NE(got.find("errors=1 first=progress cannot be saved: " + path_.string() + ": " + c.reason),
              std::string::npos)
        << got;
    EXPECT_EQ(readFile(path_), before);  // the file is as it was
    EXPECT_EQ(filesIn(dir_), "prefs.db") << "nothing moved aside or added";
    EXPECT_EQ(SqlitePrefs(path_).getInt("coins"), 3000);
  }
}

// A full disk with no save yet: the start says so once and leaves no empty file behind, so
// starts do not pile up files; a full disk under an existing save keeps it readable.
TEST_F(SqlitePrefsTest, FullDiskLeavesAtMostOneFileAndKeepsTheSave) {
  if (geteuid() != 0) GTEST_SKIP() << "a full disk needs a small tmpfs, which only root can mount";
  const fs::path mnt = dir_ / "small";
  fs::create_directories(mnt);
  if (mount("tmpfs", mnt.c_str(), "tmpfs", 0, "size=64k") != 0)
    GTEST_SKIP() << "cannot mount a tmpfs here: " << std::strerror(errno);
  struct Unmount {
    fs::path p;
    ~Unmount() { umount(p.c_str()); }
  } unmount{mnt};
  const fs::path save = mnt / "prefs.db";
  {
    std::ofstream fill(mnt / "filler", std::ios::binary);
    const std::string block(4096, 'x');
    while (fill.write(block.data(), block.size()) && fill.flush()) {}
  }
  for (int start = 0; start < 3; ++start) {
    const std::string got = describeStart(save, log_);
    EXPECT_NE(got.find("coins=-1 persistent=0"), std::string::npos) << got;
    EXPECT_NE(got.find("errors=1 first=progress cannot be saved: " + save.string() + ": "), std::string::npos) << got;
    EXPECT_EQ(got.find("unreadable"), std::string::npos) << got;
  }
  EXPECT_EQ(filesIn(mnt), "filler") << "no empty save, no corrupt-N files";

  // Room for a save, then the disk fills while it is in use.
  fs::remove(mnt / "filler");
  {
    SqlitePrefs p(save);
    p.setInt("coins", 3000);
    ASSERT_TRUE(p.commit());
    {
      std::ofstream fill(mnt / "filler", std::ios::binary);
      const std::string block(4096, 'x');
      while (fill.write(block.data(), block.size()) && fill.flush()) {}
    }
    for (int i = 0; i < 200 && p.commit(); ++i) p.setInt("key" + std::to_string(i), i);  // until the disk is full
    p.setInt("coins", 4000);
    EXPECT_FALSE(p.commit());  // pending, told once, retried
    EXPECT_EQ(p.getInt("coins"), 4000);
  }
  fs::remove(mnt / "filler");
  SqlitePrefs again(save);
  EXPECT_TRUE(again.movedAside().empty());
  EXPECT_GE(again.getInt("coins"), 3000);
  EXPECT_TRUE(again.saveProblem().empty());
}

// One game per save folder: a second game reads the first's progress, says it cannot save,
// and never writes over it.
TEST_F(SqlitePrefsTest, SecondGameOnTheFolderReadsButNeverWrites) {
  SqlitePrefs a(path_);
  a.setInt("coins", 3000);
  ASSERT_TRUE(a.commit());
  {
    SqlitePrefs b(path_);
    EXPECT_EQ(b.getInt("coins"), 3000);
    EXPECT_EQ(b.saveProblem(), path_.string() + ": another game is using this save folder");
    ASSERT_EQ(errors().size(), 1u);
    EXPECT_EQ(errors()[0], "progress cannot be saved: " + path_.string() + ": another game is using this save folder");
    a.addInt("coins", -2500, 0);  // A buys a car
    a.setInt("car2", 1);
    ASSERT_TRUE(a.commit());
    b.addInt("coins", 1000);  // B finishes a level
    EXPECT_TRUE(b.commit());
  }
  EXPECT_EQ(SqlitePrefs(path_ / ".." / "prefs.db").getInt("coins"), 500);
}

// Even without the lock (a copy of the game that does not take it), coins are added to the
// stored balance inside the commit, and a purchase the stored balance no longer covers is
// dropped whole.
TEST_F(SqlitePrefsTest, CoinChangesApplyToTheStoredBalance) {
  {
    SqlitePrefs p(path_);
    p.setInt("coins", 3000);
  }
  SqlitePrefs b(path_);
  EXPECT_EQ(b.getInt("coins"), 3000);
  sql("UPDATE prefs SET value = 500 WHERE key = 'coins'");  // A bought a car meanwhile
  b.addInt("coins", 1000);
  EXPECT_EQ(b.getInt("coins"), 4000);  // what B shows until it commits
  ASSERT_TRUE(b.commit());
  EXPECT_EQ(b.getInt("coins"), 1500);  // the 2500 A paid stay paid

  sql("UPDATE prefs SET value = 100 WHERE key = 'coins'");
  b.addInt("coins", -1000, 0);  // B buys a car its stale 1500 covered
  b.setInt("car3", 1);
  b.setInt("car3pricce", 0);
  EXPECT_FALSE(b.commit());
  EXPECT_EQ(b.getInt("coins"), 100);
  EXPECT_FALSE(b.hasKey("car3"));
  EXPECT_EQ(b.pendingWrites(), 0u);
  ASSERT_EQ(errors().size(), 1u);
  EXPECT_NE(errors()[0].find("this frame's changes were dropped"), std::string::npos) << errors()[0];
  b.setInt("stuntLevel", 2);
  EXPECT_TRUE(b.commit());
}

// Values out of their ranges are read as stored: each reader applies its own limits.
TEST_F(SqlitePrefsTest, OutOfRangeValuesAreReadAsStored) {
  { SqlitePrefs p(path_); }
  sql("INSERT INTO prefs VALUES ('coins','int',-5), ('stuntLevel','int',2147483647), ('stuntlevelcomplete','int',25)");
  SqlitePrefs p(path_);
  EXPECT_EQ(p.getInt("coins"), -5);
  EXPECT_EQ(p.getInt("stuntLevel"), 2147483647);
  EXPECT_EQ(p.getInt("stuntlevelcomplete"), 25);
  EXPECT_TRUE(errors().empty());
  p.addInt("coins", 1000);
  p.addInt("stuntLevel", 1);  // held at the int maximum, never wrapped
  ASSERT_TRUE(p.commit());
  EXPECT_EQ(p.getInt("coins"), 995);
  EXPECT_EQ(p.getInt("stuntLevel"), 2147483647);
}

}  // namespace
}  // namespace vorn
