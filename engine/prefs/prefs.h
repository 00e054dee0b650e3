#pragma once
/// The preferences store: 32-bit ints and floats under case-sensitive keys. Reads come from
/// memory; writes are visible at once and reach disk together at commit().
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace vorn {

/// What a caller of the store sees. Nothing deletes a key and nothing reports errors to
/// the game: persistence is the store's own business.
class Prefs {
 public:
  virtual ~Prefs() = default;

  /// The int under `key`, or `def` when absent or stored as a float.
  virtual int32_t getInt(std::string_view key, int32_t def = 0) const = 0;
  /// Stores an int; a float under the same key is replaced.
  virtual void setInt(std::string_view key, int32_t value) = 0;
  /// The float under `key`, or `def` when absent or stored as an int.
  virtual float getFloat(std::string_view key, float def = 0.f) const = 0;
  /// Stores a float; an int under the same key is replaced.
  virtual void setFloat(std::string_view key, float value) = 0;
  /// True when the key holds a value of any type.
  virtual bool hasKey(std::string_view key) const = 0;
  /// The bytes under `key`, or empty when absent or stored as a number.
  virtual std::string getBlob(std::string_view key) const = 0;
  /// Stores bytes (a run's record); a number under the same key is replaced.
  virtual void setBlob(std::string_view key, std::string bytes) = 0;
  /// Adds `delta` to the int under `key` (absent or a float: 0), held within the int range.
  /// A disk store adds it to the value it holds when it commits, inside that commit's
  /// transaction, so a change another game made to the same file since this one read it
  /// is kept, not written over. A sum that would fall below `floor` there drops the whole
  /// commit (a purchase the stored balance no longer covers) and reloads the stored values.
  virtual void addInt(std::string_view key, int32_t delta, int32_t floor = INT32_MIN) = 0;
  /// Why progress cannot be saved ("<path>: <reason>"), or empty when it can.
  virtual std::string saveProblem() const { return {}; }

  /// Makes the writes since the last commit durable, all or none. The runtime calls it at
  /// the end of every frame and at quit. Returns false when they could not be saved (they
  /// stay pending and are retried by the next commit).
  virtual bool commit() = 0;
  /// Writes made since the last successful commit.
  virtual size_t pendingWrites() const = 0;
};

/// One stored value.
struct PrefValue {
  enum class Type : uint8_t { Int, Float, Blob };
  Type type = Type::Int;
  int32_t i = 0;
  float f = 0.f;
  std::string b;

  static PrefValue ofInt(int32_t v) { return {Type::Int, v, 0.f, {}}; }
  static PrefValue ofFloat(float v) { return {Type::Float, 0, v, {}}; }
  static PrefValue ofBlob(std::string v) { return {Type::Blob, 0, 0.f, std::move(v)}; }
  bool operator==(const PrefValue&) const = default;
};

namespace detail {
struct StringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};
}  // namespace detail

/// Key → value map with heterogeneous lookup, so reads by string_view allocate nothing.
using PrefMap = std::unordered_map<std::string, PrefValue, detail::StringHash, std::equal_to<>>;

/// A pending addition to an int: applied to the stored value at commit.
struct PrefDelta {
  int64_t sum = 0;
  int32_t floor = INT32_MIN;
};
using PrefDeltas = std::unordered_map<std::string, PrefDelta, detail::StringHash, std::equal_to<>>;

/// What persist did.
enum class PersistResult {
  Saved,     ///< all written; `stored` holds the added keys' stored values
  Failed,    ///< nothing written; retried at the next commit
  Conflict,  ///< nothing written and the writes dropped; `stored` holds every stored value
};

/// Shared in-memory part of every store: the values plus the writes not yet committed.
class CachedPrefs : public Prefs {
 public:
  int32_t getInt(std::string_view key, int32_t def = 0) const override;
  void setInt(std::string_view key, int32_t value) override;
  float getFloat(std::string_view key, float def = 0.f) const override;
  void setFloat(std::string_view key, float value) override;
  bool hasKey(std::string_view key) const override;
  std::string getBlob(std::string_view key) const override;
  void setBlob(std::string_view key, std::string bytes) override;
  void addInt(std::string_view key, int32_t delta, int32_t floor = INT32_MIN) override;
  bool commit() override;
  size_t pendingWrites() const override { return dirty_.size() + deltas_.size(); }

  /// Every value, committed or not.
  const PrefMap& values() const { return values_; }

 protected:
  /// Saves `dirty` (the latest value of each key written since the last commit) in one
  /// all-or-nothing step. Called only when there is something to save.
  virtual bool persist(const PrefMap& dirty) = 0;
  /// The same with `added` (sums to add to the stored ints) kept apart, filling `stored` as
  /// PersistResult says. A store that can read its stored values inside the transaction
  /// overrides it; by default the sums are saved as the values this store holds.
  virtual PersistResult persistWithSums(const PrefMap& dirty, const PrefDeltas& added, PrefMap& stored);
  /// Replaces the values, e.g. with what was loaded from disk. Clears pending writes.
  void resetValues(PrefMap values);

 private:
  void set(std::string_view key, PrefValue value);

  PrefMap values_;
  PrefMap dirty_;
  PrefDeltas deltas_;
};

/// In-memory store for tests: commit() keeps nothing but counts how often it saved.
class MemoryPrefs final : public CachedPrefs {
 public:
  MemoryPrefs() = default;
  /// Starts with `values`, as if loaded from disk.
  explicit MemoryPrefs(PrefMap values);
  /// Commits that had writes to save.
  int commitCount() const { return commits_; }
  /// Writes saved by the last such commit.
  size_t lastCommitSize() const { return lastCommitSize_; }

 protected:
  bool persist(const PrefMap& dirty) override;

 private:
  int commits_ = 0;
  size_t lastCommitSize_ = 0;
};

}  // namespace vorn
