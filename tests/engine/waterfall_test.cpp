#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "presets/waterfall.h"
#include "scene_fixture.h"
#include "settings/readers.h"

namespace vantlume {
namespace {

using test::SceneFixture;

// A scene whose elements are placed; gravity 0 so that only the walls and
// the floor change the velocities.
SceneFixture PlacedScene(std::vector<double> draws = {}) {
  SceneFixture f(320, 240, std::move(draws));
  f.s.SceneReady = 1;
  f.s.GravityMode = "norm";
  f.s.GravStrength = 0;
  f.s.ElementCount = 1;
  return f;
}

TEST(Waterfall, FirstFrameDropsAllElementsInTheBandAboveTheTop) {
  const struct { double rx, ry, rvx; double x, y, vx; } cases[] = {
      {0.0, 0.0, 0.0, 320 / 3.0, 0.0, -0.5},
      {0.5, 0.5, 0.75, 0.5 * 80 + 320 / 3.0, -32, 0.25},
      {0.999, 0.999, 0.999, 0.999 * 80 + 320 / 3.0, 0.999 * -64, 0.499},
  };
  for (const auto& c : cases) {
    SceneFixture f(320, 240);
    auto log = std::make_unique<test::ScriptedRandom>(std::vector<double>{c.rx, c.ry, c.rvx});
    test::ScriptedRandom* random = log.get();
    f.s.Random = std::move(log);
    f.s.ElementCount = 0;  // placed, not moved
    StepWaterfall(f.s);
    EXPECT_EQ(random->count, 600);
    ASSERT_EQ(random->seeds.size(), 1u);
    EXPECT_EQ(random->seeds[0], std::make_pair(-1000.0f, 0));  // before any draw
    EXPECT_DOUBLE_EQ(f.s.PosX[1], c.x) << c.rx;
    EXPECT_DOUBLE_EQ(f.s.PosY[1], c.y) << c.ry;
    EXPECT_DOUBLE_EQ(f.s.VelX[1], c.vx) << c.rvx;
    EXPECT_EQ(f.s.VelY[1], 0);
    EXPECT_DOUBLE_EQ(f.s.PosX[200], 0.5 * 80 + 320 / 3.0);  // the last of the 200
    EXPECT_DOUBLE_EQ(f.s.PosY[200], -32);
  }
}

TEST(Waterfall, FloorSplashesFastElementsAndRecyclesSlowOnes) {
  const double floor = 240 - 32;
  const struct { double y, vy; bool recycled; } cases[] = {
      {floor + 0.5 - 5, 5, false},     // exactly 5: splash
      {floor + 0.5 - 4.99, 4.99, true},
      {floor + 3, -1, true},           // below the floor after a weak rebound, going up
      {floor - 6, 6, false},           // lands exactly on the floor line: not below it
      {floor + 3, 6, true},            // still under the floor from its last splash
  };
  for (const auto& c : cases) {
    // The drop's draws (x, y, sideways speed), then the rebound fraction.
    SceneFixture f = PlacedScene(c.recycled ? std::vector<double>{0.25, 0.5, 0.9, 0.4}
                                            : std::vector<double>{0.4});
    f.s.PosX[1] = 100;
    f.s.PosY[1] = c.y;
    f.s.VelX[1] = 0.2;
    f.s.VelY[1] = c.vy;
    StepWaterfall(f.s);
    const double landed = c.y + c.vy;
    if (c.recycled) {
      EXPECT_EQ(f.random->count, 4) << "vy " << c.vy;
      EXPECT_DOUBLE_EQ(f.s.PosX[1], 0.25 * 80 + 320 / 3.0) << "vy " << c.vy;
      EXPECT_DOUBLE_EQ(f.s.PosY[1], -32) << "vy " << c.vy;
      EXPECT_EQ(f.s.VelY[1], 0) << "vy " << c.vy;
      EXPECT_DOUBLE_EQ(f.s.VelX[1], (0.9 - 0.5) * 1.5) << "vy " << c.vy;
    } else if (landed > floor) {
      EXPECT_EQ(f.random->count, 1) << "vy " << c.vy;
      EXPECT_DOUBLE_EQ(f.s.VelY[1], c.vy * 0.4 * -0.65) << "vy " << c.vy;
      EXPECT_DOUBLE_EQ(f.s.PosY[1], landed + c.vy * 0.4 * -0.65) << "vy " << c.vy;
      EXPECT_DOUBLE_EQ(f.s.VelX[1], 0.2 * 1.5) << "vy " << c.vy;
    } else {
      EXPECT_EQ(f.random->count, 0) << "vy " << c.vy;
      EXPECT_DOUBLE_EQ(f.s.PosY[1], landed) << "vy " << c.vy;
      EXPECT_DOUBLE_EQ(f.s.VelX[1], 0.2) << "vy " << c.vy;
    }
  }
}

TEST(Waterfall, StrongestPullKeepsTheElementsInAndAroundTheWindow) {
  // A pull of 13 a frame: an element under the floor gains more than 5 before
  // each floor test. It must not splash and sink further every frame.
  SceneFixture f(320, 240);
  f.s.GravStrength = 100;
  f.s.ElementCount = 200;
  for (int n = 0; n < 3000; ++n) StepWaterfall(f.s);
  for (int i = 1; i <= 200; ++i) {
    ASSERT_LT(f.s.PosY[i], 240 + 100) << i;
    ASSERT_GT(f.s.PosY[i], -1000) << i;
  }
}

TEST(Waterfall, RecycledElementIsDrawnAtItsNewPlaceInTheSameFrame) {
  SceneFixture f = PlacedScene({0.25, 0.5, 0.9, 0.4});
  f.s.PosX[1] = 100;
  f.s.PosY[1] = 230;
  f.s.VelY[1] = 1;
  StepWaterfall(f.s);
  EXPECT_EQ(f.s.SpriteRec.X, 127);  // 0.25 * 80 + 106.67, rounded
  EXPECT_EQ(f.s.SpriteRec.Y, -32);
}

TEST(Waterfall, SideWallsAreTheWindowEdgesThemselves) {
  const struct { double x, vx, wantX, wantVx; } cases[] = {
      {320 - 33, 2, 320 - 31, 2},  // past W - 32: no wall yet
      {318, 2, 320, 2},            // exactly at W: not beyond it
      {319, 2, 319, -2},           // beyond W: turned and moved back
      {2, -2, 0, -2},              // exactly at 0
      {1, -2, 1, 2},               // below 0
      // Sideways speed grows by half at every splash; a huge one still
      // leaves the element where it stood.
      {100, 1e20, 100, -1e20},
      {100, -INFINITY, 100, INFINITY},
  };
  for (const auto& c : cases) {
    SceneFixture f = PlacedScene();
    f.s.PosX[1] = c.x;
    f.s.PosY[1] = 100;
    f.s.VelX[1] = c.vx;
    StepWaterfall(f.s);
    EXPECT_DOUBLE_EQ(f.s.PosX[1], c.wantX) << c.x << " by " << c.vx;
    EXPECT_DOUBLE_EQ(f.s.VelX[1], c.wantVx) << c.x << " by " << c.vx;
  }
}

TEST(Waterfall, NothingFallsWithoutGravityStrength) {
  SceneFixture f(320, 240);
  f.s.GravStrength = 0;
  f.s.ElementCount = 50;
  for (int n = 0; n < 300; ++n) StepWaterfall(f.s);
  for (int i = 1; i <= 50; ++i) {
    ASSERT_LE(f.s.PosY[i], 0) << i;
    ASSERT_GT(f.s.PosY[i], -64) << i;
    ASSERT_EQ(f.s.VelY[i], 0) << i;
  }
}

TEST(Waterfall, RunsWithNormalGravityNoCopiesAndTheStoreKeepsItsSettings) {
  // Element 1 drops at (W/3, 0) with no sideways speed.
  SceneFixture f(320, 240, {0.0, 0.0, 0.5});
  f.settings.texts = {{"gravity", "zero"},   {"edge", "bounce"}, {"gravstrngth", "50"},
                      {"bounce", "30"},      {"elements", "1"},  {"kaleido", "1"},
                      {"speed", "1"},        {"adaptive", "0"},  {"preset", "4"}};
  const auto before = f.settings.texts;
  LoadSettings(f.s);
  const auto background = f.Pixels(f.s.BgDC);
  StepWaterfall(f.s);
  EXPECT_EQ(f.s.GravityMode, "norm");
  EXPECT_EQ(f.s.KaleidoOn, 0);
  EXPECT_DOUBLE_EQ(f.s.VelY[1], 3.25);  // 0.0013 * 50 * 50, whatever is stored
  // The one element is drawn once: no kaleidoscope copies anywhere else.
  const int left = static_cast<int>(std::lround(f.s.PosX[1]));
  const int top = static_cast<int>(std::lround(f.s.PosY[1]));
  const auto& shown = f.Pixels(f.s.PicbackDC);
  int changed = 0;
  for (int y = 0; y < 240; ++y)
    for (int x = 0; x < 320; ++x) {
      if (shown[y * 327 + x] == background[y * 320 + x]) continue;
      ++changed;
      ASSERT_TRUE(x >= left && x < left + 32 && y >= top && y < top + 32) << x << "," << y;
    }
  EXPECT_GT(changed, 0);

  f.s.AdaptiveOn = 1;  // fast frames now grow the count, and only that is written
  for (int n = 0; n < 300; ++n) StepWaterfall(f.s);
  auto expected = before;
  expected["elements"] = "200";
  EXPECT_EQ(f.settings.texts, expected);
}

}  // namespace
}  // namespace vantlume
