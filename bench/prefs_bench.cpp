// Opening the preference store as its file grows: after a clean close (the file as that close left
// it) and after a game that was killed (every page checked).
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/core/log.h"
#include "platform/storage/prefs.h"

namespace {

namespace fs = std::filesystem;

// A store file of about range(0) MB: rows of 1 KB.
std::string StoreOfSize(int megabytes) {
  const fs::path folder = fs::temp_directory_path() / ("pellmora-prefs-bench-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  const std::string path = (folder / ("prefs-" + std::to_string(megabytes) + ".sqlite")).string();
  if (fs::exists(path)) return path;
  pf::PrefStore store(path);
  const std::string value(1000, 'v');
  for (int i = 0; i < megabytes * 1024; ++i) store.SetString("key" + std::to_string(i), value);
  return path;
}

enum LastClose { kClean = 0, kKilled = 1 };

void BM_PrefStoreOpen(benchmark::State& state) {
  pf::Log::SetQuiet(true);
  const std::string path = StoreOfSize(static_cast<int>(state.range(0)));
  const bool killed = state.range(1) == kKilled;
  for (auto _ : state) {
    state.PauseTiming();
    // A killed game leaves no note of a clean close.
    if (killed) fs::remove(path + ".closed");
    state.ResumeTiming();
    pf::PrefStore store(path);
    benchmark::DoNotOptimize(store.GetString("key1"));
  }
  state.counters["MB"] = static_cast<double>(fs::file_size(path)) / (1 << 20);
}
BENCHMARK(BM_PrefStoreOpen)
    ->ArgNames({"MB", "killed"})
    ->ArgsProduct({{1, 16, 128}, {kClean, kKilled}})
    ->Unit(benchmark::kMillisecond);

}  // namespace
