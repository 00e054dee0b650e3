#include "engine/core/handle.h"

#include <cassert>
#include <vector>

namespace vorn {

namespace {
struct Slot {
  Handled* object = nullptr;
  uint32_t generation = 1;
};

// The runtime's one registry: slots are reused, generations only grow, so a stale ref
// from any earlier world never matches a new object.
struct Registry {
  std::vector<Slot> slots{1};  // slot 0 is the null handle
  std::vector<uint32_t> freeList;
};

Registry& registry() {
  static Registry r;
  return r;
}
}  // namespace

Handled::Handled() {
  auto& r = registry();
  if (!r.freeList.empty()) {
    index_ = r.freeList.back();
    r.freeList.pop_back();
  } else {
    index_ = static_cast<uint32_t>(r.slots.size());
    r.slots.push_back({});
  }
  Slot& s = r.slots[index_];
  s.object = this;
  generation_ = s.generation;
}

Handled::~Handled() {
  auto& r = registry();
  Slot& s = r.slots[index_];
  assert(s.object == this);
  s.object = nullptr;
  ++s.generation;
  r.freeList.push_back(index_);
}

Handled* detail::lookupHandle(uint32_t index, uint32_t generation) {
  auto& r = registry();
  if (index >= r.slots.size()) return nullptr;
  const Slot& s = r.slots[index];
  return s.generation == generation ? s.object : nullptr;
}

}  // namespace vorn
