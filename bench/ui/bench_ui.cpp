// The hit test over many graphics on one object: each asks for its canvas, which is kept
// on the element, so the cost per graphic stays flat as the object's components grow
// (target: the ns_per_graphic of 1000 within twice that of 10). Beside it, the walk up the
// parents the lookup made before, for scale.
#include <benchmark/benchmark.h>

#include "engine/core/runtime.h"
#include "engine/ui/widgets.h"

namespace vorn {
namespace {

struct Crowd {
  Runtime rt;
  std::vector<Image*> images;
  explicit Crowd(int n) {
    SceneObject& canvas = rt.createObject("Canvas", nullptr, true);
    canvas.addComponent<Canvas>();
    SceneObject& panel = rt.createObject("Panel", &canvas, true);
    panel.rectTransform()->setSizeDelta({200.f, 100.f});
    for (int i = 0; i < n; ++i) images.push_back(&panel.addComponent<Image>());
    rt.frame(1.f / 60.f);
  }
};

void HitTestManyGraphicsOnOneObject(benchmark::State& state) {
  Crowd c(static_cast<int>(state.range(0)));
  int hits = 0;
  for (auto _ : state)
    for (Image* g : c.images) hits += g->contains({1.f, 1.f});
  benchmark::DoNotOptimize(hits);
  state.counters["ns_per_graphic"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(c.images.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(HitTestManyGraphicsOnOneObject)->Arg(10)->Arg(1000);

void CanvasWalkUpTheParents(benchmark::State& state) {
  Crowd c(static_cast<int>(state.range(0)));
  const Canvas* found = nullptr;
  for (auto _ : state)
    for (Image* g : c.images) found = g->object().getComponentInParent<Canvas>();
  benchmark::DoNotOptimize(found);
  state.counters["ns_per_graphic"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * static_cast<double>(c.images.size()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(CanvasWalkUpTheParents)->Arg(10)->Arg(1000);

}  // namespace
}  // namespace vorn

BENCHMARK_MAIN();
