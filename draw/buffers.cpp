#include "draw/buffers.h"

#include <stdexcept>

#include "sim/rounding.h"

namespace vantlume {

namespace {
std::int16_t ScreenExtent(double value) {
  std::int16_t out = 0;
  if (!ToDrawPos(value, out) || out < 0) throw std::range_error("screen size out of range");
  return out;
}
}  // namespace

void BuildBuffers(SceneState& s) {
  const std::int16_t w = ScreenExtent(s.ViewWidth);
  const std::int16_t h = ScreenExtent(s.ViewHeight);
  s.BgRect = Rect16{0, 0, w, h};
  s.BgDC = CreateMemDC(s.Surfaces, s.Mem, s.PicbackDC, w, h);
  // The presentation surface shows the background picture over black and
  // nothing else yet, so this is the clean background cut to the screen.
  BitBlt(s.Surfaces, s.BgDC, 0, 0, w, h, s.PicbackDC, 0, 0, RasterOp::SrcCopy);
  s.BackRect = Rect16{0, 0, w, h};
  s.BackDC = CreateMemDC(s.Surfaces, s.Mem, s.PicbackDC, w, h);
}

void RestoreBackground(SceneState& s) {
  BitBlt(s.Surfaces, s.BackDC, 0, 0, s.BgRect.Width, s.BgRect.Height, s.BgDC, 0, 0,
         RasterOp::SrcCopy);
}

void PresentFrame(SceneState& s) {
  BitBlt(s.Surfaces, s.PicbackDC, 0, 0, s.BackRect.Width, s.BackRect.Height, s.BackDC, 0, 0,
         RasterOp::SrcCopy);
  ++s.Presented;
}

}  // namespace vantlume
