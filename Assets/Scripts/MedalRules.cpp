/*
 * Grades a run by its count of 1/120 s steps against a course's targets, and derives those targets
 * from a reference count. An author target of zero or less means there are no targets, which both
 * medalFor and next check first.
 */
#include "Assets/Scripts/MedalRules.h"

#include <cmath>
#include <cstdio>

Medal MedalRules::medalFor(int steps, const CourseMedals& t) {
  if (steps <= 0) return Medal::None;
  if (t.author <= 0.f) return Medal::Bronze;  // targets not worked out: a finish is a finish
  // Steps of exactly 1/120 s; the targets are written to 1/10000 s, well inside a step.
  const double seconds = steps / 120.0;
  // Turning the target back into whole steps undoes its rounding: 7213 steps are stored as 60.1083
  // s, which times 120 is 7212.996 and rounds to 7213. A tie is not a win, so 7213 steps earn gold
  // and 7212 earn author.
  const long authorSteps = std::lround(static_cast<double>(t.author) * 120.0);
  if (steps < authorSteps) return Medal::Author;
  if (seconds <= static_cast<double>(t.gold) + 1e-4) return Medal::Gold;
  if (seconds <= static_cast<double>(t.silver) + 1e-4) return Medal::Silver;
  return Medal::Bronze;
}

// For 7213 steps this gives author 60.1083, gold 63.11 and silver 75.14.
CourseMedals MedalRules::targetsFor(int steps) {
  const double author = steps / 120.0;
  CourseMedals m;
  m.author = static_cast<float>(std::round(author * 10000.0) / 10000.0);
  m.gold = static_cast<float>(std::round(author * kGoldShare * 100.0) / 100.0);
  m.silver = static_cast<float>(std::round(author * kSilverShare * 100.0) / 100.0);
  return m;
}

const char* MedalRules::name(Medal m) {
  switch (m) {
    case Medal::None:
      return "none";
    case Medal::Bronze:
      return "bronze";
    case Medal::Silver:
      return "silver";
    case Medal::Gold:
      return "gold";
    case Medal::Author:
      return "author";
  }
  return "none";
}

// Matching goes through name(), so both directions share one spelling; case matters.
std::optional<Medal> MedalRules::parse(const std::string& n) {
  for (Medal m : {Medal::None, Medal::Bronze, Medal::Silver, Medal::Gold, Medal::Author})
    if (n == name(m)) return m;
  return std::nullopt;
}

// None also leads to silver, because bronze has no target time.
std::optional<std::pair<Medal, float>> MedalRules::next(Medal m, const CourseMedals& t) {
  if (t.author <= 0.f) return std::nullopt;
  switch (m) {
    case Medal::None:
    case Medal::Bronze:
      return std::pair{Medal::Silver, t.silver};
    case Medal::Silver:
      return std::pair{Medal::Gold, t.gold};
    case Medal::Gold:
      return std::pair{Medal::Author, t.author};
    case Medal::Author:
      return std::nullopt;
  }
  return std::nullopt;
}

// Levels count from 0 and files from 1: level 0 is course_01.json.
std::string MedalRules::courseFile(int level) {
  char name[48];
  std::snprintf(name, sizeof name, "Assets/Levels/course_%02d.json", level + 1);
  return name;
}
