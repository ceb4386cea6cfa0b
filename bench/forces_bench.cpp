// The costly force alone: strange attraction over 200 elements, N (N - 1)
// pairs, on a full-HD scene whose clusters have formed.

#include <benchmark/benchmark.h>

#include <memory>

#include "scene_fixture.h"
#include "sim/gravity.h"
#include "sim/standard_frame.h"

namespace {

using vantlume::test::SceneFixture;

void ApplyStrangeAttraction(benchmark::State& state) {
  SceneFixture f(1920, 1080);
  f.s.Random = std::make_unique<vantlume::TwisterRandom>();
  f.s.Random->Seed(-1234.5f);
  f.s.GravityMode = "strange";
  f.s.EdgeMode = "bounce";
  f.s.GravStrength = 50;
  f.s.SpeedLimit = 50;
  f.s.Bounciness = 1;
  f.s.KaleidoOn = 1;
  f.s.ElementCount = static_cast<int>(state.range(0));
  for (int n = 0; n < 100; ++n) vantlume::StepNormal(f.s);
  for (auto _ : state) {
    vantlume::ApplyStrangeAttraction(f.s);
    benchmark::DoNotOptimize(f.s.VelX.data());
    benchmark::ClobberMemory();
  }
}
BENCHMARK(ApplyStrangeAttraction)->Arg(200)->Unit(benchmark::kMicrosecond);

}  // namespace
