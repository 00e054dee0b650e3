#pragma once
/// "May fail" for bad data from outside: a value, or a message saying what is wrong and
/// where. Broken invariants are assertions, not results.
///
///   Result<int> parsePort(const std::string& s);
///   if (auto port = parsePort(text)) use(*port); else logError(port.error());
///   return fail("line 3: no such key");   // converts to any Result<T>
#include <cassert>
#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace vorn {

/// A failure's message; converts to every Result<T>.
struct Failure {
  std::string message;
};

inline Failure fail(std::string message) { return Failure{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : v_(std::in_place_index<0>, std::move(value)) {}
  Result(Failure f) : v_(std::in_place_index<1>, std::move(f.message)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & {
    assert(ok());
    return std::get<0>(v_);
  }
  const T& value() const& {
    assert(ok());
    return std::get<0>(v_);
  }
  T&& value() && {
    assert(ok());
    return std::get<0>(std::move(v_));
  }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  /// The message; empty when the result holds a value.
  const std::string& error() const {
    static const std::string none;
    return ok() ? none : std::get<1>(v_);
  }

 private:
  std::variant<T, std::string> v_;
};

/// Success or a message.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(Failure f) : error_(std::move(f.message)) {}

  bool ok() const { return !error_; }
  explicit operator bool() const { return ok(); }
  const std::string& error() const {
    static const std::string none;
    return error_ ? *error_ : none;
  }

 private:
  std::optional<std::string> error_;
};

/// Success for a Result<void>.
inline Result<void> success() { return {}; }

}  // namespace vorn
