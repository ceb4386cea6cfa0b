#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "scene_fixture.h"
#include "settings/readers.h"
#include "sim/gravity.h"
#include "sim/standard_frame.h"

namespace vantlume {
namespace {

using test::SceneFixture;

// A 320 x 240 scene with the given live elements at rest.
struct Elements {
  double x, y;
};
SceneFixture SceneWith(const std::vector<Elements>& elements, std::vector<double> draws = {},
                       int w = 320, int h = 240) {
  SceneFixture f(w, h, std::move(draws));
  f.s.SpeedLimit = 50;
  f.s.GravStrength = 50;
  int i = 0;
  for (const Elements& e : elements) {
    ++i;
    f.s.PosX[i] = e.x;
    f.s.PosY[i] = e.y;
  }
  f.s.ElementCount = i;
  return f;
}

TEST(Gravity, TextsThatNameNoForceLeaveEverythingAlone) {
  for (const char* mode : {"zero", "none", "Norm", "Strange", "blackHole", "flock ", ""}) {
    SceneFixture f = SceneWith({{10, 10}, {12, 10}});
    f.s.GravityMode = mode;
    f.s.VelX[1] = 1.5;
    f.s.VelY[2] = -2.5;
    ApplyGravity(f.s);
    EXPECT_EQ(f.s.VelX[1], 1.5) << mode;
    EXPECT_EQ(f.s.VelY[1], 0.0) << mode;
    EXPECT_EQ(f.s.VelX[2], 0.0) << mode;
    EXPECT_EQ(f.s.VelY[2], -2.5) << mode;
    EXPECT_EQ(f.s.PosX[1], 10.0) << mode;
    EXPECT_EQ(f.random->count, 0) << mode;
  }
}

TEST(Gravity, NormalFallingAddsPullToLiveElementsOnly) {
  const struct { double strength, pull; } cases[] = {{50, 3.25}, {100, 13}, {0, 0}, {-50, 3.25}};
  for (const auto& c : cases) {
    SceneFixture f = SceneWith({{100, 100}, {150, 100}});
    f.s.GravityMode = "norm";
    f.s.GravStrength = c.strength;
    f.s.VelY[1] = 1;
    f.s.VelY[3] = 7;  // above the count
    ApplyGravity(f.s);
    EXPECT_DOUBLE_EQ(f.s.Pull, c.pull) << c.strength;
    EXPECT_DOUBLE_EQ(f.s.VelY[1], 1 + c.pull) << c.strength;
    EXPECT_DOUBLE_EQ(f.s.VelY[2], c.pull) << c.strength;
    EXPECT_EQ(f.s.VelY[3], 7.0) << c.strength;
    EXPECT_EQ(f.s.VelX[1], 0.0) << c.strength;
  }
}

TEST(Gravity, BlackHolePullsWithFixedSizeTowardTheCentre) {
  // 320 x 240: the centre is (160, 120); strength 50 gives a pull of 5.
  const double onLine = 5 * 60 / std::sqrt(60.0 * 60 + 0.01 * 0.01);
  const struct { double x, y, vx, vy; } cases[] = {
      {160, 120, 0, 0},        // on the centre: no push at all
      {160, 60, 0, onLine},    // on the vertical centre line: only a vertical push
      {160, 180, 0, -onLine},
      {100, 120, onLine, 0},   // on the horizontal line: only a horizontal push
      {100, 40, 3, 4},         // 60 left and 80 up: (3, 4) of size 5
      {220, 200, -3, -4},
  };
  for (const auto& c : cases) {
    SceneFixture f = SceneWith({{c.x, c.y}});
    f.s.GravityMode = "blackhole";
    ApplyGravity(f.s);
    EXPECT_NEAR(f.s.VelX[1], c.vx, 1e-12) << c.x << "," << c.y;
    EXPECT_NEAR(f.s.VelY[1], c.vy, 1e-12) << c.x << "," << c.y;
    EXPECT_EQ(f.random->count, 0);
  }
}

TEST(Gravity, FlockPullsEveryElementTowardTheirCentre) {
  // Centre (150, 120); the pull is SpeedLimit / 100 = 0.5, strength plays no part.
  SceneFixture f = SceneWith({{100, 100}, {200, 140}});
  f.s.GravityMode = "flock";
  f.s.GravStrength = 1000;
  ApplyGravity(f.s);
  const double r = std::sqrt(50.0 * 50 + 20 * 20);
  EXPECT_NEAR(f.s.VelX[1], 0.5 * 50 / r, 1e-12);
  EXPECT_NEAR(f.s.VelY[1], 0.5 * 20 / r, 1e-12);
  EXPECT_NEAR(f.s.VelX[2], -0.5 * 50 / r, 1e-12);
  EXPECT_NEAR(f.s.VelY[2], -0.5 * 20 / r, 1e-12);
  EXPECT_EQ(f.random->count, 0);
}

TEST(Gravity, FlockReplacesOneElementWhileTheCentreHugsASide) {
  const double far = 0.5 * 150 / std::sqrt(150.0 * 150 + 0.01 * 0.01);
  const struct {
    const char* what;
    std::vector<Elements> elements;
    std::vector<double> draws;
    int draws_used, k;
    double x, y, vx, vy;  // element k afterwards
  } cases[] = {
      {"no elements: nothing to centre on", {}, {}, 0, 1, 0, 0, 0, 0},
      {"one element alone gets no push", {{100, 100}}, {}, 0, 1, 100, 100, 0, 0},
      // The element thrown to x = 160 is then pulled back toward the old centre x = 10.
      {"one element near the left side", {{10, 100}}, {0.7, 0.5}, 2, 1, 160, 100, -far, 0},
      {"one element in the corner", {{10, 10}}, {0.2, 0.5, 0.9, 0.25}, 4, 1, 160, 60,
       -0.5 * 150 / std::sqrt(25000.0), -0.5 * 50 / std::sqrt(25000.0)},
      // Centre y = 35/3: draw 0.5 picks element 2 of 3, thrown to y = 0.25 * 240 = 60.
      {"three near the top", {{100, 10}, {150, 20}, {200, 5}}, {0.5, 0.25}, 2, 2, 150, 60, 0,
       -0.5 * std::cos(std::atan(0.01 / (60 - 35.0 / 3)))},
  };
  for (const auto& c : cases) {
    SceneFixture f = SceneWith(c.elements, c.draws);
    f.s.GravityMode = "flock";
    f.s.VelX[1] = f.s.VelY[1] = 0.125;
    f.s.VelX[2] = f.s.VelY[2] = 0.125;
    ApplyGravity(f.s);
    EXPECT_EQ(f.random->count, c.draws_used) << c.what;
    EXPECT_DOUBLE_EQ(f.s.PosX[c.k], c.x) << c.what;
    EXPECT_DOUBLE_EQ(f.s.PosY[c.k], c.y) << c.what;
    const double rest = c.elements.size() == 0 || c.draws_used == 0 ? 0.125 : 0;
    EXPECT_NEAR(f.s.VelX[c.k], rest + c.vx, 1e-6) << c.what;
    EXPECT_NEAR(f.s.VelY[c.k], rest + c.vy, 1e-6) << c.what;
  }
}

TEST(Gravity, StrangeAttractionActsWithinAQuarterOfTheWidth) {
  // 320 wide: the reach is 80. Pull = 50 / 33.3333; each pulls the other by Pull / d.
  const double pull = 50 / 33.3333;
  const struct { double dx, dy; bool acts; } cases[] = {
      {48, 64, true},    // exactly 80 apart still acts
      {-48, -64, true},
      {49, 64, false},   // 80.6 apart
      {2, 81, false},
      {100, 3, false},
  };
  for (const auto& c : cases) {
    SceneFixture f = SceneWith({{100, 100}, {100 + c.dx, 100 + c.dy}});
    f.s.GravityMode = "strange";
    f.s.SpeedLimit = 1000;
    f.s.VelX[1] = 0.25;
    ApplyGravity(f.s);
    EXPECT_DOUBLE_EQ(f.s.Pull, pull);
    const double d2 = c.dx * c.dx + c.dy * c.dy;
    const double ax = c.acts ? pull * c.dx / d2 : 0;
    const double ay = c.acts ? pull * c.dy / d2 : 0;
    EXPECT_NEAR(f.s.VelX[1], 0.25 + ax, 1e-12) << c.dx << "," << c.dy;
    EXPECT_NEAR(f.s.VelY[1], ay, 1e-12) << c.dx << "," << c.dy;
    EXPECT_NEAR(f.s.VelX[2], -ax, 1e-12) << c.dx << "," << c.dy;
    EXPECT_NEAR(f.s.VelY[2], -ay, 1e-12) << c.dx << "," << c.dy;
    EXPECT_FALSE(f.s.RestartRequested);
  }
}

TEST(Gravity, StrangeAttractionMatchesTheAngleFormulaWithinReach) {
  // The sine and cosine of arctan|dx/dy| over d, as the rule is stated.
  const double pull = 50 / 33.3333;
  for (const auto& [dx, dy] : {std::pair{30.0, 7.0}, {-12.5, 40.0}, {3.0, -60.0}, {-55.0, -20.0}}) {
    SceneFixture f = SceneWith({{100, 100}, {100 + dx, 100 + dy}});
    f.s.GravityMode = "strange";
    f.s.SpeedLimit = 1000;
    ApplyGravity(f.s);
    const double d = std::sqrt(dx * dx + dy * dy);
    const double theta = std::atan(std::fabs(dx / dy));
    EXPECT_NEAR(f.s.VelX[1], (dx > 0 ? 1 : -1) * std::sin(theta) * pull / d, 1e-14);
    EXPECT_NEAR(f.s.VelY[1], (dy > 0 ? 1 : -1) * std::cos(theta) * pull / d, 1e-14);
  }
}

TEST(Gravity, StrangeAttractionReplacesSmallDifferences) {
  const double pull = 50 / 33.3333;
  {
    // A small x difference is doubled: 0.25 counts as 0.5. No draws.
    SceneFixture f = SceneWith({{100, 100}, {100.25, 160}});
    f.s.GravityMode = "strange";
    ApplyGravity(f.s);
    EXPECT_NEAR(f.s.VelX[1], pull * 0.5 / (0.25 + 3600), 1e-15);
    EXPECT_NEAR(f.s.VelX[2], -pull * 0.5 / (0.25 + 3600), 1e-15);
    EXPECT_EQ(f.random->count, 0);
  }
  {
    // Two on the same spot. Pair (1, 2): dx 0 is redrawn until not 0
    // (0.3 - 0.3, then 0.7 - 0.2), then dy until at least 0.5 in size
    // (0.8 - 0.6, then 0.1 - 0.9). Pair (2, 1): dx 0.4 - 0.1, dy 0.75 - 0.
    SceneFixture f = SceneWith({{100, 100}, {100, 100}},
                               {0.3, 0.3, 0.2, 0.7, 0.6, 0.8, 0.9, 0.1, 0.1, 0.4, 0.0, 0.75});
    f.s.GravityMode = "strange";
    ApplyGravity(f.s);
    EXPECT_EQ(f.random->count, 12);
    EXPECT_NEAR(f.s.VelX[1], pull * 0.5 / (0.25 + 0.64), 1e-12);
    EXPECT_NEAR(f.s.VelY[1], pull * -0.8 / (0.25 + 0.64), 1e-12);
    EXPECT_NEAR(f.s.VelX[2], pull * 0.3 / (0.09 + 0.5625), 1e-12);
    EXPECT_NEAR(f.s.VelY[2], pull * 0.75 / (0.09 + 0.5625), 1e-12);
    EXPECT_FALSE(f.s.RestartRequested);
  }
}

TEST(Gravity, StrangeAttractionCutsEachComponentToTheLimitOnItsOwn) {
  const struct { double vx, vy; std::int32_t limit; double ex, ey; } cases[] = {
      {5, -0.5, 2, 2, -0.5},
      {-7, 7, 2, -2, 2},
      {3, -3, 0, 0, 0},
      {1.5, -2, 2, 1.5, -2},
  };
  for (const auto& c : cases) {
    SceneFixture f = SceneWith({{100, 100}});
    f.s.GravityMode = "strange";
    f.s.SpeedLimit = c.limit;
    f.s.VelX[1] = c.vx;
    f.s.VelY[1] = c.vy;
    ApplyGravity(f.s);
    EXPECT_EQ(f.s.VelX[1], c.ex) << c.vx << "," << c.vy;
    EXPECT_EQ(f.s.VelY[1], c.ey) << c.vx << "," << c.vy;
  }
  // After a pull of (0.6, 0.8): x keeps 1.1, y alone is cut from -9.2 to -2.
  SceneFixture f = SceneWith({{100, 100}, {160, 180}}, {}, 640, 480);
  f.s.GravityMode = "strange";
  f.s.GravStrength = 100 * 33.3333;  // a pull of 1 at distance 100
  f.s.SpeedLimit = 2;
  f.s.VelX[1] = 0.5;
  f.s.VelY[1] = -10;
  ApplyGravity(f.s);
  EXPECT_NEAR(f.s.VelX[1], 1.1, 1e-12);
  EXPECT_EQ(f.s.VelY[1], -2.0);
  EXPECT_NEAR(f.s.VelX[2], -0.6, 1e-12);
  EXPECT_NEAR(f.s.VelY[2], -0.8, 1e-12);
}

TEST(Gravity, StrangeAttractionFailureAsksForARestartAndStops) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  {
    SceneFixture f = SceneWith({{100, 100}, {110, 120}});
    f.s.GravityMode = "strange";
    f.s.ElementCount = kMaxElements + 1;  // beyond the arrays
    ApplyGravity(f.s);
    EXPECT_TRUE(f.s.RestartRequested);
    EXPECT_EQ(f.s.VelX[1], 0.0);
  }
  {
    // A generator stuck on one value never ends the replacement of dx = 0.
    SceneFixture f = SceneWith({{100, 100}, {100, 130}});
    f.s.GravityMode = "strange";
    ApplyGravity(f.s);
    EXPECT_TRUE(f.s.RestartRequested);
    EXPECT_EQ(f.s.VelY[1], 0.0);
  }
  {
    // Elements 2 and 3 share a column: element 2's replacement fails, after
    // element 1 took its pull and before 2 and 3 take theirs.
    SceneFixture f = SceneWith({{150, 100}, {180, 130}, {180, 160}});
    f.s.GravityMode = "strange";
    ApplyGravity(f.s);
    EXPECT_TRUE(f.s.RestartRequested);
    EXPECT_GT(f.s.VelX[1], 0.0);
    EXPECT_GT(f.s.VelY[1], 0.0);
    for (int i : {2, 3}) {
      EXPECT_EQ(f.s.VelX[i], 0.0) << i;
      EXPECT_EQ(f.s.VelY[i], 0.0) << i;
    }
  }
  {
    // A velocity that is no number fails element 1; element 2 is not reached.
    SceneFixture f = SceneWith({{100, 100}, {110, 120}});
    f.s.GravityMode = "strange";
    f.s.VelX[1] = nan;
    ApplyGravity(f.s);
    EXPECT_TRUE(f.s.RestartRequested);
    EXPECT_EQ(f.s.VelX[2], 0.0);
    EXPECT_EQ(f.s.VelY[2], 0.0);
  }
}

TEST(Gravity, NoStoredSettingMakesStrangeAttractionFail) {
  // Every text goes through the saver's own readers, extremes included.
  const char* strengths[] = {"1.7976931348623157e308", "-1.7976931348623157e308", "1e300",
                             "4.9e-324", "0", "50", "-50"};
  const char* speeds[] = {"0", "1", "50", "2147483647", "1e30", "-7"};
  const char* counts[] = {"0", "1", "2", "200", "100000", "-3"};
  for (const char* strength : strengths) {
    for (const char* speed : speeds) {
      for (const char* count : counts) {
        SceneFixture f(320, 240);
        f.s.Random = std::make_unique<TwisterRandom>();
        f.s.Random->Seed(1.0f);
        f.settings.texts = {{"gravity", "strange"}, {"edge", "bounce"}, {"gravstrngth", strength},
                            {"speed", speed},       {"elements", count}, {"adaptive", "0"}};
        LoadSettings(f.s);
        // Crowd them: pairs on one spot, on one row and on one column.
        for (int i = 1; i <= kMaxElements; ++i) {
          f.s.PosX[i] = 100 + (i % 7) * 0.25;
          f.s.PosY[i] = 100 + (i % 5) * 3;
          f.s.VelX[i] = (i % 3 - 1) * 1e9;
          f.s.VelY[i] = (i % 2) * -1e9;
        }
        const std::string what = std::string(strength) + " / " + speed + " / " + count;
        for (int frame = 0; frame < 2; ++frame) {
          ApplyStrangeAttraction(f.s);
          ASSERT_FALSE(f.s.RestartRequested) << what;
          for (int i = 1; i <= f.s.ElementCount; ++i) {
            ASSERT_LE(std::fabs(f.s.VelX[i]), f.s.SpeedLimit) << what << " element " << i;
            ASSERT_LE(std::fabs(f.s.VelY[i]), f.s.SpeedLimit) << what << " element " << i;
          }
        }
        f.s.SceneReady = 0;
        for (int frame = 0; frame < 3; ++frame) {
          StepNormal(f.s);
          ASSERT_FALSE(f.s.RestartRequested) << what;
        }
      }
    }
  }
}

// The saver's generator, counting its draws.
class CountingTwister final : public RandomSource {
 public:
  void Seed(float seed) override { inner_.Seed(seed); }
  double Next() override {
    ++count;
    return inner_.Next();
  }
  int count = 0;

