#pragma once
// Twips (1/1440 inch) to pixels through the screen's logical DPI, so the
// dialog keeps its proportions on any screen (15 twips a pixel at 96 DPI).

#include <QRect>

#include "base/twips.h"

namespace vantlume {

// The dialog's rectangles, apart from TwipRect only so their conversion
// gives a QRect.
struct Twips : TwipRect {};

// A rectangle in pixels; its far edges are rounded on their own, so controls
// that meet in twips also meet in pixels.
QRect TwipsToPixels(const Twips& rect, double dpiX, double dpiY);

}  // namespace vantlume
