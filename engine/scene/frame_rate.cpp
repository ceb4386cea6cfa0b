#include "scene/frame_rate.h"

#include <algorithm>
#include <cstdio>

#include "draw/small_font.h"

namespace vantlume {

namespace {
std::string WithOneDecimal(const char* before, double value, const char* after) {
  char text[64];
  std::snprintf(text, sizeof text, "%s%.1f%s", before, value, after);
  return text;
}
}  // namespace

void FrameRate::Count(double now, double workSeconds) {
  // The first frame starts the count; each later one ends a frame time.
  if (since_ < 0) {
    since_ = now;
    return;
  }
  ++frames_;
  work_ += workSeconds;
  const double elapsed = now - since_;
  if (elapsed < 1.0) return;
  rate_ = WithOneDecimal("FPS: ", frames_ / elapsed, "");
  time_ = WithOneDecimal("Frame: ", 1000 * work_ / frames_, " ms");
  since_ = now;
  frames_ = 0;
  work_ = 0;
}

Rect16 DrawFrameRate(SceneState& s, const FrameRate& rate, int shiftX, int shiftY) {
  Bitmap* shown = s.Surfaces.Target(s.PicbackDC);
  // Only where frames draw: the maps' extent, which the surface holds.
  const int w = s.Unshown.Width();
  const int h = s.Unshown.Height();
  if (shown == nullptr || shown->Width < w || shown->Height < h) return {};
  // Readable on large screens, small on small ones.
  const int scale = std::max(1, static_cast<int>(s.ViewHeight / 540));
  const int pad = 2 * scale;
  const int line = (kGlyphHeight + 2) * scale;
  const int width = std::max(TextWidth(rate.Rate(), scale), TextWidth(rate.Time(), scale)) + 2 * pad;
  const int height = 2 * line - 2 * scale + 2 * pad;
  const int left = shiftX + 4 * scale;
  const int top = std::min(h, shiftY + static_cast<int>(s.ViewHeight) - 4 * scale) - height;
  if (left < 0 || top < 0 || left + width > w) return {};

  for (int y = top; y < top + height; ++y) {
    const auto row = shown->Pixels.begin() + static_cast<std::ptrdiff_t>(y) * shown->Width;
    std::fill(row + left, row + left + width, kOpaqueBlack);
  }
  DrawText(*shown, left + pad, top + pad, rate.Rate(), scale, 0xFFFFFFFFu);
  DrawText(*shown, left + pad, top + pad + line, rate.Time(), scale, 0xFFFFFFFFu);
  s.Unshown.Mark(left, top, width, height);
  return Rect16{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                static_cast<std::int16_t>(width), static_cast<std::int16_t>(height)};
}

}  // namespace vantlume
