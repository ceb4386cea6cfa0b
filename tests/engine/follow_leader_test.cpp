/*
 * Tests for the follow-the-leader preset. StepFollowLeader runs one frame, SteerLeader turns the
 * heading and pulls element 1, and FollowChain pulls each later element toward the one below it.
 * Each SceneFixture replays a scripted list of random draws and counts them, so every test can
 * check how many draws a path used. Tests set the scene's fields directly, call one step, and
 * compare exact positions, velocities, modes and stored settings.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "presets/follow_leader.h"
#include "scene_fixture.h"
#include "settings/readers.h"
#include "base/rounding.h"

namespace vantlume {
namespace {

using test::SceneFixture;

// Uses exact equality, so an element that moved even a tiny amount no longer counts as at rest.
bool AtRestOnTheStart(const SceneState& s, int i) {
  return s.PosX[i] == s.AnchorX && s.PosY[i] == s.AnchorY && s.VelX[i] == 0 && s.VelY[i] == 0;
}

// Frame by frame, one more element leaves the common start point, and the elements above the count
// never leave it.
TEST(FollowLeader, ChainUnfoldsOneElementPerFrameFromACommonStart) {
  // Start point (80, 60); every later draw 0.5: no new course.
  SceneFixture f(320, 240, {0.25, 0.25});
  f.s.ElementCount = 6;
  f.s.GravStrength = 50;
  f.s.SpeedLimit = 50;
  StepFollowLeader(f.s);
  // The draws 0.25 and 0.25 place the start at 0.25 * 320 = 80 and 0.25 * 240 = 60.
  EXPECT_EQ(f.random->count, 3);  // the start point, then one course draw
  EXPECT_DOUBLE_EQ(f.s.AnchorX, 80);
  EXPECT_DOUBLE_EQ(f.s.AnchorY, 60);
  for (int i = 7; i <= 200; ++i) ASSERT_TRUE(AtRestOnTheStart(f.s, i)) << i;
  for (int frame = 1; frame <= 6; ++frame) {
    if (frame > 1) StepFollowLeader(f.s);
    for (int i = 1; i <= 6; ++i)
      EXPECT_EQ(AtRestOnTheStart(f.s, i), i > frame) << "element " << i << " frame " << frame;
  }
  // Two draws place the start, then each of the six frames uses one course draw.
  EXPECT_EQ(f.random->count, 2 + 6);  // placed once
}

// With a limit of 50, each component may be at most 5. {6, 10} is scaled by 5 / 10 to (3, 5), so
// the direction is kept. A velocity at the bound is left as it is, and a limit of 0 gives zero.
TEST(FollowLeader, VelocitiesAreClampedProportionallyToATenthOfTheLimit) {
  const struct { double vx, vy; std::int32_t limit; double wantX, wantY; } cases[] = {
      {6, 10, 50, 3, 5},
      {10, 8, 50, 5, 4},
      {-10, 8, 50, -5, 4},
      {5, -5, 50, 5, -5},  // at the bound: left alone
      {6, 10, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SceneFixture f(320, 240);
    f.s.SceneReady = 1;
    f.s.ElementCount = 1;
    f.s.GravStrength = 0;  // no steering: only the clamp acts
    f.s.SpeedLimit = c.limit;
    f.s.PosX[1] = 100;
    f.s.PosY[1] = 100;
    f.s.VelX[1] = c.vx;
    f.s.VelY[1] = c.vy;
    StepFollowLeader(f.s);
    EXPECT_DOUBLE_EQ(f.s.VelX[1], c.wantX) << c.vx << "," << c.vy << " limit " << c.limit;
    EXPECT_DOUBLE_EQ(f.s.VelY[1], c.wantY) << c.vx << "," << c.vy << " limit " << c.limit;
    // The position then advances by the clamped velocity, not the original one.
    EXPECT_DOUBLE_EQ(f.s.PosX[1], 100 + c.wantX);
  }
}

// Zero strength and zero speed each leave all 20 elements on the anchor, even after 100 frames.
TEST(FollowLeader, NothingMovesWithoutStrengthOrWithoutSpeed) {
  const struct { double strength; std::int32_t limit; } cases[] = {{0, 50}, {50, 0}};
  for (const auto& c : cases) {
    SceneFixture f(320, 240);
    f.s.ElementCount = 20;
    f.s.GravStrength = c.strength;
    f.s.SpeedLimit = c.limit;
    for (int n = 0; n < 100; ++n) StepFollowLeader(f.s);
    for (int i = 1; i <= 20; ++i) {
      ASSERT_EQ(f.s.PosX[i], f.s.AnchorX) << "strength " << c.strength << " limit " << c.limit;
      ASSERT_EQ(f.s.PosY[i], f.s.AnchorY) << "strength " << c.strength << " limit " << c.limit;
    }
  }
}

TEST(FollowLeader, NewCourseOnAboutOneFrameInAHundred) {
  const struct {
    std::vector<double> draws;
    double heading, wantTurn, wantHeading;
    int drawsUsed;
  } cases[] = {
      {{0.5}, 2.0, 0.01, 2.0 - 0.01, 1},  // ordinary frame: backwards by 0.01
      {{0.01}, 2.0, 0.01, 2.0 - 0.01, 1},  // 10 is not below 10
      {{0.5}, 0.005, 0.01, 0.005 - 0.01 + 6.28318, 1},  // wraps below 0
      {{0.00999, 0.25, 0.5, 0.75}, 2.0, 0.5, 3.14159 - 0.5, 4},  // turn direction 2
      {{0.0, 0.25, 0.5, 0.25}, 2.0, 0.5, 3.14159 + 0.5, 4},      // turn direction 1
      {{0.0, 0.999, 0.99, 0.0}, 2.0, 1.998, 2 * 0.99 * 3.14159 + 1.998 - 6.28318, 4},  // wraps
  };
  for (const auto& c : cases) {
    SceneFixture f(320, 240, c.draws);
    f.s.Heading = c.heading;
    f.s.GravityMode = "flock";
    f.s.EdgeMode = "bounce";
    SteerLeader(f.s);
    EXPECT_EQ(f.random->count, c.drawsUsed) << "first draw " << c.draws[0] << ", heading " << c.heading;
    EXPECT_DOUBLE_EQ(f.s.TurnStep, c.wantTurn) << "first draw " << c.draws[0] << ", heading " << c.heading;
    EXPECT_NEAR(f.s.Heading, c.wantHeading, 1e-12) << "first draw " << c.draws[0] << ", heading " << c.heading;
    // Steering the leader sets both the gravity mode and the edge mode to "none".
    EXPECT_EQ(f.s.GravityMode, "none");
    EXPECT_EQ(f.s.EdgeMode, "none");
  }
}

// With strength 50 (k = 10), a leader at (130, 200) is 30 across and 40 down from (160, 240), a
// distance of 50, so it gets (6, 8).
TEST(FollowLeader, LeaderIsPulledTowardTheTargetOnTheOval) {
  // Heading 0.01 becomes exactly 0: the target is (W/2, H) = (160, 240).
  const struct { double x, y, wantVx, wantVy; } cases[] = {
      {130, 200, 10 * 30 / 50.0, 10 * 40 / 50.0},
      {160, 120, 0, 10 * std::cos(std::atan(0.01 / 120))},  // straight above: no sideways pull
      {170, 240, -10 * std::sin(std::atan(10 / 0.01)), 0},  // level with it: no vertical pull
  };
  for (const auto& c : cases) {
    SceneFixture f(320, 240);
    f.s.SceneReady = 1;
    f.s.ElementCount = 1;
    f.s.GravStrength = 50;  // k = 10
    f.s.Heading = 0.01;
    f.s.PosX[1] = c.x;
    f.s.PosY[1] = c.y;
    SteerLeader(f.s);
    EXPECT_NEAR(f.s.VelX[1], c.wantVx, 1e-12) << c.x << "," << c.y;
    EXPECT_NEAR(f.s.VelY[1], c.wantVy, 1e-12) << c.x << "," << c.y;
  }
}

// Element 2 gets k times the unit vector toward element 1, (-30, -40) / 50 = (-0.6, -0.8). Element
// 3 sits on element 2, so it gets no pull.
TEST(FollowLeader, FollowersArePulledTowardTheElementBelowThem) {
  SceneFixture f(320, 240);
  f.s.ElementCount = 3;
  f.s.GravStrength = 25;  // k = 5
  f.s.PosX[1] = 100, f.s.PosY[1] = 100;
  f.s.PosX[2] = 130, f.s.PosY[2] = 140;  // 3-4-5 from element 1
  f.s.PosX[3] = 130, f.s.PosY[3] = 140;  // on element 2
  FollowChain(f.s);
  EXPECT_DOUBLE_EQ(f.s.VelX[2], -5 * 0.6);
  EXPECT_DOUBLE_EQ(f.s.VelY[2], -5 * 0.8);
  EXPECT_EQ(f.s.VelX[3], 0);
  EXPECT_EQ(f.s.VelY[3], 0);
  EXPECT_EQ(f.s.VelX[1], 0);  // the leader is not part of the chain
}

TEST(FollowLeader, LeaderIsMovedAndDrawnLast) {
  SceneFixture f(320, 240);
  f.s.SceneReady = 1;
  f.s.ElementCount = 3;
  f.s.GravStrength = 0;
  f.s.SpeedLimit = 50;
  for (int i = 1; i <= 3; ++i) {
    f.s.PosX[i] = 40.0 * i + 0.25;
    f.s.PosY[i] = 50;
  }
  StepFollowLeader(f.s);
  // The sprite record keeps the position of the last drawing call.
  EXPECT_EQ(f.s.SpriteRec.X, 40);
  EXPECT_EQ(f.s.SpriteRec.Y, 50);
}

TEST(FollowLeader, StoredModesDoNotActAndTheStoreKeepsThem) {
  SceneFixture f(320, 240);
  f.settings.texts = {{"gravity", "norm"},    {"edge", "bounce"}, {"gravstrngth", "50"},
                      {"bounce", "100"},      {"elements", "30"}, {"kaleido", "0"},
                      {"speed", "50"},        {"adaptive", "1"},  {"preset", "2"}};
  auto expected = f.settings.texts;
  LoadSettings(f.s);
  f.s.ElementCount = 4;  // start-up's adaptive start
  StepFollowLeader(f.s);
  EXPECT_EQ(f.s.GravityMode, "none");
  EXPECT_EQ(f.s.EdgeMode, "none");
  // A leader near the right edge going out: no bounce, no gravity.
  f.s.GravStrength = 0;
  f.s.PosX[1] = 320 - 33;
  f.s.PosY[1] = 100;
  f.s.VelX[1] = 3;
  f.s.VelY[1] = 0;
  StepFollowLeader(f.s);
  // The leader moves from 287 to 290 and keeps velocity (3, 0), so no bounce reversed it.
  EXPECT_DOUBLE_EQ(f.s.PosX[1], 320 - 30);
  EXPECT_DOUBLE_EQ(f.s.VelX[1], 3);
  EXPECT_DOUBLE_EQ(f.s.VelY[1], 0);

  f.s.GravStrength = 50;
  for (int n = 0; n < 400; ++n) StepFollowLeader(f.s);  // fast frames: the count grows
  // The 400 fast frames grow the element count to 200. In the stored texts only "elements"
  // changes, so "norm" and "bounce" stay stored.
  EXPECT_EQ(f.s.ElementCount, 200);
  expected["elements"] = "200";
  EXPECT_EQ(f.settings.texts, expected);
}

}  // namespace
}  // namespace vantlume
