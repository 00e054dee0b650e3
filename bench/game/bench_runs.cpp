// The run timer's recording and the ghost (targets: recording at most 1 us per fixed step,
// a 60 s record at most 64 KB stored, a ghost adding at most 20 % to a headless driving
// frame). The frames are measured with the reference driver at the wheel, with and without
// the ghost of its own run, over the same ten seconds of level 1.
#include <benchmark/benchmark.h>

#include <cmath>
#include <map>
#include <memory>

#include "Assets/Scripts/GhostCar.h"
#include "Assets/Scripts/GhostRun.h"
#include "Assets/Scripts/RunTimer.h"
#include "bench/game/game_scenes.h"
#include "engine/app/game_session.h"
#include "engine/physics/physics_system.h"
#include "engine/prefs/prefs.h"
#include "game/game_setup.h"
#include "game/reference_run.h"
#include "vehicle/vehicle_script.h"

namespace {

constexpr float kDt = 1.f / 60.f;

std::unique_ptr<vorn::GameSession> session(int level, const RunRecord* ghost) {
  auto s = bench::session(vorn::SessionOptions().windowSize);
  s->prefs().setInt("stuntLevel", level);
  if (ghost) {
    s->prefs().setInt(RunTimer::bestKey(level), static_cast<int>(ghost->steps.size()));
    s->prefs().setBlob(RunTimer::recordKey(level), ghost->encode());
  }
  s->boot();
  s->runtime().loadSceneNow(2);
  s->frame(kDt);
  vorn::vehicle_script::drive(s->runtime(), {"autopilot"});
  return s;
}

const RunRecord& reference(int level) {
  static std::map<int, RunRecord> runs;
  auto it = runs.find(level);
  if (it == runs.end()) {
    std::string error;
    auto r = vornstunt::referenceRun(VORN_SOURCE_DIR, level, error);
    it = runs.emplace(level, r ? *r : RunRecord{}).first;
  }
  return it->second;
}

void BM_RecordFixedStep(benchmark::State& state) {
  auto s = session(0, nullptr);
  for (int i = 0; i < 330; ++i) s->frame(kDt);  // released and driving
  RunTimer* timer = RunTimer::instance.get();
  for (auto _ : state) timer->recordStep();
  state.counters["steps_kept"] = timer->steps();
}
// A fixed count: each call keeps a step, as many as 100 minutes of driving.
BENCHMARK(BM_RecordFixedStep)->Iterations(720000)->Unit(benchmark::kNanosecond);

// 60 s on a gamepad: stick and triggers moving every step, as the pad reports them (1/32767).
RunRecord gamepadMinute() {
  RunRecord r;
  for (int i = 0; i < 7200; ++i) {
    const double t = i / 120.0;
    auto pad = [](double v) { return static_cast<float>(std::lround(v * 32767.0)) / 32767.f; };
    RunStep s;
    s.input.steer = pad(0.6 * std::sin(t * 1.3) + 0.25 * std::sin(t * 4.7));
    s.input.throttle = pad(0.75 + 0.25 * std::sin(t * 0.9));
    s.input.brake = t > 30 && t < 33 ? pad(0.5 + 0.5 * std::sin(t * 2.0)) : 0.f;
    s.downforce = 80.f;
    s.drag = 0.05f;
    r.steps.push_back(s);
  }
  return r;
}

void BM_StoredRecord(benchmark::State& state) {
  static const RunRecord pad = gamepadMinute();
  const RunRecord& r = state.range(0) < 0 ? pad : reference(static_cast<int>(state.range(0)));
  if (r.steps.empty()) {
    state.SkipWithError("the reference driver did not finish");
    return;
  }
  size_t bytes = 0;
  for (auto _ : state) {
    std::string b = r.encode();
    bytes = b.size();
    benchmark::DoNotOptimize(b);
  }
  state.counters["seconds"] = r.seconds();
  state.counters["stored_KB"] = static_cast<double>(bytes) / 1024.0;
  state.counters["KB_per_60s"] = static_cast<double>(bytes) / 1024.0 * 60.0 / r.seconds();
}
// The longest courses' reference runs (levels 17 and 20), the densest (level 11), and a
// minute on a gamepad whose stick never rests (-1).
BENCHMARK(BM_StoredRecord)->Arg(10)->Arg(16)->Arg(19)->Arg(-1)->Unit(benchmark::kMillisecond);

void BM_GhostDriveOnce(benchmark::State& state) {
  const RunRecord& r = reference(16);
  auto s = session(16, nullptr);
  s->frame(kDt);
  vorn::VehicleController* vc = RunTimer::instance.get()->car();
  vorn::PhysicsSystem* physics = vorn::PhysicsSystem::of(s->runtime());
  for (auto _ : state) {
    std::string error;
    auto run = GhostRun::simulate(r, physics->world(),
                                  GhostCarBody::of(*vc->physics()->body(), vc->physics()->params()), error);
    if (!run) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(run);
  }
  state.counters["steps"] = static_cast<double>(r.steps.size());
}
// Once at the start of a level with a saved run: the record of the longest course.
BENCHMARK(BM_GhostDriveOnce)->Unit(benchmark::kMillisecond);

void drivingFrames(benchmark::State& state, bool ghost) {
  auto s = session(0, ghost ? &reference(0) : nullptr);
  for (int i = 0; i < 300; ++i) s->frame(kDt);
  for (auto _ : state) s->frame(kDt);
  const GhostCar* g = s->runtime().findFirst<GhostCar>();
  state.counters["ghost_shown"] = g && g->visible() ? 1 : 0;
}
void BM_DrivingFrameReferenceDriver(benchmark::State& state) { drivingFrames(state, false); }
void BM_DrivingFrameReferenceDriverWithGhost(benchmark::State& state) { drivingFrames(state, true); }
// Ten seconds of frames from 5 s on, well before the finish at 25.6 s.
BENCHMARK(BM_DrivingFrameReferenceDriver)
    ->Iterations(600)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_DrivingFrameReferenceDriverWithGhost)
    ->Iterations(600)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->Unit(benchmark::kMicrosecond);

}  // namespace