 private:
  TwisterRandom inner_;
};

// Strange attraction pair by pair, each pair's replacements, distance and
// pull in turn: the plain form of the rule, for the step to match bit for bit.
void StrangeAttractionPairByPair(SceneState& s) {
  const auto sign = [](double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); };
  const auto redraw = [&s](double& v, auto keep) {
    for (int tries = 0; keep(v); ++tries) {
      if (tries == 1000) return false;
      const double r1 = Rnd(s);
      v = Rnd(s) - r1;
    }
    return true;
  };
  s.Pull = s.GravStrength / 33.3333;
  const int n = s.ElementCount;
  const double reach = s.ViewWidth / 4;
  for (int i = 1; i <= n; ++i) {
    double sumX = 0;
    double sumY = 0;
    for (int j = 1; j <= n; ++j) {
      if (j == i) continue;
      double dx = s.PosX[j] - s.PosX[i];
      if (std::fabs(dx) < 0.5) {
        dx = 2 * dx;
        if (!redraw(dx, [](double v) { return v == 0; })) return void(s.RestartRequested = true);
      }
      double dy = s.PosY[j] - s.PosY[i];
      if (!redraw(dy, [](double v) { return std::fabs(v) < 0.5; })) {
        return void(s.RestartRequested = true);
      }
      const double d2 = dx * dx + dy * dy;
      if (!(std::sqrt(d2) <= reach)) continue;
      sumX += dx / d2;
      sumY += dy / d2;
    }
    double& vx = s.VelX[i];
    double& vy = s.VelY[i];
    vx += s.Pull * sumX;
    vy += s.Pull * sumY;
    if (vx > s.SpeedLimit || vx < -s.SpeedLimit) vx = sign(vx) * s.SpeedLimit;
    if (vy > s.SpeedLimit || vy < -s.SpeedLimit) vy = sign(vy) * s.SpeedLimit;
    if (!std::isfinite(vx) || !std::isfinite(vy)) return void(s.RestartRequested = true);
  }
}

