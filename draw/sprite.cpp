#include "draw/sprite.h"

#include "draw/buffers.h"
#include "sim/rounding.h"

namespace vantlume {

namespace {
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
  const int sx = record.Cell * record.CellWidth;
  const int sy = record.Row * record.CellHeight;
  // The restore and the presentation copy only what the frame drew.
  NoteDrawn(s, record.X, record.Y, record.CellWidth, record.CellHeight);
  // Mask first: it clears the opaque pixels to black so the XOR can put the
  // sheet's colours there and leave the rest untouched.
  MaskedBlt(s.Surfaces, s.BackDC, record.X, record.Y, record.CellWidth, record.CellHeight,
            record.MaskDC, record.SheetDC, sx, sy);
}

void DrawAt(SceneState& s, double x, double y) {
  std::int16_t dx = 0;
  std::int16_t dy = 0;
  if (!ToDrawPos(x, dx) || !ToDrawPos(y, dy)) return;
  s.SpriteRec.Cell = static_cast<std::int16_t>(s.ImageIndex);
  DrawSprite(s, dx, dy, s.SpriteRec);
}

}  // namespace vantlume
