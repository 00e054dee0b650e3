// The garage's bars come from the cars as they drive: in the real menu, a dearer car's SPEED
// and NITRO bars are longer, the best car fills them, and every fill starts at its track's
// left edge.
#include <gtest/gtest.h>

#include "Assets/Scripts/CarStatBars.h"
#include "engine/core/transform.h"
#include "tests/Assets/Scripts/game_harness.h"

namespace {

TEST(CarStatBars, ShareRunsFromTheFloorForTheWorstToFullForTheBest) {
  struct Case {
    float value, worst, best, floor, expected;
  };
  const Case cases[] = {
      {200, 200, 240, 0.3f, 0.3f},      // the weakest car
      {240, 200, 240, 0.3f, 1.f},       // the best
      {220, 200, 240, 0.3f, 0.65f},     // half way
      {300, 200, 240, 0.3f, 1.f},       // past the best: clamped
      {-1.6f, -2.1f, -1.6f, 0.f, 1.f},  // quicker (a shorter time, negated) fills more
      {5, 5, 5, 0.3f, 1.f},             // a roster of equals: all full
  };
  for (const Case& c : cases)
    EXPECT_NEAR(CarStatBars::share(c.value, c.worst, c.best, c.floor), c.expected, 1e-5f)
        << c.value << " in " << c.worst << ".." << c.best;
}

TEST(CarStatBars, TheMenusBarsGrowWithPriceAndStartAtTheTracksEdge) {
  GameHarness g;
  g.start(1);
  g.frames(2);
  // Each car's panel wakes when the garage first shows it.
  g.press("/MenuCanvas/MainMenuPanel/PlayButton");
  g.simulate(4.5);
  for (int car = 0; car < 6; ++car) {
    g.press("/MenuCanvas/GaragePanel/SafeArea/CarButton" + std::to_string(car));
    g.frames(1);
  }
  auto fill = [&](int car, const std::string& bar) -> vorn::RectTransform& {
    return *g.at("/MenuCanvas/GaragePanel/InfoPanels/Info" + std::to_string(car) + "/Content/" + bar + "/Fill")
                .rectTransform();
  };
  for (const char* bar : {"Speed", "Nitro"}) {
    SCOPED_TRACE(bar);
    for (int car = 0; car < 6; ++car) {
      vorn::RectTransform& r = fill(car, bar);
      EXPECT_NEAR(r.anchoredPosition.x - r.sizeDelta.x * 0.5f, -40.f, 1e-3f) << "car " << car;
      if (car > 0) {
        EXPECT_GT(r.sizeDelta.x, fill(car - 1, bar).sizeDelta.x + 5.f) << "car " << car;
      }
    }
    EXPECT_NEAR(fill(5, bar).sizeDelta.x, 200.f, 1e-3f);
    EXPECT_NEAR(fill(0, bar).sizeDelta.x, 60.f, 1e-3f);
  }
}

}  // namespace
