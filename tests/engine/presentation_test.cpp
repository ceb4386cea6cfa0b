// A frame draws its sprites straight onto the presentation surface and
// copies only what changed: the clean background over the last frame's
// sprites, and the changed parts handed to the window. What the screen shows
// must stay what the plain composition gives, drawing into the back buffer
// and copying whole surfaces, whatever the surfaces and however the two
// alternate.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "draw/damage.h"
#include "presets/fireworks.h"
#include "presets/follow_leader.h"
#include "presets/waterfall.h"
#include "scene/mirrors.h"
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
      {100, 4, {{8, 0, 8, 1}, {16, 0, 1, 1}}, "0:8-20 "},  // adjacent columns join
      {100, 4, {{8, 0, 8, 1}, {32, 0, 1, 1}}, "0:8-16 0:32-36 "},
      {100, 4, {{-5, 2, 10, 9}}, "2:0-8 3:0-8 "},               // clipped at the top left
      {99, 3, {{90, 0, 40, 1}}, "0:88-99 "},                      // and at the right edge
      {1100, 2, {{500, 0, 40, 1}}, "0:500-540 "},                 // across a word of columns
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

TEST(DamageMap, AreasAreBandsOfRunsLengthenedWhileTheyWasteLittle) {
  const DamageMap::AreaShape shape{8, 8, 64};
  DamageMap map;
  map.Resize(200, 40);
  std::vector<Rect16> areas;
  map.CollectAreas(shape, areas);
  ASSERT_EQ(areas.size(), 1u);  // everything: the whole map
  EXPECT_EQ(areas[0].Width, 200);
  EXPECT_EQ(areas[0].Height, 40);

  map.Clear();
  map.Mark(10, 2, 20, 3);    // band 0: 8-32
  map.Mark(36, 4, 8, 1);     // 4 pixels further: one run 8-44
  map.Mark(60, 0, 4, 1);     // 16 pixels further: a run of its own
  map.Mark(8, 8, 36, 8);     // band 1, the same span: the first rectangle goes on
  map.Mark(8, 16, 44, 8);    // band 2, 8 wider: 128 pixels wasted, a new one
  map.Mark(150, 20, 10, 1);  // band 2, far from the rest: 148-160
  map.Mark(150, 24, 14, 2);  // band 3, 148-164: 32 pixels wasted, lengthens it
  map.Mark(0, 39, 1, 1);     // the last band, cut at the map's foot
  map.CollectAreas(shape, areas);
  const std::vector<std::vector<int>> expected = {
      {8, 0, 36, 16}, {60, 0, 4, 8}, {8, 16, 44, 8}, {148, 16, 16, 16}, {0, 32, 4, 8}};
  ASSERT_EQ(areas.size(), expected.size());
  for (std::size_t k = 0; k < areas.size(); ++k) {
    EXPECT_EQ((std::vector<int>{areas[k].Left, areas[k].Top, areas[k].Width, areas[k].Height}),
              expected[k])
        << k;
  }
}

