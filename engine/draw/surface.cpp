#include "draw/surface.h"

#include <algorithm>
#include <cstring>
#include <new>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vantlume {

namespace {
// A frame reads and writes a full-screen surface or a picture a row at a
// time, at scattered places, every row on a page of its own. Huge pages spare the
// address translation a miss per row; on Linux, ask for them before the
// pixels are first written.
void PreferHugePages([[maybe_unused]] void* data, [[maybe_unused]] std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t kHugePage = std::uintptr_t{2} << 20;
  const auto begin = reinterpret_cast<std::uintptr_t>(data);
  const std::uintptr_t from = (begin + kHugePage - 1) & ~(kHugePage - 1);
  const std::uintptr_t to = (begin + bytes) & ~(kHugePage - 1);
  if (to > from) madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE);
#endif
}
}  // namespace

SurfaceHandle SurfaceTable::CreateContext() {
  for (std::size_t i = 0; i < contexts_.size(); ++i) {
    if (!contexts_[i].InUse) {
      contexts_[i] = Context{true, 0};
      return static_cast<SurfaceHandle>(i + 1);
    }
  }
  contexts_.push_back(Context{true, 0});
  return static_cast<SurfaceHandle>(contexts_.size());
}

BitmapHandle SurfaceTable::CreateBitmap(int width, int height) {
  return CreateBitmapIn(width, height, nullptr);
}

BitmapHandle SurfaceTable::CreateBitmapIn(int width, int height, std::uint32_t* memory) {
  if (width <= 0 || height <= 0) return 0;
  std::unique_ptr<Bitmap> bitmap;
  try {
    const std::size_t n = static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
    bitmap = std::make_unique<Bitmap>(
        Bitmap{width, height, PixelVector(PixelAllocator(memory, n)), nullptr});
    // Set aside now, so that drawing later allocates nothing; the pages are
    // not touched until then.
    bitmap->Pixels.reserve(n);
    if (memory == nullptr) PreferHugePages(bitmap->Pixels.data(), n * sizeof(std::uint32_t));
    bitmap->KeptAs = std::make_shared<const Backdrop>();
  } catch (const std::bad_alloc&) {
    return 0;
  }
  for (std::size_t i = 0; i < bitmaps_.size(); ++i) {
    if (!bitmaps_[i]) {
      bitmaps_[i] = std::move(bitmap);
      return static_cast<BitmapHandle>(i + 1);
    }
  }
  bitmaps_.push_back(std::move(bitmap));
  return static_cast<BitmapHandle>(bitmaps_.size());
}

BitmapHandle SurfaceTable::Select(SurfaceHandle context, BitmapHandle bitmap) {
  if (context == 0 || context > contexts_.size() || !contexts_[context - 1].InUse) return 0;
  const BitmapHandle previous = contexts_[context - 1].Selected;
  contexts_[context - 1].Selected = bitmap;
  return previous;
}

SurfaceHandle SurfaceTable::CreatePicture(int width, int height, const std::uint32_t* pixels) {
  return CreatePictureIn(width, height, pixels, nullptr);
}

SurfaceHandle SurfaceTable::CreatePictureIn(int width, int height, const std::uint32_t* pixels,
                                            std::uint32_t* memory) {
  const BitmapHandle bitmap = CreateBitmapIn(width, height, memory);
  if (bitmap == 0) return 0;
  Bitmap& b = *bitmaps_[bitmap - 1];
  b.KeptAs.reset();
  b.Pixels.assign(pixels, pixels + static_cast<std::size_t>(width) * height);
  for (std::uint32_t& p : b.Pixels) p |= kOpaqueBlack;
  const SurfaceHandle context = CreateContext();
  Select(context, bitmap);
  return context;
}

void SurfaceTable::ReleaseContext(SurfaceHandle context) {
  if (context == 0 || context > contexts_.size()) return;
  contexts_[context - 1] = Context{};
}

