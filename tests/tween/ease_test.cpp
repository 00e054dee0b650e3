/*
 * Pins the easing curves to numbers: ends, chosen midpoints and the names that look curves up. The
 * first and last tests walk the enum by casting 0 to kEaseCount - 1, so they rely on values that
 * run without gaps from zero. The others use fixed tables. Each check calls pure lookups and
 * shares no state, so order does not matter.
 */
#include <gtest/gtest.h>

#include "tween/ease.h"

namespace vorn::tween {
namespace {

TEST(Ease, EveryCurveStartsAtZeroAndEndsAtOne) {
  for (int i = 0; i < kEaseCount; ++i) {
    const auto e = static_cast<Ease>(i);
    SCOPED_TRACE(std::string(easeName(e)));
    // Exact on purpose: the plain formula 2^(10(t-1)) for InExpo gives 1/1024 at 0, which fails
    // here.
    EXPECT_EQ(evaluate(e, 0.f), 0.f);
    EXPECT_EQ(evaluate(e, 1.f), 1.f);
    // No curve jumps at the ends: just inside stays near the endpoint (Circ is steepest).
    EXPECT_NEAR(evaluate(e, 1e-4f), 0.f, 0.02f);
    // InCirc at this t is 1 - sqrt(2e-4), about 0.986, so a much tighter tolerance would refuse a
    // correct curve.
    EXPECT_NEAR(evaluate(e, 1.f - 1e-4f), 1.f, 0.02f);
  }
}

TEST(Ease, Midpoints) {
  struct Row {
    Ease ease;
    float t;
    float expected;
  };
  // InOut curves are mostly sampled at quarters, since at 0.5 they give 0.5 whatever their power:
  // InOutQuad at 0.25 is 2 * 0.0625 = 0.125.
  const Row rows[] = {
      {Ease::Linear, 0.5f, 0.5f},         {Ease::InSine, 0.5f, 0.29289322f},
      {Ease::OutSine, 0.5f, 0.70710678f}, {Ease::InOutSine, 0.25f, 0.14644661f},
      {Ease::InQuad, 0.5f, 0.25f},        {Ease::OutQuad, 0.5f, 0.75f},
      {Ease::InOutQuad, 0.25f, 0.125f},   {Ease::InOutQuad, 0.75f, 0.875f},
      {Ease::InCubic, 0.5f, 0.125f},      {Ease::OutCubic, 0.5f, 0.875f},
      {Ease::InQuart, 0.5f, 0.0625f},     {Ease::OutQuint, 0.5f, 0.96875f},
      {Ease::InExpo, 0.5f, 0.03125f},     {Ease::OutExpo, 0.5f, 0.96875f},
      {Ease::InCirc, 0.5f, 0.13397460f},  {Ease::InBack, 0.5f, -0.0876975f},  // dips below 0 before leaving
      {Ease::OutBack, 0.5f, 1.0876975f},                                      // overshoots 1 before settling
      {Ease::InOutBack, 0.5f, 0.5f},      {Ease::OutElastic, 0.5f, 1.015625f},
      {Ease::OutBounce, 0.5f, 0.765625f}, {Ease::InBounce, 0.5f, 0.234375f},
      {Ease::InOutBounce, 0.5f, 0.5f},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::string(easeName(r.ease)));
    EXPECT_NEAR(evaluate(r.ease, r.t), r.expected, 1e-5f);
  }
}

TEST(Ease, SymmetricInOutCurvesPassThroughHalf) {
  for (Ease e : {Ease::InOutSine, Ease::InOutQuad, Ease::InOutCubic, Ease::InOutQuart, Ease::InOutQuint,
                 Ease::InOutExpo, Ease::InOutCirc, Ease::InOutElastic}) {
    SCOPED_TRACE(std::string(easeName(e)));
    EXPECT_NEAR(evaluate(e, 0.5f), 0.5f, 1e-5f);
  }
}

TEST(Ease, NamesRoundTripAndUnknownNamesAreRefused) {
  for (int i = 0; i < kEaseCount; ++i) {
    const auto e = static_cast<Ease>(i);
    EXPECT_EQ(easeFromName(easeName(e)), e);
  }
  EXPECT_EQ(easeFromName("OutQuad"), Ease::OutQuad);
  // Lookup is case-sensitive, and a miss is an empty optional rather than a default ease.
  EXPECT_FALSE(easeFromName("outquad").has_value());
  EXPECT_FALSE(easeFromName("").has_value());
  EXPECT_EQ(kDefaultEase, Ease::OutQuad);
}

}  // namespace
}  // namespace vorn::tween
