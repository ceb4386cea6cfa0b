// Twips to pixels for both dialogs.

#include <gtest/gtest.h>

#include "base/twips.h"

namespace vantlume {
namespace {

// 15 twips a pixel at 96 DPI, halves to the even pixel.
TEST(Twips, ConvertThroughTheDpi) {
  struct Case {
    double twips, dpi;
    int pixels;
  };
  for (const Case& c : {Case{4935, 96, 329}, Case{855, 96, 57}, Case{-12220, 96, -815},
                        Case{1095, 144, 110}, Case{1085, 144, 108}, Case{13080, 192, 1744},
                        Case{4935, 144, 494}, Case{5, 96, 0}, Case{0, 120, 0}}) {
    EXPECT_EQ(TwipsToPixels(c.twips, c.dpi), c.pixels) << c.twips << " at " << c.dpi;
  }
  // Neighbours that meet in twips meet in pixels at any DPI.
  const PixelRect left = TwipsToPixels(TwipRect{120, 120, 2295, 2175}, 120, 120);
  const PixelRect right = TwipsToPixels(TwipRect{2415, 120, 100, 100}, 120, 120);
  EXPECT_EQ(left.left + left.width, right.left);
}

}  // namespace
}  // namespace vantlume
