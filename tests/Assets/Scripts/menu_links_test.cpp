// The main menu's links out of the game: the share request's exact bridge calls and the
// running app's identifier in the store listing.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Assets/Scripts/VornStunt_MainMenu.h"
#include "tests/Assets/Scripts/game_harness.h"
#include "tests/engine/platform/share_calls.h"

namespace {

// Presses the main menu's link buttons and reads what the recording platform was asked to do.
// Sharing is not carried out inside the press, so the tests run three frames before checking its
// results. The shared text goes both to the started activity and to the clipboard, and the
// identifier in it comes from the platform.
TEST(MenuLinks, ShareMakesTheIntentChooserAndStartsItInOrder) {
  GameHarness g;
  g.start(1);
  g.frames(2);
  g.platform().mark();
  g.press("/MenuCanvas/MainMenuPanel/ShareButton");
  EXPECT_TRUE(g.platform().javaBridge().calls().empty());  // not before the click's clip has played
  g.frames(3);
  const std::string body =
      "Check out this awesome game: https://play.example.com/store/apps/details?id=com.vornstunt.game";
  EXPECT_EQ(g.platform().javaBridge().calls(), vorn::test::shareCalls(body));
  ASSERT_EQ(g.platform().startedActivities().size(), 1u);
  const vorn::StartedActivity& started = g.platform().startedActivities()[0];
  EXPECT_EQ(started.title, "Share via");
  EXPECT_EQ(started.subject, "Check out this game!");
  EXPECT_EQ(started.text, body);
  EXPECT_EQ(g.platform().getClipboard(), body);
}

// The identifier is replaced before the scene starts. The last opened address is read after both
// presses, so it also shows that sharing opens no address of its own over the store listing.
TEST(MenuLinks, RateAndShareUseTheRunningAppsIdentifier) {
  GameHarness g;
  g.platform().setAppIdentifier("org.example.another.build");
  g.start(1);
  g.frames(2);
  g.press("/MenuCanvas/MainMenuPanel/RateButton");
  g.press("/MenuCanvas/MainMenuPanel/ShareButton");
  g.frames(3);
  EXPECT_EQ(g.platform().lastUrl(), "https://play.example.com/store/apps/details?id=org.example.another.build");
  EXPECT_EQ(g.platform().getClipboard(),
            "Check out this awesome game: https://play.example.com/store/apps/details?id=org.example.another.build");
}

// The fields are changed on the running component and still take effect, so the handlers read them
// when pressed. The store setting holds only the base; the listing path and identifier are
// appended to it.
TEST(MenuLinks, AddressesAreSettings) {
  GameHarness g;
  g.start(1);
  g.frames(2);
  VornStunt_MainMenu* menu = VornStunt_MainMenu::instance.get();
  ASSERT_NE(menu, nullptr);
  menu->privacyUrl = "https://docs.example.org/vorn-privacy";
  menu->storeBaseUrl = "https://store.example.net";
  g.press("/MenuCanvas/MainMenuPanel/PrivacyButton");
  g.press("/MenuCanvas/MainMenuPanel/RateButton");
  g.frames(3);
  EXPECT_EQ(g.platform().urls(),
            (std::vector<std::string>{"https://docs.example.org/vorn-privacy",
                                      "https://store.example.net/store/apps/details?id=com.vornstunt.game"}));
  // Not a web address: refused by the platform, nothing opened.
  menu->privacyUrl = "file:///etc/passwd";
  g.press("/MenuCanvas/MainMenuPanel/PrivacyButton");
  g.frames(3);
  // The list still holds the two earlier addresses, so a refusal shows as an unchanged size, not
  // as an empty list.
  EXPECT_EQ(g.platform().urls().size(), 2u);
}

}  // namespace
