// Update and creation cost of our tweens against tweeny's, plus heap allocations per
// update and per creation, counted by replacing the global operator new in this program.
// Targets at 64,000 tweens: at most half of tweeny's update cost, no allocation per update,
// and a creation no dearer than tweeny's.
// target: BM_OurUpdate/64000 / BM_TweenyUpdate/64000 <= 0.5
// target: BM_OurUpdate/64000[allocs_per_op] <= 0
// target: BM_OurCreate / BM_TweenyCreate <= 1
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <new>
#include <vector>

#include <tweeny.h>

#include "tween/tween_manager.h"

namespace {
size_t gAllocations = 0;
}  // namespace

void* operator new(size_t size) {
  ++gAllocations;
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, size_t) noexcept { std::free(p); }
void operator delete[](void* p, size_t) noexcept { std::free(p); }

namespace {

using vorn::tween::Ease;
using vorn::tween::TweenManager;

constexpr float kFrame = 1.f / 60.f;
constexpr int kFrameMs = 16;
constexpr int kBatch = 1000;

void perTween(benchmark::State& state, double tweens, size_t allocations, double events) {
  state.SetItemsProcessed(int64_t(state.iterations() * tweens));
  state.counters["time_per_tween"] =
      benchmark::Counter(tweens, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  state.counters["allocs_per_op"] = double(allocations) / events;
}

// One update of N running float tweens that never finish during the run.
void BM_OurUpdate(benchmark::State& state) {
  const auto n = size_t(state.range(0));
  TweenManager manager;
  manager.reserve(n);
  std::vector<float> values(n, 0.f);
  for (size_t i = 0; i < n; ++i) manager.to(vorn::tween::ptr(&values[i]), 1.f, 1e6f).setEase(Ease::Linear);
  manager.update(kFrame, kFrame);  // all begun
  const size_t before = gAllocations;
  for (auto _ : state) {
    manager.update(kFrame, kFrame);
    benchmark::DoNotOptimize(values.data());
  }
  perTween(state, double(n), gAllocations - before, double(state.iterations()));
}

void BM_TweenyUpdate(benchmark::State& state) {
  const auto n = size_t(state.range(0));
  std::vector<tweeny::tween<float>> tweens;
  tweens.reserve(n);
  std::vector<float> values(n, 0.f);
  for (size_t i = 0; i < n; ++i)
    tweens.push_back(tweeny::from(0.f).to(1.f).during(1000000000).via(tweeny::easing::linear));
  const size_t before = gAllocations;
  for (auto _ : state) {
    for (size_t i = 0; i < n; ++i) values[i] = tweens[i].step(kFrameMs);
    benchmark::DoNotOptimize(values.data());
  }
  perTween(state, double(n), gAllocations - before, double(state.iterations()));
}

// Creating a float tween; the pool is warm, as it is in a running game.
void BM_OurCreate(benchmark::State& state) {
  TweenManager manager;
  manager.reserve(kBatch);
  std::vector<float> values(kBatch, 0.f);
  size_t allocations = 0;
  for (auto _ : state) {
    const size_t before = gAllocations;
    for (int i = 0; i < kBatch; ++i)
      benchmark::DoNotOptimize(manager.to(vorn::tween::ptr(&values[size_t(i)]), 1.f, 1.f).setEase(Ease::Linear));
    allocations += gAllocations - before;
    state.PauseTiming();
    manager.killAll();
    manager.update(0.f, 0.f);  // reclaims the slots
    state.ResumeTiming();
  }
  perTween(state, kBatch, allocations, double(state.iterations()) * kBatch);
}

void BM_TweenyCreate(benchmark::State& state) {
  std::vector<tweeny::tween<float>> tweens;
  tweens.reserve(kBatch);
  size_t allocations = 0;
  for (auto _ : state) {
    const size_t before = gAllocations;
    for (int i = 0; i < kBatch; ++i)
      tweens.push_back(tweeny::from(0.f).to(1.f).during(1000).via(tweeny::easing::linear));
    allocations += gAllocations - before;
    benchmark::DoNotOptimize(tweens.data());
    state.PauseTiming();
    tweens.clear();
    state.ResumeTiming();
  }
  perTween(state, kBatch, allocations, double(state.iterations()) * kBatch);
}

BENCHMARK(BM_OurUpdate)->Arg(1000)->Arg(32000)->Arg(64000);
BENCHMARK(BM_TweenyUpdate)->Arg(1000)->Arg(32000)->Arg(64000);
BENCHMARK(BM_OurCreate);
BENCHMARK(BM_TweenyCreate);

}  // namespace

BENCHMARK_MAIN();
