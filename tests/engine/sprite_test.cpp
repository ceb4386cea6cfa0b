#include <gtest/gtest.h>

#include "scene_fixture.h"

namespace vantlume {
namespace {

using test::SceneFixture;

// Ends the frame drawn so far and counts the pixels of the window that
// differ from the clean background.
int ChangedPixels(SceneFixture& f) {
  PresentAndRestore(f.s);
  const PixelVector shown = f.Shown().Pixels;
  const auto& bg = f.Pixels(f.s.BgDC);
  int n = 0;
  for (std::size_t i = 0; i < shown.size(); ++i) n += shown[i] != bg[i];
  return n;
}

std::uint32_t ShownColour(SceneFixture& f, int x, int y) {
  return GetPixel(f.s.Surfaces, f.s.PicbackDC, x, y);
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
  EXPECT_EQ(ShownColour(f, 108, 58), 0xFF2020u);  // 0x2020FF as BGR
  EXPECT_EQ(ShownColour(f, 100, 50), GetPixel(f.s.Surfaces, f.s.BgDC, 100, 50));
  EXPECT_EQ(f.s.SpriteRec.X, 100);
  EXPECT_EQ(f.s.SpriteRec.Cell, 2);
}

TEST(Sprite, NearBlackIsOpaqueAndClippingKeepsTheVisiblePart) {
  // Drawn on the presentation surface or into the back buffer, a sprite is
  // cut at the window's edges: never into the margin beyond W and H.
  for (bool reference : {false, true}) {
    SceneFixture f;
    f.s.ReferenceComposition = reference;
    const std::vector<std::uint32_t> start = f.Pixels(f.s.PicbackDC);
    // A sheet that is wholly opaque, 0x010000 near-black everywhere.
    std::vector<std::uint32_t> sheet(96 * 32, 0x010000);
    f.s.PicspriteDC = f.s.Surfaces.CreatePicture(96, 32, sheet.data());
    InitSprite(f.s);
    MakeMask(f.s.Surfaces, f.s.PicmaskDC, f.s.PicspriteDC);
    DrawAt(f.s, -10, -10);
    EXPECT_EQ(ChangedPixels(f), 22 * 22) << reference;
    EXPECT_EQ(f.Pixels(f.s.PicbackDC)[0] & kColourBits, 0x010000u) << reference;
    DrawAt(f.s, 320 - 20, 240 - 10);  // reaches past the right and the bottom edge
    EXPECT_EQ(ChangedPixels(f), 20 * 10) << reference;  // the first one is gone
    const std::vector<std::uint32_t>& now = f.Pixels(f.s.PicbackDC);
    for (std::size_t i = 0; i < now.size(); ++i) {
      const int x = static_cast<int>(i % 327), y = static_cast<int>(i / 327);
      if (x < 320 && y < 240) continue;
      ASSERT_EQ(now[i], start[i]) << x << "," << y << " " << reference;
    }
  }
}

TEST(Sprite, LaterDrawCoversOnlyWhereOpaqueAndTwiceEqualsOnce) {
  SceneFixture f;
  f.s.ImageIndex = 0;
  DrawAt(f.s, 40, 40);
  PresentAndRestore(f.s);
  const std::vector<std::uint32_t> once = f.Pixels(f.s.PicbackDC);
  DrawAt(f.s, 40, 40);
  DrawAt(f.s, 40, 40);
  PresentAndRestore(f.s);
  EXPECT_EQ(f.Pixels(f.s.PicbackDC), once);

  DrawAt(f.s, 40, 40);
  f.s.ImageIndex = 1;
  DrawAt(f.s, 50, 40);  // its square covers x 58..73 of the first one's 48..63
  PresentAndRestore(f.s);
  EXPECT_EQ(ShownColour(f, 60, 50), 0x20FF20u);  // later one on top
  EXPECT_EQ(ShownColour(f, 50, 50), 0x2020FFu);  // earlier shows through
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
