#include "engine/prefs/prefs.h"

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

void CachedPrefs::set(std::string_view key, PrefValue value) {
  auto it = values_.find(key);
  if (it == values_.end()) {
    values_.emplace(std::string(key), value);
  } else {
    it->second = value;
  }
  // The dirty copy is what commit() saves; a blob is copied once per write, not per frame.
  auto d = dirty_.find(key);
  if (d == dirty_.end()) {
    dirty_.emplace(std::string(key), std::move(value));
  } else {
    d->second = std::move(value);
  }
}

bool CachedPrefs::commit() {
  if (dirty_.empty()) return true;
  if (!persist(dirty_)) return false;
  dirty_.clear();
  return true;
}

void CachedPrefs::resetValues(PrefMap values) {
  values_ = std::move(values);
  dirty_.clear();
}

MemoryPrefs::MemoryPrefs(PrefMap values) { resetValues(std::move(values)); }

bool MemoryPrefs::persist(const PrefMap& dirty) {
  ++commits_;
  lastCommitSize_ = dirty.size();
  return true;
}

}  // namespace vorn
