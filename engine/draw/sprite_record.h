#pragma once
#include <cstdint>

#include "draw/surface.h"

namespace vantlume {

// What a masked draw needs: the cell to copy and the sheet and mask it comes
// from. The flag and word fields are carried along unread.
struct SpriteRecord {
  std::int16_t FlagA = 0;
  std::int16_t WordA = 0;
  std::int16_t StartImage = 0;
  std::int16_t X = 0;  // left edge of the last draw
  std::int16_t Y = 0;  // top edge of the last draw
  std::int16_t CellWidth = 0;
  std::int16_t CellHeight = 0;
  std::int16_t Cell = 0;  // column of the cell in the sheet
  std::int16_t Row = 0;   // row of the cell in the sheet
  std::int16_t FlagB = 0;
  std::int16_t FlagC = 0;
  std::int16_t WordB = 0, WordC = 0, WordD = 0, WordE = 0;
  SurfaceHandle SheetDC = 0;
  Rect16 SheetRect;
  SurfaceHandle TargetDC = 0;
  Rect16 TargetRect;
  SurfaceHandle MaskDC = 0;
  Rect16 MaskRect;
};

// The part of a cell that a masked draw of it can change: every pixel but
// those whose mask is all ones and whose sheet colour is black, which leave
// the target as it was. Worked out from the sheet and the mask as they are
// when a frame first draws the cell, and kept for that frame only.
struct CellBounds {
  const Bitmap* Sheet = nullptr;
  const Bitmap* Mask = nullptr;
  int Sx = 0, Sy = 0, Width = 0, Height = 0;  // the cell in the sheet
  std::uint64_t Frame = 0;                    // Presented when worked out
  bool Known = false;
  // Within the cell; Width 0 when the draw changes nothing.
  int Left = 0, Top = 0, BoxWidth = 0, BoxHeight = 0;
};

}  // namespace vantlume