// Runs strange attraction on `fast` and the pair-by-pair rule on `plain`,
// two scenes alike with generators seeded alike, and expects the same
// velocities bit for bit, the same draws and the same outcome.
void ExpectSameStep(SceneState& fast, SceneState& plain, const std::string& what) {
  ApplyStrangeAttraction(fast);
  StrangeAttractionPairByPair(plain);
  ASSERT_EQ(fast.RestartRequested, plain.RestartRequested) << what;
  ASSERT_EQ(static_cast<CountingTwister&>(*fast.Random).count,
            static_cast<CountingTwister&>(*plain.Random).count)
      << what;
  for (int i = 1; i <= kMaxElements; ++i) {
    ASSERT_EQ(std::bit_cast<std::uint64_t>(fast.VelX[i]), std::bit_cast<std::uint64_t>(plain.VelX[i]))
        << what << ", element " << i;
    ASSERT_EQ(std::bit_cast<std::uint64_t>(fast.VelY[i]), std::bit_cast<std::uint64_t>(plain.VelY[i]))
        << what << ", element " << i;
  }
}

// Two scenes of the same size and settings, generators seeded alike.
void SetUpPair(SceneState& fast, SceneState& plain, int w, int h, int count, double strength,
               std::int32_t limit) {
  for (SceneState* s : {&fast, &plain}) {
    s->Random = std::make_unique<CountingTwister>();
    s->Random->Seed(-4321.5f);
    s->ViewWidth = w;
    s->ViewHeight = h;
    s->GravStrength = strength;
    s->SpeedLimit = limit;
    s->ElementCount = count;
  }
}

