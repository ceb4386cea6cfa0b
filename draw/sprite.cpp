#include "draw/sprite.h"

#include <algorithm>

#include "draw/buffers.h"
#include "sim/rounding.h"

namespace vantlume {

namespace {
// Cuts a draw of width x height at (x, y) from (sx, sy) to [0, w) x [0, h)
// of the target, moving both origins together; false when nothing is left.
bool ClipTo(int w, int h, int& x, int& y, int& width, int& height, int& sx, int& sy) {
  const int left = std::max(0, -x);
  const int top = std::max(0, -y);
  x += left;
  sx += left;
  y += top;
  sy += top;
  width = std::min(width - left, w - x);
  height = std::min(height - top, h - y);
  return width > 0 && height > 0;
}

Rect16 RectOf(const SurfaceTable& table, SurfaceHandle surface) {
  const Bitmap* b = table.Target(surface);
  if (b == nullptr) return Rect16{};
  return Rect16{0, 0, static_cast<std::int16_t>(b->Width), static_cast<std::int16_t>(b->Height)};
}
}  // namespace

void InitSprite(SceneState& s) {
  SpriteRecord& r = s.SpriteRec;
  r = SpriteRecord{};
  r.FlagA = -1;
  r.StartImage = static_cast<std::int16_t>(s.ImageIndex);
  r.X = 30;
  r.Y = 30;
  r.CellWidth = kCellSize;
  r.CellHeight = kCellSize;
  r.FlagB = -1;
  r.FlagC = -1;
  r.SheetDC = s.PicspriteDC;
  r.SheetRect = RectOf(s.Surfaces, s.PicspriteDC);
  r.TargetDC = s.BackDC;
  r.TargetRect = s.BackRect;
  r.MaskDC = s.PicmaskDC;
  r.MaskRect = RectOf(s.Surfaces, s.PicmaskDC);
}

void MakeMask(SurfaceTable& table, SurfaceHandle target, SurfaceHandle source) {
  const Bitmap* sheet = table.Target(source);
  if (sheet == nullptr) return;
  for (int y = 0; y < sheet->Height; ++y) {
    for (int x = 0; x < sheet->Width; ++x) {
      const std::uint32_t c = GetPixel(table, source, x, y);
      SetPixel(table, target, x, y, c == 0 ? 0xFFFFFFu : 0x000000u);
    }
  }
}

void DrawSprite(SceneState& s, std::int16_t x, std::int16_t y, SpriteRecord& record) {
  record.X = x;
  record.Y = y;
  OpenFrame(s);
  int dx = record.X;
  int dy = record.Y;
  int width = record.CellWidth;
  int height = record.CellHeight;
  int sx = record.Cell * record.CellWidth;
  int sy = record.Row * record.CellHeight;
  // Only [0, W) x [0, H) belongs to frames: a sprite never reaches the
  // margin of the presentation surface beyond it, whichever it is drawn on.
  if (!ClipTo(s.BackRect.Width, s.BackRect.Height, dx, dy, width, height, sx, sy)) return;
  SurfaceHandle target = s.PicbackDC;
  if (s.Drawing == SceneState::FrameTarget::Screen) {
    s.Unshown.Mark(dx, dy, width, height);
  } else {
    target = s.BackDC;
    NoteDrawn(s, dx, dy, width, height);
  }
  // Mask first: it clears the opaque pixels to black so the XOR can put the
  // sheet's colours there and leave the rest untouched.
  MaskedBlt(s.Surfaces, target, dx, dy, width, height, record.MaskDC, record.SheetDC, sx, sy);
}

void DrawAt(SceneState& s, double x, double y) {
  std::int16_t dx = 0;
  std::int16_t dy = 0;
  if (!ToDrawPos(x, dx) || !ToDrawPos(y, dy)) return;
  s.SpriteRec.Cell = static_cast<std::int16_t>(s.ImageIndex);
  DrawSprite(s, dx, dy, s.SpriteRec);
}

}  // namespace vantlume
