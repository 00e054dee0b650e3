#pragma once
/// The bridge to the phone's Java side (used for the share sheet), and a simulated one for
/// the desktop and for tests: it keeps the objects it is asked to make, records every call,
/// and reports each activity start it would have made.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace vorn {

/// An object on the other side; id 0 is null.
struct JavaObject {
  uint32_t id = 0;
  explicit operator bool() const { return id != 0; }
  bool operator==(const JavaObject&) const = default;
};

/// A class on the other side, found by name; id 0 is none.
struct JavaClass {
  uint32_t id = 0;
  std::string name;
  explicit operator bool() const { return id != 0; }
};

/// An argument of a constructor or method: a string or an object.
using JavaArg = std::variant<std::string, JavaObject>;

class JavaBridge {
 public:
  virtual ~JavaBridge() = default;
  /// The class named `name` ("java.lang.String").
  virtual JavaClass findClass(std::string_view name) = 0;
  /// A new object of class `className` built with `args`.
  virtual JavaObject newObject(std::string_view className, const std::vector<JavaArg>& args) = 0;
  /// The value of a static string field of `cls`.
  virtual std::string getStaticString(const JavaClass& cls, std::string_view field) = 0;
  /// Calls `method` on `target`; returns its result (null for none).
  virtual JavaObject call(JavaObject target, std::string_view method, const std::vector<JavaArg>& args) = 0;
  /// Calls the static `method` of `cls`; returns its result.
  virtual JavaObject callStatic(const JavaClass& cls, std::string_view method, const std::vector<JavaArg>& args) = 0;
  /// The activity the game runs in.
  virtual JavaObject currentActivity() = 0;
};

/// What the simulated bridge saw started: the description of the object passed to
/// startActivity, and the text and subject extras found in it (through a chooser too).
struct StartedActivity {
  std::string description;
  std::string title;    ///< chooser title, if any
  std::string subject;  ///< extra whose key ends in "EXTRA_SUBJECT"
  std::string text;     ///< extra whose key ends in "EXTRA_TEXT"
};

class SimulatedJavaBridge final : public JavaBridge {
 public:
  JavaClass findClass(std::string_view name) override;
  JavaObject newObject(std::string_view className, const std::vector<JavaArg>& args) override;
  /// Static string fields read as "<class>.<field>".
  std::string getStaticString(const JavaClass& cls, std::string_view field) override;
  /// Records the call on the object and returns the object itself, as builder-style setters
  /// do; startActivity on the activity reports the start instead.
  JavaObject call(JavaObject target, std::string_view method, const std::vector<JavaArg>& args) override;
  /// Returns a new object of `cls` that remembers the call (a chooser made from an intent).
  JavaObject callStatic(const JavaClass& cls, std::string_view method, const std::vector<JavaArg>& args) override;
  JavaObject currentActivity() override;

  /// Every operation in order, e.g. `#1.setType("text/plain")`.
  const std::vector<std::string>& calls() const { return calls_; }
  void clearCalls() { calls_.clear(); }
  /// Called for each startActivity on the activity.
  void setOnStartActivity(std::function<void(const StartedActivity&)> fn) { onStart_ = std::move(fn); }
  /// The object, as "Class(args){calls}", for messages.
  std::string describe(JavaObject object) const;

 private:
  struct Call {
    std::string method;
    std::vector<JavaArg> args;
  };
  struct Object {
    std::string className;
    std::vector<JavaArg> constructorArgs;
    std::string madeBy;  // static method that made it, if any
    std::vector<Call> calls;
  };
  JavaObject make(Object o);
  std::string render(const std::vector<JavaArg>& args) const;
  void collect(JavaObject o, StartedActivity& out, int depth) const;

  std::map<uint32_t, Object> objects_;
  std::map<std::string, uint32_t, std::less<>> classes_;
  std::vector<std::string> calls_;
  std::function<void(const StartedActivity&)> onStart_;
  uint32_t nextId_ = 1;
  JavaObject activity_;
};

}  // namespace vorn
