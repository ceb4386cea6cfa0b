#include "config/twips.h"

namespace vantlume {

QRect TwipsToPixels(const Twips& rect, double dpiX, double dpiY) {
  const PixelRect p =
      TwipsToPixels(TwipRect{rect.left, rect.top, rect.width, rect.height}, dpiX, dpiY);
  return QRect(p.left, p.top, p.width, p.height);
}

}  // namespace vantlume
