/*
 * Checks which addresses may be opened, and that a recording platform keeps what it was asked to
 * do. The address rule is tested alone first, then through openUrl, where a refusal must return
 * false, log a reason and leave the recorded addresses unchanged.
 */
#include "engine/platform/platform.h"

#include <gtest/gtest.h>

#include "engine/core/log.h"
#include "engine/platform/recording_platform.h"

namespace vorn {
namespace {

TEST(Platform, OnlyHttpAndHttpsAddressesAreOpenable) {
  struct Case {
    const char* url;
    bool ok;
  };
  // Accepted addresses need the scheme http or https, then two slashes and a host. Spaces and
  // control characters are refused wherever they stand, even in front.
  const Case cases[] = {
      {"https://play.example.com/store/apps/details?id=com.vornstunt.game", true},
      {"http://example.org", true},
      {"HTTPS://Example.org/A", true},  // schemes are case-insensitive
      {"https://a#frag", true},
      {"", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.org", false},
      {"mailto:me@example.org", false},
      {"/usr/bin/xterm", false},
      {"https://", false},  // no host
      {"https:///etc/passwd", false},
      {"http:/example.org", false},
      {" https://example.org", false},
      {"https://example.org/a b", false},  // a space could split the argument
      {"https://example.org/\n--x", false},
      {"https://example.org/\x7f", false},
      {"httpsx://example.org", false},
  };
  for (const auto& c : cases) EXPECT_EQ(isOpenableUrl(c.url), c.ok) << '"' << c.url << '"';
  // Well formed but 5010 characters long, so it is the length that gets it refused.
  EXPECT_FALSE(isOpenableUrl("https://x/" + std::string(5000, 'a')));
}

TEST(Platform, RefusedAddressesAreNotOpenedAndSayWhy) {
  RecordingPlatform p;
  LogRecorder log;
  auto* prev = setLogRecorder(&log);
  setLogEcho(false);
  EXPECT_TRUE(p.openUrl("https://example.org/privacy"));
  EXPECT_FALSE(p.openUrl("file:///etc/passwd"));
  EXPECT_FALSE(p.openUrl("x\ny"));
  // Put back before the ASSERT below, which could return early and leave the global recorder
  // pointing at a local.
  setLogRecorder(prev);
  setLogEcho(true);

  EXPECT_EQ(p.lastUrl(), "https://example.org/privacy");
  EXPECT_EQ(p.urls().size(), 1u);
  ASSERT_EQ(log.lines().size(), 2u);
  EXPECT_EQ(log.lines()[0].text, "openUrl: refused \"file:///etc/passwd\": only http and https addresses are opened");
  // The line break is logged as a question mark, so a refused address cannot spread over several
  // log lines.
  EXPECT_EQ(log.lines()[1].text, "openUrl: refused \"x?y\": only http and https addresses are opened");
}

TEST(Platform, RecordsWhatTheGameAsked) {
  RecordingPlatform p;
  EXPECT_EQ(p.appIdentifier(), "com.vornstunt.game");
  p.setAppIdentifier("com.example.other");
  EXPECT_EQ(p.appIdentifier(), "com.example.other");

  p.vibrate();
  p.vibrate();
  p.setScreenSleepTimeout(ScreenSleep::Never);
  p.setClipboard("hello");
  EXPECT_EQ(p.vibrations(), 2);
  EXPECT_EQ(p.screenSleep(), ScreenSleep::Never);
  EXPECT_EQ(p.getClipboard(), "hello");

  EXPECT_FALSE(p.quitRequested());
  p.requestQuit();
  EXPECT_TRUE(p.quitRequested());

  // Starts a new count: vibrations go from 2 back to 0.
  p.mark();
  EXPECT_EQ(p.vibrations(), 0);
  EXPECT_EQ(p.getClipboard(), "hello");  // the clipboard is state, not a count
}

}  // namespace
}  // namespace vorn
