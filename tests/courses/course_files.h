#pragma once
// The game's twenty course files, read and built for a test; a course that does not load or
// build is a failure of the running test, named by its message.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <string>

#include "courses/CourseFile.h"
#include "courses/CourseGeometry.h"

inline constexpr int kCourseCount = 20;

inline std::string coursePath(int n) {
  char name[64];
  std::snprintf(name, sizeof name, "/Assets/Levels/course_%02d.json", n);
  return std::string(VORN_SOURCE_DIR) + name;
}

inline std::optional<CourseGeometry> buildOrFail(const std::optional<CoursePlan>& plan, const std::string& error) {
  if (!plan) {
    ADD_FAILURE() << error;
    return std::nullopt;
  }
  std::string buildError;
  auto course = CourseGeometry::build(*plan, buildError);
  if (!course) ADD_FAILURE() << buildError;
  return course;
}

inline std::optional<CourseGeometry> loadCourse(int n) {
  std::string error;
  auto plan = CourseFile::load(coursePath(n), error);
  return buildOrFail(plan, error);
}
