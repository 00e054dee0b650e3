/*
 * Runs a share request through the simulated Java bridge and checks both the calls it records and
 * what the request does. The helper makes the calls on whichever bridge it is given; one test
 * compares the recorded strings with the shared list, another follows the text through to the
 * started activity and the clipboard. The last test calls a method on a null object.
 */
#include "engine/platform/java_bridge.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/platform/recording_platform.h"
#include "tests/engine/platform/share_calls.h"

namespace vorn {
namespace {

// The share request as the main menu builds it, step by step.
void share(JavaBridge& b, const std::string& body) {
  JavaClass intentClass = b.findClass("android.content.Intent");
  JavaObject intent = b.newObject("android.content.Intent", {});
  b.call(intent, "setAction", {b.getStaticString(intentClass, "ACTION_SEND")});
  b.call(intent, "setType", {std::string("text/plain")});
  b.call(intent, "putExtra", {b.getStaticString(intentClass, "EXTRA_SUBJECT"), std::string("Check out this game!")});
  b.call(intent, "putExtra", {b.getStaticString(intentClass, "EXTRA_TEXT"), body});
  // Fetched before the chooser is made, because objects are numbered as they appear: intent #1,
  // activity #2, chooser #3. Swapping the two lines would break the comparison with shareCalls.
  JavaObject activity = b.currentActivity();
  JavaObject chooser = b.callStatic(intentClass, "createChooser", {intent, std::string("Share via")});
  b.call(activity, "startActivity", {chooser});
}

TEST(JavaBridge, RecordsTheExactCallSequence) {
  RecordingPlatform p;
  const std::string body = "Check out this awesome game: https://store.example/x?id=com.vornstunt.game";
  share(p.javaBridge(), body);
  EXPECT_EQ(p.javaBridge().calls(), test::shareCalls(body));
}

TEST(JavaBridge, StartedShareCarriesItsTextToTheClipboard) {
  RecordingPlatform p;
  share(p.javaBridge(), "Check out this awesome game: https://s/?id=a.b");
  ASSERT_EQ(p.startedActivities().size(), 1u);
  const StartedActivity& a = p.startedActivities()[0];
  EXPECT_EQ(a.title, "Share via");
  EXPECT_EQ(a.subject, "Check out this game!");
  EXPECT_EQ(a.text, "Check out this awesome game: https://s/?id=a.b");
  EXPECT_EQ(p.getClipboard(), a.text);
  // The description nests the calls, with the chooser outermost and the intent's own calls inside
  // its braces.
  EXPECT_EQ(a.description.rfind("android.content.Intent.createChooser(android.content.Intent(){setAction(", 0), 0u)
      << a.description;
}

TEST(JavaBridge, CallOnNullIsReportedNotFollowed) {
  SimulatedJavaBridge b;
  LogRecorder log;
  auto* prev = setLogRecorder(&log);
  setLogEcho(false);
  EXPECT_FALSE(b.call({}, "setType", {std::string("text/plain")}));
  // Restored before the assertions: a failing ASSERT returns at once and would leave the global
  // recorder pointing at a dead local.
  setLogRecorder(prev);
  setLogEcho(true);
  ASSERT_EQ(log.lines().size(), 1u);
  EXPECT_EQ(log.lines()[0].text, "bridge: setType called on a null object");
}

}  // namespace
}  // namespace vorn