TEST(Gravity, StrangeAttractionMatchesThePairByPairRuleBitForBit) {
  // Crowded scenes, so replacements happen often: elements on a grid of
  // quarter pixels (equal rows, columns and spots), pairs exactly a reach
  // apart, one far away and one at infinity; window widths whose quarter
  // squared is not exact.
  const struct { int w, h, count; double strength; std::int32_t limit; } cases[] = {
      {320, 240, 200, 50, 50},  {1920, 1080, 200, 50, 50}, {1921, 1080, 150, 100, 3},
      {333, 200, 37, 1, 1},     {640, 480, 1, 50, 50},     {1366, 768, 200, 1e6, 2000000},
  };
  for (const auto& c : cases) {
    SceneState fast;
    SceneState plain;
    SetUpPair(fast, plain, c.w, c.h, c.count, c.strength, c.limit);
    std::mt19937 pick(static_cast<unsigned>(c.w * 7 + c.count));
    std::uniform_int_distribution<int> gridX(0, 40), gridY(0, 30);
    for (int i = 1; i <= kMaxElements; ++i) {
      fast.PosX[i] = 100 + gridX(pick) * 0.25 * (i % 4 + 1);
      fast.PosY[i] = 100 + gridY(pick) * 0.25 * (i % 3 + 1);
    }
    fast.PosX[3] = fast.PosX[2] + c.w / 4.0;  // exactly a reach apart
    fast.PosY[3] = fast.PosY[2];
    fast.PosX[4] = 1e6;
    fast.PosY[5] = std::numeric_limits<double>::infinity();
    plain.PosX = fast.PosX;
    plain.PosY = fast.PosY;
    for (int step = 0; step < 5; ++step) {
      ExpectSameStep(fast, plain,
                     std::to_string(c.w) + " wide, " + std::to_string(c.count) +
                         " elements, step " + std::to_string(step));
      if (HasFatalFailure()) return;
      // Move a little, so the next step sees new differences.
      for (int i = 1; i <= c.count; ++i) {
        fast.PosX[i] += std::round(fast.VelX[i] * 4) / 4;
        fast.PosY[i] += std::round(fast.VelY[i] * 4) / 4;
      }
      plain.PosX = fast.PosX;
      plain.PosY = fast.PosY;
    }
    if (c.count > 1) {
      EXPECT_GT(static_cast<CountingTwister&>(*fast.Random).count, 0) << c.w;
    }
  }
}