void SurfaceTable::ReleaseBitmap(BitmapHandle bitmap) {
  if (bitmap == 0 || bitmap > bitmaps_.size()) return;
  bitmaps_[bitmap - 1].reset();
  // A context still holding it now draws nowhere rather than on freed memory.
  for (Context& c : contexts_) {
    if (c.Selected == bitmap) c.Selected = 0;
  }
}

void SurfaceTable::ReleasePicture(SurfaceHandle context) {
  if (context == 0 || context > contexts_.size()) return;
  ReleaseBitmap(contexts_[context - 1].Selected);
  ReleaseContext(context);
}

Bitmap* SurfaceTable::Target(SurfaceHandle context) {
  return const_cast<Bitmap*>(static_cast<const SurfaceTable*>(this)->Target(context));
}

const Bitmap* SurfaceTable::Target(SurfaceHandle context) const {
  const Bitmap* kept = Kept(context);
  if (kept == nullptr || kept->KeptAs == nullptr) return kept;
  // Its content stays what it was, so this is no change a reader could see.
  Bitmap& b = *bitmaps_[contexts_[context - 1].Selected - 1];
  b.Pixels.clear();
  for (int y = 0; y < b.Height; ++y) {
    const RowSource row = RowOf(b, y);
    b.Pixels.insert(b.Pixels.end(), row.Pixels, row.Pixels + row.Ends);
    b.Pixels.insert(b.Pixels.end(), static_cast<std::size_t>(b.Width - row.Ends), row.Fill);
  }
  b.KeptAs.reset();
  return &b;
}

const Bitmap* SurfaceTable::Kept(SurfaceHandle context) const {
  if (context == 0 || context > contexts_.size()) return nullptr;
  const Context& c = contexts_[context - 1];
  if (!c.InUse || c.Selected == 0 || c.Selected > bitmaps_.size()) return nullptr;
  return bitmaps_[c.Selected - 1].get();
}

void SurfaceTable::Keep(SurfaceHandle context, std::shared_ptr<const Backdrop> backdrop) {
  if (Kept(context) == nullptr || backdrop == nullptr) return;
  Bitmap& b = *bitmaps_[contexts_[context - 1].Selected - 1];
  b.Pixels.clear();
  b.KeptAs = std::move(backdrop);
}

std::vector<std::uint32_t> ContentOf(const Bitmap& b) {
  std::vector<std::uint32_t> out;
  out.reserve(static_cast<std::size_t>(b.Width) * b.Height);
  for (int y = 0; y < b.Height; ++y) {
    const RowSource row = RowOf(b, y);
    out.insert(out.end(), row.Pixels, row.Pixels + row.Ends);
    out.insert(out.end(), static_cast<std::size_t>(b.Width - row.Ends), row.Fill);
  }
  return out;
}

int SurfaceTable::LiveContexts() const {
  return static_cast<int>(std::count_if(contexts_.begin(), contexts_.end(),
                                        [](const Context& c) { return c.InUse; }));
}

int SurfaceTable::LiveBitmaps() const {
  return static_cast<int>(std::count_if(bitmaps_.begin(), bitmaps_.end(),
                                        [](const auto& b) { return b != nullptr; }));
}

namespace {
// Clips a copy of width x height from (sx, sy) of src to (x, y) of dst
// against both surfaces, moving both origins together; false when nothing is left.
bool Clip(const Bitmap& dst, const Bitmap& src, int& x, int& y, int& width, int& height, int& sx,
          int& sy) {
  if (width <= 0 || height <= 0) return false;
  const int shiftX = std::max({0, -x, -sx});
  const int shiftY = std::max({0, -y, -sy});
  x += shiftX;
  sx += shiftX;
  y += shiftY;
  sy += shiftY;
  width = std::min({width - shiftX, dst.Width - x, src.Width - sx});
  height = std::min({height - shiftY, dst.Height - y, src.Height - sy});
  return width > 0 && height > 0;
}
}  // namespace

