#pragma once
// Shared pieces of the runtime tests: a component that writes each moment it receives into
// a journal, and a fixture that steps fixed 1/60 s frames and records the log.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace vorn::test {

inline constexpr float kFrame = 1.f / 60.f;

using Journal = std::vector<std::string>;

/// Writes "name.moment" for every moment; optional hooks run inside a moment.
class Probe : public Component {
 public:
  Probe(Journal* journal, std::string name) : journal_(journal), name_(std::move(name)) {}

  void awake() override { note("awake", onAwake); }
  void onEnable() override { note("onEnable", onEnableHook); }
  void start() override { note("start", onStart); }
  void update() override {
    ++updates;
    note("update", onUpdate);
  }
  void lateUpdate() override {
    ++lateUpdates;
    note("lateUpdate", nullptr);
  }
  void fixedUpdate() override { ++fixedUpdates; }
  void onDisable() override { note("onDisable", nullptr); }
  void onDestroy() override { note("onDestroy", nullptr); }

  std::function<void()> onAwake, onEnableHook, onStart, onUpdate;
  int updates = 0, lateUpdates = 0, fixedUpdates = 0;

 private:
  void note(const char* moment, const std::function<void()>& hook) {
    if (journal_) journal_->push_back(name_ + "." + moment);
    if (!hook) return;
    auto run = hook;  // a hook may clear itself
    run();
  }
  Journal* journal_;
  std::string name_;
};

class RuntimeTest : public ::testing::Test {
 protected:
  RuntimeTest() {
    setLogEcho(false);
    previous_ = setLogRecorder(&log);
  }
  ~RuntimeTest() override {
    rt.clear();
    setLogRecorder(previous_);
    setLogEcho(true);
  }

  void frames(int n) {
    for (int i = 0; i < n; ++i) rt.frame(kFrame);
  }
  Probe& probe(SceneObject& o, std::string name) { return o.addComponent<Probe>(&journal, std::move(name)); }
  /// Journal lines recorded since the last call.
  Journal take() { return std::exchange(journal, {}); }
  std::vector<std::string> errors() const {
    std::vector<std::string> out;
    for (auto& l : log.lines())
      if (l.level == LogLevel::Error) out.push_back(l.text);
    return out;
  }

  LogRecorder log;
  Journal journal;
  Runtime rt;

 private:
  LogRecorder* previous_ = nullptr;
};

}  // namespace vorn::test
