// Every fuzz target replays its seeds and every input that once crashed or hung it: each
// must come back, a refused load at most.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "fuzz/fuzz_targets.h"

namespace vorn::fuzz {
namespace {

namespace fs = std::filesystem;

std::vector<uint8_t> bytesOf(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

int replay(Target target, const fs::path& dir) {
  int n = 0;
  std::error_code ec;
  if (!fs::is_directory(dir, ec)) return 0;
  for (const auto& e : fs::directory_iterator(dir)) {
    if (!e.is_regular_file()) continue;
    SCOPED_TRACE(e.path().string());
    const auto bytes = bytesOf(e.path());
    EXPECT_EQ(target(bytes.data(), bytes.size()), 0);
    ++n;
  }
  return n;
}

TEST(FuzzRegressions, EveryTargetTakesItsSeedsAndPastCrashes) {
  const fs::path src = VORN_SOURCE_DIR;
  struct Case {
    const char* target;
    fs::path seeds;  // the game's own files of that kind
  };
  const Case cases[] = {
      {"scene", src / "Assets/Scenes"},          {"course", src / "Assets/Levels"},
      {"roster", src / "Assets/Cars"},           {"wav", src / "Assets/Audio"},
      {"font", "/usr/share/fonts/truetype/wqy"}, {"script", src / "tests/scenarios"},
      {"prefs", src / "fuzz/corpus/prefs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    Target t = byName(c.target);
    ASSERT_NE(t, nullptr);
    EXPECT_GT(replay(t, c.seeds), 0) << "no seeds in " << c.seeds;
    replay(t, src / "fuzz/regressions" / c.target);
  }
}

// Inputs made by hand for the faults found before the fuzzers ran.
TEST(FuzzRegressions, KnownHostileInputs) {
  struct Case {
    const char* target;
    std::string bytes;
  };
  const std::string deep = std::string(40000, '[') + std::string(40000, ']');
  std::string wav = "RIFF....WAVEfmt ";
  wav += std::string("\x10\0\0\0\x01\0\x02\0\x44\xac\0\0\0\0\0\0\x04\0\x10\0", 20);
  wav += std::string("data\xff\xff\xff\x7f", 8) + "abc";
  const Case cases[] = {
      {"scene", R"({"objects": [{"name": "A", "transform": {"position": [1e400, 0, 0]}}]})"},
      {"scene", R"({"objects": [{"name": "A", "transform": {"scale": [0, 0, 0]}}]})"},
      {"scene", "{\"objects\": " + deep + "}"},
      {"course", R"({"pieces": [{"type": "straight", "length": -1e309}]})"},
      {"roster", R"({"cars": [{"name": "x", "price": 1e400}]})"},
      {"wav", wav},  // a data chunk claiming 2 GB
      {"prefs", "SQLite format 3"},
      {"prefs", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.target) + ": " + c.bytes.substr(0, 60));
    Target t = byName(c.target);
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t(reinterpret_cast<const uint8_t*>(c.bytes.data()), c.bytes.size()), 0);
  }
}

}  // namespace
}  // namespace vorn::fuzz
