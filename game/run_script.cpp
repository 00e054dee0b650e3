#include "game/run_script.h"

#include <charconv>
#include <cmath>
#include <iostream>

#include "Assets/Scripts/GhostCar.h"
#include "Assets/Scripts/MedalRules.h"
#include "Assets/Scripts/RunTimer.h"
#include "Assets/Scripts/StuntCourse.h"
#include "courses/CourseFile.h"
#include "engine/core/log.h"
#include "engine/core/runtime.h"
#include "engine/prefs/prefs.h"

namespace run_script {

namespace {

using vorn::Args;
using vorn::Outcome;

std::optional<double> number(const std::string& s) {
  double v = 0.0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || !std::isfinite(v)) return std::nullopt;
  return v;
}

// Levels as the player counts them, 1 to 20.
std::optional<int> levelOf(const std::string& s) {
  int v = 0;
  auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  if (ec != std::errc() || p != s.data() + s.size() || v < 1 || v > 20) return std::nullopt;
  return v - 1;
}

bool isOp(const std::string& s) { return s == "==" || s == "!=" || s == "<" || s == "<=" || s == ">" || s == ">="; }

// Seconds compare to the hundredth the timer shows.
Outcome compareSeconds(const std::string& what, double got, const std::string& op, double want,
                       const std::string& wantText) {
  const auto r = vorn::ScenarioRunner::compare(nlohmann::json(got), op, nlohmann::json(want), 0.005);
  if (r && *r) return Outcome::pass();
  return Outcome::fail(what + " " + op + " " + wantText, std::to_string(got));
}

CourseMedals targetsOf(int level) {
  std::string error;
  auto plan = CourseFile::load((StuntCourse::assetRoot / MedalRules::courseFile(level)).string(), error);
  return plan ? plan->medals : CourseMedals{};
}

Outcome expectRun(vorn::ScenarioRunner& runner, const Args& a) {
  if (a.size() != 3 || a[0] != "time" || !isOp(a[1]) || !number(a[2]))
    return Outcome::bad("usage: expect run time OP SECONDS");
  (void)runner;
  RunTimer* t = RunTimer::instance.get();
  if (!t) return Outcome::bad("expect run time: no run timer in this scene");
  return compareSeconds("run time", t->seconds(), a[1], *number(a[2]), a[2]);
}

Outcome expectBest(vorn::ScenarioRunner& runner, const Args& a) {
  const char* usage = "usage: expect best LEVEL OP SECONDS | expect best LEVEL missing (LEVEL 1 to 20)";
  if (a.empty()) return Outcome::bad(usage);
  const auto level = levelOf(a[0]);
  if (!level) return Outcome::bad(std::string("expect best: level \"") + a[0] + "\" is not 1 to 20");
  const int steps = runner.runtime().prefs().getInt(RunTimer::bestKey(*level));
  if (a.size() == 2 && a[1] == "missing")
    return steps <= 0 ? Outcome::pass() : Outcome::fail("best " + a[0] + " missing", RunTimer::format(steps));
  if (a.size() != 3 || !isOp(a[1]) || !number(a[2])) return Outcome::bad(usage);
  if (steps <= 0) return Outcome::fail("best " + a[0] + " " + a[1] + " " + a[2], "missing");
  return compareSeconds("best " + a[0], steps * static_cast<double>(RunRecord::kStep), a[1], *number(a[2]), a[2]);
}

Outcome expectMedal(vorn::ScenarioRunner& runner, const Args& a) {
  const char* usage = "usage: expect medal LEVEL ==|!= none|bronze|silver|gold|author";
  if (a.size() != 3 || (a[1] != "==" && a[1] != "!=")) return Outcome::bad(usage);
  const auto level = levelOf(a[0]);
  const auto want = MedalRules::parse(a[2]);
  if (!level || !want) return Outcome::bad(usage);
  const Medal got = MedalRules::medalFor(runner.runtime().prefs().getInt(RunTimer::bestKey(*level)), targetsOf(*level));
  if ((got == *want) == (a[1] == "==")) return Outcome::pass();
  return Outcome::fail("medal " + a[0] + " " + a[1] + " " + a[2], MedalRules::name(got));
}

Outcome expectGhost(vorn::ScenarioRunner& runner, const Args& a) {
  const bool author = !a.empty() && a[0] == "author";
  const Args w(a.begin() + (author ? 1 : 0), a.end());
  if (w.size() != 1 || (w[0] != "visible" && w[0] != "hidden"))
    return Outcome::bad("usage: expect ghost [author] visible|hidden");
  bool visible = false;
  if (const GhostCar* any = runner.runtime().findFirst<GhostCar>())
    for (const GhostCar* g : any->object().getComponents<GhostCar>())
      if (g->author == author) visible = visible || g->visible();
  if (visible == (w[0] == "visible")) return Outcome::pass();
  return Outcome::fail(std::string("ghost ") + (author ? "author " : "") + w[0], visible ? "visible" : "hidden");
}

}  // namespace

Outcome printBest(vorn::ScenarioRunner& runner, const Args& a) {
  if (a.size() != 1) return Outcome::bad("usage: print best LEVEL");
  const auto level = levelOf(a[0]);
  if (!level) return Outcome::bad(std::string("print best: level \"") + a[0] + "\" is not 1 to 20");
  const int steps = runner.runtime().prefs().getInt(RunTimer::bestKey(*level));
  if (steps <= 0) {
    std::cout << "(missing)" << std::endl;
    return Outcome::pass();
  }
  const Medal m = MedalRules::medalFor(steps, targetsOf(*level));
  std::cout << RunTimer::format(steps) << " " << MedalRules::name(m) << std::endl;
  return Outcome::pass();
}

void addCommands(vorn::ScenarioRunner& runner) {
  runner.addExpectation("run", "run time OP SECONDS  (the HUD timer: game time since the release)", expectRun);
  runner.addExpectation("best", "best LEVEL OP SECONDS | best LEVEL missing  (saved best time, LEVEL 1 to 20)",
                        expectBest);
  runner.addExpectation("medal", "medal LEVEL ==|!= none|bronze|silver|gold|author  (the best time's medal)",
                        expectMedal);
  runner.addExpectation(
      "ghost", "ghost [author] visible|hidden  (the best run's, or the reference driver's, ghost car)", expectGhost);
  runner.addCommand("print best",
                    "print best LEVEL               print the saved best time and its medal, or (missing)", printBest);
}

}  // namespace run_script
