// What the driving effects cost: the drawn driving frame with every effect streaming next to
// the same frame with them off (target: at most 15% more CPU time, under 60 draw calls), and
// the particle system's allocations per frame once warmed up (target: none).
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <string>

#include "Assets/Scripts/DrivingEffects.h"
#include "Assets/Scripts/driving_events.h"
#include "bench/game/game_scenes.h"
#include "engine/app/game_session.h"
#include "engine/prefs/prefs.h"
#include "engine/render/gl_context.h"
#include "engine/render/particles.h"
#include "engine/render/render_system.h"
#include "game/game_setup.h"
#include "vehicle/vehicle_controller.h"

namespace {
std::atomic<long> gAllocations{0};
}  // namespace

// Every allocation of the process is counted, so a benchmark can tell how many a step made.
void* operator new(std::size_t n) {
  ++gAllocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int kW = 1280, kH = 720;
constexpr float kDt = 1.f / 60.f;

std::unique_ptr<vorn::GameSession> drivingSession() {
  auto s = bench::session({kW, kH});
  s->prefs().setInt("stuntLevel", 0);
  s->boot();
  s->runtime().loadSceneNow(2);
  for (int i = 0; i < 290; ++i) s->frame(kDt);  // past the countdown
  return s;
}

vorn::VehicleController* playerCar(vorn::Runtime& rt) { return rt.findFirst<vorn::VehicleController>(); }

// Keeps every kind of effect going: nitrous held at full throttle, a booster and the finish
// fireworks fired again every few seconds, a slide's marks and sparks laid by hand.
void keepEverythingOn(vorn::Runtime& rt, int frame) {
  if (auto* car = playerCar(rt)) {
    car->setScriptedInput(vorn::CarInput{.throttle = 1.f});
    car->setNitrous(true);
    const glm::vec3 at = car->transform().position();
    if (frame % 120 == 0) {
      driving_events::booster(rt, at);
      if (auto* fx = DrivingEffects::of(rt)) fx->finish(at);
    }
    if (auto* ps = vorn::ParticleSystem::of(rt)) {
      ps->skid(at + glm::vec3(0.8f, -0.3f, 0), at + glm::vec3(0.8f, -0.3f, -0.4f), 0.28f, glm::vec3(0, 1, 0));
      for (int i = 0; i < 2; ++i)
        ps->emit(vorn::ParticleKind::Smoke,
                 {at + glm::vec3(0, 0.2f, 2), glm::vec3(0, 1, 0), glm::vec4(0.8f, 0.8f, 0.8f, 0.4f), 0.35f, 1.5f});
      for (int i = 0; i < 6; ++i)
        ps->emit(vorn::ParticleKind::Sparks,
                 {at + glm::vec3(1, 0.3f, 0), glm::vec3(0, 3, 2), glm::vec4(1, 0.8f, 0.3f, 1), 0.04f, 0.4f});
      ps->emit(vorn::ParticleKind::Dust, {at, glm::vec3(1, 1, 0), glm::vec4(0.6f, 0.55f, 0.45f, 0.6f), 0.45f, 1.2f});
    }
  }
}

// Arg 1: every effect on; arg 0: the particle system switched off, the same drive otherwise.
void BM_DrivingFrameEffects(benchmark::State& state) {
  auto context = vorn::GlContext::offscreen(kW, kH);
  if (!context) return state.SkipWithError(("no offscreen context: " + context.error()).c_str());
  vorn::Renderer renderer;
  if (!renderer.status()) return state.SkipWithError(renderer.status().error().c_str());
  auto s = drivingSession();
  vorn::Runtime& rt = s->runtime();
  const bool on = state.range(0) != 0;
  vorn::ParticleSystem::of(rt)->setEnabled(on);
  vorn::RenderSystem draw(renderer);
  draw.setFrameSize({kW, kH});
  draw.addOverlay([&rt](vorn::UiDrawList& ui, glm::vec2 frame) { DrivingEffects::of(rt)->drawOverlay(ui, frame); });
  int frame = 0;
  for (int i = 0; i < 120; ++i) {  // pools filled, speed up
    keepEverythingOn(rt, frame++);
    s->frame(kDt);
  }
  for (auto _ : state) {
    keepEverythingOn(rt, frame++);
    s->frame(kDt);
    draw.drawFrame(rt);
    glFinish();
  }
  state.counters["draw_calls"] = draw.stats().drawCalls;
  state.counters["particles"] = vorn::ParticleSystem::of(rt)->liveTotal();
}
BENCHMARK(BM_DrivingFrameEffects)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(3.0);

// The particle system's own frame with full pools: emitting into them, stepping and building
// the quads the draw uploads. Counts allocations per frame after a warm-up.
void BM_ParticleFrameAllocations(benchmark::State& state) {
  vorn::ParticleSystem ps;
  std::vector<vorn::ParticleInstance> quads;
  quads.reserve(2048);
  auto frame = [&](int n) {
    for (int k = 0; k < vorn::kParticleKinds; ++k)
      for (int i = 0; i < 40; ++i)
        ps.emit(static_cast<vorn::ParticleKind>(k),
                {glm::vec3(i, 1, n % 50), glm::vec3(0, 1, 1), glm::vec4(1), 0.2f, 2.f});
    ps.skid(glm::vec3(0, 0, n * 0.3f), glm::vec3(0, 0, n * 0.3f + 0.3f), 0.3f, glm::vec3(0, 1, 0));
    ps.step(kDt);
    for (int k = 0; k <= vorn::kParticleKinds; ++k) ps.instances(static_cast<vorn::ParticleKind>(k), quads);
  };
  int n = 0;
  for (int i = 0; i < 300; ++i) frame(n++);  // warm-up: pools full, the mark ring wrapped
  long allocations = 0, frames = 0;
  for (auto _ : state) {
    const long before = gAllocations.load();
    frame(n++);
    allocations += gAllocations.load() - before;
    ++frames;
  }
  state.counters["allocs_per_frame"] = frames ? static_cast<double>(allocations) / static_cast<double>(frames) : 0.0;
  state.counters["particles"] = ps.liveTotal();
  if (allocations != 0) state.SkipWithError("the particle frame allocated after warm-up");
}
BENCHMARK(BM_ParticleFrameAllocations)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
