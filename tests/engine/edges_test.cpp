#include <gtest/gtest.h>

#include <limits>

#include "scene_fixture.h"
#include "sim/edges.h"
#include "sim/standard_frame.h"

namespace vantlume {
namespace {

using test::SceneFixture;

TEST(SpeedLimit, ProportionalClampKeepsTheDirection) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct { double vx, vy, bound, ex, ey; } cases[] = {
      {100, 10, 50, 50, 5},
      {10, 100, 50, 5, 50},
      {100, 200, 50, 25, 50},  // both steps
      {40, -45, 50, 40, -45},  // within the bound: left alone
      {-100, 10, 50, -50, 5},
      {50, -50, 50, 50, -50},  // exactly at the bound
      {3, -4, 0, 0, 0},        // a limit of 0 stops the element
      {inf, 3, 50, 50, 0},     // an infinite component stops at the bound
      {2, -inf, 50, 0, -50},
  };
  for (const auto& c : cases) {
    SceneFixture f;
    f.s.VelX[7] = c.vx;
    f.s.VelY[7] = c.vy;
    ClampProportional(f.s, 7, c.bound);
    EXPECT_DOUBLE_EQ(f.s.VelX[7], c.ex) << c.vx << "," << c.vy << " to " << c.bound;
    EXPECT_DOUBLE_EQ(f.s.VelY[7], c.ey) << c.vx << "," << c.vy << " to " << c.bound;
  }
}

TEST(SpeedLimit, AppliesExceptToWeightlessFlockAndBouncingFalls) {
  const struct { const char* gravity; const char* edge; bool limited; } cases[] = {
      {"zero", "none", false},   {"flock", "curve", false}, {"norm", "bounce", false},
      {"norm", "warp", true},    {"norm", "none", true},    {"strange", "bounce", true},
      {"blackhole", "none", true}, {"Norm", "bounce", true}, {"", "", true},
  };
  for (const auto& c : cases) {
    SceneFixture f;
    f.s.GravityMode = c.gravity;
    f.s.EdgeMode = c.edge;
    f.s.SpeedLimit = 50;
    f.s.ElementCount = 2;
    f.s.VelX[2] = 100;
    f.s.VelY[2] = 10;
    f.s.VelX[3] = 100;  // above the count: never limited
    LimitSpeed(f.s);
    EXPECT_EQ(f.s.VelX[2], c.limited ? 50 : 100) << c.gravity << "/" << c.edge;
    EXPECT_EQ(f.s.VelY[2], c.limited ? 5 : 10) << c.gravity << "/" << c.edge;
    EXPECT_EQ(f.s.VelX[3], 100) << c.gravity << "/" << c.edge;
  }
}

TEST(SpeedLimit, LimitZeroHoldsElementsAfterTheForce) {
  SceneFixture f(320, 240);
  f.s.SceneReady = 1;
  f.s.GravityMode = "blackhole";
  f.s.GravStrength = 50;
  f.s.SpeedLimit = 0;
  f.s.ElementCount = 1;
  f.s.PosX[1] = 40;
  f.s.PosY[1] = 30;
  f.s.VelX[1] = 3;
  StepNormal(f.s);
  EXPECT_EQ(f.s.PosX[1], 40);
  EXPECT_EQ(f.s.PosY[1], 30);
}

TEST(EdgeModes, EachModeAtItsEdgeLines) {
  // A 320 x 240 window: the bounce and flypaper lines are x = 0 and 288,
  // y = 0 and 208; curved space wraps beyond 320 and 240, or below -32.
  const struct {
    const char* mode;
    double bounciness, x, y, vx, vy;
    double ex, ey, evx, evy;
  } cases[] = {
      {"bounce", 1, 0, 100, -3, 1, 3, 100, 3, 1},          // on the left line
      {"bounce", 1, 288, 100, 4, 1, 284, 100, -4, 1},      // on the right line
      {"bounce", 1, 287.5, 100, 4, 1, 287.5, 100, 4, 1},   // just inside
      {"bounce", 1, 0.5, 100, -4, 1, 0.5, 100, -4, 1},
      {"bounce", 1, 100, 208, 0, 6, 100, 202, 0, -6},      // on the bottom line
      {"bounce", 1, 100, -2, 0, -6, 100, 4, 0, 6},
      {"bounce", 0, 290, 100, 5, 0, 290, 100, 0, 0},       // stops; the extra move is none
      {"bounce", 0.1, 295, 100, 5, 0, 294.5, 100, -0.5, 0},  // still beyond the line
      {"bounce", 0.5, 0, 0, -4, -2, 2, 1, 2, 1},           // a corner: x first, then y
      {"warp", 1, 0, 100, -3, 2, 0, 100, 0, 2},
      {"warp", 1, 288, 208, 4, 6, 288, 208, 0, 0},
      {"warp", 1, 287.5, 207.5, 4, 6, 287.5, 207.5, 4, 6},
      {"warp", 1, 100, -1, 3, -6, 100, -1, 3, 0},
      {"curve", 1, 320, 240, 3, 3, 320, 240, 3, 3},        // on the lines: stays
      {"curve", 1, -32, -32, -3, -3, -32, -32, -3, -3},
      {"curve", 1, 325, 100, 3, 0, -32, 100, 3, 0},        // not then caught on the left
      {"curve", 1, -33, 100, -3, 0, 320, 100, -3, 0},
      {"curve", 1, 100, 245, 0, 3, 100, -32, 0, 3},
      {"curve", 1, 100, -40, 0, -3, 100, 240, 0, -3},
      {"none", 1, -500, 900, 3, 3, -500, 900, 3, 3},
      {"Bounce", 1, 0, 0, -3, -3, 0, 0, -3, -3},           // names no mode
      {"", 1, 400, 0, 3, -3, 400, 0, 3, -3},
  };
  for (const auto& c : cases) {
    SceneFixture f(320, 240);
    f.s.EdgeMode = c.mode;
    f.s.Bounciness = c.bounciness;
    f.s.PosX[5] = c.x;
    f.s.PosY[5] = c.y;
    f.s.VelX[5] = c.vx;
    f.s.VelY[5] = c.vy;
    ApplyEdge(f.s, 5);
    const std::string what = std::string(c.mode) + " at " + std::to_string(c.x) + "," +
                             std::to_string(c.y) + " b " + std::to_string(c.bounciness);
    EXPECT_DOUBLE_EQ(f.s.PosX[5], c.ex) << what;
    EXPECT_DOUBLE_EQ(f.s.PosY[5], c.ey) << what;
    EXPECT_DOUBLE_EQ(f.s.VelX[5], c.evx) << what;
    EXPECT_DOUBLE_EQ(f.s.VelY[5], c.evy) << what;
  }
}

TEST(EdgeModes, SmallBouncinessTremblesAtTheEdgeAndFlypaperYieldsToAForce) {
  {
    // Frame by frame, with no force: reversed every time it is still beyond the line.
    SceneFixture f(320, 240);
    f.s.SceneReady = 1;
    f.s.ElementCount = 1;
    f.s.EdgeMode = "bounce";
    f.s.Bounciness = 0.1;
    f.s.SpeedLimit = 1000;
    f.s.PosX[1] = 285;
    f.s.PosY[1] = 100;
    f.s.VelX[1] = 10;
    const double xs[] = {294, 293.1, 293.19, 293.181};
    for (double x : xs) {
      StepNormal(f.s);
      EXPECT_NEAR(f.s.PosX[1], x, 1e-9);
    }
  }
  {
    // Flypaper zeroes the component after the move, so an element at the
    // bottom line pulled further down by a neighbour below still moves on by
    // each frame's pull, and by nothing more.
    SceneFixture f(320, 240);
    f.s.SceneReady = 1;
    f.s.ElementCount = 2;
    f.s.GravityMode = "strange";
    f.s.GravStrength = 50;
    f.s.EdgeMode = "warp";
    f.s.SpeedLimit = 50;
    f.s.PosX[1] = 100;
    f.s.PosY[1] = 208;
    f.s.PosX[2] = 110;
    f.s.PosY[2] = 260;
    const double pull = 50 / 33.3333;
    StepNormal(f.s);
    EXPECT_NEAR(f.s.PosY[1], 208 + pull * 52 / (10 * 10 + 52 * 52), 1e-12);
    EXPECT_EQ(f.s.VelY[1], 0);
    const double y = f.s.PosY[1];
    const double dy = f.s.PosY[2] - y;
    const double dx = f.s.PosX[2] - f.s.PosX[1];
    StepNormal(f.s);
    EXPECT_NEAR(f.s.PosY[1], y + pull * dy / (dx * dx + dy * dy), 1e-12);
    EXPECT_EQ(f.s.VelY[1], 0);
  }
}

}  // namespace
}  // namespace vantlume
