// A write of a changed "elements", as the adaptive count makes after every
// fast frame: alone, as the saver makes it (the file follows within a
// second), and with the file written out each time.

#include <benchmark/benchmark.h>

#include "qt/settings_store.h"

namespace {

void SettingsWrite(benchmark::State& state, bool toDisk) {
  vantlume::SettingsStore store;
  bool high = false;
  for (auto _ : state) {
    high = !high;
    store.WriteSetting("elements", high ? "200" : "199");
    if (toDisk) store.Flush();
  }
}
BENCHMARK_CAPTURE(SettingsWrite, elements, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(SettingsWrite, elements-to-disk, true)->Unit(benchmark::kMicrosecond);

}  // namespace
