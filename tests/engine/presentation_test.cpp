// A frame copies only what changed: the parts drawn, restored from the clean
// background, and the parts changed since the last presentation, handed to
// the screen. What the screen shows must stay what whole-surface copies give.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "draw/damage.h"
#include "presets/fireworks.h"
#include "presets/follow_leader.h"
#include "presets/waterfall.h"
#include "scene_fixture.h"
#include "sim/standard_frame.h"

namespace vantlume {
namespace {

using test::SceneFixture;

std::string RunsOf(const DamageMap& map) {
  std::string out;
  map.ForEachRun([&](int y, int x0, int x1) {
    out += std::to_string(y) + ":" + std::to_string(x0) + "-" + std::to_string(x1) + " ";
  });
  return out;
}

TEST(DamageMap, MarksBecomeRunsOfWholeColumnsWithinTheMap) {
  const struct {
    int w, h;
    std::vector<Rect16> marks;
    const char* runs;
  } cases[] = {
      {100, 4, {{10, 1, 5, 1}}, "1:8-16 "},
      {100, 4, {{8, 0, 8, 1}, {16, 0, 1, 1}}, "0:8-24 "},  // adjacent columns join
      {100, 4, {{8, 0, 8, 1}, {32, 0, 1, 1}}, "0:8-16 0:32-40 "},
      {100, 4, {{-5, 2, 10, 9}}, "2:0-8 3:0-8 "},               // clipped at the top left
      {99, 3, {{90, 0, 40, 1}}, "0:88-99 "},                      // and at the right edge
      {1100, 2, {{500, 0, 40, 1}}, "0:496-544 "},                 // across a word of columns
      {1100, 2, {{0, 1, 1100, 1}}, "1:0-1100 "},
      {100, 4, {{200, 0, 5, 5}, {0, -40, 5, 5}, {0, 0, 0, 3}}, ""},  // nothing inside
  };
  for (const auto& c : cases) {
    DamageMap map;
    map.Resize(c.w, c.h);
    EXPECT_TRUE(map.All());
    map.Clear();
    for (const Rect16& r : c.marks) map.Mark(r.Left, r.Top, r.Width, r.Height);
    EXPECT_EQ(RunsOf(map), c.runs) << c.w << "x" << c.h;
    DamageMap sum;
    sum.Resize(c.w, c.h);
    sum.Clear();
    sum.Add(map);
    EXPECT_EQ(RunsOf(sum), c.runs) << c.w << "x" << c.h;
  }
}

TEST(DamageMap, AreasAreBandsOfRowsWithNearRunsJoined) {
  DamageMap map;
  map.Resize(200, 40);
  std::vector<Rect16> areas;
  map.CollectAreas(16, 32, areas);
  ASSERT_EQ(areas.size(), 1u);  // everything: the whole map
  EXPECT_EQ(areas[0].Width, 200);
  EXPECT_EQ(areas[0].Height, 40);

  map.Clear();
  map.Mark(10, 5, 20, 2);    // band 0
  map.Mark(50, 14, 10, 4);   // bands 0 and 1; 24 pixels from the first run in band 0
  map.Mark(150, 3, 10, 1);   // band 0, far from the rest
  map.Mark(0, 39, 1, 1);     // the last band, cut at the map's foot
  map.CollectAreas(16, 32, areas);
  const std::vector<std::vector<int>> expected = {
      {8, 0, 56, 16}, {144, 0, 16, 16}, {48, 16, 16, 16}, {0, 32, 8, 8}};
  ASSERT_EQ(areas.size(), expected.size());
  for (std::size_t k = 0; k < areas.size(); ++k) {
    EXPECT_EQ((std::vector<int>{areas[k].Left, areas[k].Top, areas[k].Width, areas[k].Height}),
              expected[k])
        << k;
  }
  EXPECT_LE(static_cast<int>(areas.size()), map.MaxAreas(16));
}

TEST(MaskedDraw, OnePassEqualsTheMaskCopyThenTheSheetCopy) {
  // Sheet and mask of one size clip alike and take the one pass; a mask of
  // another size takes the two copies. Both must equal BitBlt twice.
  const struct { int x, y, sx, sy, maskW; } cases[] = {
      {10, 10, 0, 0, 96},  {-10, -7, 32, 0, 96}, {300, 230, 64, 0, 96}, {5, 5, -3, 2, 96},
      {0, 0, 70, 10, 96},  {10, 10, 32, 0, 40},  {-40, 0, 0, 0, 96},    {310, -20, 64, 0, 40},
  };
  for (const auto& c : cases) {
    SceneFixture one(320, 240);
    SceneFixture two(320, 240);
    std::vector<std::uint32_t> mask(static_cast<std::size_t>(c.maskW) * 32, 0x00FF00);
    for (std::size_t i = 0; i < mask.size(); i += 3) mask[i] = 0xFFFFFF;
    for (SceneFixture* f : {&one, &two}) {
      f->s.PicmaskDC = f->s.Surfaces.CreatePicture(c.maskW, 32, mask.data());
    }
    MaskedBlt(one.s.Surfaces, one.s.BackDC, c.x, c.y, 32, 32, one.s.PicmaskDC, one.s.PicspriteDC,
              c.sx, c.sy);
    BitBlt(two.s.Surfaces, two.s.BackDC, c.x, c.y, 32, 32, two.s.PicmaskDC, c.sx, c.sy,
           RasterOp::SrcAnd);
    BitBlt(two.s.Surfaces, two.s.BackDC, c.x, c.y, 32, 32, two.s.PicspriteDC, c.sx, c.sy,
           RasterOp::SrcInvert);
    EXPECT_EQ(one.Pixels(one.s.BackDC), two.Pixels(two.s.BackDC))
        << c.x << "," << c.y << " from " << c.sx << "," << c.sy << " mask " << c.maskW;
  }
}

struct FrameCase {
  const char* name;
  const char* gravity;
  const char* edge;
  double preset;
  void (*step)(SceneState&);
};

void Configure(SceneFixture& f, const FrameCase& c) {
  f.s.Random = std::make_unique<TwisterRandom>();
  f.s.Random->Seed(-777.25f);
  f.settings.texts["elements"] = "200";
  f.s.GravityMode = c.gravity;
  f.s.EdgeMode = c.edge;
  f.s.GravStrength = 50;
  f.s.SpeedLimit = 50;
  f.s.Bounciness = 1;
  f.s.KaleidoOn = 1;
  f.s.Preset = c.preset;
  f.s.ElementCount = 200;
}

// Whether every pixel that differs between the two pictures of the
// presentation surface lies in one of the areas.
bool ChangesLieIn(const std::vector<std::uint32_t>& before, const std::vector<std::uint32_t>& after,
                  int width, const std::vector<Rect16>& areas) {
  for (std::size_t i = 0; i < after.size(); ++i) {
    if (before[i] == after[i]) continue;
    const int x = static_cast<int>(i % width);
    const int y = static_cast<int>(i / width);
    bool inside = false;
    for (const Rect16& r : areas) {
      inside = inside || (x >= r.Left && x < r.Left + r.Width && y >= r.Top && y < r.Top + r.Height);
    }
    if (!inside) return false;
  }
  return true;
}

TEST(Presentation, CopyingWhatChangedShowsWhatWholeCopiesShow) {
  const FrameCase cases[] = {
      {"norm", "norm", "bounce", 0, StepNormal},
      {"blackhole", "blackhole", "bounce", 0, StepNormal},
      {"flock", "flock", "bounce", 0, StepNormal},
      {"strange", "strange", "bounce", 0, StepNormal},
      {"zero", "zero", "bounce", 0, StepNormal},
      {"zero, leaving the window", "zero", "none", 0, StepNormal},
      {"fireworks", "norm", "bounce", 1, StepFireworks},
      {"follow the leader", "norm", "bounce", 2, StepFollowLeader},
      {"zone out", "strange", "curve", 3, StepNormal},
      {"waterfall", "norm", "bounce", 4, StepWaterfall},
  };
  // A width that is no whole number of columns, and a small dense window.
  const struct { int w, h; } sizes[] = {{397, 283}, {150, 100}};
  constexpr int kFrames = 300;
  for (const auto& z : sizes) {
    for (const FrameCase& c : cases) {
      SceneFixture fast(z.w, z.h);
      SceneFixture whole(z.w, z.h);
      Configure(fast, c);
      Configure(whole, c);
      const int shownWidth = z.w + 7;
      std::vector<std::uint32_t> before = fast.Pixels(fast.s.PicbackDC);
      for (int frame = 0; frame < kFrames; ++frame) {
        const std::string what = std::string(c.name) + " at " + std::to_string(z.w) + "x" +
                                 std::to_string(z.h) + ", frame " + std::to_string(frame);
        // Everything marked: the restore and the presentation copy whole surfaces.
        whole.s.Drawn.MarkAll();
        c.step(whole.s);
        c.step(fast.s);
        ASSERT_EQ(fast.Pixels(fast.s.PicbackDC), whole.Pixels(whole.s.PicbackDC)) << what;
        ASSERT_EQ(fast.Pixels(fast.s.BackDC), fast.Pixels(fast.s.BgDC)) << what;
        ASSERT_EQ(whole.Pixels(whole.s.BackDC), whole.Pixels(whole.s.BgDC)) << what;
        ASSERT_TRUE(ChangesLieIn(before, fast.Pixels(fast.s.PicbackDC), shownWidth,
                                 fast.s.PresentedAreas))
            << what << ": a change outside the areas the window repaints";
        before = fast.Pixels(fast.s.PicbackDC);
      }
    }
  }
}

TEST(Presentation, WithoutACleanBackgroundTheSpritesStayAsWholeCopiesLeaveThem) {
  // A failed clean background: the back buffer is never cleaned.
  const FrameCase c = {"zero", "zero", "bounce", 0, StepNormal};
  SceneFixture fast(200, 150);
  SceneFixture whole(200, 150);
  for (SceneFixture* f : {&fast, &whole}) {
    Configure(*f, c);
    f->s.BgDC = 0;
  }
  for (int frame = 0; frame < 50; ++frame) {
    whole.s.Drawn.MarkAll();
    StepNormal(whole.s);
    StepNormal(fast.s);
    ASSERT_EQ(fast.Pixels(fast.s.PicbackDC), whole.Pixels(whole.s.PicbackDC)) << frame;
    ASSERT_EQ(fast.Pixels(fast.s.BackDC), whole.Pixels(whole.s.BackDC)) << frame;
  }
}

}  // namespace
}  // namespace vantlume