void BitBlt(SurfaceTable& table, SurfaceHandle target, int x, int y, int width, int height,
            SurfaceHandle source, int sx, int sy, RasterOp op) {
  const Bitmap* to = table.Kept(target);
  // A copy reads the source as it is; the other operations want its pixels.
  const Bitmap* src = op == RasterOp::SrcCopy ? table.Kept(source) : table.Target(source);
  if (to == nullptr || src == nullptr || width <= 0 || height <= 0) return;
  if (op == RasterOp::SrcCopy && to->KeptAs != nullptr && src->KeptAs != nullptr && x == 0 &&
      y == 0 && sx == 0 && sy == 0 && width >= to->Width && height >= to->Height &&
      src->Width >= to->Width && src->Height >= to->Height) {
    table.Keep(target, src->KeptAs);
    return;
  }
  if (!Clip(*to, *src, x, y, width, height, sx, sy)) return;
  Bitmap* dst = table.Target(target);
  for (int row = 0; row < height; ++row) {
    std::uint32_t* d = dst->Pixels.data() + static_cast<std::size_t>(y + row) * dst->Width + x;
    const RowSource from = RowOf(*src, sy + row);
    if (op == RasterOp::SrcCopy) {
      // A backdrop's row may have no pixels of its own: only its fill.
      const int own = std::clamp(from.Ends - sx, 0, width);
      if (own > 0) {
        std::memmove(d, from.Pixels + sx, static_cast<std::size_t>(own) * sizeof(std::uint32_t));
      }
      std::fill(d + own, d + width, from.Fill);
      continue;
    }
    // The other operations read a source with pixels of its own.
    const std::uint32_t* s = from.Pixels + sx;
    switch (op) {
      case RasterOp::SrcCopy:
        break;
      case RasterOp::SrcAnd:
        for (int i = 0; i < width; ++i) d[i] &= s[i];
        break;
      case RasterOp::SrcInvert:
        // Only the colour bits take part; the opaque top byte stays as it is.
        for (int i = 0; i < width; ++i) d[i] ^= s[i] & kColourBits;
        break;
    }
  }
}

void CopyAsBackdrop(SurfaceTable& table, SurfaceHandle target, SurfaceHandle source, int width,
                    int height) {
  const Bitmap* to = table.Kept(target);
  const Bitmap* from = table.Kept(source);
  if (to == nullptr || from == nullptr || to == from || to->KeptAs == nullptr ||
      from->KeptAs != nullptr || to->Width != width || to->Height != height ||
      from->Width < width || from->Height < height) {
    BitBlt(table, target, 0, 0, width, height, source, 0, 0, RasterOp::SrcCopy);
    return;
  }
  // The colour of the far corner, and how far right and down others reach:
  // each row is read from its end back to its last pixel of another colour.
  const std::uint32_t* pixels = from->Pixels.data();
  const auto row = [&](int y) { return pixels + static_cast<std::size_t>(y) * from->Width; };
  const std::uint32_t fill = row(height - 1)[width - 1];
  int right = 0, bottom = 0;
  for (int y = 0; y < height; ++y) {
    const std::uint32_t* r = row(y);
    int end = width;
    while (end > 0 && r[end - 1] == fill) --end;
    if (end == 0) continue;
    right = std::max(right, end);
    bottom = y + 1;
  }
  auto backdrop = std::make_shared<Backdrop>();
  backdrop->Width = right;
  backdrop->Height = bottom;
  backdrop->Fill = fill;
  backdrop->Pixels.reserve(static_cast<std::size_t>(right) * bottom);
  PreferHugePages(backdrop->Pixels.data(), backdrop->Pixels.capacity() * sizeof(std::uint32_t));
  for (int y = 0; y < bottom; ++y) {
    backdrop->Pixels.insert(backdrop->Pixels.end(), row(y), row(y) + right);
  }
  table.Keep(target, std::move(backdrop));
}

namespace {
// A row of a masked draw over surfaces that do not overlap: in pieces of 8
// pixels, loops of fixed length that the compiler turns into a few wide
// instructions, then what is left pixel by pixel.
void MaskedRow(std::uint32_t* __restrict d, const std::uint32_t* __restrict m,
               const std::uint32_t* __restrict s, int width) {
  for (; width >= 8; width -= 8, d += 8, m += 8, s += 8) {
    for (int i = 0; i < 8; ++i) d[i] = (d[i] & m[i]) ^ (s[i] & kColourBits);
  }
  for (int i = 0; i < width; ++i) d[i] = (d[i] & m[i]) ^ (s[i] & kColourBits);
}
}  // namespace