TEST(DamageMap, AreasCoverEveryMarkAndStayWithinTheirBound) {
  std::mt19937 pick(5u);
  for (const auto& shape : {DamageMap::AreaShape{8, 8, 384}, DamageMap::AreaShape{1, 0, 0},
                            DamageMap::AreaShape{16, 32, 100000}}) {
    for (int round = 0; round < 20; ++round) {
      DamageMap map;
      map.Resize(397, 283);
      map.Clear();
      const int marks = 1 + static_cast<int>(pick() % 300);
      for (int n = 0; n < marks; ++n) {
        map.Mark(static_cast<int>(pick() % 440) - 32, static_cast<int>(pick() % 320) - 32,
                 1 + static_cast<int>(pick() % 40), 1 + static_cast<int>(pick() % 40));
      }
      std::vector<Rect16> areas;
      map.CollectAreas(shape, areas);
      EXPECT_LE(static_cast<int>(areas.size()), map.MaxAreas(shape.band));
      std::vector<bool> covered(397 * 283, false);
      for (const Rect16& r : areas) {
        ASSERT_TRUE(r.Left >= 0 && r.Top >= 0 && r.Width > 0 && r.Height > 0 &&
                    r.Left + r.Width <= 397 && r.Top + r.Height <= 283);
        for (int y = r.Top; y < r.Top + r.Height; ++y)
          for (int x = r.Left; x < r.Left + r.Width; ++x) covered[y * 397 + x] = true;
      }
      map.ForEachRun([&](int y, int x0, int x1) {
        for (int x = x0; x < x1; ++x) ASSERT_TRUE(covered[y * 397 + x]) << x << "," << y;
      });
    }
  }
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

// Sprites across every edge and corner of the window, a pixel further each
// frame, so that each comes to every offset against the damage columns and
// reaches into the margin of the presentation surface that frames never touch.
void StepAcrossTheEdges(SceneState& s) {
  const int w = static_cast<int>(s.ViewWidth);
  const int h = static_cast<int>(s.ViewHeight);
  const int p = static_cast<int>(s.Presented % 9);
  s.ImageIndex = static_cast<int>(s.Presented / 4 % 3);
  for (int q = -4; q <= 40; q += 4) {
    DrawAt(s, w - 32 + q + p, h / 2 + q);          // the right edge
    DrawAt(s, w / 2 + q, h - 32 + q + p);          // the bottom
    DrawAt(s, -q - p, h / 3 + q);                  // the left
    DrawAt(s, w / 3 + q, -q - p);                  // the top
    DrawAt(s, w - 32 + q + p, h - 32 + q - p);     // the far corner
    DrawAt(s, -q + p, -q - p);                     // the near one
  }
  PresentAndRestore(s);
}

const FrameCase kFrameCases[] = {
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
    {"across the edges", "zero", "none", 0, StepAcrossTheEdges},
};

std::vector<std::uint32_t> PixelsOf(SceneFixture& f, SurfaceHandle h) {
  const Bitmap* b = f.s.Surfaces.Kept(h);
  return b != nullptr ? ContentOf(*b) : std::vector<std::uint32_t>{};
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

// A picture with one colour across the middle of its rows, where the frames
// fill rather than read, from a column and to one that move from row to
// row, of two colours in turn; every fifth row all one colour.
std::uint32_t PictureWithStretches(int x, int y) {
  if (y % 5 == 2) return 0x204060u;
  if (x >= 90 + y % 37 && x < 250 + y % 53) return y % 2 == 0 ? 0x808000u : 0x008080u;
  return test::GradientPicture(x, y);
}

// A scene run twice from the same seed: by the usual composition and by the
// plain one. After each frame of both, the screens and the back buffers must
// be the same, and the screen of the first may have changed only within the
// areas it handed on.
struct Twins {
  SceneFixture fast, plain;
  std::vector<std::uint32_t> before;

  Twins(int w, int h, const FrameCase& c, test::PicturePixel picture = test::GradientPicture)
      : fast(w, h, {}, picture), plain(w, h, {}, picture) {
    Configure(fast, c);
    Configure(plain, c);
    plain.s.ReferenceComposition = true;
    before = PixelsOf(fast, fast.s.PicbackDC);
  }

  void Both(const std::function<void(SceneState&)>& f) {
    f(fast.s);
    f(plain.s);
  }

  ::testing::AssertionResult Same() {
    const std::vector<std::uint32_t> shown = PixelsOf(fast, fast.s.PicbackDC);
    if (shown != PixelsOf(plain, plain.s.PicbackDC)) {
      return ::testing::AssertionFailure() << "the screens differ";
    }
    if (PixelsOf(fast, fast.s.BackDC) != PixelsOf(plain, plain.s.BackDC)) {
      return ::testing::AssertionFailure() << "the back buffers differ";
    }
    if (fast.s.Presented != plain.s.Presented) {
      return ::testing::AssertionFailure() << "presented " << fast.s.Presented << " frames, not "
                                           << plain.s.Presented;
    }
    const Bitmap* screen = fast.s.Surfaces.Target(fast.s.PicbackDC);
    if (screen != nullptr && !ChangesLieIn(before, shown, screen->Width, fast.s.PresentedAreas)) {
      return ::testing::AssertionFailure() << "a change outside the areas the window repaints";
    }
    before = shown;
    return ::testing::AssertionSuccess();
  }
};

std::string Describe(const char* what, int w, int h, int frame) {
  return std::string(what) + " at " + std::to_string(w) + "x" + std::to_string(h) + ", frame " +
         std::to_string(frame);
}

// Each row's longest stretch of one colour, if it is long enough to fill
// rather than copy.
TEST(DamageMap, PlainRunsAreEachRowsLongestStretchOfOneColour) {
  Bitmap b;
  b.Width = 200;
  b.Height = 4;
  b.Pixels.assign(200 * 4, 7);  // row 0: all one colour
  for (int x = 0; x < 200; ++x) b.Pixels[200 + x] = static_cast<std::uint32_t>(x);  // row 1: none
  for (int x = 0; x < 80; ++x) b.Pixels[400 + x] = 1;      // row 2: 80 of 1, then 120 of 7
  for (int x = 0; x < 200; x += 2) b.Pixels[600 + x] = 9;  // row 3: stripes
  const std::vector<PlainRun> runs = PlainRunsOf(b);
  ASSERT_EQ(runs.size(), 4u);
  const auto text = [](const PlainRun& r) {
    return std::to_string(r.From) + "-" + std::to_string(r.To) + ":" + std::to_string(r.Colour);
  };
  EXPECT_EQ(text(runs[0]), "0-200:7");
  EXPECT_EQ(runs[1].To - runs[1].From, 0);
  EXPECT_EQ(text(runs[2]), "80-200:7");
  EXPECT_EQ(runs[3].To - runs[3].From, 0);
}

// Runs the case for `frames` frames on both compositions, expecting the same
// pictures after each, and the buffers still kept as the background picture.
void ExpectSameFrames(int w, int h, const FrameCase& c, int frames,
                      test::PicturePixel picture = test::GradientPicture) {
  Twins t(w, h, c, picture);
  for (int frame = 0; frame < frames; ++frame) {
    const std::string what = Describe(c.name, w, h, frame);
    t.Both(c.step);
    ASSERT_TRUE(t.Same()) << what;
    ASSERT_EQ(t.fast.Pixels(t.fast.s.BackDC), t.fast.Pixels(t.fast.s.BgDC)) << what;
  }
  // Known to be the clean background all along, neither buffer took
  // full-screen pixels of its own: both are still the background picture.
  for (SurfaceHandle h : {t.fast.s.BackDC, t.fast.s.BgDC}) {
    EXPECT_NE(t.fast.s.Surfaces.Kept(h)->KeptAs, nullptr) << Describe(c.name, w, h, frames);
  }
}

TEST(Presentation, FramesShowWhatThePlainCompositionShows) {
  // A width that is no whole number of columns, a small dense window, and
  // one wider than the picture, whose rows end in a long stretch of black.
  const struct { int w, h; } sizes[] = {{397, 283}, {150, 100}, {900, 90}};
  for (const auto& z : sizes) {
    for (const FrameCase& c : kFrameCases) {
      ExpectSameFrames(z.w, z.h, c, 300);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(Presentation, FramesShowWhatThePlainCompositionShowsOverAnyPicture) {
  // A screen taller than the picture, whose last rows are all black, and a
  // picture with one colour across the middle of its rows, where the frames
  // fill rather than read; sprites falling, gathering, in rows across the
  // window and over every edge.
  const struct {
    int w, h;
    test::PicturePixel picture;
  } sizes[] = {{160, 1100, test::GradientPicture}, {397, 283, PictureWithStretches}};
  for (const auto& z : sizes) {
    for (const FrameCase& c : {kFrameCases[0], kFrameCases[3], kFrameCases[8], kFrameCases[10]}) {
      ExpectSameFrames(z.w, z.h, c, 150, z.picture);
      if (HasFatalFailure()) return;
    }
  }
}

TEST(Presentation, SwitchingCompositionsBetweenFramesStaysExact) {
  SurfaceHandle bg = 0;  // the clean background of the scene in hand
  const struct {
    const char* what;
    // Before frame n: done to the usual scene only, or to both.
    std::function<void(SceneState&, int)> fastOnly, both;
  } cases[] = {
      {"the plain composition asked for now and then",
       [](SceneState& s, int n) { s.ReferenceComposition = (n * n + n / 5) % 7 < 3; }, nullptr},
      {"no clean background for a while",
       nullptr,
       [&](SceneState& s, int n) {
         if (n == 40) bg = s.BgDC;
         if (n >= 40 && n < 70) s.BgDC = 0;
         if (n == 70) s.BgDC = bg;
       }},
      {"start-up's restore and presentation between frames",
       nullptr,
       [](SceneState& s, int n) {
         if (n % 11 != 5) return;
         RestoreBackground(s);
         PresentFrame(s);
       }},
      {"a frame ended by a presentation, then a restore",
       nullptr,
       [](SceneState& s, int n) {
         if (n % 13 != 3) return;
         DrawAt(s, s.PosX[1] + 40, s.PosY[1]);
         DrawAt(s, s.ViewWidth - 20, s.PosY[2]);
         PresentFrame(s);
         DrawAt(s, s.PosX[3], s.ViewHeight - 9);  // on top of the presented sprites
         RestoreBackground(s);
       }},
      {"a mask wider than the sheet for a while, so the two clip apart",
       nullptr,
       [](SceneState& s, int n) {
         if (n == 40) {
           const Bitmap* sheet = s.Surfaces.Kept(s.SpriteRec.SheetDC);
           std::vector<std::uint32_t> px(static_cast<std::size_t>(sheet->Width + 8) * sheet->Height,
                                         0);
           const SurfaceHandle wide =
               s.Surfaces.CreatePicture(sheet->Width + 8, sheet->Height, px.data());
           MakeMask(s.Surfaces, wide, s.SpriteRec.SheetDC);
           s.SpriteRec.MaskDC = wide;
         }
         if (n == 70) s.SpriteRec.MaskDC = s.PicmaskDC;
       }},
      {"frames with more draws than wait to be made together",
       nullptr,
       [](SceneState& s, int n) {
         if (n % 17 != 9) return;
         for (int k = 0; k < 5000; ++k) DrawAt(s, (k * 37) % 420 - 20, (k * 11) % 300 - 10);
         PresentAndRestore(s);
       }},
      {"a frame restored away before its presentation",
       nullptr,
       [](SceneState& s, int n) {
         if (n % 13 != 7) return;
         DrawAt(s, s.PosX[1] + 40, s.PosY[1]);
         RestoreBackground(s);
         DrawAt(s, s.PosX[2], s.PosY[2] + 40);
         PresentFrame(s);
       }},
  };
  const FrameCase modes[] = {
      {"strange", "strange", "bounce", 0, StepNormal},
      {"across the edges", "zero", "none", 0, StepAcrossTheEdges},
  };
  for (const auto& c : cases) {
    for (const FrameCase& m : modes) {
      Twins t(397, 283, m);
      for (int frame = 0; frame < 150; ++frame) {
        const std::string what = std::string(c.what) + ", " + Describe(m.name, 397, 283, frame);
        if (c.fastOnly) c.fastOnly(t.fast.s, frame);
        if (c.both) {
          c.both(t.fast.s, frame);
          c.both(t.plain.s, frame);
        }
        ASSERT_TRUE(t.Same()) << what << ", before it";
        t.Both(m.step);
        ASSERT_TRUE(t.Same()) << what;
      }
    }
  }
}

// Where the display reads frames from several blocks of memory in turn,
// each frame drawn straight into the next block, which lacks what changed
// since it last held the frame: the frames still show what the plain
// composition shows, with the plain composition asked for now and then too.
TEST(Presentation, FramesDrawnInBlocksTakenInTurnShowWhatThePlainCompositionShows) {
  const FrameCase modes[] = {
      {"strange", "strange", "bounce", 0, StepNormal},
      {"across the edges", "zero", "none", 0, StepAcrossTheEdges},
  };
  for (const int count : {1, 2, 3}) {
    for (const bool plainNowAndThen : {false, true}) {
      for (const FrameCase& m : modes) {
        std::vector<std::vector<std::uint32_t>> blocks;  // outlives the scene drawing in them
        Twins t(397, 283, m);
        // Memory the display lends first holds anything in the frames' part,
        // of another top byte too; only the margin is the saver's already.
        std::vector<std::uint32_t> first = PixelsOf(t.fast, t.fast.s.PicbackDC);
        const int stride = 397 + 7;
        for (int y = 0; y < 283; ++y)
          for (int x = 0; x < 397; ++x)
            first[y * stride + x] = 0x00102030u * static_cast<std::uint32_t>(x + y);
        std::vector<DamageMap> lacks(static_cast<std::size_t>(count));
        for (int i = 0; i < count; ++i) {
          blocks.push_back(first);
          lacks[i].Resize(397, 283);
          lacks[i].Clear();
        }
        MoveFrameMemory(t.fast.s, blocks[0].data(), lacks[0]);
        for (int frame = 0; frame < 150; ++frame) {
          const std::string what = std::to_string(count) + " blocks" +
                                   (plainNowAndThen ? ", the plain composition now and then, " : ", ") +
                                   Describe(m.name, 397, 283, frame);
          const int block = frame % count;
          MoveFrameMemory(t.fast.s, blocks[block].data(), lacks[block]);
          ASSERT_EQ(t.fast.s.Surfaces.Kept(t.fast.s.PicbackDC)->Pixels.data(), blocks[block].data());
          if (plainNowAndThen) t.fast.s.ReferenceComposition = frame % 7 < 2;
          t.Both(m.step);
          ASSERT_TRUE(t.Same()) << what;
          for (int i = 0; i < count; ++i) {
            if (i == block) {
              lacks[i].Clear();
              continue;
            }
            for (const Rect16& r : t.fast.s.PresentedAreas) lacks[i].Mark(r.Left, r.Top, r.Width, r.Height);
          }
        }
      }
    }
  }
}

TEST(Presentation, FramesDrawOnTheScreenOnlyWhenThatIsExact) {
  using Target = SceneState::FrameTarget;
  const struct {
    const char* what;
    std::function<void(SceneState&)> set;
    Target expected;
  } cases[] = {
      {"as start-up builds it", [](SceneState&) {}, Target::Screen},
      {"the plain composition asked for", [](SceneState& s) { s.ReferenceComposition = true; },
       Target::BackBuffer},
      {"no clean background", [](SceneState& s) { s.BgDC = 0; }, Target::BackBuffer},
      {"the clean background is the back buffer", [](SceneState& s) { s.BgDC = s.BackDC; },
       Target::BackBuffer},
      {"the back buffer is the screen", [](SceneState& s) { s.BackDC = s.PicbackDC; },
       Target::BackBuffer},
      {"a narrower clean background",
       [](SceneState& s) {
         const int w = static_cast<int>(s.ViewWidth) - 10, h = static_cast<int>(s.ViewHeight);
         std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h, 0x123456);
         s.BgDC = s.Surfaces.CreatePicture(w, h, px.data());
       },
       Target::BackBuffer},
      {"a screen lower than the window",
       [](SceneState& s) {
         const int w = static_cast<int>(s.ViewWidth) + 7, h = static_cast<int>(s.ViewHeight) - 3;
         std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h, 0x654321);
         s.PicbackDC = s.Surfaces.CreatePicture(w, h, px.data());
       },
       Target::BackBuffer},
      {"sprites taken from the screen",
       [](SceneState& s) { s.SpriteRec.SheetDC = s.PicbackDC; }, Target::BackBuffer},
      {"sprites taken from the back buffer as the frame changes it",
       [](SceneState& s) {
         // A clean background black but for the left half of the first
         // cell, and a mask of all ones: a draw near the corner carries
         // colour into the rest of the cell it draws from.
         const int w = static_cast<int>(s.ViewWidth), h = static_cast<int>(s.ViewHeight);
         std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h, 0);
         for (int y = 0; y < 32; ++y)
           for (int x = 0; x < 16; ++x) px[y * w + x] = 0x30C050;
         s.BgDC = s.Surfaces.CreatePicture(w, h, px.data());
         s.Drawn.MarkAll();
         RestoreBackground(s);
         std::fill(px.begin(), px.end(), 0xFFFFFF);
         s.SpriteRec.SheetDC = s.BackDC;
         s.SpriteRec.MaskDC = s.Surfaces.CreatePicture(w, h, px.data());
       },
       Target::BackBuffer},
      {"a back buffer drawn on and never restored",
       [](SceneState& s) {
         DrawAt(s, 10, 10);
         PresentFrame(s);
       },
       Target::BackBuffer},
  };
  const FrameCase edges = {"across the edges", "zero", "none", 0, StepAcrossTheEdges};
  for (const auto& c : cases) {
    Twins t(201, 150, edges);
    t.Both(c.set);
    t.before = PixelsOf(t.fast, t.fast.s.PicbackDC);  // the screen may be a new one
    ASSERT_TRUE(t.Same()) << c.what;
    OpenFrame(t.fast.s);
    EXPECT_EQ(t.fast.s.Drawing, c.expected) << c.what;
    for (int frame = 0; frame < 40; ++frame) {
      t.Both(frame % 2 == 0 ? StepAcrossTheEdges : StepNormal);
      ASSERT_TRUE(t.Same()) << c.what << ", frame " << frame;
    }
  }
}

TEST(Presentation, SpritesOfEveryShapeShowAsInThePlainComposition) {
  // A frame notes only the box of what each draw can change: a pixel whose
  // mask is all ones and whose sheet colour is black, and nothing else. A box
  // too small would leave part of a sprite behind on the screen.
  using Pixels = std::vector<std::uint32_t>;
  static constexpr std::uint32_t kWhite = 0xFFFFFF;
  const struct {
    const char* what;
    int sheetW, maskH;
    bool makeMask;  // the mask made from the sheet, as start-up makes it
    std::function<void(Pixels& sheet, Pixels& mask, int w)> paint;
  } cases[] = {
      {"opaque pixels in the corners of the cells", 96, 32, true,
       [](Pixels& sheet, Pixels&, int w) {
         for (int cell = 0; cell < 3; ++cell) {
           sheet[cell * 32] = 0x102030;
           sheet[31 * w + cell * 32 + 31] = 0x302010;
         }
       }},
      {"black painted where the mask is not all ones", 96, 32, false,
       [](Pixels&, Pixels& mask, int w) {
         std::fill(mask.begin(), mask.end(), kWhite);
         for (int cell = 0; cell < 3; ++cell) {
           mask[29 * w + cell * 32 + 3] = 0;
           mask[2 * w + cell * 32 + 28] = 0xFFFF00;
         }
       }},
      {"colours laid over where the mask is all ones", 96, 32, false,
       [](Pixels& sheet, Pixels& mask, int w) {
         std::fill(mask.begin(), mask.end(), kWhite);
         for (int cell = 0; cell < 3; ++cell) {
           sheet[1 * w + cell * 32 + 1] = 0x000001;
           sheet[17 * w + cell * 32 + 30] = 0x800000;
         }
       }},
      {"cells with nothing to draw", 96, 32, true,
       [](Pixels& sheet, Pixels&, int) { std::fill(sheet.begin(), sheet.end(), 0); }},
      {"a sheet that ends inside its last cell", 80, 32, true,
       [](Pixels& sheet, Pixels&, int w) {
         sheet[0 * w + 79] = 0x00FF00;
         sheet[31 * w + 64] = 0x0000FF;
       }},
      {"a mask of another size", 96, 40, true, [](Pixels&, Pixels&, int) {}},
  };
  const FrameCase edges = {"across the edges", "zero", "none", 0, StepAcrossTheEdges};
  for (const auto& c : cases) {
    Twins t(150, 100, edges);
    Pixels sheet(static_cast<std::size_t>(c.sheetW) * 32, 0);
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < c.sheetW; ++x) sheet[y * c.sheetW + x] = test::TestSheet()[y * 96 + x];
    Pixels mask(static_cast<std::size_t>(c.sheetW) * c.maskH, 0);
    c.paint(sheet, mask, c.sheetW);
    t.Both([&](SceneState& s) {
      s.PicspriteDC = s.Surfaces.CreatePicture(c.sheetW, 32, sheet.data());
      s.PicmaskDC = s.Surfaces.CreatePicture(c.sheetW, c.maskH, mask.data());
      InitSprite(s);
      if (c.makeMask) MakeMask(s.Surfaces, s.PicmaskDC, s.PicspriteDC);
    });
    for (int frame = 0; frame < 60; ++frame) {
      if (frame == 30) {
        // The sheet changed in place between two frames of the same cell:
        // the cells reach further from now on.
        t.Both([](SceneState& s) {
          for (int x = 0; x < 96; x += 32) SetPixel(s.Surfaces, s.PicspriteDC, x + 31, 0, 0x0000FF);
          MakeMask(s.Surfaces, s.PicmaskDC, s.PicspriteDC);
        });
      }
      t.Both(StepAcrossTheEdges);
      ASSERT_TRUE(t.Same()) << c.what << ", frame " << frame;
    }
  }
}

// Many sprites on a few places, of one cell and of others drawn between
// them on the same place, as the black hole's centre and strange
// attraction's knots gather them; two places over the window's edges. The
// places move a pixel a frame and the cells change now and then.
void StepOnFewPlaces(SceneState& s) {
  const double w = s.ViewWidth;
  const double h = s.ViewHeight;
  const double p = static_cast<double>(s.Presented % 13);
  const double places[][2] = {
      {w / 2 + p, h / 2}, {w / 3, h / 4 + p}, {-9 + p, h / 2}, {w - 20 - p, h - 25 + p}};
  for (int k = 0; k < 48; ++k) {
    s.ImageIndex = k % 5 == 2 ? 1 + static_cast<int>(s.Presented % 2)
                              : static_cast<int>(s.Presented / 7 % 3);
    DrawAt(s, places[k % 4][0], places[k % 4][1]);
  }
  PresentAndRestore(s);
}

// Elements on the kaleidoscope's centre lines, where its copies land on the
// elements and on each other, and at the centre, where all four meet; they
// move along the lines a pixel a frame.
void StepOnTheCentreLines(SceneState& s) {
  const double cx = static_cast<float>(s.ViewWidth / 2);
  const double cy = static_cast<float>(s.ViewHeight / 2);
  const int p = static_cast<int>(s.Presented % 40);
  s.ImageIndex = static_cast<int>(s.Presented / 9 % 3);
  for (int i = 1; i <= s.ElementCount; ++i) {
    const double along = (i * 7 + p) % 200 - 100;
    s.PosX[i] = i % 3 == 0 ? cx + along : cx;  // on the horizontal line
    s.PosY[i] = i % 3 == 1 ? cy + along : cy;  // on the vertical one; the rest at the centre
    DrawAt(s, s.PosX[i], s.PosY[i]);
  }
  DrawMirrors(s);
  PresentAndRestore(s);
}

TEST(Presentation, SpritesDrawnOverByTheSameCellShowAsInThePlainComposition) {
  // A draw that a later one of the same cell at the same place draws over
  // changes no pixel of the frame, so a composition may leave it out; but
  // where the mask keeps colour bits that the sheet sets, the second draw
  // changes the first one's pixels again (two such draws cancel). Likewise
  // a sprite's pixel whose mask has no colour bits takes the sheet's colour
  // whatever lies beneath, but where it keeps some, what lies beneath (the
  // background, or the last frame's sprite not yet put back) shows through.
  using Pixels = std::vector<std::uint32_t>;
  const struct {
    const char* what;
    void (*mask)(Pixels& mask, const Pixels& sheet);
  } masks[] = {
      {"the mask made from the sheet", nullptr},
      {"a mask of all ones",
       [](Pixels& mask, const Pixels&) { std::fill(mask.begin(), mask.end(), 0xFFFFFFu); }},
      {"a mask of all ones on one coloured pixel of each cell",
       [](Pixels& mask, const Pixels& sheet) {
         for (std::size_t i = 0; i < mask.size(); ++i) mask[i] = sheet[i] == 0 ? 0xFFFFFFu : 0;
         for (int cell = 0; cell < 3; ++cell) mask[12 * 96 + cell * 32 + 15] = 0xFFFFFFu;
       }},
      {"a mask keeping a few colour bits on every third row of the coloured pixels",
       [](Pixels& mask, const Pixels& sheet) {
         for (std::size_t i = 0; i < mask.size(); ++i) {
           mask[i] = sheet[i] == 0 ? 0xFFFFFFu : i / 96 % 3 == 0 ? 0x0F0F0Fu : 0;
         }
       }},
  };
  const FrameCase steps[] = {
      {"many sprites on few places", "zero", "none", 0, StepOnFewPlaces},
      {"the kaleidoscope's copies on its centre lines", "zero", "none", 0, StepOnTheCentreLines},
  };
  for (const auto& m : masks) {
    for (const FrameCase& c : steps) {
      Twins t(397, 283, c);
      const Pixels sheet = test::TestSheet();
      Pixels mask(sheet.size(), 0);
      if (m.mask != nullptr) m.mask(mask, sheet);
      t.Both([&](SceneState& s) {
        s.PicmaskDC = s.Surfaces.CreatePicture(96, 32, mask.data());
        InitSprite(s);
        if (m.mask == nullptr) MakeMask(s.Surfaces, s.PicmaskDC, s.PicspriteDC);
      });
      for (int frame = 0; frame < 80; ++frame) {
        t.Both(c.step);
        ASSERT_TRUE(t.Same()) << m.what << ", " << Describe(c.name, 397, 283, frame);
      }
    }
  }
}

TEST(Presentation, AFrameHandsOnLittleMoreThanWhatItChanged) {
  // One sprite of the test sheet, a 16 x 16 square at (8, 8) of its cell,
  // frame after frame: the areas hold the square's last and new places,
  // rounded out to 4-pixel columns and 8-row bands, and no more.
  const struct {
    std::vector<std::pair<int, int>> at;  // where the frame draws
    int most;                             // pixels the areas may cover
  } frames[] = {
      {{{100, 50}}, 16 * 24},             // x 108-124, bands 56-80
      {{{103, 52}}, 20 * 24},             // and 111-127 (108-128), 60-76
      {{}, 20 * 24},                      // only the last place
      {{}, 0},                            // nothing at all
      {{{10, 10}, {200, 150}}, 20 * 24 + 16 * 24},  // 18-34 (16-36), 208-224
  };
  SceneFixture f(320, 240);
  for (std::size_t n = 0; n < std::size(frames); ++n) {
    for (const auto& [x, y] : frames[n].at) DrawAt(f.s, x, y);
    PresentAndRestore(f.s);
    int covered = 0;
    for (const Rect16& r : f.s.PresentedAreas) covered += r.Width * r.Height;
    EXPECT_LE(covered, frames[n].most) << "frame " << n;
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
  whole.s.ReferenceComposition = true;
  for (int frame = 0; frame < 50; ++frame) {
    StepNormal(whole.s);
    StepNormal(fast.s);
    ASSERT_EQ(fast.Pixels(fast.s.PicbackDC), whole.Pixels(whole.s.PicbackDC)) << frame;
    ASSERT_EQ(fast.Pixels(fast.s.BackDC), whole.Pixels(whole.s.BackDC)) << frame;
  }
}

}  // namespace
}  // namespace vantlume
