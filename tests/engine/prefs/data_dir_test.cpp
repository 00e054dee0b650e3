/*
 * Checks how the save folder is chosen: an absolute XDG data path first, then .local/share under
 * the home folder, then a relative fallback when neither is set. A folder given explicitly is used
 * as it is, with no game name appended.
 */
#include "engine/prefs/data_dir.h"

#include <gtest/gtest.h>

namespace vorn {
namespace {

TEST(DataDir, FollowsTheBaseDirectoryRules) {
  struct Case {
    const char* xdg;
    const char* home;
    const char* expected;
  };
  const Case cases[] = {
      {"/x/data", "/home/p", "/x/data/vornstunt"},
      {nullptr, "/home/p", "/home/p/.local/share/vornstunt"},
      {"", "/home/p", "/home/p/.local/share/vornstunt"},          // empty counts as unset
      {"rel/data", "/home/p", "/home/p/.local/share/vornstunt"},  // relative is ignored
      {nullptr, nullptr, "vornstunt-data"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(defaultDataDir(c.xdg, c.home), std::filesystem::path(c.expected))
        << (c.xdg ? c.xdg : "(unset)") << " / " << (c.home ? c.home : "(unset)");
  }
}

TEST(DataDir, CommandLineOverrideWins) {
  EXPECT_EQ(dataDir("/tmp/mine"), std::filesystem::path("/tmp/mine"));
  EXPECT_EQ(prefsPath("/tmp/mine"), std::filesystem::path("/tmp/mine/prefs.db"));
}

}  // namespace
}  // namespace vorn
