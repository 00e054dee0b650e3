// Input edges seen by exactly one frame, and the log recorder the scripts read.
#include <gmock/gmock.h>

#include "tests/engine/core/core_fixture.h"

namespace vorn::test {
namespace {

using ::testing::ElementsAre;

// Turns the input seen by each update into one string, so a test can compare whole frames in
// order. Key 41 comes first, then each pointer, as in "held+pressed p2down+pressed".
class InputReader : public Component {
 public:
  std::vector<std::string> seen;
  void update() override {
    const Input& in = runtime().input();
    std::string s = std::string(in.key(41) ? "held" : "-") + (in.keyPressed(41) ? "+pressed" : "") +
                    (in.keyReleased(41) ? "+released" : "");
    for (const Pointer& p : in.pointers())
      s += " p" + std::to_string(p.id) + (p.down ? "down" : "up") + (p.pressed ? "+pressed" : "") +
           (p.released ? "+released" : "");
    seen.push_back(s);
  }
};

using InputEdges = RuntimeTest;

TEST_F(InputEdges, PressAndReleaseAreSeenByOneFrameEach) {
  InputReader& r = rt.createObject("R").addComponent<InputReader>();
  // This frame also runs the first update, so the line it wrote is cleared before the real checks.
  frames(1);  // start
  r.seen.clear();
  // Input is set between frames; its edges last through the next frame and are gone by the one
  // after, while the held state stays.
  rt.input().setKey(41, true);
  rt.input().pointerDown(2, {10, 10});
  frames(1);
  frames(1);
  rt.input().setKey(41, false);
  rt.input().pointerUp(2, {10, 10});
  frames(1);
  frames(1);
  // A tap inside one frame still shows both edges.
  rt.input().pointerDown(3, {5, 5});
  // The pointer is already up when the frame reads it, so only the edge flags show the tap:
  // "p3up+pressed+released". It leaves the list after that frame.
  rt.input().pointerUp(3, {5, 5});
  frames(1);
  frames(1);
  EXPECT_THAT(r.seen, ElementsAre("held+pressed p2down+pressed", "held p2down", "-+released p2up+released", "-",
                                  "- p3up+pressed+released", "-"));
}

TEST_F(InputEdges, OutOfRangeKeysAndButtonsReadAsUp) {
  Input& in = rt.input();
  in.setKey(-1, true);
  // kKeyCount is one past the last valid key, the nearest index that must be refused.
  in.setKey(Input::kKeyCount, true);
  in.setGamepadButton(99, true);
  in.setGamepadAxis(-3, 1.f);
  EXPECT_FALSE(in.key(-1));
  EXPECT_FALSE(in.keyPressed(Input::kKeyCount));
  EXPECT_FALSE(in.gamepadButton(99));
  EXPECT_EQ(in.gamepadAxis(-3), 0.f);
  in.setGamepadButton(6, true);
  // The edge can be read as soon as the button is set; the frame below clears it but leaves the
  // button held.
  EXPECT_TRUE(in.gamepadButtonPressed(6));
  frames(1);
  EXPECT_TRUE(in.gamepadButton(6));
  EXPECT_FALSE(in.gamepadButtonPressed(6));
}

TEST(LogRecorder, KeepsLinesAndAWindowSinceTheMark) {
  LogRecorder rec;
  LogRecorder* previous = setLogRecorder(&rec);
  setLogEcho(false);
  logInfo("cube");
  rec.mark();
  logError("bad");
  logInfo("Loading banner ad.");
  setLogRecorder(previous);
  logInfo("not recorded");
  setLogEcho(true);
  // mark() removes nothing: all three lines are kept, and only the window starts at "bad".
  ASSERT_EQ(rec.lines().size(), 3u);
  const auto since = rec.sinceMark();
  ASSERT_EQ(since.size(), 2u);
  EXPECT_EQ(since[0].level, LogLevel::Error);
  EXPECT_EQ(since[0].text, "bad");
  EXPECT_EQ(since[1].text, "Loading banner ad.");
  rec.clear();
  EXPECT_TRUE(rec.sinceMark().empty());
}

}  // namespace
}  // namespace vorn::test
