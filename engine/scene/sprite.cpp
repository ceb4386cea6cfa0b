#include "scene/sprite.h"

#include <algorithm>

#include "scene/buffers.h"
#include "base/rounding.h"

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

// The box of the cell (sx, sy, w, h) of the sheet holding every pixel a
// masked draw of it can change; false when there is none. Pixels of the cell
// outside the sheet are never drawn and take no part.
bool ChangingBox(const Bitmap& sheet, const Bitmap& mask, int sx, int sy, int w, int h,
                 CellBounds& out) {
  int left = w, right = 0, top = h, bottom = 0;
  for (int y = std::max(0, -sy); y < h && sy + y < sheet.Height; ++y) {
    const std::size_t row = static_cast<std::size_t>(sy + y) * sheet.Width;
    for (int x = std::max(0, -sx); x < w && sx + x < sheet.Width; ++x) {
      const std::uint32_t m = mask.Pixels[row + sx + x];
      const std::uint32_t c = sheet.Pixels[row + sx + x] & kColourBits;
      if (m == ~std::uint32_t{0} && c == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x + 1);
      top = std::min(top, y);
      bottom = std::max(bottom, y + 1);
    }
  }
  out.Left = left;
  out.Top = top;
  out.BoxWidth = std::max(0, right - left);
  out.BoxHeight = std::max(0, bottom - top);
  return out.BoxWidth > 0 && out.BoxHeight > 0;
}

// Narrows a draw of the record's cell at (x, y) to the part of the cell it
// can change, which leaves the rest as it was; false when it changes
// nothing. The bounds are kept for the frame; a frame whose target is the
// sheet or the mask itself changes them as it draws, and one whose sheet and
// mask differ in size clips the two apart: those keep the whole cell.
bool NarrowToChanges(SceneState& s, const SpriteRecord& record, SurfaceHandle target, int& x,
                     int& y, int& width, int& height, int& sx, int& sy) {
  const Bitmap* sheet = s.Surfaces.Target(record.SheetDC);
  const Bitmap* mask = s.Surfaces.Target(record.MaskDC);
  const Bitmap* into = s.Surfaces.Kept(target);
  if (sheet == nullptr || mask == nullptr || sheet->Width != mask->Width ||
      sheet->Height != mask->Height || into == sheet || into == mask) {
    return true;
  }
  CellBounds& b = s.SpriteBounds;
  if (!b.Known || b.Frame != s.Presented || b.Sheet != sheet || b.Mask != mask || b.Sx != sx ||
      b.Sy != sy || b.Width != width || b.Height != height) {
    b = CellBounds{sheet, mask, sx, sy, width, height, s.Presented, true};
    ChangingBox(*sheet, *mask, sx, sy, width, height, b);
  }
  x += b.Left;
  y += b.Top;
  sx += b.Left;
  sy += b.Top;
  width = b.BoxWidth;
  height = b.BoxHeight;
  return width > 0 && height > 0;
}

// Widens a narrowed draw to whole pieces of 8 pixels, within the cell of
// `cellWidth` that starts `into` pixels to its left: the pixels it takes in
// leave the target as it was, and whole pieces draw faster.
void WidenToPieces(int cellWidth, int into, int& x, int& width, int& sx) {
  const int wide = std::min(cellWidth, (width + 7) / 8 * 8);
  const int shift = std::max(0, into + wide - cellWidth);
  x -= shift;
  sx -= shift;
  width = wide;
}

Rect16 RectOf(const SurfaceTable& table, SurfaceHandle surface) {
  const Bitmap* b = table.Kept(surface);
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
  const Bitmap* sheet = table.Kept(source);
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
  const SurfaceHandle target =
      s.Drawing == SceneState::FrameTarget::Screen ? s.PicbackDC : s.BackDC;
  if (s.ReferenceComposition) {
    // The plain draw, whole cells and nothing worked out beforehand.
    if (!ClipTo(s.BackRect.Width, s.BackRect.Height, dx, dy, width, height, sx, sy)) return;
    NoteDrawn(s, dx, dy, width, height);
    MaskedBlt(s.Surfaces, target, dx, dy, width, height, record.MaskDC, record.SheetDC, sx, sy);
    return;
  }
  // Only what the draw can change is noted to be copied later, and drawn.
  const int cellX = dx;
  if (!NarrowToChanges(s, record, target, dx, dy, width, height, sx, sy)) return;
  int noteX = dx, noteY = dy, noteW = width, noteH = height, noteSx = sx, noteSy = sy;
  // Only [0, W) x [0, H) belongs to frames: a sprite never reaches the
  // margin of the presentation surface beyond it, whichever it is drawn on.
  if (!ClipTo(s.BackRect.Width, s.BackRect.Height, noteX, noteY, noteW, noteH, noteSx, noteSy)) {
    return;
  }
  if (s.Drawing == SceneState::FrameTarget::Screen) {
    s.Unshown.Mark(noteX, noteY, noteW, noteH);
  } else {
    NoteDrawn(s, noteX, noteY, noteW, noteH);
  }
  WidenToPieces(record.CellWidth, dx - cellX, dx, width, sx);
  if (!ClipTo(s.BackRect.Width, s.BackRect.Height, dx, dy, width, height, sx, sy)) return;
  // Mask first: it clears the opaque pixels to black so the XOR can put the
  // sheet's colours there and leave the rest untouched.
  QueueDraw(s, dx, dy, width, height, record.MaskDC, record.SheetDC, sx, sy);
}

void DrawAt(SceneState& s, double x, double y) {
  std::int16_t dx = 0;
  std::int16_t dy = 0;
  if (!ToDrawPos(x, dx) || !ToDrawPos(y, dy)) return;
  s.SpriteRec.Cell = static_cast<std::int16_t>(s.ImageIndex);
  DrawSprite(s, dx, dy, s.SpriteRec);
}

}  // namespace vantlume
