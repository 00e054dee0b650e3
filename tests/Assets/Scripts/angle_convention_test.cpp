// Transforms and the element animator's rotations each convert Euler angles; a component
// that tweens a transform's angles needs both to read them the same way, gimbal lock included.
#include <gtest/gtest.h>

#include <glm/gtc/quaternion.hpp>

#include "engine/core/math.h"
#include "tween/rotation.h"

namespace {

TEST(AngleConvention, TransformsAndTweensReadEulerAnglesAlike) {
  const glm::vec3 table[] = {{0, 0, 0},    {30, 0, 0},   {0, 45, 0},    {0, 0, 60},    {20, 130, -75},
                             {90, 10, 20}, {-90, 33, 0}, {359, 1, 180}, {45, 270, 90}, {-15, -200, 400}};
  for (const glm::vec3& e : table) {
    SCOPED_TRACE(testing::Message() << e.x << ", " << e.y << ", " << e.z);
    const glm::quat a = vorn::quatFromEuler(e), b = vorn::tween::eulerToQuat(e);
    EXPECT_NEAR(std::abs(glm::dot(a, b)), 1.f, 1e-5f);
    const glm::vec3 ea = vorn::eulerFromQuat(a), eb = vorn::tween::quatToEuler(a);
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(ea[i], eb[i], 1e-3f);
  }
}

}  // namespace
