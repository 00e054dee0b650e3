// Frame cost of the runtime: an empty world and worlds of objects with one per-frame
// component each. Counters report nanoseconds per object per frame (target: under 50).
// target: ObjectsWithOneUpdate/1000[ns_per_object] <= 50ns
// target: ObjectsWithOneUpdate/10000[ns_per_object] <= 50ns
// target: RootObjectsWithOneUpdate/10000[ns_per_object] <= 50ns
#include <benchmark/benchmark.h>

#include "engine/core/log.h"
#include "engine/core/runtime.h"

namespace vorn {
namespace {

constexpr float kFrame = 1.f / 60.f;

/// A typical per-frame component: a little state advanced every update.
class Spinner : public Component {
 public:
  void update() override { angle_ += speed_ * runtime().time().deltaTime; }
  float angle() const { return angle_; }

 private:
  float angle_ = 0.f;
  float speed_ = 90.f;
};

void EmptyScene(benchmark::State& state) {
  Runtime rt;
  rt.frame(kFrame);
  for (auto _ : state) rt.frame(kFrame);
}
BENCHMARK(EmptyScene);

void ObjectsWithOneUpdate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Runtime rt;
  SceneObject& scene = rt.createObject("Scene");
  for (int i = 0; i < n; ++i) rt.createObject("Object" + std::to_string(i), &scene).addComponent<Spinner>();
  rt.frame(kFrame);  // starts
  rt.frame(kFrame);
  for (auto _ : state) rt.frame(kFrame);
  benchmark::DoNotOptimize(scene.child(0)->getComponent<Spinner>()->angle());
  state.counters["ns_per_object"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(ObjectsWithOneUpdate)->Arg(1000)->Arg(10000);

// The same, with the objects as roots (the usual shape of a loaded scene) and created in
// an order that scatters them through memory.
void RootObjectsWithOneUpdate(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  Runtime rt;
  std::vector<std::unique_ptr<int[]>> spacers;
  for (int i = 0; i < n; ++i) {
    rt.createObject("Object" + std::to_string(i)).addComponent<Spinner>();
    spacers.push_back(std::make_unique<int[]>(16 + i % 7 * 8));
  }
  spacers.clear();
  rt.frame(kFrame);
  rt.frame(kFrame);
  for (auto _ : state) rt.frame(kFrame);
  state.counters["ns_per_object"] = benchmark::Counter(static_cast<double>(state.iterations()) * n,
                                                       benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(RootObjectsWithOneUpdate)->Arg(10000);

}  // namespace
}  // namespace vorn

BENCHMARK_MAIN();
