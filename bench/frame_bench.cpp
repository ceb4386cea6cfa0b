// One standard frame at full-HD size, against a full-screen memory copy
// measured in the same run: compare the ratio, not the absolute time.

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "scene_fixture.h"
#include "sim/standard_frame.h"

namespace {

using vantlume::test::SceneFixture;

void FullScreenCopy(benchmark::State& state) {
  std::vector<std::uint32_t> a(1920 * 1080, 1), b(1920 * 1080, 2);
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size() * sizeof(std::uint32_t));
    benchmark::DoNotOptimize(b.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(FullScreenCopy);

void StandardFrame(benchmark::State& state) {
  SceneFixture f(1920, 1080);
  f.s.GravityMode = "zero";
  f.s.EdgeMode = "curve";
  f.s.SpeedLimit = 50;
  f.s.KaleidoOn = 0;
  f.s.ElementCount = static_cast<int>(state.range(0));
  for (auto _ : state) vantlume::StepNormal(f.s);
}
BENCHMARK(StandardFrame)->Arg(200);

}  // namespace
