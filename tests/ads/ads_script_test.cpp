/*
 * Drives runAdsCommand and checkAdExpectation with lines split into words and compares the outcome
 * with an AdNetwork's state. Both return nullopt on success and a message on failure, so the tests
 * look for an empty optional or search the text. Every test builds its own network, and state
 * piles up inside a test: later lines rely on what earlier ones set, loaded or showed.
 */
#include "ads/ads_script.h"

#include <gtest/gtest.h>

#include <sstream>

#include "ads/full_screen_ad.h"

namespace vorn::ads {
namespace {

// Splits on whitespace alone and leaves quote marks in place, so a name with a space in it would
// break in two; such cases pass their word list by hand. An empty line gives an empty list.
std::vector<std::string> words(const std::string& line) {
  std::istringstream in(line);
  std::vector<std::string> out;
  for (std::string w; in >> w;) out.push_back(w);
  return out;
}

TEST(AdsScript, CommandsChangeTheNetwork) {
  AdNetwork net;
  for (const char* line :
       {"fill interstitial1 0", "latency rewarded 1.5", "fail-load banner", "fail-open interstitial",
        "fail-open interstitial0 0", "adapter Some.Adapter not-ready", "set seed=9,banner.fill=0.5"}) {
    EXPECT_EQ(runAdsCommand(net, words(line)), std::nullopt) << line;
  }
  // A copy taken here, so the adapter added further down does not change what the later checks on
  // s read.
  auto s = net.settings();
  EXPECT_EQ(s.of(AdKind::Interstitial1).fill, 0.0);
  EXPECT_EQ(s.of(AdKind::Rewarded).latency, 1.5);
  EXPECT_TRUE(s.of(AdKind::Banner).failLoad);
  // The plain word "interstitial" switched both interstitial kinds on; the later "interstitial0 0"
  // then switched one back off, so the order of those two lines matters.
  EXPECT_FALSE(s.of(AdKind::Interstitial0).failOpen);
  EXPECT_TRUE(s.of(AdKind::Interstitial1).failOpen);
  EXPECT_EQ(s.adapters.back(), (std::pair<std::string, AdapterState>{"Some.Adapter", AdapterState::NotReady}));
  // An adapter name quoted in a script, as the runner hands it over (leading quote only).
  EXPECT_EQ(runAdsCommand(net, {"adapter", "\"Quoted Adapter", "ready"}), std::nullopt);
  EXPECT_EQ(net.settings().adapters.back(),
            (std::pair<std::string, AdapterState>{"Quoted Adapter", AdapterState::Ready}));
  EXPECT_EQ(s.seed, 9u);
  EXPECT_EQ(s.of(AdKind::Banner).fill, 0.5);
}

TEST(AdsScript, BadCommandsSayWhatIsWrong) {
  AdNetwork net;
  struct Case {
    const char* line;
    const char* mentions;
  } cases[] = {
      {"fill video 1", "KIND must be"},         {"fill banner 2", "fill must be"},
      {"latency banner -1", "latency"},         {"fail-load banner maybe", "0 or 1"},
      {"adapter X half", "ready or not-ready"}, {"earn", "no rewarded video"},
      {"close", "no full-screen ad"},           {"set banner.fill=x", "entry 1"},
      {"dance", "unknown ads command"},         {"", "missing command"},
  };
  // Nothing is ever loaded or shown on this network, which is why "earn" and "close" fail here.
  for (const auto& c : cases) {
    auto e = runAdsCommand(net, words(c.line));
    ASSERT_TRUE(e.has_value()) << c.line;
    EXPECT_NE(e->find(c.mentions), std::string::npos) << *e;
    EXPECT_EQ(e->rfind("ads ", 0), 0u) << *e;  // names the command
  }
}

TEST(AdsScript, ExpectationsPassAndFailOnTheNetworkState) {
  AdNetwork net;
  net.setMediationMetaData("gdpr.consent", true);
  std::shared_ptr<InterstitialAd> ad;
  InterstitialAd::load(net, net.settings().ids.interstitial1, AdRequest{},
                       [&](std::shared_ptr<InterstitialAd> a, std::optional<AdError>) { ad = a; });
  net.advance(0.3);
  // The load callback must have run by this point, since it is what fills ad.
  net.flush();
  ASSERT_TRUE(ad);
  for (const char* line : {"banner hidden", "showing none", "loaded interstitial1", "not-loaded interstitial0",
                           "shown interstitial1 count == 0", "consent \"gdpr.consent\" == true"})
    EXPECT_EQ(checkAdExpectation(net, words(line)), std::nullopt) << line;
  // A quoted word as the script runner hands it over: the leading quote marks it.
  EXPECT_EQ(checkAdExpectation(net, {"consent", "\"gdpr.consent", "==", "true"}), std::nullopt);
  auto e = checkAdExpectation(net, {"consent", "\"gdpr.other", "==", "true"});
  ASSERT_TRUE(e.has_value());
  EXPECT_NE(e->find("\"gdpr.other\" is not set"), std::string::npos) << *e;
  // Showing uses up the loaded ad: interstitial1 now counts as not loaded, and its shown count
  // goes from 0 to 1. The failing cases below depend on it still being on screen.
  ad->show();
  for (const char* line : {"showing interstitial1", "shown interstitial1 count >= 1", "shown interstitial1 count != 0",
                           "not-loaded interstitial1"})
    EXPECT_EQ(checkAdExpectation(net, words(line)), std::nullopt) << line;

  struct Case {
    const char* line;
    const char* mentions;
  } failing[] = {
      {"banner visible", "the banner is hidden"},    {"showing rewarded", "showing interstitial1"},
      {"loaded rewarded", "rewarded is not loaded"}, {"shown interstitial1 count < 1", "shown count is 1"},
      {"consent gdpr.other == true", "not set"},     {"shown interstitial1 count ~ 1", "OP must be"},
      {"showing banner", "expected interstitial0"},  {"sparkles", "unknown ad expectation"},
  };
  for (const auto& c : failing) {
    auto e = checkAdExpectation(net, words(c.line));
    ASSERT_TRUE(e.has_value()) << c.line;
    EXPECT_NE(e->find(c.mentions), std::string::npos) << *e;
  }
}

}  // namespace
}  // namespace vorn::ads