TEST(Gravity, StrangeAttractionMatchesThePairByPairRuleOverRandomScenes) {
  // Scenes of every size and count: elements strewn over the window, in
  // tight clusters (many pairs within half a pixel on an axis, as the
  // attraction gathers them), or on whole and half pixels (equal rows and
  // columns); random velocities, some at the limit; random strengths and
  // limits. Each runs a few steps, moving by what it gained in between.
  std::mt19937 pick(20260);
  const auto uniform = [&pick](double lo, double hi) {
    return std::uniform_real_distribution<double>(lo, hi)(pick);
  };
  int replaced = 0;
  for (int scene = 0; scene < 300; ++scene) {
    const int w = std::uniform_int_distribution<int>(16, 4000)(pick);
    const int h = std::uniform_int_distribution<int>(16, 2500)(pick);
    const int count = scene % 10 == 0 ? std::uniform_int_distribution<int>(0, 5)(pick)
                                      : std::uniform_int_distribution<int>(2, kMaxElements)(pick);
    const double strength = scene % 7 == 0 ? uniform(-100, 100) : uniform(1, 100);
    const auto limit = static_cast<std::int32_t>(uniform(0, scene % 5 == 0 ? 3 : 100));
    SceneState fast;
    SceneState plain;
    SetUpPair(fast, plain, w, h, count, strength, limit);
    const int layout = scene % 3;
    const int clusters = std::uniform_int_distribution<int>(1, 6)(pick);
    std::vector<std::pair<double, double>> centres;
    for (int k = 0; k < clusters; ++k) centres.emplace_back(uniform(0, w), uniform(0, h));
    for (int i = 1; i <= kMaxElements; ++i) {
      if (layout == 0) {
        fast.PosX[i] = uniform(-40, w + 40);
        fast.PosY[i] = uniform(-40, h + 40);
      } else if (layout == 1) {
        const auto& [cx, cy] = centres[static_cast<std::size_t>(i) % centres.size()];
        fast.PosX[i] = cx + std::normal_distribution<double>(0, 3)(pick);
        fast.PosY[i] = cy + std::normal_distribution<double>(0, 3)(pick);
      } else {
        fast.PosX[i] = std::round(uniform(0, w) * 2) / 2;
        fast.PosY[i] = std::round(uniform(0, h) * 2) / 2;
      }
      fast.VelX[i] = i % 11 == 0 ? limit : uniform(-limit, limit);
      fast.VelY[i] = uniform(-limit, limit);
    }
    plain.PosX = fast.PosX;
    plain.PosY = fast.PosY;
    plain.VelX = fast.VelX;
    plain.VelY = fast.VelY;
    for (int step = 0; step < 3; ++step) {
      ExpectSameStep(fast, plain,
                     "scene " + std::to_string(scene) + " (" + std::to_string(w) + " x " +
                         std::to_string(h) + ", " + std::to_string(count) + " elements), step " +
                         std::to_string(step));
      if (HasFatalFailure()) return;
      for (int i = 1; i <= count; ++i) {
        fast.PosX[i] += fast.VelX[i];
        fast.PosY[i] += fast.VelY[i];
      }
      plain.PosX = fast.PosX;
      plain.PosY = fast.PosY;
    }
    replaced += static_cast<CountingTwister&>(*fast.Random).count > 0;
  }
  // The replacements were met, in most clustered and half-pixel scenes.
  EXPECT_GT(replaced, 150);
}

}  // namespace
}  // namespace vantlume
