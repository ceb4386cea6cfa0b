// One frame of each preset at full-HD size with 200 elements, the
// kaleidoscope setting on (Follow the leader draws its copies; the other two
// switch them off). Compare against FullScreenCopy of frame_bench.cpp,
// measured in the same run.

#include <benchmark/benchmark.h>

#include <memory>

#include "presets/fireworks.h"
#include "presets/follow_leader.h"
#include "presets/waterfall.h"
#include "scene_fixture.h"

namespace {

using vantlume::test::SceneFixture;

// A full scene with the saver's own generator, the count held at 200.
std::unique_ptr<SceneFixture> FullScene() {
  auto f = std::make_unique<SceneFixture>(1920, 1080);
  f->s.Random = std::make_unique<vantlume::TwisterRandom>();
  f->s.Random->Seed(-1234.5f);
  f->settings.texts["elements"] = "200";  // Fireworks reads it at every burst
  f->s.GravStrength = 50;
  f->s.SpeedLimit = 50;
  f->s.KaleidoOn = 1;
  f->s.AdaptiveOn = 0;
  f->s.ElementCount = 200;
  return f;
}

// Bursts are set up as they come, about one frame in a hundred or more.
void FireworksFrame(benchmark::State& state) {
  auto f = FullScene();
  for (auto _ : state) vantlume::StepFireworks(f->s);
}
BENCHMARK(FireworksFrame);

void FollowLeaderFrame(benchmark::State& state) {
  auto f = FullScene();
  // Let the chain unfold first: at the start all elements lie on one point.
  for (int n = 0; n < 300; ++n) vantlume::StepFollowLeader(f->s);
  for (auto _ : state) vantlume::StepFollowLeader(f->s);
}
BENCHMARK(FollowLeaderFrame);

void WaterfallFrame(benchmark::State& state) {
  auto f = FullScene();
  for (int n = 0; n < 300; ++n) vantlume::StepWaterfall(f->s);
  for (auto _ : state) vantlume::StepWaterfall(f->s);
}
BENCHMARK(WaterfallFrame);

}  // namespace
