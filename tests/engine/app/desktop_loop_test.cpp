// F12's screenshot names: one per second from the clock, never one already taken.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "engine/app/desktop_loop.h"

TEST(ScreenshotPath, ShotsWithinOneSecondGetNamesOfTheirOwn) {
  char tmpl[] = "/tmp/vorn-shots-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path dir = tmpl;
  const std::time_t when = 1767225600;  // any fixed moment
  std::vector<std::string> names;
  for (int i = 0; i < 3; ++i) {
    names.push_back(vorn::screenshotPath(dir, when));
    std::ofstream(names.back()) << "png";
  }
  EXPECT_EQ(std::filesystem::path(names[0]).parent_path(), dir);
  EXPECT_EQ(names[1], names[0].substr(0, names[0].size() - 4) + "-2.png");
  EXPECT_EQ(names[2], names[0].substr(0, names[0].size() - 4) + "-3.png");
  // A later second starts again from the plain name.
  EXPECT_EQ(vorn::screenshotPath(dir, when + 1).find("-2.png"), std::string::npos);
  std::filesystem::remove_all(dir);
}
