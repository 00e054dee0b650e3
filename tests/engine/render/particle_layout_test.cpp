// Laying particle quads out for the draw: what the camera cannot see or what has faded is
// left out before the upload, what it can see keeps its size, facing and look.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/render/particle_draw.h"

namespace vorn {
namespace {

// A camera at the origin looking down -z, 60 degrees tall, 16:9, 0.3 m to 100 m.
const glm::mat4 kViewProj = glm::perspective(glm::radians(60.f), 16.f / 9.f, 0.3f, 100.f) *
                            glm::lookAt(glm::vec3(0.f), glm::vec3(0, 0, -1), glm::vec3(0, 1, 0));

ParticleInstance puff(const glm::vec3& at, float size = 0.5f, float alpha = 0.8f) {
  return {glm::vec4(at, size), glm::vec4(1.f, 0.5f, 0.2f, alpha), glm::vec4(0.f)};
}

TEST(ParticleLayout, DropsWhatTheCameraCannotSeeOrWhatHasFaded) {
  // At 10 m the view reaches about 5.8 m up and 10.3 m to each side.
  struct Case {
    const char* what;
    ParticleInstance p;
    bool kept;
  };
  const Case cases[] = {
      {"ahead", puff({0, 0, -10}), true},
      {"behind the camera", puff({0, 0, 5}), false},
      {"far off to the left", puff({-30, 0, -10}), false},
      {"its middle outside, its edge inside", puff({-10.6f, 0, -10}, 1.f), true},
      {"above the view", puff({0, 12, -10}), false},
      {"past the far plane", puff({0, 0, -120}), false},
      {"straddling the near plane", puff({0, 0, -0.1f}, 0.5f), true},
      {"faded out", puff({0, 0, -10}, 0.5f, 0.f), false},
      {"a long streak reaching in from outside",
       {glm::vec4(-14.f, 0, -10, 0.05f), glm::vec4(1.f), glm::vec4(5.f, 0, 0, 1.f)},
       true},
      {"a skid mark under the view",
       {glm::vec4(0, -12.f, -10, 0.2f), glm::vec4(0, 0, 0, 0.5f), glm::vec4(0, 0, 0.5f, 2.f)},
       false},
  };
  for (const Case& c : cases) {
    std::vector<ParticleQuad> out;
    out.reserve(4);
    layOutParticles({c.p}, false, kViewProj, glm::vec3(0.f), out);
    EXPECT_EQ(out.size(), c.kept ? 1u : 0u) << c.what;
  }
}

TEST(ParticleLayout, APuffFacesTheCameraAtItsSizeAndKeepsItsColourAndGlow) {
  std::vector<ParticleQuad> out;
  out.reserve(4);
  const glm::vec3 at(3, 1, -8);
  layOutParticles({puff(at, 0.4f, 1.f)}, true, kViewProj, glm::vec3(0.f), out);
  ASSERT_EQ(out.size(), 1u);
  const ParticleQuad& q = out[0];
  const glm::vec3 toEye = glm::normalize(-at);
  EXPECT_NEAR(glm::length(q.across), 0.4f, 1e-3f);
  EXPECT_NEAR(glm::length(q.along), 0.4f, 1e-3f);
  EXPECT_NEAR(glm::dot(q.across, toEye), 0.f, 1e-3f);
  EXPECT_NEAR(glm::dot(q.along, toEye), 0.f, 1e-3f);
  EXPECT_NEAR(glm::dot(q.across, q.along), 0.f, 1e-3f);
  EXPECT_EQ(q.centerShape.w, 4.f) << "a soft puff that glows";
  EXPECT_EQ(q.color, 0xff3380ffu) << "RGBA, red in the lowest byte";
  EXPECT_GT(q.reach, 0.9f);
  EXPECT_LE(q.reach, 1.f);
}

TEST(ParticleLayout, AFainterPuffDrawsLessOfItsQuadAndAFullBufferTakesNoMore) {
  std::vector<ParticleQuad> out;
  out.reserve(2);
  layOutParticles({puff({0, 0, -5}, 0.5f, 0.8f), puff({0, 0, -5}, 0.5f, 0.05f), puff({0, 0, -5})}, false, kViewProj,
                  glm::vec3(0.f), out);
  ASSERT_EQ(out.size(), 2u) << "the buffer holds two: the third is left out";
  EXPECT_EQ(out.capacity(), 2u);
  EXPECT_LT(out[1].reach, out[0].reach);
  // What is left outside the reach would add under half a step of the frame's colour.
  const float d = out[1].reach;
  EXPECT_LT(0.05f * (1.f - d) * (1.f - d), 0.5f / 255.f + 1e-6f);
}

}  // namespace
}  // namespace vorn
