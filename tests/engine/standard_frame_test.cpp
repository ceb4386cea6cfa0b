#include <gtest/gtest.h>

#include "scene_fixture.h"
#include "sim/standard_frame.h"

namespace vantlume {
namespace {

using test::SceneFixture;

TEST(StandardFrame, FirstFramePlacesAllElementsAndMovesTheLiveOnesOnce) {
  // Element 1's draws: x, y, then the velocity pairs (second minus first).
  SceneFixture f(320, 240, {0.5, 0.25, 0.1, 0.4, 0.9, 0.6});
  f.s.GravityMode = "Norm";  // names no mode: no force, plain start velocities
  f.s.SpeedLimit = 50;
  f.s.ElementCount = 1;
  StepNormal(f.s);
  EXPECT_EQ(f.random->count, 200 * 6);
  EXPECT_DOUBLE_EQ(f.s.VelX[1], 0.4 - 0.1);
  EXPECT_DOUBLE_EQ(f.s.VelY[1], 0.6 - 0.9);
  EXPECT_DOUBLE_EQ(f.s.PosX[1], 0.5 * (320 - 66) + 33 + 0.3);
  EXPECT_DOUBLE_EQ(f.s.PosY[1], 0.25 * (240 - 66) + 33 - 0.3);
  // Element 2 was placed (all draws 0.5 from here on) but not moved.
  EXPECT_DOUBLE_EQ(f.s.PosX[2], 0.5 * (320 - 66) + 33);
  EXPECT_DOUBLE_EQ(f.s.VelX[2], 0.0);
  EXPECT_EQ(f.s.SceneReady, 1);

  StepNormal(f.s);  // placed once only
  EXPECT_EQ(f.random->count, 200 * 6);
  EXPECT_DOUBLE_EQ(f.s.PosX[2], 0.5 * (320 - 66) + 33);
}

TEST(StandardFrame, BlackHoleAndWeightlessStartWithVelocitiesScaledByTheLimit) {
  for (const char* mode : {"blackhole", "zero"}) {
    SceneFixture f(320, 240, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5, 0.2, 0.7, 0.9, 0.4});
    f.s.GravityMode = mode;
    f.s.SpeedLimit = 10;
    f.s.ElementCount = 0;
    StepNormal(f.s);
    EXPECT_EQ(f.random->count, 200 * 10) << mode;
    EXPECT_DOUBLE_EQ(f.s.VelX[1], 0.7 * 10 - 0.2 * 10) << mode;
    EXPECT_DOUBLE_EQ(f.s.VelY[1], 0.4 * 10 - 0.9 * 10) << mode;
  }
}

TEST(StandardFrame, RespawnOnlyForNormalFallingWithBounceOrFlypaper) {
  // Taller than 320, so the respawn line 0.9 H lies above the bounce line H - 32.
  const struct { const char* gravity; const char* edge; double y, vy; bool respawned; } cases[] = {
      {"norm", "bounce", 0.9 * 400, 5, true},    // reached the line
      {"norm", "bounce", 0.9 * 400 - 6, 5, false},
      {"norm", "warp", 100, 0.1, true},          // too slow: below SpeedLimit / 75
      {"norm", "warp", 100, 0.7, false},
      {"norm", "none", 0.9 * 400, 5, false},
      {"norm", "curve", 0.9 * 400, 5, false},
      {"zero", "bounce", 0.9 * 400, 5, false},
  };
  for (const auto& c : cases) {
    SceneFixture f(320, 400);
    f.s.SceneReady = 1;
    f.s.ElementCount = 1;
    f.s.SpeedLimit = 50;  // slow means below 2/3
    f.s.GravityMode = c.gravity;
    f.s.EdgeMode = c.edge;
    f.s.PosX[1] = 100;
    f.s.PosY[1] = c.y - c.vy;
    f.s.VelY[1] = c.vy;
    StepNormal(f.s);
    EXPECT_EQ(f.random->count > 0, c.respawned) << c.gravity << "/" << c.edge << " y " << c.y;
    if (c.respawned) {
      EXPECT_DOUBLE_EQ(f.s.PosY[1], 0.5 * (400 - 66) + 33);
    }
  }
}

TEST(StandardFrame, AfterAFrameTheBackBufferIsTheCleanBackgroundAgain) {
  SceneFixture f(320, 240);
  f.s.ElementCount = 30;
  StepNormal(f.s);
  EXPECT_EQ(f.Pixels(f.s.BackDC), f.Pixels(f.s.BgDC));
  // The presented frame holds the sprites: it differs from the background.
  const auto& shown = f.Pixels(f.s.PicbackDC);
  const auto& bg = f.Pixels(f.s.BgDC);
  int differ = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) differ += shown[y * 327 + x] != bg[y * 320 + x];
  EXPECT_GT(differ, 0);
  EXPECT_EQ(f.s.Presented, 2u);  // start-up's and this frame's
}

