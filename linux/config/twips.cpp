/*
 * Converts a twip rectangle to a QRect through the shared pixel conversion.
 */
#include "config/twips.h"

namespace vantlume {

QRect TwipsToPixels(const Twips& rect, double dpiX, double dpiY) {
  const PixelRect p = TwipsToPixels(static_cast<const TwipRect&>(rect), dpiX, dpiY);
  return QRect(p.left, p.top, p.width, p.height);
}

}  // namespace vantlume
