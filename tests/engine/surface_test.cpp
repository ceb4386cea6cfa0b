#include <gtest/gtest.h>

#include <functional>

#include "draw/damage.h"
#include "draw/memcode.h"
#include "draw/surface.h"

namespace vantlume {
namespace {

SurfaceHandle Filled(SurfaceTable& t, int w, int h, std::uint32_t rgb) {
  std::vector<std::uint32_t> px(static_cast<std::size_t>(w) * h, rgb);
  return t.CreatePicture(w, h, px.data());
}

TEST(Surface, RasterOperationsCombineColourBits) {
  const struct { RasterOp op; std::uint32_t target, source, result; } cases[] = {
      {RasterOp::SrcCopy, 0x123456, 0xABCDEF, 0xABCDEF},
      {RasterOp::SrcAnd, 0xF0F0F0, 0x3C3C3C, 0x303030},
      {RasterOp::SrcInvert, 0xF0F0F0, 0x3C3C3C, 0xCCCCCC},
      {RasterOp::SrcInvert, 0x808080, 0x000000, 0x808080},
  };
  for (const auto& c : cases) {
    SurfaceTable t;
    const SurfaceHandle dst = Filled(t, 4, 4, c.target);
    const SurfaceHandle src = Filled(t, 4, 4, c.source);
    BitBlt(t, dst, 0, 0, 4, 4, src, 0, 0, c.op);
    // Stored as 0xFFRRGGBB; read at the interface as 0x00BBGGRR.
    EXPECT_EQ(t.Target(dst)->Pixels[5], c.result | kOpaqueBlack) << static_cast<int>(c.op);
  }
}

TEST(Surface, CopiesAreClippedAgainstBothSurfaces) {
  SurfaceTable t;
  const SurfaceHandle dst = Filled(t, 10, 10, 0);
  const SurfaceHandle src = Filled(t, 4, 4, 0xFFFFFF);
  const struct { int x, y, sx, sy; int painted; } cases[] = {
      {0, 0, 0, 0, 16},  {-2, -1, 0, 0, 6}, {8, 8, 0, 0, 4},
      {0, 0, 2, 3, 2},   {0, 0, -1, 0, 12}, {20, 0, 0, 0, 0}, {0, 0, 4, 0, 0}};
  for (const auto& c : cases) {
    std::fill(t.Target(dst)->Pixels.begin(), t.Target(dst)->Pixels.end(), kOpaqueBlack);
    BitBlt(t, dst, c.x, c.y, 4, 4, src, c.sx, c.sy, RasterOp::SrcCopy);
    int painted = 0;
    for (std::uint32_t p : t.Target(dst)->Pixels) painted += (p & kColourBits) != 0;
    EXPECT_EQ(painted, c.painted) << c.x << "," << c.y << " from " << c.sx << "," << c.sy;
  }
}

TEST(Surface, NullSurfaceDrawsNothingAndPixelsUseBgrOrder) {
  SurfaceTable t;
  const SurfaceHandle s = Filled(t, 2, 2, 0x112233);
  BitBlt(t, 0, 0, 0, 2, 2, s, 0, 0, RasterOp::SrcCopy);
  BitBlt(t, s, 0, 0, 2, 2, 0, 0, 0, RasterOp::SrcCopy);
  EXPECT_EQ(GetPixel(t, s, 0, 0), 0x332211u);
  SetPixel(t, s, 1, 1, 0x0000FF);  // pure red as 0x00BBGGRR
  EXPECT_EQ(t.Target(s)->Pixels[3], 0xFFFF0000u);
  EXPECT_EQ(GetPixel(t, 0, 0, 0), 0xFFFFFFFFu);
  EXPECT_EQ(GetPixel(t, s, 2, 0), 0xFFFFFFFFu);
  SetPixel(t, 0, 0, 0, 0xFFFFFF);  // no effect, no crash
}

// A picture kept in lent memory draws there; a copy of its pixels is a
// bitmap of its own; releasing it leaves the memory to its owner (a freed
// or shared block would show under the sanitizers).
TEST(Surface, PictureInLentMemoryDrawsThereAndCopiesDoNot) {
  SurfaceTable t;
  std::vector<std::uint32_t> lent(3 * 2, 0x5A5A5A5Au);
  const std::uint32_t start[6] = {1, 2, 3, 4, 5, 6};
  const SurfaceHandle s = t.CreatePictureIn(3, 2, start, lent.data());
  ASSERT_NE(s, 0u);
  EXPECT_EQ(t.Target(s)->Pixels.data(), lent.data());
  EXPECT_EQ(lent, (std::vector<std::uint32_t>{0xFF000001u, 0xFF000002u, 0xFF000003u, 0xFF000004u,
                                              0xFF000005u, 0xFF000006u}));
  SetPixel(t, s, 2, 1, 0x0000FF);
  EXPECT_EQ(lent[5], 0xFFFF0000u);

  Bitmap copy = *t.Target(s);
  EXPECT_NE(copy.Pixels.data(), lent.data());
  copy.Pixels[0] = 0;
  EXPECT_EQ(lent[0], 0xFF000001u);

  t.ReleasePicture(s);
  EXPECT_EQ(lent[5], 0xFFFF0000u);
}

// A surface kept as a backdrop (a picture at its top-left corner over one
// colour) must read, copy and draw exactly as the same pixels held in full,
// and keep no pixels of its own until something draws on it.
TEST(Surface, KeptSurfacesActAsTheirPixelsInFull) {
  constexpr int kW = 7, kH = 5;
  constexpr std::uint32_t kFill = 0x0000FF;
  // A 3 x 2 picture over the fill, one of its own pixels the fill's colour.
  std::vector<std::uint32_t> picture(kW * kH, kFill);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x) picture[y * kW + x] = 0x101010u * (y * 3 + x + 1);
  picture[1 * kW + 0] = kFill;
  // Both tables hold the picture (handle 1) and a patterned surface (2); in
  // the first, 3 is a new surface kept as a copy of the picture, in the
  // second the same copy in full.
  struct Tables {
    SurfaceTable kept, full;
    SurfaceHandle k = 0, f = 0;
    SurfaceHandle Both(const std::function<SurfaceHandle(SurfaceTable&)>& make) {
      const SurfaceHandle a = make(kept), b = make(full);
      EXPECT_EQ(a, b);
      return a;
    }
  };
  const auto start = [&](Tables& t) {
    t.Both([&](SurfaceTable& s) { return s.CreatePicture(kW, kH, picture.data()); });
    std::vector<std::uint32_t> pattern(kW * kH);
    for (std::size_t i = 0; i < pattern.size(); ++i) pattern[i] = 0x030507u * i;
    t.Both([&](SurfaceTable& s) { return s.CreatePicture(kW, kH, pattern.data()); });
    t.k = t.kept.CreateContext();
    t.kept.Select(t.k, t.kept.CreateBitmap(kW, kH));
    CopyAsBackdrop(t.kept, t.k, 1, kW, kH);
    t.f = t.full.CreatePicture(kW, kH, picture.data());
    EXPECT_EQ(t.k, t.f);
  };
  const struct {
    const char* what;
    std::function<void(SurfaceTable&, SurfaceHandle kept)> act;
    bool stillKept;
  } cases[] = {
      {"as made", [](SurfaceTable&, SurfaceHandle) {}, true},
      {"copied in part onto another",
       [](SurfaceTable& s, SurfaceHandle k) {
         BitBlt(s, 2, 1, 0, 5, 4, k, 2, 1, RasterOp::SrcCopy);
         BitBlt(s, 2, -2, 3, 4, 4, k, 0, 0, RasterOp::SrcCopy);
       },
       true},
      {"copied whole onto a new surface, which is drawn on after",
       [](SurfaceTable& s, SurfaceHandle k) {
         const SurfaceHandle n = s.CreateContext();
         s.Select(n, s.CreateBitmap(kW, kH));
         BitBlt(s, n, 0, 0, kW, kH, k, 0, 0, RasterOp::SrcCopy);
         EXPECT_EQ(s.Kept(n)->KeptAs, s.Kept(k)->KeptAs);
         SetPixel(s, n, 1, 1, 0x00FF00);
         BitBlt(s, 2, 0, 0, kW, kH, n, 0, 0, RasterOp::SrcCopy);
       },
       true},
      {"its changed parts copied",
       [](SurfaceTable& s, SurfaceHandle k) {
         DamageMap damage;
         damage.Resize(kW, kH);
         damage.Clear();
         damage.Mark(1, 0, 6, 2);
         damage.Mark(0, 3, 2, 1);
         CopyDamage(s, 2, k, kW, kH, damage);
         // And the stretches of one colour filled rather than read.
         const std::vector<PlainRun> plain = PlainRunsOf(*s.Kept(k));
         damage.Mark(4, 4, 3, 1);
         CopyDamage(s, 2, k, kW, kH, damage, &plain);
       },
       true},
      {"combined into another", [](SurfaceTable& s, SurfaceHandle k) {
         BitBlt(s, 2, 0, 0, kW, kH, k, 0, 0, RasterOp::SrcInvert);
         BitBlt(s, 2, 1, 1, kW, kH, k, 0, 0, RasterOp::SrcAnd);
       },
       false},
      {"drawn on", [](SurfaceTable& s, SurfaceHandle k) { SetPixel(s, k, 6, 4, 0x00FF00); }, false},
      {"copied onto in part",
       [](SurfaceTable& s, SurfaceHandle k) { BitBlt(s, k, 2, 1, 3, 3, 2, 0, 0, RasterOp::SrcCopy); },
       false},
      {"copied onto whole from a surface in full",
       [](SurfaceTable& s, SurfaceHandle k) { BitBlt(s, k, 0, 0, kW, kH, 2, 0, 0, RasterOp::SrcCopy); },
       false},
      {"copied onto itself", [](SurfaceTable& s, SurfaceHandle k) {
         BitBlt(s, k, 1, 0, kW, kH, k, 0, 0, RasterOp::SrcCopy);
       },
       false},
  };
  for (const auto& c : cases) {
    Tables t;
    start(t);
    const Backdrop& backdrop = *t.kept.Kept(t.k)->KeptAs;
    EXPECT_EQ(backdrop.Width, 3);
    EXPECT_EQ(backdrop.Height, 2);
    EXPECT_TRUE(t.kept.Kept(t.k)->Pixels.empty());
    c.act(t.kept, t.k);
    c.act(t.full, t.f);
    for (SurfaceHandle h : {SurfaceHandle{1}, SurfaceHandle{2}, t.k}) {
      EXPECT_EQ(ContentOf(*t.kept.Kept(h)), ContentOf(*t.full.Kept(h))) << c.what << ", surface " << h;
      for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
          EXPECT_EQ(GetPixel(t.kept, h, x, y), GetPixel(t.full, h, x, y)) << c.what << " " << x << "," << y;
    }
    EXPECT_EQ(t.kept.Kept(t.k)->KeptAs != nullptr, c.stillKept) << c.what;
    // Its pixels in full, when asked for, in the memory set aside for them.
    const std::uint32_t* aside = t.kept.Kept(t.k)->Pixels.data();
    EXPECT_EQ(t.kept.Target(t.k)->Pixels, t.full.Target(t.f)->Pixels) << c.what;
    EXPECT_EQ(t.kept.Kept(t.k)->KeptAs, nullptr);
    if (c.stillKept) {
      EXPECT_EQ(t.kept.Target(t.k)->Pixels.data(), aside) << c.what;
    }
  }
}

TEST(Surface, BackdropIsTheLeastBlockOutsideWhichOneColourReigns) {
  const struct {
    const char* what;
    int w, h;
    std::vector<std::pair<int, int>> marks;  // pixels of another colour
    int targetW;                             // the target's width
    int keptW, keptH;                        // -1: not kept, copied in full
  } cases[] = {
      {"all one colour", 5, 4, {}, 5, 0, 0},
      {"one pixel at the near corner", 5, 4, {{0, 0}}, 5, 1, 1},
      {"at the far corner the fill is the other colour", 5, 4, {{4, 3}}, 5, 5, 4},
      {"the widest row decides the width", 6, 5, {{1, 3}, {4, 0}, {0, 1}}, 6, 5, 4},
      {"a target of another size", 5, 4, {{1, 1}}, 4, -1, -1},
  };
  for (const auto& c : cases) {
    SurfaceTable t;
    std::vector<std::uint32_t> px(static_cast<std::size_t>(c.w) * c.h, 0x222222);
    for (const auto& [x, y] : c.marks) px[static_cast<std::size_t>(y) * c.w + x] = 0x777777;
    const SurfaceHandle from = t.CreatePicture(c.w, c.h, px.data());
    const SurfaceHandle to = t.CreateContext();
    t.Select(to, t.CreateBitmap(c.targetW, c.h));
    CopyAsBackdrop(t, to, from, c.w, c.h);
    const Bitmap& b = *t.Kept(to);
    if (c.keptW < 0) {
      EXPECT_EQ(b.KeptAs, nullptr) << c.what;
    } else {
      ASSERT_NE(b.KeptAs, nullptr) << c.what;
      EXPECT_EQ(b.KeptAs->Width, c.keptW) << c.what;
      EXPECT_EQ(b.KeptAs->Height, c.keptH) << c.what;
    }
    for (int y = 0; y < c.h; ++y)
      for (int x = 0; x < c.targetW; ++x)
        EXPECT_EQ(GetPixel(t, to, x, y), GetPixel(t, from, x, y)) << c.what << " " << x << "," << y;
  }
}

TEST(MemCodeFactory, RecordsEveryCallAndReleasesThemAll) {
  SurfaceTable t;
  MemCode mem;
  const SurfaceHandle a = CreateMemDC(t, mem, 0, 8, 4);
  const SurfaceHandle failed = CreateMemDC(t, mem, 0, 0, 4);  // no bitmap of width 0
  const SurfaceHandle b = CreateMemDC(t, mem, 0, 3, 3);
  EXPECT_NE(a, 0u);
  EXPECT_EQ(failed, 0u);
  EXPECT_NE(b, 0u);
  EXPECT_EQ(mem.MemCount, 3);
  ASSERT_EQ(mem.MemDCs.size(), 3u);
  EXPECT_EQ(mem.MemDCs[0], a);
  EXPECT_NE(mem.MemDCs[1], 0u);  // the context stays on record
  EXPECT_EQ(mem.MemBitmaps[1], 0u);
  EXPECT_EQ(mem.MemDCs[2], b);
  EXPECT_EQ(mem.MemOldObjects, (std::vector<BitmapHandle>{0, 0, 0}));
  EXPECT_EQ(t.Target(a)->Width, 8);
  EXPECT_EQ(GetPixel(t, a, 7, 3), 0u);  // a new surface is black

  ReleaseMemDCs(t, mem);
  EXPECT_EQ(mem.MemCount, 0);
  EXPECT_TRUE(mem.MemDCs.empty());
  EXPECT_EQ(t.LiveContexts(), 0);
  EXPECT_EQ(t.LiveBitmaps(), 0);
  EXPECT_EQ(t.Target(a), nullptr);
}

}  // namespace
}  // namespace vantlume
