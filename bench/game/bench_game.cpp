// The driving scene as a player sees it: the cost of loading it, of one game frame with and
// without drawing at 1280x720, the draw calls and triangles of that frame and the process's
// peak memory (targets: under 60 draw calls, under 150 MB). The memory figure is the
// process's high-water mark: run one benchmark per process (--benchmark_filter) to read it.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>
#include <sys/resource.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "engine/app/game_session.h"
#include "engine/prefs/prefs.h"
#include "engine/render/gl_context.h"
#include "engine/render/render_system.h"
#include "game/game_setup.h"

namespace {

constexpr int kW = 1280, kH = 720;
constexpr float kDt = 1.f / 60.f;

std::unique_ptr<vorn::GameSession> drivingSession(int level) {
  vorn::SessionOptions o;
  o.assetRoot = VORN_SOURCE_DIR;
  o.scenes = vornstunt::sceneFiles();
  o.testDoubles = true;  // no sound device or browser in a benchmark
  o.memoryPrefs = true;
  o.launchBrowser = false;
  o.windowSize = {kW, kH};
  auto s = std::make_unique<vorn::GameSession>(o, vornstunt::configureSession);
  s->prefs().setInt("stuntLevel", level);
  s->boot();
  s->runtime().loadSceneNow(2);
  return s;
}

double peakMegabytes() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_maxrss) / 1024.0;  // kilobytes on Linux
}

void BM_LoadDrivingScene(benchmark::State& state) {
  auto s = drivingSession(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    s->runtime().loadSceneNow(2);
    s->frame(kDt);  // the new objects start and the level root builds
  }
  state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_LoadDrivingScene)->Arg(0)->Arg(19)->Unit(benchmark::kMillisecond);

void BM_DrivingFrameHeadless(benchmark::State& state) {
  auto s = drivingSession(static_cast<int>(state.range(0)));
  for (int i = 0; i < 300; ++i) s->frame(kDt);  // past the countdown: the car drives
  for (auto _ : state) s->frame(kDt);
  state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_DrivingFrameHeadless)->Arg(0)->Arg(19)->Unit(benchmark::kMicrosecond);

void BM_DrivingFrameDrawn(benchmark::State& state) {
  std::string error;
  auto context = vorn::GlContext::offscreen(kW, kH, &error);
  if (!context) {
    state.SkipWithError(("no offscreen context: " + error).c_str());
    return;
  }
  vorn::Renderer renderer;
  if (!renderer.ok()) {
    state.SkipWithError(renderer.error().c_str());
    return;
  }
  auto s = drivingSession(static_cast<int>(state.range(0)));
  s->runtime().input().windowSize = {kW, kH};
  vorn::RenderSystem draw(renderer);
  draw.setFrameSize({kW, kH});
  for (int i = 0; i < 300; ++i) s->frame(kDt);
  for (auto _ : state) {
    s->frame(kDt);
    draw.drawFrame(s->runtime());
    glFinish();
  }
  const vorn::FrameStats st = draw.stats();
  state.counters["draw_calls"] = st.drawCalls;
  state.counters["triangles"] = static_cast<double>(st.triangles);
  state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_DrivingFrameDrawn)->Arg(0)->Arg(19)->Unit(benchmark::kMillisecond);

// The same drawn frame with the level's world (ground, horizon scenery, clouds, its sky) on
// and off: args level, world. Target: on costs at most 1.3x off, under 60 draw calls.
void BM_DrivingFrameDrawnWorld(benchmark::State& state) {
  std::string error;
  auto context = vorn::GlContext::offscreen(kW, kH, &error);
  if (!context) {
    state.SkipWithError(("no offscreen context: " + error).c_str());
    return;
  }
  vorn::Renderer renderer;
  if (!renderer.ok()) {
    state.SkipWithError(renderer.error().c_str());
    return;
  }
  auto s = drivingSession(static_cast<int>(state.range(0)));
  vorn::SceneObject* world = s->runtime().find("/World");
  if (!world) {
    state.SkipWithError("the driving scene has no /World");
    return;
  }
  world->setActive(state.range(1) != 0);
  s->runtime().input().windowSize = {kW, kH};
  vorn::RenderSystem draw(renderer);
  draw.setFrameSize({kW, kH});
  for (int i = 0; i < 300; ++i) s->frame(kDt);
  for (auto _ : state) {
    s->frame(kDt);
    draw.drawFrame(s->runtime());
    glFinish();
  }
  const vorn::FrameStats st = draw.stats();
  state.counters["draw_calls"] = st.drawCalls;
  state.counters["triangles"] = static_cast<double>(st.triangles);
}
BENCHMARK(BM_DrivingFrameDrawnWorld)->Args({19, 0})->Args({19, 1})->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
