// Preferences store costs: a write from game code (memory only; target under 1 us) and the
// end-of-frame commit of 1 and of 100 writes (one transaction either way).
// target: BM_WriteFromMemory <= 1us
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/prefs/sqlite_prefs.h"

namespace {

namespace fs = std::filesystem;

fs::path freshDir() {
  std::string tmpl = (fs::temp_directory_path() / "bench_prefsXXXXXX").string();
  if (!mkdtemp(tmpl.data())) return fs::temp_directory_path() / "bench_prefs";
  return tmpl;
}

// A write as game code makes it: the key already exists (the usual case: "coins").
void BM_WriteFromMemory(benchmark::State& state) {
  fs::path dir = freshDir();
  {
    vorn::SqlitePrefs prefs(dir / "prefs.db");
    prefs.setInt("coins", 0);
    prefs.commit();
    int32_t v = 0;
    for (auto _ : state) {
      prefs.setInt("coins", ++v);
      benchmark::ClobberMemory();
    }
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_WriteFromMemory);

// The first write of a key in a frame also records it as pending; 100 such writes per
// iteration, then the (memory-only) commit clears them. Time per write = time / 100.
void BM_FirstWritesOfFrame(benchmark::State& state) {
  vorn::MemoryPrefs prefs;
  std::vector<std::string> keys;
  for (int i = 0; i < 100; ++i) keys.push_back("key" + std::to_string(i));
  int32_t v = 0;
  for (auto _ : state) {
    ++v;
    for (const auto& k : keys) prefs.setInt(k, v);
    prefs.commit();
  }
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_FirstWritesOfFrame);

void BM_ReadFromMemory(benchmark::State& state) {
  vorn::MemoryPrefs prefs;
  prefs.setFloat("MaxSound", 1.f);
  for (auto _ : state) benchmark::DoNotOptimize(prefs.getFloat("MaxSound", 1.f));
}
BENCHMARK(BM_ReadFromMemory);

// One frame's writes (range(0) distinct keys) then the end-of-frame commit.
void BM_EndOfFrameCommit(benchmark::State& state) {
  fs::path dir = freshDir();
  {
    vorn::SqlitePrefs prefs(dir / "prefs.db", state.range(1) ? vorn::PrefsSync::Full : vorn::PrefsSync::Normal);
    const int writes = static_cast<int>(state.range(0));
    std::vector<std::string> keys;
    for (int i = 0; i < writes; ++i) keys.push_back("key" + std::to_string(i));
    int32_t v = 0;
    const int before = prefs.transactionCount();
    for (auto _ : state) {
      ++v;
      for (const auto& k : keys) prefs.setInt(k, v);
      if (!prefs.commit()) state.SkipWithError("commit failed");
    }
    state.counters["transactions_per_commit"] =
        static_cast<double>(prefs.transactionCount() - before) / static_cast<double>(state.iterations());
  }
  fs::remove_all(dir);
}
BENCHMARK(BM_EndOfFrameCommit)
    ->ArgNames({"writes", "full_sync"})
    ->Args({1, 0})
    ->Args({100, 0})
    ->Args({1, 1})
    ->Args({100, 1})
    ->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
