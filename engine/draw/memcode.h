#pragma once
// The off-screen surface factory. It keeps a record of every surface it made
// so that a new start-up can give them all back.

#include <cstdint>
#include <vector>

#include "draw/surface.h"

namespace vantlume {

struct MemCode {
  std::vector<SurfaceHandle> MemDCs;         // the context made by each call
  std::vector<BitmapHandle> MemBitmaps;      // its bitmap, 0 where none was made
  std::vector<BitmapHandle> MemOldObjects;   // what the bitmap displaced, 0 where none
  std::int16_t MemCount = 0;                 // calls recorded so far
};

// A memory surface of width x height in the reference surface's format; 0 on failure.
SurfaceHandle CreateMemDC(SurfaceTable& table, MemCode& mem, SurfaceHandle reference,
                          std::int16_t width, std::int16_t height);

// Releases every surface the factory has made and empties its records.
void ReleaseMemDCs(SurfaceTable& table, MemCode& mem);

}  // namespace vantlume
