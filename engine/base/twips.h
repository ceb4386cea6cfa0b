#pragma once
// Twips (1/1440 inch) to pixels at a screen's DPI, for both dialogs: 15
// twips a pixel at 96 DPI, halves to the even pixel, far edges rounded on
// their own so controls that meet in twips meet in pixels.

namespace vantlume {

struct TwipRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

struct PixelRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  bool operator==(const PixelRect&) const = default;
};

int TwipsToPixels(double twips, double dpi);
PixelRect TwipsToPixels(const TwipRect& rect, double dpiX, double dpiY);

}  // namespace vantlume
