#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "presets/fireworks.h"
#include "scene_fixture.h"
#include "settings/readers.h"
#include "base/rounding.h"

namespace vantlume {
namespace {

using test::SceneFixture;

// One burst takes 206 draws: the image, drag, point, two for the speed and
// two for each of the 100 pairs.
constexpr int kBurstDraws = 206;

std::vector<std::uint32_t> ShownFrame(SceneFixture& f) {
  const int w = static_cast<int>(f.s.ViewWidth), h = static_cast<int>(f.s.ViewHeight);
  const auto& shown = f.Pixels(f.s.PicbackDC);
  std::vector<std::uint32_t> frame;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) frame.push_back(shown[y * (w + 7) + x]);
  return frame;
}

TEST(Fireworks, BurstSetUpTakesItsDrawsInOrder) {
  SceneFixture f(400, 300);
  auto log = std::make_unique<test::ScriptedRandom>(std::vector<double>{
      0.7,                     // image: Int(0.7 * 3) = 2, before the re-seeding
      0.5,                     // drag
      0.25, 0.5,               // burst point
      0.5, 0.25,               // speed 8 * 0.5 + 8 * 0.25 = 6
      0.5, 0.25, 0.75, 0.125,  // fractions of the second elements of pairs 1 and 2
  });
  test::ScriptedRandom* random = log.get();
  f.s.Random = std::move(log);
  f.s.Heading = 6.0;  // carried over from an earlier burst
  f.s.KaleidoOn = 1;
  f.s.GravityMode = "strange";
  StepFireworks(f.s);

  EXPECT_EQ(random->count, kBurstDraws);
  ASSERT_EQ(random->seeds.size(), 1u);
  EXPECT_EQ(random->seeds[0].first, -1000.0f);  // the negated time of day
  EXPECT_EQ(random->seeds[0].second, 1);       // after the image draw only
  EXPECT_EQ(f.s.ElementCount, 125);             // nothing stored
  EXPECT_EQ(f.s.ImageIndex, 2);
  EXPECT_EQ(f.s.GravityMode, "norm");
  EXPECT_EQ(f.s.KaleidoOn, 0);
  EXPECT_EQ(f.s.SceneReady, 1);
  EXPECT_DOUBLE_EQ(f.s.Drag, 0.98);
  EXPECT_DOUBLE_EQ(f.s.AnchorX, 100);
  EXPECT_DOUBLE_EQ(f.s.AnchorY, 150);
  EXPECT_DOUBLE_EQ(f.s.Pull, 0.1);

  // Element 1 straight up at the burst speed, then one pull and one move.
  EXPECT_DOUBLE_EQ(f.s.VelX[1], 0);
  EXPECT_DOUBLE_EQ(f.s.VelY[1], -6 + 0.1);
  EXPECT_DOUBLE_EQ(f.s.PosX[1], 100);
  EXPECT_DOUBLE_EQ(f.s.PosY[1], 150 - 6 + 0.1);
  // The heading goes on from 6 and wraps at 6.28318.
  const double h1 = 6.0 + 1 - 6.28318, h2 = h1 + 1;
  EXPECT_DOUBLE_EQ(f.s.PosX[2], 100 + 6 * 0.5 * std::sin(h1));
  EXPECT_DOUBLE_EQ(f.s.VelX[2], 6 * 0.5 * std::sin(h1) * 0.98);  // drag after the move
  EXPECT_DOUBLE_EQ(f.s.VelY[2], 6 * 0.25 * std::cos(h1) + 0.1);  // never damped
  EXPECT_DOUBLE_EQ(f.s.VelX[3], 6 * std::sin(h2) * 0.98);        // full speed: the ring
  EXPECT_DOUBLE_EQ(f.s.VelY[3], 6 * std::cos(h2) + 0.1);
  EXPECT_DOUBLE_EQ(f.s.VelX[4], 6 * 0.75 * std::sin(h2) * 0.98);
  EXPECT_DOUBLE_EQ(f.s.VelY[4], 6 * 0.125 * std::cos(h2) + 0.1);
  // 100 steps of 1 from 6 with 16 wraps; element 200, above the count, is
  // placed with the last heading but does not move.
  EXPECT_NEAR(f.s.Heading, 106 - 16 * 6.28318, 1e-9);
  EXPECT_DOUBLE_EQ(f.s.PosX[200], 100);
  EXPECT_DOUBLE_EQ(f.s.PosY[200], 150);
  EXPECT_DOUBLE_EQ(f.s.VelX[200], 6 * 0.5 * std::sin(f.s.Heading));
  EXPECT_DOUBLE_EQ(f.s.VelY[200], 6 * 0.5 * std::cos(f.s.Heading));
}

TEST(Fireworks, ElementOneEndsTheBurstInTheFrameItReachesTheBottom) {
  const struct { int height; double pointDraw, speedDraw1, speedDraw2; int lastFrame; } cases[] = {
      {1024, 0.0, 0.999999, 0.999999, 374},  // the longest burst in a 1024-high window
      {240, 0.5, 0.0, 0.0, 49},              // no burst speed: it falls under the pull alone
      {240, 0.9, 0.5, 0.5, 162},
  };
  for (const auto& c : cases) {
    SceneFixture f(320, c.height, {0.0, 0.0, 0.5, c.pointDraw, c.speedDraw1, c.speedDraw2});
    f.settings.texts["elements"] = "1";
    const double anchorY = c.pointDraw * c.height;
    const double speed = 8 * c.speedDraw1 + 8 * c.speedDraw2;
    for (int n = 1; n <= c.lastFrame; ++n) {
      StepFireworks(f.s);
      ASSERT_NEAR(f.s.PosY[1], anchorY - speed * n + 0.05 * n * (n + 1), 1e-9)
          << "height " << c.height << " frame " << n;
      ASSERT_EQ(f.s.SceneReady, n < c.lastFrame ? 1 : 0) << "height " << c.height << " frame " << n;
    }
    EXPECT_EQ(f.random->count, kBurstDraws) << "height " << c.height;
    StepFireworks(f.s);  // the next frame starts the next burst
    EXPECT_EQ(f.random->count, 2 * kBurstDraws) << "height " << c.height;
    EXPECT_EQ(f.s.SceneReady, 1);
  }
}

TEST(Fireworks, BurstCountComesFromTheStoreWithItsOwnDefault) {
  const struct { std::optional<std::string> stored; int count; } cases[] = {
      {std::nullopt, 125}, {"7", 7}, {"250", 200}, {"-3", 0}, {"lots", 125},
  };
  for (const auto& c : cases) {
    SceneFixture f(320, 240);
    if (c.stored) f.settings.texts["elements"] = *c.stored;
    f.s.ElementCount = 4;  // what start-up gives with the adaptive setting on
    f.s.AdaptiveOn = 1;
    StepFireworks(f.s);
    EXPECT_EQ(f.s.ElementCount, c.count) << c.stored.value_or("(none)");
  }
}

TEST(Fireworks, CountStoredDuringABurstTakesEffectAtTheNextBurst) {
  // Stored by this program, and by another one (the dialog) that only a
  // look at the store as it is now sees.
  for (const bool elsewhere : {false, true}) {
    SceneFixture f(320, 240);
    f.settings.texts["elements"] = "10";
    StepFireworks(f.s);
    ASSERT_EQ(f.s.ElementCount, 10);
    (elsewhere ? f.settings.outside : f.settings.texts)["elements"] = "50";
    int frames = 1;
    while (f.s.SceneReady == 1 && frames < 1000) {
      StepFireworks(f.s);
      ++frames;
      ASSERT_EQ(f.s.ElementCount, 10) << "frame " << frames;
    }
    ASSERT_EQ(f.s.SceneReady, 0);
    StepFireworks(f.s);
    EXPECT_EQ(f.s.ElementCount, 50) << (elsewhere ? "from another program" : "");
    // One look at the store per burst, none in the frames between.
    EXPECT_EQ(f.settings.currentReads, 2) << frames + 1 << " frames";
  }
}

TEST(Fireworks, NoLiveElementsShowTheBackgroundAndNeverEndTheBurst) {
  SceneFixture f(320, 240);
  f.settings.texts["elements"] = "0";
  const std::vector<std::uint32_t> background = ShownFrame(f);
  for (int n = 0; n < 1000; ++n) StepFireworks(f.s);
  EXPECT_EQ(f.s.SceneReady, 1);
  EXPECT_EQ(f.random->count, kBurstDraws);  // one burst only
  EXPECT_DOUBLE_EQ(f.s.PosY[1], f.s.AnchorY);
  EXPECT_EQ(ShownFrame(f), background);
}

TEST(Fireworks, FarFlyingElementsAreNotDrawnAndTheBurstGoesOn) {
  // Drag near 1.01, speed near 16 and a point at the top: sideways flyers
  // pass the 16-bit range long before element 1 comes down.
  SceneFixture f(1024, 1024, {0.0, 0.999999, 0.5, 0.0, 0.999999, 0.999999});
  f.settings.texts["elements"] = "197";  // the last live element flies far out
  int frames = 0;
  do {
    StepFireworks(f.s);
    ++frames;
  } while (f.s.SceneReady == 1 && frames < 1000);
  EXPECT_EQ(frames, 374);
  // The last drawing call was for the last element whose position fits:
  // the ones beyond it never reached the call.
  ASSERT_GT(std::fabs(f.s.PosX[197]), 32767.0);
  int lastDrawn = 197;
  while (lastDrawn > 0 && !(std::fabs(f.s.PosX[lastDrawn]) < 32767 &&
                            std::fabs(f.s.PosY[lastDrawn]) < 32767))
    --lastDrawn;
  ASSERT_GT(lastDrawn, 0);
  EXPECT_EQ(f.s.SpriteRec.X, RoundHalfEven(f.s.PosX[lastDrawn]));
  EXPECT_EQ(f.s.SpriteRec.Y, RoundHalfEven(f.s.PosY[lastDrawn]));
}

TEST(Fireworks, RunsOnItsOwnPhysicsAndLeavesTheStoreAlone) {
  SceneFixture f(320, 240);
  f.settings.texts = {{"gravity", "strange"}, {"edge", "bounce"}, {"gravstrngth", "80"},
                      {"bounce", "40"},       {"elements", "20"}, {"kaleido", "1"},
                      {"speed", "3"},         {"adaptive", "1"},  {"preset", "1"}};
  const auto before = f.settings.texts;
  LoadSettings(f.s);
  f.s.ElementCount = 4;  // start-up's adaptive start
  for (int n = 0; n < 500; ++n) StepFireworks(f.s);  // fast frames: the clock stands still
  EXPECT_EQ(f.settings.texts, before);
  EXPECT_EQ(f.settings.writes, 0);
  EXPECT_EQ(f.s.ElementCount, 20);  // read at each burst, never grown
  EXPECT_EQ(f.s.GravityMode, "norm");
  EXPECT_EQ(f.s.KaleidoOn, 0);
  EXPECT_EQ(f.s.EdgeMode, "bounce");
}

}  // namespace
}  // namespace vantlume
