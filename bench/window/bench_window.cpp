// The game's scenes in a real window on the display, as a player's machine shows them: frames
// per second, process CPU per frame (every thread, the software renderer's too) and peak
// memory, per scene and preset. Needs a display; tools/bench_window.sh runs it under Xvfb at
// 1280x720, one scene and preset per process (the peak is the process's high-water mark), next
// to a peer racer at its lowest settings.
// Targets on the software renderer at Low: menu, garage and both courses at 60 frames/s or
// more; a driving frame's CPU at most 1.5x the peer's; peak memory at most 130 MiB driving at
// Low and 150 MiB at High.
#include <benchmark/benchmark.h>

#include <SDL2/SDL.h>
#include <epoxy/gl.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <string>

#include "bench/game/game_scenes.h"
#include "engine/render/gl_context.h"
#include "engine/render/render_system.h"

namespace {

constexpr int kW = 1280, kH = 720;

double processCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Resident memory now by kind (anonymous: the process's own; file: mapped libraries, the
// driver's JIT among them).
double statusMiB(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind(field, 0) == 0) return std::stod(line.substr(std::strlen(field))) / 1024.0;
  return 0.0;
}

double peakMiB() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

// Args: scene (0 menu, 1 garage, 2 course 1, 3 course 20), preset (0 Low .. 2 High).
void BM_Window(benchmark::State& state) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return state.SkipWithError("no display (run under xvfb-run)");
  const auto scene = static_cast<bench::Scene>(state.range(0));
  const auto quality = static_cast<vorn::Quality>(state.range(1));
  vorn::GlContext::setWindowAttributes(0);  // as the game's window: the preset multisamples
  SDL_Window* window = SDL_CreateWindow("Vorn Stunt", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kW, kH,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!window) return state.SkipWithError(SDL_GetError());
  std::string error;
  {
    auto made = vorn::GlContext::forWindow(window);
    if (!made) return state.SkipWithError(made.error().c_str());
    std::unique_ptr<vorn::GlContext> context = std::move(*made);
    context->setVsync(false);  // measure the drawing, not the display's pace
    // As the game does, with a program cache when the script names one (a later start's
    // figures: nothing is compiled).
    const char* cache = std::getenv("VORN_BENCH_PROGRAM_CACHE");
    vorn::Renderer renderer(cache ? std::filesystem::path(cache) : std::filesystem::path());
    vorn::RenderSystem draw(renderer, context.get());
    draw.setQuality(quality);
    // The real mixer and its clips too: they are part of the game's memory.
    auto s = bench::reach(scene, {float(kW), float(kH)}, error, true);
    if (!s) return state.SkipWithError(error.c_str());
    vorn::Runtime& rt = s->runtime();
    for (int i = 0; i < 30; ++i) {  // programs built, layers settled
      s->frame(1.f / 60.f);
      draw.draw(rt);
    }
    glFinish();
    const double cpu0 = processCpuSeconds();
    const auto t0 = std::chrono::steady_clock::now();
    float fastest = 0.f;
    for (auto _ : state) {
      SDL_PumpEvents();
      s->frame(1.f / 60.f);
      draw.draw(rt);
      fastest = std::max(fastest, bench::carSpeedKmh(rt));
    }
    glFinish();
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    const double frames = double(state.iterations());
    state.counters["fps"] = frames / wall;
    state.counters["cpu_ms_per_frame"] = 1000.0 * (processCpuSeconds() - cpu0) / frames;
    state.counters["peak_MiB"] = peakMiB();
    state.counters["anon_MiB"] = statusMiB("RssAnon:");
    state.counters["file_MiB"] = statusMiB("RssFile:");
    state.counters["ui_quads"] = draw.stats().uiQuads;
    state.counters["ui_cached"] = draw.stats().uiCachedQuads;
    if (scene == bench::Scene::Course1 || scene == bench::Scene::Course20) state.counters["kmh_max"] = fastest;
    state.SetLabel(std::string(bench::sceneName(scene)) + " " + vorn::qualityName(quality) + " on " +
                   context->rendererName());
    s.reset();
  }
  SDL_DestroyWindow(window);
}
BENCHMARK(BM_Window)
    ->ArgsProduct({{0, 1, 2, 3}, {0, 1, 2}})
    ->ArgNames({"scene", "preset"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(300);

// The floor under every figure above: a window and context that only clear and show.
void BM_BareWindow(benchmark::State& state) {
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return state.SkipWithError("no display (run under xvfb-run)");
  vorn::GlContext::setWindowAttributes(0);
  SDL_Window* window = SDL_CreateWindow("clear", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, kW, kH,
                                        SDL_WINDOW_OPENGL | SDL_WINDOW_SHOWN);
  if (!window) return state.SkipWithError(SDL_GetError());
  {
    auto made = vorn::GlContext::forWindow(window);
    if (!made) return state.SkipWithError(made.error().c_str());
    std::unique_ptr<vorn::GlContext> context = std::move(*made);
    context->setVsync(false);
    const double cpu0 = processCpuSeconds();
    for (auto _ : state) {
      SDL_PumpEvents();
      glClearColor(0.2f, 0.3f, 0.4f, 1.f);
      glClear(GL_COLOR_BUFFER_BIT);
      context->swap();
    }
    glFinish();
    state.counters["cpu_ms_per_frame"] = 1000.0 * (processCpuSeconds() - cpu0) / double(state.iterations());
    state.counters["peak_MiB"] = peakMiB();
    state.counters["anon_MiB"] = statusMiB("RssAnon:");
    state.counters["file_MiB"] = statusMiB("RssFile:");
  }
  SDL_DestroyWindow(window);
}
BENCHMARK(BM_BareWindow)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(300);

}  // namespace

BENCHMARK_MAIN();
