#include <gtest/gtest.h>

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
