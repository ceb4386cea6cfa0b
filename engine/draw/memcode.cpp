#include "draw/memcode.h"

namespace vantlume {

SurfaceHandle CreateMemDC(SurfaceTable& table, MemCode& mem, SurfaceHandle /*reference*/,
                          std::int16_t width, std::int16_t height) {
  // Every surface shares one pixel format, so the reference only names the
  // screen the surface belongs with.
  const std::size_t n = static_cast<std::size_t>(mem.MemCount);
  mem.MemDCs.resize(n + 1, 0);
  mem.MemBitmaps.resize(n + 1, 0);
  mem.MemOldObjects.resize(n + 1, 0);
  mem.MemCount = static_cast<std::int16_t>(n + 1);
  mem.MemDCs[n] = table.CreateContext();
  if (mem.MemDCs[n] == 0) return 0;
  mem.MemBitmaps[n] = table.CreateBitmap(width, height);
  if (mem.MemBitmaps[n] == 0) return 0;
  mem.MemOldObjects[n] = table.Select(mem.MemDCs[n], mem.MemBitmaps[n]);
  return mem.MemDCs[n];
}

void ReleaseMemDCs(SurfaceTable& table, MemCode& mem) {
  for (std::size_t i = 0; i < mem.MemDCs.size(); ++i) {
    table.ReleaseContext(mem.MemDCs[i]);
    table.ReleaseBitmap(mem.MemBitmaps[i]);
  }
  mem = MemCode{};
}

}  // namespace vantlume
