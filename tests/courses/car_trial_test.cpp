// The cars measured by driving them: dearer cars are faster on every figure a player feels
// (top speed, 0-100, and both with the nitrous), and the measurement repeats exactly.
#include <gtest/gtest.h>

#include <cstdio>

#include "courses/CarRoster.h"
#include "courses/CarTrial.h"

namespace {

const std::string kRosterPath = std::string(VORN_SOURCE_DIR) + "/Assets/Cars/roster.json";

TEST(CarTrial, DearerCarsAreStrictlyFasterOnEveryFigure) {
  std::string error;
  auto roster = CarRoster::load(kRosterPath, error);
  ASSERT_TRUE(roster) << error;
  std::vector<CarFigures> f;
  std::printf("%-12s %6s %8s %8s %8s %8s\n", "car", "price", "top", "0-100", "nos top", "nos 0-100");
  for (const RosterCar& car : roster->cars()) {
    f.push_back(measureCar(car));
    std::printf("%-12s %6d %8.1f %8.2f %8.1f %8.2f\n", car.name.c_str(), car.price, f.back().topSpeedKmh,
                f.back().zeroToHundredS, f.back().nitrousTopSpeedKmh, f.back().nitrousZeroToHundredS);
  }
  for (size_t i = 1; i < f.size(); ++i) {
    const std::string pair = roster->cars()[i - 1].name + " -> " + roster->cars()[i].name;
    EXPECT_GT(f[i].topSpeedKmh, f[i - 1].topSpeedKmh + 1.f) << pair;
    EXPECT_LT(f[i].zeroToHundredS, f[i - 1].zeroToHundredS - 0.05f) << pair;
    EXPECT_GT(f[i].nitrousTopSpeedKmh, f[i - 1].nitrousTopSpeedKmh + 1.f) << pair;
    EXPECT_LT(f[i].nitrousZeroToHundredS, f[i - 1].nitrousZeroToHundredS - 0.05f) << pair;
  }
}

TEST(CarTrial, FiguresAreThoseOfTheTuningAndRepeatExactly) {
  std::string error;
  auto roster = CarRoster::load(kRosterPath, error);
  ASSERT_TRUE(roster) << error;
  for (const RosterCar& car : roster->cars()) {
    const CarFigures a = measureCar(car), b = measureCar(car);
    EXPECT_EQ(a.topSpeedKmh, b.topSpeedKmh) << car.name;
    EXPECT_EQ(a.zeroToHundredS, b.zeroToHundredS) << car.name;
    // The limiter holds each car near its tuned top speed; the nitrous lifts it.
    EXPECT_NEAR(a.topSpeedKmh, car.handling.topSpeedKmh, car.handling.topSpeedKmh * 0.05f) << car.name;
    EXPECT_GT(a.nitrousTopSpeedKmh, a.topSpeedKmh + 10.f) << car.name;
    EXPECT_LT(a.nitrousZeroToHundredS, a.zeroToHundredS) << car.name;
    EXPECT_GT(a.zeroToHundredS, 1.f) << car.name;
    EXPECT_LT(a.zeroToHundredS, 20.f) << car.name;
  }
}

}  // namespace
