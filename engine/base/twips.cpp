#include "base/twips.h"

#include <cstdint>

#include "base/rounding.h"

namespace vantlume {

int TwipsToPixels(double twips, double dpi) {
  return ToWholeInRange(RoundHalfEven(twips * dpi / 1440.0), INT32_MIN, INT32_MAX);
}

PixelRect TwipsToPixels(const TwipRect& rect, double dpiX, double dpiY) {
  const int left = TwipsToPixels(rect.left, dpiX);
  const int top = TwipsToPixels(rect.top, dpiY);
  const int right = TwipsToPixels(rect.left + rect.width, dpiX);
  const int bottom = TwipsToPixels(rect.top + rect.height, dpiY);
  return {left, top, right - left, bottom - top};
}

}  // namespace vantlume
