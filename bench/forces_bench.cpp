// One standard frame at full-HD size with 200 elements and the kaleidoscope
// on, in each gravity mode, and the strange-attraction step alone. Compare
// against FullScreenCopy of frame_bench.cpp, measured in the same run.

#include <benchmark/benchmark.h>

#include <memory>

#include "scene_fixture.h"
#include "sim/gravity.h"
#include "sim/standard_frame.h"

namespace {

using vantlume::test::SceneFixture;

const char* const kModes[] = {"norm", "blackhole", "flock", "strange", "zero"};

// A full scene after its first frame, with the saver's own generator.
std::unique_ptr<SceneFixture> FullScene(const char* gravity) {
  auto f = std::make_unique<SceneFixture>(1920, 1080);
  f->s.Random = std::make_unique<vantlume::TwisterRandom>();
  f->s.Random->Seed(-1234.5f);
  f->s.GravityMode = gravity;
  f->s.EdgeMode = "curve";
  f->s.GravStrength = 50;
  f->s.SpeedLimit = 50;
  f->s.Bounciness = 1;
  f->s.KaleidoOn = 1;
  f->s.ElementCount = 200;
  vantlume::StepNormal(f->s);
  return f;
}

void FrameWithKaleidoscope(benchmark::State& state) {
  const char* mode = kModes[state.range(0)];
  state.SetLabel(mode);
  auto f = FullScene(mode);
  for (auto _ : state) vantlume::StepNormal(f->s);
}
BENCHMARK(FrameWithKaleidoscope)->DenseRange(0, 4);

void StrangeAttractionAlone(benchmark::State& state) {
  auto f = FullScene("strange");
  for (auto _ : state) {
    vantlume::ApplyStrangeAttraction(f->s);
    benchmark::DoNotOptimize(f->s.VelX.data());
  }
}
BENCHMARK(StrangeAttractionAlone);

}  // namespace
