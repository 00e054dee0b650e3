// The driving scene as a player sees it: the cost of loading it, of one game frame with and
// without drawing at 1280x720 (the car driven by the reference driver, each preset at the
// multisampling its window has), the draw calls and triangles of that frame and the
// process's peak memory (targets: under 60 draw calls, under 150 MB; Low: a frame in at most
// 1/60 s on the software renderer, see tools/bench_window.sh for the window's own figures). The memory figure is the
// process's high-water mark: run one benchmark per process (--benchmark_filter) to read it.
// target: BM_DrivingFrameDrawn/0[draw_calls] <= 60
// target: BM_DrivingFrameDrawn/19[draw_calls] <= 60
// target: BM_DrivingFrameDrawn/0[peak_MB] <= 150
// target: BM_DrivingFrameDrawn/19[peak_MB] <= 150
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>

#include "bench/game/game_scenes.h"
#include "engine/app/game_session.h"
#include "engine/prefs/prefs.h"
#include "engine/render/gl_context.h"
#include "engine/render/render_system.h"
#include "game/game_setup.h"

namespace {

constexpr int kW = 1280, kH = 720;
constexpr float kDt = 1.f / 60.f;

std::unique_ptr<vorn::GameSession> drivingSession(int level) {
  auto s = bench::session({kW, kH});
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
  std::string error;
  auto s = bench::reach(state.range(0) == 19 ? bench::Scene::Course20 : bench::Scene::Course1, {float(kW), float(kH)},
                        error);
  if (!s) return state.SkipWithError(error.c_str());
  float slowest = 1e9f;
  for (auto _ : state) {
    s->frame(kDt);
    slowest = std::min(slowest, bench::carSpeedKmh(s->runtime()));
  }
  state.counters["kmh_min"] = slowest;
  state.counters["peak_MB"] = peakMegabytes();
}
// Twenty seconds of driving: long runs would time a car parked at the finish.
BENCHMARK(BM_DrivingFrameHeadless)->Arg(0)->Arg(19)->Unit(benchmark::kMicrosecond)->Iterations(1200);

// A course driven by the reference driver, drawn at each preset with the multisampling the
// window would have (args: course 1 or 20, preset 0 Low .. 2 High).
void BM_DrivingFrameDrawn(benchmark::State& state) {
  auto context = vorn::GlContext::offscreen(kW, kH);
  if (!context) {
    state.SkipWithError(("no offscreen context: " + context.error()).c_str());
    return;
  }
  vorn::Renderer renderer;
  if (!renderer.status()) {
    state.SkipWithError(renderer.status().error().c_str());
    return;
  }
  const auto scene = state.range(0) == 20 ? bench::Scene::Course20 : bench::Scene::Course1;
  const auto quality = static_cast<vorn::Quality>(state.range(1));
  std::string error;
  auto s = bench::reach(scene, {float(kW), float(kH)}, error);
  if (!s) {
    state.SkipWithError(error.c_str());
    return;
  }
  vorn::RenderSystem draw(renderer);
  draw.setFrameSize({kW, kH});
  draw.setQuality(quality);
  draw.setSamples(vorn::qualitySettings(quality).msaaSamples);
  float slowest = 1e9f, fastest = 0.f;
  for (auto _ : state) {
    s->frame(kDt);
    draw.drawFrame(s->runtime());
    glFinish();
    const float v = bench::carSpeedKmh(s->runtime());
    slowest = std::min(slowest, v);
    fastest = std::max(fastest, v);
  }
  const vorn::FrameStats st = draw.stats();
  state.SetLabel(vorn::qualityName(quality));
  state.counters["draw_calls"] = st.drawCalls;
  state.counters["triangles"] = static_cast<double>(st.triangles);
  state.counters["kmh_min"] = slowest;
  state.counters["kmh_max"] = fastest;
  state.counters["peak_MB"] = peakMegabytes();
}
BENCHMARK(BM_DrivingFrameDrawn)
    ->ArgsProduct({{1, 20}, {0, 1, 2}})
    ->ArgNames({"course", "preset"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(600);

// The same drawn frame with the level's world (ground, horizon scenery, clouds, its sky) on
// and off: args level, world. Target: on costs at most 1.3x off, under 60 draw calls.
void BM_DrivingFrameDrawnWorld(benchmark::State& state) {
  auto context = vorn::GlContext::offscreen(kW, kH);
  if (!context) {
    state.SkipWithError(("no offscreen context: " + context.error()).c_str());
    return;
  }
  vorn::Renderer renderer;
  if (!renderer.status()) {
    state.SkipWithError(renderer.status().error().c_str());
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
