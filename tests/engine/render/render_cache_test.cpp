// What the renderer keeps between frames and starts: interface layers (a frame shown from a
// layer looks as if drawn afresh) and the program binary cache (a bad file is ignored with
// one line and written again).
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "engine/core/log.h"
#include "engine/render/golden.h"
#include "engine/render/renderer.h"
#include "tests/engine/render/offscreen_suite.h"
#include "tests/engine/render/render_scene.h"

namespace vorn {
namespace {

constexpr int kW = test::kGoldenWidth, kH = test::kGoldenHeight;

class RenderCacheTest : public test::OffscreenSuite<kW, kH> {};

// A panel of many quads: a backdrop, a grid of buttons with icons, one label.
void panel(Renderer& r, int changing, float phase) {
  UiDrawList& ui = r.ui();
  UiStyle back;
  back.color = {0.1f, 0.12f, 0.3f, 0.9f};
  back.cornerRadius = 12;
  ui.rect({10, 10}, {310, 170}, back);
  for (int i = 0; i < 40; ++i) {
    UiStyle b;
    b.color = {0.2f + 0.02f * float(i), 0.5f, 0.8f, 1};
    if (i == changing) b.color = {1, phase, 0.2f, 1};
    b.cornerRadius = 6;
    b.borderWidth = 1.5f;
    b.borderColor = {1, 1, 1, 0.6f};
    const glm::vec2 at(20.f + float(i % 8) * 36.f, 20.f + float(i / 8) * 28.f);
    ui.rect(at, at + glm::vec2(30, 22), b);
    if (i % 3 == 0) {
      UiStyle icon;
      icon.icon = i % 2 ? Icon::Star : Icon::Coin;
      icon.color = {1, 0.85f, 0.2f, 1};
      ui.rect(at + glm::vec2(7, 3), at + glm::vec2(23, 19), icon);
    }
  }
  if (Font* f = r.font()) {
    TextOptions o;
    o.size = 18;
    ui.text(uiTranslate({20, 160}), layoutText(*f, "关卡: 7  1000", {280, 20}, o), {1, 1, 1, 1});
  }
}

Picture frame(Renderer& r, int changing, float phase) {
  r.beginFrame({kW, kH});
  r.setSceneVisible(false);
  panel(r, changing, phase);
  r.endFrame();
  return r.readPixels();
}

void expectSame(const Picture& a, const Picture& b, const std::string& what) {
  GoldenOptions o;
  o.channelTolerance = 3;  // the layer's premultiplied colour rounds once more
  o.maxBadFraction = 0.0;
  const GoldenResult r = compareImages(a, b, o);
  EXPECT_TRUE(r.ok) << what << ": " << r.badFraction << " of the pixels differ, by up to " << r.maxDelta;
}

TEST_F(RenderCacheTest, AFrameShownFromItsLayerLooksAsIfDrawnAfresh) {
  Renderer plain;
  plain.setInterfaceCache(false);
  Renderer cached;
  // Each case: which button changes every frame (-1: none). Once settled (a longer still run
  // takes kGrowFrames to be taken in), layers hold the quads before it in one and those after
  // it in another; the changing one and runs too small to keep are drawn again.
  struct Case {
    int changing;
    const char* what;
  } cases[] = {{-1, "a still panel"},
               {25, "a button part-way that animates"},
               {0, "the first button animating"},
               {39, "the last button animating"}};
  for (const Case& c : cases) {
    int cachedAtEnd = -1;
    for (int f = 0; f < 40; ++f) {
      const float phase = c.changing >= 0 ? 0.15f * float(f % 6) : 0.f;  // a colour that keeps changing
      const Picture want = frame(plain, c.changing, phase);
      const Picture got = frame(cached, c.changing, phase);
      expectSame(got, want, std::string(c.what) + ", frame " + std::to_string(f));
      if (f == 39) cachedAtEnd = cached.stats().uiCachedQuads;
    }
    const int quads = cached.stats().uiQuads;
    if (c.changing < 0) {
      EXPECT_EQ(cachedAtEnd, quads) << c.what;
    } else {
      // At least the backdrop's side is kept (the buttons alone shade too little to be).
      EXPECT_LT(cachedAtEnd, quads) << c.what;
      EXPECT_GT(cachedAtEnd, 0) << c.what;
    }
  }
}

TEST_F(RenderCacheTest, ASparseInterfaceIsDrawnAfreshRatherThanKept) {
  Renderer r;
  auto hud = [&] {
    r.beginFrame({kW, kH});
    r.setSceneVisible(false);
    for (int i = 0; i < 40; ++i) {
      UiStyle b;
      b.color = {1, 1, 1, 0.8f};
      const glm::vec2 at(4.f + float(i % 10) * 31.f,
                         i < 20 ? 4.f + float(i / 10) * 12.f : 150.f + float(i / 30) * 12.f);
      r.ui().rect(at, at + glm::vec2(10, 8), b);  // 40 small marks: a few per cent of the frame
    }
    r.endFrame();
  };
  for (int f = 0; f < 5; ++f) hud();
  EXPECT_EQ(r.stats().uiQuads, 40);
  EXPECT_EQ(r.stats().uiCachedQuads, 0);
}

TEST_F(RenderCacheTest, AChangeBeforeTheCachedRunDropsTheLayer) {
  Renderer plain;
  plain.setInterfaceCache(false);
  Renderer cached;
  for (int f = 0; f < 4; ++f) frame(cached, -1, 0.f);
  ASSERT_EQ(cached.stats().uiCachedQuads, cached.stats().uiQuads);
  // One button changes once: that frame and the next must show it.
  expectSame(frame(cached, 3, 0.9f), frame(plain, 3, 0.9f), "the changed frame");
  EXPECT_EQ(cached.stats().uiCachedQuads, 0);
  expectSame(frame(cached, 3, 0.9f), frame(plain, 3, 0.9f), "the frame after");
  expectSame(frame(cached, 3, 0.9f), frame(plain, 3, 0.9f), "settled again");
  EXPECT_EQ(cached.stats().uiCachedQuads, cached.stats().uiQuads);
}

// A scene left behind (the menu's panels once a course is on) gives its layers' memory back;
// coming back, the layers are made again and show the same picture.
TEST_F(RenderCacheTest, LayersNoLongerShownAreFreedAndMadeAgain) {
  Renderer plain;
  plain.setInterfaceCache(false);
  Renderer cached;
  for (int f = 0; f < 4; ++f) frame(cached, -1, 0.f);
  ASSERT_EQ(cached.stats().uiCachedQuads, cached.stats().uiQuads);
  EXPECT_EQ(cached.interfaceLayerBytes(), size_t(kW) * size_t(kH) * 4);  // the panel spans the frame
  for (int f = 0; f < 30; ++f) {                                         // a blink: the layer is kept
    cached.beginFrame({kW, kH});
    cached.setSceneVisible(false);
    cached.endFrame();
  }
  EXPECT_GT(cached.interfaceLayerBytes(), 0u);
  for (int f = 0; f < 40; ++f) {
    cached.beginFrame({kW, kH});
    cached.setSceneVisible(false);
    cached.endFrame();
  }
  EXPECT_EQ(cached.interfaceLayerBytes(), 0u);
  for (int f = 0; f < 4; ++f)
    expectSame(frame(cached, -1, 0.f), frame(plain, -1, 0.f), "back, frame " + std::to_string(f));
  EXPECT_EQ(cached.stats().uiCachedQuads, cached.stats().uiQuads);
  EXPECT_GT(cached.interfaceLayerBytes(), 0u);
}

// A layer's texture spans the box its quads touch, in whole tiles, and shows them where they
// were: a side panel costs its own size, not the frame's.
TEST_F(RenderCacheTest, ALayerCoversOnlyTheBoxItsQuadsTouch) {
  Renderer plain;
  plain.setInterfaceCache(false);
  Renderer cached;
  auto side = [](Renderer& r) {
    r.beginFrame({kW, kH});
    r.setSceneVisible(false);
    for (int i = 0; i < 40; ++i) {  // a panel of buttons from x 100 to 230, the full height
      UiStyle b;
      b.color = {0.2f + 0.015f * float(i), 0.6f, 0.9f, 1};
      b.cornerRadius = 5;
      b.borderWidth = 1.f;
      b.borderColor = {1, 1, 1, 0.7f};
      const glm::vec2 at(100.f + float(i % 4) * 33.f, 2.f + float(i / 4) * 17.8f);
      r.ui().rect(at, at + glm::vec2(30, 16), b);
    }
    r.endFrame();
    return r.readPixels();
  };
  for (int f = 0; f < 4; ++f) expectSame(side(cached), side(plain), "frame " + std::to_string(f));
  ASSERT_EQ(cached.stats().uiCachedQuads, 40);
  // Tiles 3..7 across (96..256), all of the height.
  EXPECT_EQ(cached.interfaceLayerBytes(), size_t(160) * size_t(kH) * 4);
}

// --- program cache -------------------------------------------------------------------------

uint64_t fnv1a(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}
std::vector<uint8_t> readAll(const std::filesystem::path& f) {
  std::ifstream in(f, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
void writeAll(const std::filesystem::path& f, const std::vector<uint8_t>& bytes) {
  std::ofstream(f, std::ios::binary | std::ios::trunc)
      .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}
// Seals an edited file again, so only the edit itself is wrong with it.
void reseal(std::vector<uint8_t>& bytes) {
  const uint64_t sum = fnv1a(bytes.data(), bytes.size() - 8);
  std::memcpy(bytes.data() + bytes.size() - 8, &sum, 8);
}

class ProgramCacheTest : public test::OffscreenSuite<kW, kH> {
 protected:
  void SetUp() override {
    OffscreenSuite::SetUp();
    if (HasFatalFailure()) return;
    dir_ = std::filesystem::temp_directory_path() /
           ("vorn-program-cache-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::remove_all(dir_);
    file_ = dir_ / "programs.cache";
    previous_ = setLogRecorder(&log_);
    setLogEcho(false);
  }
  void TearDown() override {
    setLogRecorder(previous_);
    setLogEcho(true);
    std::filesystem::remove_all(dir_);
  }
  // One frame using every program: sky, lit scene, shadows, interface with icons.
  Picture drawWith(Renderer& r) {
    r.setQuality(qualitySettings(Quality::High));
    r.beginFrame({kW, kH});
    test::drawFixedScene(r);
    r.endFrame();
    return r.readPixels();
  }
  std::vector<std::string> cacheLines() const {
    std::vector<std::string> out;
    for (const LogLine& l : log_.lines())
      if (l.text.rfind("program cache", 0) == 0) out.push_back(l.text);
    return out;
  }
  std::filesystem::path dir_, file_;
  LogRecorder log_;
  LogRecorder* previous_ = nullptr;
};

TEST_F(ProgramCacheTest, ALaterStartTakesEveryProgramFromTheFile) {
  Picture first;
  int compiled = 0;
  {
    Renderer r(file_);
    if (!r.programCache()) GTEST_SKIP() << "this driver keeps no program binaries";
    first = drawWith(r);
    compiled = r.programCache()->compiled();
    EXPECT_GE(compiled, 4);  // sky, scene, depth, interface
    EXPECT_EQ(r.programCache()->loadedFromCache(), 0);
  }
  Renderer again(file_);
  const Picture second = drawWith(again);
  EXPECT_EQ(again.programCache()->compiled(), 0);
  EXPECT_EQ(again.programCache()->loadedFromCache(), compiled);
  expectSame(second, first, "drawn with cached programs");
  EXPECT_TRUE(cacheLines().empty());
}

TEST_F(ProgramCacheTest, AStaleDamagedOrForeignFileIsIgnoredWithOneLineAndWrittenAgain) {
  {
    Renderer r(file_);
    if (!r.programCache()) GTEST_SKIP() << "this driver keeps no program binaries";
    drawWith(r);
  }
  const std::vector<uint8_t> good = readAll(file_);
  ASSERT_GT(good.size(), 64u);
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> spoil;
    const char* says;
  } cases[] = {
      {"another format version",
       [](auto& b) {
         b[8] += 1;
         reseal(b);
       },
       "is of another version"},
      {"another driver",
       [](auto& b) {
         b[16] ^= 0x20;
         reseal(b);
       },
       "was made by another driver"},
      {"a flipped byte", [](auto& b) { b[b.size() / 2] ^= 0x5a; }, "is damaged"},
      {"cut short", [](auto& b) { b.resize(b.size() / 3); }, "is damaged"},
      {"a binary the driver refuses",
       [](auto& b) {
         for (size_t i = b.size() - 40; i < b.size() - 8; ++i) b[i] ^= 0xff;
         reseal(b);
       },
       "holds a program the driver refuses"},
      {"not a cache at all",
       [](auto& b) {
         b.assign({'h', 'e', 'l', 'l', 'o'});
       },
       "is not a program cache"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    c.spoil(bad);
    writeAll(file_, bad);
    log_.clear();
    Picture picture;
    {
      Renderer r(file_);
      picture = drawWith(r);
      EXPECT_GT(r.programCache()->compiled(), 0) << c.what;
    }
    const auto lines = cacheLines();
    ASSERT_EQ(lines.size(), 1u) << c.what;
    EXPECT_NE(lines[0].find(c.says), std::string::npos) << c.what << ": " << lines[0];
    // Written afresh: the next start compiles nothing and says nothing.
    log_.clear();
    Renderer next(file_);
    expectSame(drawWith(next), picture, c.what);
    EXPECT_EQ(next.programCache()->compiled(), 0) << c.what;
    EXPECT_TRUE(cacheLines().empty()) << c.what;
  }
}

TEST_F(ProgramCacheTest, AProgramLeftUnusedIsDeletedAndMadeAgainDrawingTheSame) {
  for (const bool withFile : {true, false}) {
    SCOPED_TRACE(withFile ? "from the program cache" : "compiled again");
    Renderer r(withFile ? file_ : std::filesystem::path());
    if (withFile && !r.programCache()) continue;  // this driver keeps no program binaries
    const Picture first = drawWith(r);
    const int compiled = r.programCache() ? r.programCache()->compiled() : 0;
    // A scene with only an interface: the sky's, the lit scene's and the shadows' programs
    // go unused, the interface's does not.
    int released = 0, builtMeanwhile = 0;
    for (uint64_t i = 0; i < Renderer::kProgramIdleFrames + 60; ++i) {
      r.beginFrame({kW, kH});
      r.setSceneVisible(false);
      UiStyle icon;
      icon.icon = Icon::Star;
      r.ui().rect({10, 10}, {50, 50}, icon);
      r.endFrame();
      released += r.stats().programsReleased;
      builtMeanwhile += r.stats().programsBuilt;
    }
    EXPECT_GE(released, 3);
    EXPECT_EQ(builtMeanwhile, 0);
    expectSame(drawWith(r), first, "drawn by programs made again");
    EXPECT_EQ(r.stats().programsBuilt, released);
    if (r.programCache()) {
      EXPECT_EQ(r.programCache()->compiled(), compiled) << "nothing compiled: all from the cache";
      EXPECT_EQ(r.programCache()->loadedFromCache(), released);
    }
  }
}

}  // namespace
}  // namespace vorn
