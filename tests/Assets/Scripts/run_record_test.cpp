// Run records (their stored form and its damage), the medal rules and the timer's text.
#include <gtest/gtest.h>

#include "Assets/Scripts/MedalRules.h"
#include "Assets/Scripts/RunRecord.h"
#include "Assets/Scripts/RunTimer.h"

namespace {

RunRecord sampleRecord() {
  RunRecord r;
  r.level = 7;
  r.car = 3;
  r.start.frame = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0.f, 0.8f, -10.f};
  r.startSteer = -0.125f;
  for (int i = 0; i < 900; ++i) {
    RunStep s;
    s.input.throttle = i < 600 ? 1.f : 0.f;
    s.input.brake = i >= 600 ? 0.5f : 0.f;
    s.input.steer = std::sin(static_cast<float>(i) * 0.01f);
    s.input.handbrake = i % 97 == 0 ? 1.f : 0.f;
    s.downforce = i > 300 && i < 400 ? 800.f : 80.f;
    s.drag = i > 500 && i < 520 ? 0.5f : 0.05f;
    s.nitrous = i % 200 < 50;
    s.engineRunning = i != 450;
    s.constraints = i < 3 ? vorn::kFreezeAll : vorn::kFreezeNone;
    s.slowMotion = i > 200 && i < 260;
    r.steps.push_back(s);
  }
  r.events.push_back({120, RunEvent::Kind::Respawn, {1.f, 2.f, 3.f}, glm::quat(0.9f, 0.1f, 0.3f, 0.f)});
  r.events.push_back({120, RunEvent::Kind::Push, {0.f, 30.f, 0.f}, glm::quat(1.f, 0.f, 0.f, 0.f)});
  // A booster strip pushes every step the car is on it, and a respawn can come in between.
  for (uint32_t k = 300; k < 360; ++k) {
    RunEvent boost{k, RunEvent::Kind::Boost, glm::normalize(glm::vec3(0.3f, 0.f, -1.f))};
    boost.speed = k < 330 ? 33.3f : 41.f;
    r.events.push_back(boost);
    if (k == 320) r.events.push_back({k, RunEvent::Kind::Respawn, {7.f, 8.f, 9.f}, glm::quat(0.f, 0.f, 1.f, 0.f)});
  }
  r.events.push_back({640, RunEvent::Kind::Place, {0.f, 1.f, -5.f}, glm::quat(1.f, 0.f, 0.f, 0.f)});
  r.finish = RunRecord::finishChecksum(r.steps.size(), {4.f, 5.f, 6.f}, glm::quat(1.f, 0.f, 0.f, 0.f));
  return r;
}

TEST(RunRecord, StoredFormGivesBackEveryBit) {
  const RunRecord r = sampleRecord();
  std::string error;
  auto back = RunRecord::decode(r.encode(), error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->level, 7);
  EXPECT_EQ(back->car, 3);
  EXPECT_EQ(back->start, r.start);
  EXPECT_EQ(back->startSteer, r.startSteer);
  EXPECT_EQ(back->steps, r.steps);
  EXPECT_EQ(back->events, r.events);
  EXPECT_EQ(back->finish, r.finish);
}

TEST(RunRecord, DamageIsToldNotRead) {
  const std::string good = sampleRecord().encode();
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string flipped = good;
  flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x10);
  std::string badCrc = good;
  badCrc.back() = static_cast<char>(badCrc.back() ^ 1);
  RunRecord late = sampleRecord();  // an event after the run's end: whole, but not a run
  late.events.push_back({static_cast<uint32_t>(late.steps.size()), RunEvent::Kind::Place, {0.f, 0.f, 0.f}});
  const Case cases[] = {
      {"an event after the last step", late.encode()},
      {"empty", ""},
      {"cut short", good.substr(0, good.size() / 3)},
      {"last byte missing", good.substr(0, good.size() - 1)},
      {"a byte changed", flipped},
      {"checksum changed", badCrc},
      {"something else", "hello, this is not a record at all"},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(RunRecord::decode(c.bytes, error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
}

TEST(RunRecord, FinishChecksumSeesEveryBitOfThePose) {
  const glm::vec3 p(1.f, 2.f, 3.f);
  const glm::quat q(1.f, 0.f, 0.f, 0.f);
  const uint64_t base = RunRecord::finishChecksum(100, p, q);
  EXPECT_EQ(base, RunRecord::finishChecksum(100, p, q));
  EXPECT_NE(base, RunRecord::finishChecksum(101, p, q));
  EXPECT_NE(base, RunRecord::finishChecksum(100, {std::nextafter(1.f, 2.f), 2.f, 3.f}, q));
  EXPECT_NE(base, RunRecord::finishChecksum(100, p, glm::quat(1.f, 0.f, -0.f, 0.f)));
}

// Reference time 40 s = 4800 steps: author below it, gold to 42 s, silver to 50 s.
TEST(MedalRules, ThresholdsAgainstTheReferenceTime) {
  const CourseMedals t = MedalRules::targetsFor(4800);
  EXPECT_FLOAT_EQ(t.author, 40.f);
  EXPECT_FLOAT_EQ(t.gold, 42.f);
  EXPECT_FLOAT_EQ(t.silver, 50.f);
  struct Case {
    int steps;
    Medal medal;
  };
  const Case cases[] = {
      {0, Medal::None},        // never finished
      {1, Medal::Author},      // any time under the reference driver's
      {4799, Medal::Author},   // one step faster
      {4800, Medal::Gold},     // a tie does not beat it
      {5040, Medal::Gold},     // exactly 1.05 x
      {5041, Medal::Silver},   // a step over
      {6000, Medal::Silver},   // exactly 1.25 x
      {6001, Medal::Bronze},   // a step over
      {60000, Medal::Bronze},  // any finish
  };
  for (const Case& c : cases) EXPECT_EQ(MedalRules::medalFor(c.steps, t), c.medal) << c.steps << " steps";
  // A course whose targets were never worked out still gives bronze for a finish.
  EXPECT_EQ(MedalRules::medalFor(100, CourseMedals{}), Medal::Bronze);
  EXPECT_EQ(MedalRules::next(Medal::Bronze, t)->first, Medal::Silver);
  EXPECT_EQ(MedalRules::next(Medal::Gold, t)->first, Medal::Author);
  EXPECT_FALSE(MedalRules::next(Medal::Author, t));
}

TEST(RunTimer, ShowsMinutesSecondsAndHundredthsCut) {
  EXPECT_EQ(RunTimer::format(0), "0:00.00");
  EXPECT_EQ(RunTimer::format(1), "0:00.00");     // 8 ms
  EXPECT_EQ(RunTimer::format(2), "0:00.01");     // 16 ms
  EXPECT_EQ(RunTimer::format(4948), "0:41.23");  // 41.2333 s
  EXPECT_EQ(RunTimer::format(120 * 75), "1:15.00");
  EXPECT_EQ(RunTimer::format(120 * 3600), "60:00.00");
}

}  // namespace
