/*
 * Checks the rules of the preference store on its in-memory form, without touching a disk. Values
 * are typed and found by exact key; a missing key or another type reads as the caller's default.
 * Writes can be read back at once but stay pending until a commit takes them all together.
 */
#include "engine/prefs/prefs.h"

#include <gtest/gtest.h>

#include <limits>

namespace vorn {
namespace {

TEST(Prefs, AbsentKeysReadTheCallersDefaultOrZero) {
  MemoryPrefs p;
  EXPECT_EQ(p.getInt("coins"), 0);
  EXPECT_EQ(p.getInt("coins", 7), 7);
  EXPECT_EQ(p.getFloat("MaxSound"), 0.f);
  EXPECT_EQ(p.getFloat("MaxSound", 1.f), 1.f);
  EXPECT_FALSE(p.hasKey("coins"));
}

TEST(Prefs, KeysAreCaseSensitive) {
  MemoryPrefs p;
  p.setInt("stuntLevel", 3);
  p.setInt("stuntlevelcomplete", 5);
  EXPECT_EQ(p.getInt("stuntLevel"), 3);
  // The key differs from one stored key by case and is the beginning of the other, so neither may
  // match.
  EXPECT_EQ(p.getInt("stuntlevel", -1), -1);
  EXPECT_FALSE(p.hasKey("STUNTLEVEL"));
  EXPECT_EQ(p.getInt("stuntlevelcomplete"), 5);
}

// The store is typed: a value read as the other type gives the reader's default, and a
// write of the other type replaces it.
TEST(Prefs, ValueOfTheOtherTypeReadsAsDefault) {
  MemoryPrefs p;
  p.setInt("off", 1);
  EXPECT_TRUE(p.hasKey("off"));
  EXPECT_EQ(p.getFloat("off", 0.25f), 0.25f);
  EXPECT_EQ(p.getInt("off", 9), 1);

  p.setFloat("off", 0.5f);
  EXPECT_EQ(p.getInt("off", 9), 9);
  EXPECT_EQ(p.getFloat("off"), 0.5f);
  EXPECT_EQ(p.getBlob("off"), "");

  // The explicit length keeps the leading zero byte; built from the bare literal, the string would
  // be empty.
  p.setBlob("off", std::string("\0\1", 2));
  EXPECT_EQ(p.getInt("off", 9), 9);
  EXPECT_EQ(p.getFloat("off", 0.25f), 0.25f);
  EXPECT_EQ(p.getBlob("off"), std::string("\0\1", 2));
}

TEST(Prefs, WritesAreVisibleAtOnceAndCommittedTogether) {
  MemoryPrefs p;
  p.setInt("coins", 1000);
  p.setInt("coins", 2000);
  p.setInt("Car1", 1);
  EXPECT_EQ(p.getInt("coins"), 2000);
  // Three writes but two keys: the second value for coins replaced the first while it was pending.
  EXPECT_EQ(p.pendingWrites(), 2u);  // the latest value of each key

  EXPECT_TRUE(p.commit());
  EXPECT_EQ(p.commitCount(), 1);
  EXPECT_EQ(p.lastCommitSize(), 2u);
  EXPECT_EQ(p.pendingWrites(), 0u);

  // A frame without writes saves nothing.
  EXPECT_TRUE(p.commit());
  // Still 1: an empty commit reports success without being counted.
  EXPECT_EQ(p.commitCount(), 1);
}

TEST(Prefs, HoldsFull32BitRange) {
  MemoryPrefs p;
  p.setInt("min", std::numeric_limits<int32_t>::min());
  p.setInt("max", std::numeric_limits<int32_t>::max());
  // The smallest positive float, which would read back as 0 if it were flushed or rounded on the
  // way.
  p.setFloat("tiny", std::numeric_limits<float>::denorm_min());
  EXPECT_EQ(p.getInt("min"), std::numeric_limits<int32_t>::min());
  EXPECT_EQ(p.getInt("max"), std::numeric_limits<int32_t>::max());
  EXPECT_EQ(p.getFloat("tiny"), std::numeric_limits<float>::denorm_min());
}

}  // namespace
}  // namespace vorn
