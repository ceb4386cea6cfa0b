// Long runs of the standard frame with settings drawn across their ranges
// and beyond: whatever the combination, a frame ends and draws nothing from
// a position that is not a number.

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <random>
#include <string>

#include "scene_fixture.h"
#include "sim/standard_frame.h"

namespace vantlume {
namespace {

using test::SceneFixture;

constexpr int kBlocks = 3;            // settings drawn anew for each block
constexpr int kFramesPerBlock = 500;  // frames run with one set of settings

struct Settings {
  double strength;
  std::int32_t speed;
  double bounciness;
  double kaleido;
  double preset;
};

std::string Describe(const std::string& gravity, const std::string& edge, const Settings& c) {
  return gravity + "/" + edge + " strength " + std::to_string(c.strength) + " speed " +
         std::to_string(c.speed) + " bounce " + std::to_string(c.bounciness) + " kaleido " +
         std::to_string(c.kaleido) + " preset " + std::to_string(c.preset);
}

// Everything live is a number, or the run may have driven it past what a
// double holds: possible only with settings no dialog writes.
bool WithinDialogRanges(const Settings& c) {
  return c.strength >= 0 && c.strength <= 1000 && c.speed <= 100 && c.bounciness <= 1;
}

class Soak : public ::testing::TestWithParam<const char*> {};

TEST_P(Soak, EveryEdgeModeWithTwoHundredElements) {
  const std::string gravity = GetParam();
  std::mt19937 pick(20240611u);
  std::uniform_real_distribution<double> strength(0, 1000);
  std::uniform_int_distribution<std::int32_t> speed(0, 100);
  std::uniform_real_distribution<double> bounce(0, 2);
  std::bernoulli_distribution coin(0.5);
  // Beyond the ranges: values only a hand-edited store could give.
  const Settings beyond[] = {
      {-1000, 100, 1, 1, 0},
      {1e300, std::numeric_limits<std::int32_t>::max(), 1e300, 1, 3},
  };
  for (const char* edge : {"none", "bounce", "warp", "curve"}) {
    SceneFixture f(160, 120);
    f.s.Random = std::make_unique<TwisterRandom>();
    f.s.Random->Seed(7.0f);
    f.s.GravityMode = gravity;
    f.s.EdgeMode = edge;
    f.s.ElementCount = kMaxElements;
    for (int block = 0; block < kBlocks + 2; ++block) {
      const Settings c = block < kBlocks ? Settings{strength(pick), speed(pick), bounce(pick),
                                                    coin(pick) ? 1.0 : 0.0, coin(pick) ? 3.0 : 0.0}
                                         : beyond[block - kBlocks];
      f.s.GravStrength = c.strength;
      f.s.SpeedLimit = c.speed;
      f.s.Bounciness = c.bounciness;
      f.s.KaleidoOn = c.kaleido;
      f.s.Preset = c.preset;
      const std::string what = Describe(gravity, edge, c);
      const int frames = block < kBlocks ? kFramesPerBlock : kFramesPerBlock / 2;
      for (int frame = 0; frame < frames; ++frame) {
        StepNormal(f.s);
        ASSERT_FALSE(f.s.RestartRequested) << what << " frame " << frame;
      }
      if (!WithinDialogRanges(c)) continue;
      for (int i = 1; i <= f.s.ElementCount; ++i) {
        ASSERT_TRUE(std::isfinite(f.s.PosX[i]) && std::isfinite(f.s.PosY[i]) &&
                    std::isfinite(f.s.VelX[i]) && std::isfinite(f.s.VelY[i]))
            << what << " element " << i;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Gravity, Soak,
                         ::testing::Values("norm", "blackhole", "flock", "strange", "zero"));

TEST(SoakZoneOut, RowsOfElementsFarAwayEnd) {
  // Elements scattered over every magnitude a double holds, and beyond it.
  SceneFixture f(160, 120);
  f.s.Preset = 3;
  f.s.TwoInches = 192;
  f.s.ElementCount = kMaxElements;
  const double inf = std::numeric_limits<double>::infinity();
  const double places[] = {0,    -31.5, 159.5, 1e4,  -1e4, 1e9,  -1e9, 1e15, -1e15, 4.6e15,
                           1e17, -1e17, 1e300, -1e300, inf, -inf, std::nan("")};
  for (int frame = 0; frame < 20; ++frame) {
    for (int i = 1; i <= kMaxElements; ++i) {
      f.s.PosX[i] = places[(i + frame) % std::size(places)] + i;
      f.s.PosY[i] = i % 100;
    }
    f.s.TwoInches = 192 + frame * 0.25;  // whole, quarter and half spacings
    f.s.SceneReady = 1;
    StepNormal(f.s);
  }
  SUCCEED();
}

}  // namespace
}  // namespace vantlume
