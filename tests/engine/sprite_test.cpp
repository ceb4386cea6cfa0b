#include <gtest/gtest.h>

#include "scene_fixture.h"

namespace vantlume {
namespace {

using test::SceneFixture;

// Pixels of the back buffer that differ from the clean background.
int ChangedPixels(SceneFixture& f) {
  const auto& back = f.Pixels(f.s.BackDC);
  const auto& bg = f.Pixels(f.s.BgDC);
  int n = 0;
  for (std::size_t i = 0; i < back.size(); ++i) n += back[i] != bg[i];
  return n;
}

TEST(Sprite, RecordAndMaskAreBuiltFromTheSheet) {
  SceneFixture f;
  const SpriteRecord& r = f.s.SpriteRec;
  EXPECT_EQ(r.FlagA, -1);
  EXPECT_EQ(r.X, 30);
  EXPECT_EQ(r.CellWidth, 32);
  EXPECT_EQ(r.CellHeight, 32);
  EXPECT_EQ(r.SheetDC, f.s.PicspriteDC);
  EXPECT_EQ(r.MaskDC, f.s.PicmaskDC);
  EXPECT_EQ(r.SheetRect.Width, 96);
  // White where the sheet is exactly black, black where it is opaque.
  EXPECT_EQ(GetPixel(f.s.Surfaces, f.s.PicmaskDC, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(GetPixel(f.s.Surfaces, f.s.PicmaskDC, 8 + 64, 8), 0u);
}

TEST(Sprite, MaskedDrawKeepsTheSurroundTransparent) {
  SceneFixture f;
  f.s.ImageIndex = 2;
  DrawAt(f.s, 100, 50);
  // Only the 16 x 16 opaque square of cell 2 shows, in its own colour.
  EXPECT_EQ(ChangedPixels(f), 16 * 16);
  EXPECT_EQ(GetPixel(f.s.Surfaces, f.s.BackDC, 108, 58), 0xFF2020u);  // 0x2020FF as BGR
  EXPECT_EQ(GetPixel(f.s.Surfaces, f.s.BackDC, 100, 50),
            GetPixel(f.s.Surfaces, f.s.BgDC, 100, 50));
  EXPECT_EQ(f.s.SpriteRec.X, 100);
  EXPECT_EQ(f.s.SpriteRec.Cell, 2);
}

TEST(Sprite, NearBlackIsOpaqueAndClippingKeepsTheVisiblePart) {
  SceneFixture f;
  // A sheet that is wholly opaque, 0x010000 near-black everywhere.
  std::vector<std::uint32_t> sheet(96 * 32, 0x010000);
  f.s.PicspriteDC = f.s.Surfaces.CreatePicture(96, 32, sheet.data());
  InitSprite(f.s);
  MakeMask(f.s.Surfaces, f.s.PicmaskDC, f.s.PicspriteDC);
  DrawAt(f.s, -10, -10);
  EXPECT_EQ(ChangedPixels(f), 22 * 22);
  EXPECT_EQ(f.Pixels(f.s.BackDC)[0] & kColourBits, 0x010000u);
  RestoreBackground(f.s);
  DrawAt(f.s, 320 - 20, 0);  // reaches past the right edge
  EXPECT_EQ(ChangedPixels(f), 20 * 32);
}

TEST(Sprite, LaterDrawCoversOnlyWhereOpaqueAndTwiceEqualsOnce) {
  SceneFixture f;
  f.s.ImageIndex = 0;
  DrawAt(f.s, 40, 40);
  const std::vector<std::uint32_t> once = f.Pixels(f.s.BackDC);
  DrawAt(f.s, 40, 40);
  EXPECT_EQ(f.Pixels(f.s.BackDC), once);

  f.s.ImageIndex = 1;
  DrawAt(f.s, 50, 40);  // its square covers x 58..73 of the first one's 48..63
  EXPECT_EQ(GetPixel(f.s.Surfaces, f.s.BackDC, 60, 50), 0x20FF20u);  // later one on top
  EXPECT_EQ(GetPixel(f.s.Surfaces, f.s.BackDC, 50, 50), 0x2020FFu);  // earlier shows through
}

TEST(Sprite, FarPositionsAreNotDrawn) {
  SceneFixture f;
  for (double v : {40000.0, -1e9, std::nan(""), 1.0 / 0.0}) {
    DrawAt(f.s, v, 10);
    DrawAt(f.s, 10, v);
  }
  EXPECT_EQ(ChangedPixels(f), 0);
}

}  // namespace
}  // namespace vantlume
