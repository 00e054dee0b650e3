#pragma once
/// Generation-checked handles to engine objects. A handle to a destroyed object reads as
/// empty, so a reference left over from an unloaded scene acts on nothing.
#include <cstdint>
#include <type_traits>

namespace vorn {

/// Base of everything a Ref can point at. Registers itself on construction and is released
/// (generation bumped) on destruction.
class Handled {
 public:
  Handled();
  Handled(const Handled&) = delete;
  Handled& operator=(const Handled&) = delete;
  virtual ~Handled();

  uint32_t handleIndex() const { return index_; }
  uint32_t handleGeneration() const { return generation_; }

 private:
  uint32_t index_;
  uint32_t generation_;
};

namespace detail {
/// The live object at (index, generation), or nullptr.
Handled* lookupHandle(uint32_t index, uint32_t generation);
}  // namespace detail

/// Weak, generation-checked reference. `if (auto* c = ref.get())` is the only way in.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* object) {  // NOLINT: implicit from a pointer is the common case
    if (object) {
      index_ = object->handleIndex();
      generation_ = object->handleGeneration();
    }
  }
  template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
  Ref(const Ref<U>& other) : Ref(other.get()) {}

  /// The object, or nullptr once it has been destroyed (or was never set).
  T* get() const {
    if (index_ == 0) return nullptr;
    return static_cast<T*>(detail::lookupHandle(index_, generation_));
  }
  T* operator->() const { return get(); }
  explicit operator bool() const { return get() != nullptr; }
  void reset() { index_ = generation_ = 0; }
  bool operator==(const Ref& o) const { return index_ == o.index_ && generation_ == o.generation_; }
  /// True when the ref was set at some point, alive or not.
  bool everSet() const { return index_ != 0; }

 private:
  uint32_t index_ = 0;
  uint32_t generation_ = 0;
};

}  // namespace vorn
