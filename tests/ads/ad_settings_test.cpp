/*
 * Checks the comma-separated key=value text that sets up the ad network. applyAdSettings parses it
 * into an AdNetworkSettings and returns nullopt on success, or a message that names the bad entry.
 * The tests share no state, and the last one covers the kind names that such keys start with.
 */
#include "ads/ad_settings.h"

#include <gtest/gtest.h>

namespace vorn::ads {
namespace {

TEST(AdSettings, DefaultsFillEveryRequestQuickly) {
  AdNetworkSettings s;
  for (const auto& k : s.kinds) {
    EXPECT_EQ(k.fill, 1.0);
    EXPECT_GT(k.latency, 0.0);
    EXPECT_LE(k.latency, 0.5);
    EXPECT_FALSE(k.failLoad || k.failOpen || k.raise);
  }
  // The four units are distinct, so each load reaches its own kind.
  EXPECT_NE(s.ids.interstitial0, s.ids.interstitial1);
  EXPECT_NE(s.ids.banner, s.ids.rewarded);
}

TEST(AdSettings, AppliesEntries) {
  AdNetworkSettings s;
  // The text also holds spaces before keys and an empty entry between two commas, both of which
  // must be accepted. ASSERT stops here on a parse error, since the checks below would then say
  // nothing.
  ASSERT_EQ(applyAdSettings(s,
                            " interstitial.fill=0.8, rewarded.latency=1.5,banner.fill=0,,"
                            "interstitial1.fail-open=1,rewarded.fail-load=true,banner.raise=on,"
                            "rewarded.id=my/rewarded,interstitial.close-after=1,rewarded.duration=7,"
                            "init.latency=0,seed=42,adapter.Extra.Adapter=not-ready,"
                            "adapter.VornAds.MediationAdapter=not-ready"),
            std::nullopt);
  EXPECT_EQ(s.of(AdKind::Interstitial0).fill, 0.8);  // "interstitial" sets both slots
  EXPECT_EQ(s.of(AdKind::Interstitial1).fill, 0.8);
  EXPECT_EQ(s.of(AdKind::Rewarded).latency, 1.5);
  EXPECT_EQ(s.of(AdKind::Banner).fill, 0.0);
  // A key that names one slot leaves the other alone, unlike the bare "interstitial" above.
  EXPECT_TRUE(s.of(AdKind::Interstitial1).failOpen);
  EXPECT_FALSE(s.of(AdKind::Interstitial0).failOpen);
  EXPECT_TRUE(s.of(AdKind::Rewarded).failLoad);
  EXPECT_TRUE(s.of(AdKind::Banner).raise);
  EXPECT_EQ(s.ids.rewarded, "my/rewarded");
  EXPECT_EQ(s.interstitialCloseAfter, 1.0);
  EXPECT_EQ(s.rewardedDuration, 7.0);
  EXPECT_EQ(s.initLatency, 0.0);
  EXPECT_EQ(s.seed, 42u);
  // Two default adapters plus the new one. The entry for the existing adapter adds none, though it
  // comes last in the text.
  ASSERT_EQ(s.adapters.size(), 3u);
  EXPECT_EQ(s.adapters[1].second, AdapterState::NotReady);  // existing entry changed in place
  EXPECT_EQ(s.adapters[2].first, "Extra.Adapter");          // new entry appended, name kept whole
}

TEST(AdSettings, BadEntryIsNamedAndNothingChanges) {
  // Entries count from 1, so the bad second entry of the first case is reported as "entry 2". The
  // "nan" case needs its own check because NaN compares false with both bounds, so a test for
  // "below 0 or above 1" would let it pass.
  struct Case {
    const char* text;
    const char* mentions;  // part of the message
  } cases[] = {
      {"interstitial.fill=0.5,rewarded.latncy=1.5", "entry 2 \"rewarded.latncy=1.5\": unknown setting \"latncy\""},
      {"banner.fill=1.5", "fill must be a number from 0 to 1"},
      {"banner.fill=abc", "entry 1 \"banner.fill=abc\""},
      {"banner.fill=nan", "fill must be"},
      {"rewarded.latency=-1", "latency must be"},
      {"video.fill=1", "unknown ad kind \"video\""},
      {"banner.fill", "expected key=value"},
      {"=3", "key is empty"},
      {"banner.duration=3", "unknown setting \"duration\" for banner"},
      {"rewarded.close-after=3", "unknown setting \"close-after\""},
      {"interstitial.id=x", "id needs one slot"},
      {"banner.id=", "id must be non-empty"},
      {"banner.fail-open=maybe", "fail-open must be 0 or 1"},
      {"adapter.X=half", "ready or not-ready"},
      {"seed=1.5", "seed must be a whole number"},
      {"speed=2", "unknown setting \"speed\""},
  };
  for (const auto& c : cases) {
    AdNetworkSettings s;
    // 0.25 differs from the default 1.0 and from the 0.5 in the first case, so both a reset and a
    // partial write would show.
    s.of(AdKind::Interstitial0).fill = 0.25;
    auto error = applyAdSettings(s, c.text);
    // Must be an ASSERT, as the next line dereferences the error.
    ASSERT_TRUE(error.has_value()) << c.text;
    EXPECT_NE(error->find(c.mentions), std::string::npos) << c.text << " -> " << *error;
    EXPECT_EQ(s.of(AdKind::Interstitial0).fill, 0.25) << c.text;  // the good first entry is not half-applied
  }
}

TEST(AdSettings, KindNamesRoundTrip) {
  // Relies on the kinds being numbered from 0 without gaps.
  for (int i = 0; i < kAdKindCount; ++i) {
    auto k = static_cast<AdKind>(i);
    EXPECT_EQ(parseAdKind(adKindName(k)), k);
  }
  // The bare name stands for two slots, so it maps to no single kind.
  EXPECT_EQ(parseAdKind("interstitial"), std::nullopt);
}

}  // namespace
}  // namespace vorn::ads