void MaskedBlt(SurfaceTable& table, SurfaceHandle target, int x, int y, int width, int height,
               SurfaceHandle mask, SurfaceHandle sheet, int sx, int sy) {
  Bitmap* dst = table.Target(target);
  MaskedDraw draw;
  switch (PrepareMaskedDraw(table, target, x, y, width, height, mask, sheet, sx, sy, draw)) {
    case MaskedDraw::Kind::Nothing:
      return;
    case MaskedDraw::Kind::Other:
      BitBlt(table, target, x, y, width, height, mask, sx, sy, RasterOp::SrcAnd);
      BitBlt(table, target, x, y, width, height, sheet, sx, sy, RasterOp::SrcInvert);
      return;
    case MaskedDraw::Kind::Ready:
      break;
  }
  // Rows of a large target lie far apart, each likely out of the cache: ask
  // for all of them before drawing any, so they come together.
  for (int row = 0; row < draw.Height; ++row) {
    const std::uint32_t* d =
        dst->Pixels.data() + static_cast<std::size_t>(draw.Y + row) * dst->Width + draw.X;
    __builtin_prefetch(d, 1);
    __builtin_prefetch(d + draw.Width - 1, 1);
  }
  DrawMaskedRows(*dst, draw, draw.Y, draw.Y + draw.Height);
}

void DrawMaskedRows(Bitmap& target, const MaskedDraw& d, int y0, int y1) {
  for (int y = std::max(y0, d.Y); y < std::min(y1, d.Y + d.Height); ++y) {
    const std::size_t from = static_cast<std::size_t>(d.Sy + y - d.Y) * d.Sheet->Width + d.Sx;
    MaskedRow(target.Pixels.data() + static_cast<std::size_t>(y) * target.Width + d.X,
              d.Mask->Pixels.data() + from, d.Sheet->Pixels.data() + from, d.Width);
  }
}

MaskedDraw::Kind PrepareMaskedDraw(SurfaceTable& table, SurfaceHandle target, int x, int y,
                                   int width, int height, SurfaceHandle mask, SurfaceHandle sheet,
                                   int sx, int sy, MaskedDraw& out) {
  const Bitmap* dst = table.Kept(target);
  const Bitmap* m = table.Target(mask);
  const Bitmap* src = table.Target(sheet);
  if (dst == nullptr || m == nullptr || src == nullptr || m->Width != src->Width ||
      m->Height != src->Height || dst == m || dst == src) {
    return MaskedDraw::Kind::Other;
  }
  if (!Clip(*dst, *src, x, y, width, height, sx, sy)) return MaskedDraw::Kind::Nothing;
  out = MaskedDraw{x, y, width, height, sx, sy, m, src};
  return MaskedDraw::Kind::Ready;
}

namespace {
std::uint32_t SwapRedBlue(std::uint32_t c) {
  return ((c & 0xFFu) << 16) | (c & 0xFF00u) | ((c >> 16) & 0xFFu);
}
}  // namespace

std::uint32_t GetPixel(const SurfaceTable& table, SurfaceHandle surface, int x, int y) {
  const Bitmap* b = table.Kept(surface);
  if (b == nullptr || x < 0 || y < 0 || x >= b->Width || y >= b->Height) return 0xFFFFFFFFu;
  const RowSource row = RowOf(*b, y);
  return SwapRedBlue((x < row.Ends ? row.Pixels[x] : row.Fill) & kColourBits);
}

void SetPixel(SurfaceTable& table, SurfaceHandle surface, int x, int y, std::uint32_t colour) {
  Bitmap* b = table.Target(surface);
  if (b == nullptr || x < 0 || y < 0 || x >= b->Width || y >= b->Height) return;
  b->Pixels[static_cast<std::size_t>(y) * b->Width + x] = SwapRedBlue(colour) | kOpaqueBlack;
}

}  // namespace vantlume
