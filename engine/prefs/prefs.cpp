/*
 * Answers reads from values_ and gathers writes until commit() saves them. Plain writes wait in
 * dirty_ as final values, and additions wait in deltas_ as sums, so a store can apply them to what
 * it holds by then. A key waits in one of the two maps, not both: set() erases a pending sum, and
 * addInt() updates a dirty value in place.
 */
#include "engine/prefs/prefs.h"

#include <algorithm>
#include <limits>
#include <utility>

namespace vorn {

int32_t CachedPrefs::getInt(std::string_view key, int32_t def) const {
  auto it = values_.find(key);
  // A typed store: a float under this key is not an int, so the reader's default applies.
  if (it == values_.end() || it->second.type != PrefValue::Type::Int) return def;
  return it->second.i;
}

float CachedPrefs::getFloat(std::string_view key, float def) const {
  auto it = values_.find(key);
  if (it == values_.end() || it->second.type != PrefValue::Type::Float) return def;
  return it->second.f;
}

std::string CachedPrefs::getBlob(std::string_view key) const {
  auto it = values_.find(key);
  if (it == values_.end() || it->second.type != PrefValue::Type::Blob) return {};
  return it->second.b;
}

bool CachedPrefs::hasKey(std::string_view key) const { return values_.find(key) != values_.end(); }

void CachedPrefs::setInt(std::string_view key, int32_t value) { set(key, PrefValue::ofInt(value)); }
void CachedPrefs::setFloat(std::string_view key, float value) { set(key, PrefValue::ofFloat(value)); }

void CachedPrefs::setBlob(std::string_view key, std::string bytes) { set(key, PrefValue::ofBlob(std::move(bytes))); }

namespace {
int32_t clampInt(int64_t v, int32_t floor) {
  return static_cast<int32_t>(std::clamp<int64_t>(v, floor, std::numeric_limits<int32_t>::max()));
}
}  // namespace

void CachedPrefs::addInt(std::string_view key, int32_t delta, int32_t floor) {
  // The sum is taken in 64 bits, so 2147483647 + 1 is clamped to the int maximum instead of
  // overflowing.
  const int64_t sum = static_cast<int64_t>(getInt(key, 0)) + delta;
  // The lower bound is never above the current value, so clamping cannot raise it: 3 with delta -1
  // and floor 5 stays 3, while 10 with delta -15 and floor 0 becomes 0.
  const PrefValue now = PrefValue::ofInt(clampInt(sum, std::min(floor, getInt(key, 0))));
  if (auto d = dirty_.find(key); d != dirty_.end()) {
    // Set earlier this frame: the value is already absolute.
    d->second = now;
    values_[std::string(key)] = now;
    return;
  }
  auto& pending = deltas_[std::string(key)];
  // The sum keeps the unclamped delta, and of several floors the highest one holds for the whole
  // sum.
  pending.sum += delta;
  pending.floor = std::max(pending.floor, floor);
  values_[std::string(key)] = now;
}

void CachedPrefs::set(std::string_view key, PrefValue value) {
  // A plain set replaces whatever was stored, so an addition pending on it is moot.
  if (auto a = deltas_.find(key); a != deltas_.end()) deltas_.erase(a);
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), value);
  } else {
    it->second = value;
  }
  // The dirty copy is what commit() saves; a blob is copied once per write, not per frame.
  auto d = dirty_.find(key);
  if (d == dirty_.end()) {
    // Moving is allowed only now that values_ has its own copy.
    dirty_.emplace(std::string(key), std::move(value));
  } else {
    d->second = std::move(value);
  }
}

bool CachedPrefs::commit() {
  // With nothing pending, persist() is not called, so a MemoryPrefs commit count stays as it was.
  if (dirty_.empty() && deltas_.empty()) return true;
  PrefMap stored;
  switch (persistWithSums(dirty_, deltas_, stored)) {
    case PersistResult::Failed:
      // Both pending maps are left untouched, which is what makes the next commit a retry.
      return false;
    case PersistResult::Conflict:
      // The cache takes over the stored values, and the pending writes go with it, so the same
      // conflict is not retried.
      resetValues(std::move(stored));
      return false;
    case PersistResult::Saved:
      // Stored sums can differ from the cached ones, so they are copied back before the pending
      // maps are cleared.
      for (auto& [key, v] : stored) values_[key] = v;
      dirty_.clear();
      deltas_.clear();
      return true;
  }
  return false;
}

void CachedPrefs::resetValues(PrefMap values) {
  values_ = std::move(values);
  dirty_.clear();
  deltas_.clear();
}

MemoryPrefs::MemoryPrefs(PrefMap values) { resetValues(std::move(values)); }

PersistResult CachedPrefs::persistWithSums(const PrefMap& dirty, const PrefDeltas& added, PrefMap&) {
  if (added.empty()) return persist(dirty) ? PersistResult::Saved : PersistResult::Failed;
  PrefMap all = dirty;
  // addInt() has already put each result in values_, so it is saved as an absolute value. The last
  // parameter stays unfilled, and commit() then has nothing to copy back.
  for (const auto& [key, d] : added)
    if (auto it = values_.find(key); it != values_.end()) all[key] = it->second;
  return persist(all) ? PersistResult::Saved : PersistResult::Failed;
}

bool MemoryPrefs::persist(const PrefMap& dirty) {
  ++commits_;
  // Keys changed by addInt() count too, since the default persistWithSums() merges them into this
  // map.
  lastCommitSize_ = dirty.size();
  return true;
}

}  // namespace vorn
