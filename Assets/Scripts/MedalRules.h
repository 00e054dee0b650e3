#pragma once
// Which medal a time earns on a course, and the targets worked out from the reference
// driver's time: gold within 5 % of it, silver within 25 %, bronze for any finish, and the
// author medal for beating the reference driver itself.
#include <optional>
#include <string>

#include "courses/CourseFile.h"

enum class Medal : int { None, Bronze, Silver, Gold, Author };

struct MedalRules {
  static constexpr double kGoldShare = 1.05;
  static constexpr double kSilverShare = 1.25;

  /// The medal of a best time of `steps` fixed steps (0: never finished).
  static Medal medalFor(int steps, const CourseMedals& targets);
  /// Targets for a reference time of `steps` steps: author to 1/10000 s, the others to 1/100 s.
  static CourseMedals targetsFor(int steps);
  /// "none", "bronze", "silver", "gold", "author".
  static const char* name(Medal medal);
  static std::optional<Medal> parse(const std::string& name);
  /// The next medal up from `medal` and its target in seconds, or nothing at the top.
  static std::optional<std::pair<Medal, float>> next(Medal medal, const CourseMedals& targets);
  /// The target of the course file for level `level` (0..19), from the asset root.
  static std::string courseFile(int level);
};
