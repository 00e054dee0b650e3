// The command line: every number is range-checked, a script must be a readable file.
#include "engine/app/app.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace vorn {
namespace {

// Each row parses its own argument list and compares the whole message, so a new limit or wording
// has to be changed here too. The accepted script row needs a file that exists, which is why one
// is written before the table is built and removed at the end.
TEST(CommandLine, BadValuesAreRefusedWithOneMessage) {
  const std::string script = ::testing::TempDir() + "/ok.scn";
  // The temporary stream closes at the end of this statement, so the file is complete before any
  // row is parsed.
  std::ofstream(script) << "frames 1\n";
  struct Case {
    std::vector<std::string> args;
    const char* error;  // empty: accepted
  };
  const Case cases[] = {
      {{"--seconds", "2.5"}, ""},
      {{"--seconds", "nan"}, "--seconds needs a number of seconds from 0 to 10000000, got \"nan\""},
      {{"--seconds", "inf"}, "--seconds needs a number of seconds from 0 to 10000000, got \"inf\""},
      {{"--seconds", "1e400"}, "--seconds needs a number of seconds from 0 to 10000000, got \"1e400\""},
      {{"--seconds", "-1"}, "--seconds needs a number of seconds from 0 to 10000000, got \"-1\""},
      {{"--seconds", ""}, "--seconds needs a number of seconds from 0 to 10000000, got \"\""},
      {{"--seconds"}, "--seconds needs a value"},
      {{"--size", "800x600"}, ""},
      {{"--size", "99999999999x600"}, "--size needs WIDTHxHEIGHT (at least 160x120), got \"99999999999x600\""},
      {{"--size", "800x600junk"}, "--size needs WIDTHxHEIGHT (at least 160x120), got \"800x600junk\""},
      {{"--size", "800x"}, "--size needs WIDTHxHEIGHT (at least 160x120), got \"800x\""},
      {{"--script", script}, ""},
      {{"--script", ::testing::TempDir()}, ""},  // replaced below: the folder's own message
      {{"--script", "/nonexistent/x.scn"}, "--script /nonexistent/x.scn: cannot be read (No such file or directory)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.back());
    const auto o = parseCommandLine(c.args);
    const std::string error = o ? std::string() : o.error();
    // The folder row has an empty error in the table, so it must be caught here, before the last
    // branch would expect it to be accepted. Testing args[0] first keeps args[1] from being read
    // in the row that holds only "--seconds".
    if (c.args[0] == "--script" && c.args[1] == ::testing::TempDir()) {
      EXPECT_FALSE(o.ok());
      EXPECT_EQ(error, "--script " + ::testing::TempDir() + ": is a folder, not a script");
    } else if (*c.error) {
      EXPECT_FALSE(o.ok());
      EXPECT_EQ(error, c.error);
    } else {
      EXPECT_TRUE(o.ok()) << error;
    }
  }
  std::filesystem::remove(script);
}

}  // namespace
}  // namespace vorn