TEST(StandardFrame, NoLiveElementsShowsOnlyTheBackground) {
  SceneFixture f(320, 240);
  f.s.ElementCount = 0;
  StepNormal(f.s);
  const auto& shown = f.Pixels(f.s.PicbackDC);
  const auto& bg = f.Pixels(f.s.BgDC);
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) ASSERT_EQ(shown[y * 327 + x], bg[y * 320 + x]);
}

TEST(AdaptiveCount, GrowsAfterFastFramesOnlyAndStoresTheCount) {
  const struct { double adaptive; float frameSeconds; int before, after; bool written; } cases[] = {
      {1, 0.019f, 4, 5, true},     {1, 0.020f, 4, 4, false}, {1, 0.0f, 199, 200, true},
      {1, 0.005f, 200, 200, true}, {0, 0.001f, 4, 4, false}, {2, 0.001f, 4, 4, false},
  };
  for (const auto& c : cases) {
    SceneFixture f(320, 240);
    f.s.AdaptiveOn = c.adaptive;
    f.s.ElementCount = c.before;
    f.s.SceneReady = 1;
    // A time of day that is exact in single precision, so the duration is too.
    f.clock->now = 1024.0f;
    f.clock->step = c.frameSeconds;
    StepNormal(f.s);
    EXPECT_EQ(f.s.ElementCount, c.after) << c.before << " in " << c.frameSeconds;
    EXPECT_EQ(f.settings.writes, c.written ? 1 : 0) << c.before << " in " << c.frameSeconds;
    if (c.written) {
      EXPECT_EQ(f.settings.texts["elements"], std::to_string(c.after));
    }
  }
}

TEST(AdaptiveCount, FrameDurationIsFlooredWholeMilliseconds) {
  SceneFixture f(320, 240);
  f.s.SceneReady = 1;
  f.clock->now = 2048.0f;
  f.clock->step = 0.0234375f;  // 23.4375 ms, exact in binary
  StepNormal(f.s);
  EXPECT_EQ(f.s.FrameMillis, 23.0);
}

// A display that takes its time over every frame handed to it: the time of
// day moves on while it does.
class SlowDisplay final : public DisplayPort {
 public:
  SlowDisplay(test::FixedClock& clock, float seconds) : clock_(clock), seconds_(seconds) {}
  void TakeFrame() override {
    clock_.now += seconds_;
    ++frames;
  }
  int frames = 0;

 private:
  test::FixedClock& clock_;
  float seconds_;
};

TEST(AdaptiveCount, TheDisplaysTimeIsPartOfTheFrames) {
  // Frames that take no time to compute; only the display is slow or not.
  const struct { double preset; float displaySeconds; int after; } cases[] = {
      {0, 0.015f, 14}, {0, 0.025f, 4}, {3, 0.015f, 14}, {3, 0.025f, 4},
      {2, 0.015f, 14}, {2, 0.025f, 4}, {4, 0.015f, 14}, {4, 0.025f, 4},
  };
  for (const auto& c : cases) {
    SceneFixture f(320, 240);
    SlowDisplay display(*f.clock, c.displaySeconds);
    f.s.Display = &display;
    f.s.Preset = c.preset;
    f.s.AdaptiveOn = 1;
    f.s.ElementCount = 4;
    f.clock->now = 1024.0f;
    for (int n = 0; n < 10; ++n) test::StepPreset(f.s);
    const std::string what =
        "preset " + std::to_string(c.preset) + ", display " + std::to_string(c.displaySeconds);
    EXPECT_EQ(display.frames, 10) << what;
    EXPECT_EQ(f.s.ElementCount, c.after) << what;
    EXPECT_EQ(f.settings.writes, c.after - 4) << what;
  }
  // Fireworks grows nothing, but measures its frames the same way.
  SceneFixture f(320, 240);
  SlowDisplay display(*f.clock, 0.025f);
  f.s.Display = &display;
  f.clock->now = 1024.0f;
  StepFireworks(f.s);
  EXPECT_EQ(display.frames, 1);
  EXPECT_GE(f.s.FrameMillis, 24.0);
}

}  // namespace
}  // namespace vantlume
