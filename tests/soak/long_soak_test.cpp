// The saver runs unattended for hours. Every gravity mode, edge mode, preset
// and kaleidoscope setting in turn runs 20,000 frames with 200 elements on a
// small surface: every live position stays a number, its drawing position is
// the rounded one, and the heap in use stays what it was after the first
// frames. The shorter soak of engine_tests varies the settings instead.

#include <gtest/gtest.h>
#include <malloc.h>

#include <cmath>
#include <cstddef>
#include <memory>
#include <string>
#include <tuple>

#include "scene_fixture.h"
#include "base/rounding.h"

namespace vantlume {
namespace {

constexpr int kFrames = 20000;
// The first frames may still allocate for good (the placement, the first
// write of the adaptive count); after them nothing may grow.
constexpr int kSettleFrames = 100;
constexpr int kCheckEvery = 1000;
constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Bytes the heap has handed out and not got back, large blocks included.
std::size_t HeapInUse() {
  const struct mallinfo2 m = mallinfo2();
  return m.uordblks + m.hblkhd;
}

// Empty when every live element is a finite point whose drawing position is
// the point rounded, or lies beyond what a drawing position holds.
std::string BadElement(const SceneState& s) {
  for (int i = 1; i <= s.ElementCount; ++i) {
    const double values[] = {s.PosX[i], s.PosY[i], s.VelX[i], s.VelY[i]};
    for (const double v : values) {
      if (!std::isfinite(v)) return "element " + std::to_string(i) + " is not finite";
    }
    for (const double p : {s.PosX[i], s.PosY[i]}) {
      std::int16_t drawn = 0;
      if (ToDrawPos(p, drawn) ? std::fabs(drawn - p) > 0.5 : std::fabs(p) <= 32767) {
        return "element " + std::to_string(i) + " at " + std::to_string(p) + " drawn at " +
               std::to_string(drawn);
      }
    }
  }
  return {};
}

using Combination = std::tuple<const char*, const char*, int, int>;

class LongSoak : public ::testing::TestWithParam<Combination> {};

TEST_P(LongSoak, TwentyThousandFramesStayFiniteAndFlat) {
  const auto [gravity, edge, preset, kaleido] = GetParam();
  test::SceneFixture f(kWidth, kHeight);
  f.s.Random = std::make_unique<TwisterRandom>();
  f.s.Random->Seed(-1000.0f);
  // The dialog's defaults, with the most elements and the largest speed.
  f.settings.texts["elements"] = "200";  // what Fireworks reads at each burst
  f.s.GravityMode = gravity;
  f.s.EdgeMode = edge;
  f.s.GravStrength = 50;
  f.s.Bounciness = 1;
  f.s.SpeedLimit = 50;
  f.s.KaleidoOn = kaleido;
  f.s.AdaptiveOn = 0;
  f.s.Preset = preset;
  f.s.ElementCount = kMaxElements;

  std::size_t settled = 0;
  for (int frame = 1; frame <= kFrames; ++frame) {
    test::StepPreset(f.s);
    ASSERT_FALSE(f.s.RestartRequested) << "frame " << frame;
    const std::string bad = BadElement(f.s);
    ASSERT_TRUE(bad.empty()) << "frame " << frame << ": " << bad;
    if (frame == kSettleFrames) settled = HeapInUse();
    if (frame > kSettleFrames && frame % kCheckEvery == 0) {
      const std::size_t now = HeapInUse();
      ASSERT_EQ(now, settled) << "heap in use after frame " << frame << " against frame "
                              << kSettleFrames;
    }
  }
}

std::string Name(const ::testing::TestParamInfo<Combination>& info) {
  const auto [gravity, edge, preset, kaleido] = info.param;
  return std::string(gravity) + "_" + edge + "_preset" + std::to_string(preset) +
         (kaleido ? "_kaleido" : "");
}

INSTANTIATE_TEST_SUITE_P(
    Every, LongSoak,
    ::testing::Combine(::testing::Values("norm", "blackhole", "flock", "strange", "zero"),
                       ::testing::Values("none", "bounce", "warp", "curve"),
                       ::testing::Values(0, 1, 2, 3, 4), ::testing::Values(0, 1)),
    Name);

}  // namespace
}  // namespace vantlume
