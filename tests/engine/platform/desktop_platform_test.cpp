// The desktop platform on SDL's offscreen video driver (set by the test runner).
#include "engine/platform/desktop_platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/log.h"

namespace vorn {
namespace {

// Collects log lines in a recorder so that tests can count and compare them, with the echo off
// meanwhile.
class DesktopPlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The recorder is global state. The previous one is put back in TearDown, before the member it
    // points to is destroyed with the fixture.
    previous_ = setLogRecorder(&log);
    setLogEcho(false);
  }
  void TearDown() override {
    setLogRecorder(previous_);
    setLogEcho(true);
  }
  LogRecorder log;
  LogRecorder* previous_ = nullptr;
};

TEST_F(DesktopPlatformTest, HeadlessOpenLogsTheAddressInsteadOfStartingABrowser) {
  DesktopPlatform p(false);
  EXPECT_TRUE(p.openUrl("https://example.org/privacy"));
  EXPECT_FALSE(p.openUrl("file:///etc/passwd"));
  // One line per call: the accepted address, then the refusal as an error.
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0].text, "openUrl: https://example.org/privacy");
  EXPECT_EQ(log.lines()[1].level, LogLevel::Error);
}

TEST_F(DesktopPlatformTest, ClipboardWorksWithAndWithoutVideo) {
  {
    DesktopPlatform p(false);
    p.setClipboard("before video");
    EXPECT_EQ(p.getClipboard(), "before video");
  }
  // The final 0 keeps a driver that is already set in the environment.
  setenv("SDL_VIDEODRIVER", "offscreen", 0);
  ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
  {
    // The inner scope destroys this platform before the video subsystem is shut down below.
    DesktopPlatform p(false);
    p.setClipboard("金币 1000");
    EXPECT_EQ(p.getClipboard(), "金币 1000");

    p.setScreenSleepTimeout(ScreenSleep::Never);
    EXPECT_FALSE(SDL_IsScreenSaverEnabled());
    p.setScreenSleepTimeout(ScreenSleep::System);
    EXPECT_TRUE(SDL_IsScreenSaverEnabled());
  }
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

TEST_F(DesktopPlatformTest, ShareCopiesTheTextAndLogsTheRequest) {
  DesktopPlatform p(false);
  SimulatedJavaBridge& b = p.javaBridge();
  JavaClass cls = b.findClass("android.content.Intent");
  JavaObject intent = b.newObject("android.content.Intent", {});
  b.call(intent, "putExtra", {b.getStaticString(cls, "EXTRA_TEXT"), std::string("Check out this awesome game: x")});
  // Starting the chooser is what performs the share: the intent's EXTRA_TEXT ends up on the
  // clipboard and one line is logged.
  b.call(b.currentActivity(), "startActivity",
         {b.callStatic(cls, "createChooser", {intent, std::string("Share via")})});
  EXPECT_EQ(p.getClipboard(), "Check out this awesome game: x");
  ASSERT_EQ(log.lines().size(), 1u);
  // rfind with position 0 can only match at the start, so this is a prefix test.
  EXPECT_EQ(log.lines()[0].text.rfind("share: no share sheet on this system; the text is on the clipboard; request: "
                                      "android.content.Intent.createChooser(",
                                      0),
            0u)
      << log.lines()[0].text;
}

}  // namespace
}  // namespace vorn
