#pragma once
/// Scenario scripts: a text file of commands and expectations run against the real game
/// headless, one fixed 1/60 s frame at a time.
///
///   start 1
///   press /Canvas/MainMenu/PlayButton
///   wait 4
///   expect active /Canvas/Garage
///
/// A failed expectation prints "FILE:LINE: expected ..., got ..." and the script stops.
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/core/runtime.h"

namespace vorn {

class Graphic;

/// What a command or expectation reports.
struct Outcome {
  bool ok = true;
  std::string expected;  ///< for a failed expectation
  std::string got;
  std::string error;  ///< for a bad command (syntax, missing object)

  static Outcome pass() { return {}; }
  static Outcome fail(std::string expected, std::string got) {
    return {false, std::move(expected), std::move(got), {}};
  }
  static Outcome bad(std::string error) { return {false, {}, {}, std::move(error)}; }
};

using Args = std::vector<std::string>;

class ScenarioRunner {
 public:
  /// What the runner needs from the game around the runtime.
  struct Hooks {
    std::function<Runtime&()> runtime;                     ///< the live runtime (changes on restart)
    std::function<void()> boot;                            ///< loads scene 0 from a clean start
    std::function<void()> restart;                         ///< quits and starts the game again on the same data
    std::function<void()> frame;                           ///< one 1/60 s frame
    std::function<void()> mark;                            ///< resets every counter
    std::function<int(const std::string&)> soundCount;     ///< one-shots by clip name
    std::function<std::vector<std::string>()> soundClips;  ///< the clip names a script may count
    std::function<float()> listenerVolume;
    std::function<std::optional<float>(SceneObject&)> sourceVolume;
    std::function<int()> vibrations;
    std::function<std::string()> lastUrl;
    std::function<std::string()> clipboard;
    std::function<bool()> quitRequested;
    std::function<void(const std::string&, int)> setPrefInt;
    std::function<void(const std::string&, float)> setPrefFloat;
    std::function<std::optional<nlohmann::json>(const std::string&, bool isInt)> getPref;
  };
  using Handler = std::function<Outcome(ScenarioRunner&, const Args&)>;

  explicit ScenarioRunner(Hooks hooks);

  /// Adds a command ("drive ...") or an expectation kind ("expect car ..."); the built-in
  /// ones sit in the same tables. A handler gets the words after the name and must refuse
  /// words it does not use. `help` is the line --help-script shows. A command's name may be
  /// two words ("print best"): it takes the lines that start with both, ahead of the first alone.
  void addCommand(const std::string& name, const std::string& help, Handler h);
  void addExpectation(const std::string& name, const std::string& help, Handler h);
  /// The list printed by --help-script, made from the tables.
  std::string help() const;

  /// Runs a script file; prints failures to stderr and `print` output to stdout.
  bool runFile(const std::string& path);
  /// Runs script text; `name` is used in messages.
  bool runText(const std::string& text, const std::string& name);

  // --- helpers for commands ------------------------------------------------------------
  Runtime& runtime() { return hooks_.runtime(); }
  void frames(int n);
  /// Runs frames for `seconds` of unscaled time.
  void waitSeconds(double seconds);
  /// The object an address names ("/A/B", "Type", "Type.field[2]", "….child(1)").
  SceneObject* object(const std::string& address, std::string& error);
  /// The value an address names, as JSON (fields), or an object path.
  std::optional<nlohmann::json> value(const std::string& address, std::string& error);
  /// The first component of a registered type, active ones first.
  Component* component(const std::string& typeName);
  /// Compares with OP (== != < <= > >=); numbers numerically (== within `tol`). Empty when
  /// the operator does not apply or the types differ (null compares with anything by ==/!=).
  static std::optional<bool> compare(const nlohmann::json& a, const std::string& op, const nlohmann::json& b,
                                     double tol = 1e-4);
  /// A script word as a value: "quoted" a string, a finite number, true/false/null, JSON,
  /// else the bare word as a string.
  static std::optional<nlohmann::json> parseValue(const std::string& text);
  /// Presses and releases the pointer over `object` through the interface's event path;
  /// fails when another element covers it or it takes no click.
  Outcome clickObject(SceneObject& object);
  /// Pointer down or up over an object (hold/release).
  Outcome pointerOn(SceneObject& object, bool down);

 private:
  struct Entry {
    std::string help;
    Handler handler;
  };
  /// Commands or expectations by name, kept in the order they were added for the help.
  struct Table {
    std::map<std::string, Entry> entries;
    std::vector<std::string> order;
    void add(const std::string& name, std::string help, Handler h);
    const Entry* find(const std::string& name) const;
    std::string help() const;
  };

  Outcome runLine(const Args& words);
  Outcome expect(const Args& words);
  Outcome press(const std::string& address);
  Outcome until(const Args& words);
  void addBuiltinCommands();
  void addBuiltinExpectations();
  void addShapeExpectations();

  Hooks hooks_;
  Table commands_;
  Table expectations_;
  std::map<std::string, int> heldPointers_;
  int nextPointer_ = 10;
};

/// Splits a script line into words: whitespace-separated, "double quoted" with \" escapes,
/// and a trailing {json} kept whole. A # outside quotes starts a comment.
Args splitScriptLine(const std::string& line);

}  // namespace vorn
