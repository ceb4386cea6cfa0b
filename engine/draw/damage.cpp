#include "draw/damage.h"

#include <cstring>

namespace vantlume {

namespace {
constexpr std::uint64_t kAllBits = ~std::uint64_t{0};

// Copies and fills of a damage run, which is mostly a sprite's width: short
// enough that a call to memcpy costs more than the copy, and a multiple of
// the column width but at the map's right edge.
void CopyRun(std::uint32_t* __restrict to, const std::uint32_t* __restrict from, int n) {
  if (n > 64) {
    std::memcpy(to, from, static_cast<std::size_t>(n) * sizeof(std::uint32_t));
    return;
  }
  for (; n >= 4; n -= 4, to += 4, from += 4) {
    for (int i = 0; i < 4; ++i) to[i] = from[i];
  }
  for (int i = 0; i < n; ++i) to[i] = from[i];
}

void FillRun(std::uint32_t* to, std::uint32_t colour, int n) {
  for (; n >= 4; n -= 4, to += 4) {
    for (int i = 0; i < 4; ++i) to[i] = colour;
  }
  for (int i = 0; i < n; ++i) to[i] = colour;
}

// Bits lo to hi of a word, both inclusive.
std::uint64_t BitsFromTo(int lo, int hi) { return (kAllBits << lo) & (kAllBits >> (63 - hi)); }
}  // namespace

void DamageMap::Resize(int width, int height) {
  width_ = std::max(width, 0);
  height_ = std::max(height, 0);
  const int columns = (width_ + kColumnWidth - 1) / kColumnWidth;
  words_ = (columns + 63) / 64;
  bits_.assign(static_cast<std::size_t>(words_) * height_, 0);
  band_.assign(static_cast<std::size_t>(words_), 0);
  above_.assign(static_cast<std::size_t>((columns + 1) / 2), Placed{});
  below_.assign(above_.size(), Placed{});
  top_ = bottom_ = 0;
  all_ = true;
}

void DamageMap::MarkAll() { all_ = true; }

void DamageMap::Clear() {
  if (top_ < bottom_) {
    std::fill(bits_.begin() + static_cast<std::ptrdiff_t>(top_) * words_,
              bits_.begin() + static_cast<std::ptrdiff_t>(bottom_) * words_, 0);
  }
  top_ = bottom_ = 0;
  all_ = false;
}

void DamageMap::Mark(int x, int y, int width, int height) {
  if (all_) return;
  const int x0 = std::max(x, 0);
  const int x1 = std::min(x + width, width_);
  const int y0 = std::max(y, 0);
  const int y1 = std::min(y + height, height_);
  if (x0 >= x1 || y0 >= y1) return;
  const int c0 = x0 / kColumnWidth;
  const int c1 = (x1 - 1) / kColumnWidth;
  const int w0 = c0 / 64;
  const int w1 = c1 / 64;
  if (w0 == w1) {
    const std::uint64_t mask = BitsFromTo(c0 % 64, c1 % 64);
    for (int r = y0; r < y1; ++r) Row(r)[w0] |= mask;
  } else {
    const std::uint64_t first = BitsFromTo(c0 % 64, 63);
    const std::uint64_t last = BitsFromTo(0, c1 % 64);
    for (int r = y0; r < y1; ++r) {
      std::uint64_t* row = Row(r);
      row[w0] |= first;
      for (int w = w0 + 1; w < w1; ++w) row[w] = kAllBits;
      row[w1] |= last;
    }
  }
  if (top_ >= bottom_) {
    top_ = y0;
    bottom_ = y1;
  } else {
    top_ = std::min(top_, y0);
    bottom_ = std::max(bottom_, y1);
  }
}

void DamageMap::Add(const DamageMap& other) {
  if (all_) return;
  if (other.all_ || other.width_ != width_ || other.height_ != height_) {
    MarkAll();
    return;
  }
  if (other.top_ >= other.bottom_) return;
  const std::size_t from = static_cast<std::size_t>(other.top_) * words_;
  const std::size_t to = static_cast<std::size_t>(other.bottom_) * words_;
  for (std::size_t i = from; i < to; ++i) bits_[i] |= other.bits_[i];
  if (top_ >= bottom_) {
    top_ = other.top_;
    bottom_ = other.bottom_;
  } else {
    top_ = std::min(top_, other.top_);
    bottom_ = std::max(bottom_, other.bottom_);
  }
}

void DamageMap::CollectAreas(const AreaShape& shape, std::vector<Rect16>& out) const {
  out.clear();
  if (width_ == 0 || height_ == 0) return;
  if (all_) {
    out.push_back(Rect16{0, 0, static_cast<std::int16_t>(width_), static_cast<std::int16_t>(height_)});
    return;
  }
  if (top_ >= bottom_) return;
  const int band = std::max(shape.band, 1);
  int aboveCount = 0;
  // Bands are fixed to multiples of `band` from the top, so the same rows
  // fall into the same band in every frame.
  for (int b0 = top_ - top_ % band; b0 < bottom_; b0 += band) {
    const int b1 = std::min(b0 + band, height_);
    const int h = b1 - b0;
    std::fill(band_.begin(), band_.end(), 0);
    for (int r = std::max(b0, top_); r < std::min(b1, bottom_); ++r) {
      const std::uint64_t* row = Row(r);
      for (int w = 0; w < words_; ++w) band_[w] |= row[w];
    }
    int belowCount = 0;
    int first = 0;  // the first run above not wholly left of this one
    // The run [x0, x1) lengthens the rectangle of a run above that it
    // overlaps, the one that wastes least, or starts one of its own. Runs
    // come left to right in both bands, so those above are met in one sweep.
    const auto place = [&](int x0, int x1) {
      while (first < aboveCount && above_[first].x1 <= x0) ++first;
      int best = -1;
      std::int64_t least = static_cast<std::int64_t>(shape.waste) + 1;
      for (int k = first; k < aboveCount && above_[k].x0 < x1; ++k) {
        const Rect16& o = out[static_cast<std::size_t>(above_[k].area)];
        if (o.Top + o.Height != b0) continue;  // taken by an earlier run of this band
        const int span = std::max(o.Left + o.Width, x1) - std::min<int>(o.Left, x0);
        const std::int64_t waste = static_cast<std::int64_t>(span - o.Width) * o.Height +
                                   static_cast<std::int64_t>(span - (x1 - x0)) * h;
        if (waste < least) {
          least = waste;
          best = above_[k].area;
        }
      }
      if (best >= 0) {
        Rect16& o = out[static_cast<std::size_t>(best)];
        const int left = std::min<int>(o.Left, x0);
        o.Width = static_cast<std::int16_t>(std::max(o.Left + o.Width, x1) - left);
        o.Left = static_cast<std::int16_t>(left);
        o.Height = static_cast<std::int16_t>(o.Height + h);
      } else {
        best = static_cast<int>(out.size());
        out.push_back(Rect16{static_cast<std::int16_t>(x0), static_cast<std::int16_t>(b0),
                             static_cast<std::int16_t>(x1 - x0), static_cast<std::int16_t>(h)});
      }
      below_[belowCount++] = Placed{x0, x1, best};
    };
    int from = -1, to = -1;
    RunsOf(band_.data(), [&](int x0, int x1) {
      if (from >= 0 && x0 - to <= shape.gap) {
        to = x1;
        return;
      }
      if (from >= 0) place(from, to);
      from = x0;
      to = x1;
    });
    if (from >= 0) place(from, to);
    std::swap(above_, below_);
    aboveCount = belowCount;
  }
}

int DamageMap::MaxAreas(int band) const {
  if (band <= 0) return 0;
  const int columns = (width_ + kColumnWidth - 1) / kColumnWidth;
  return std::max(1, ((height_ + band - 1) / band) * ((columns + 1) / 2));
}

std::vector<PlainRun> PlainRunsOf(const Bitmap& surface) {
  // Shorter stretches save less than they cost to split a copy around.
  constexpr int kShortest = 64;
  std::vector<PlainRun> runs(static_cast<std::size_t>(std::max(surface.Height, 0)));
  for (int y = 0; y < surface.Height; ++y) {
    // A backdrop's fill is filled anyway: only its picture's rows count.
    const RowSource source = RowOf(surface, y);
    const std::uint32_t* row = source.Pixels;
    PlainRun& best = runs[static_cast<std::size_t>(y)];
    for (int x = 0; x < source.Ends;) {
      int end = x + 1;
      while (end < source.Ends && row[end] == row[x]) ++end;
      if (end - x >= kShortest && end - x > best.To - best.From) best = PlainRun{x, end, row[x]};
      x = end;
    }
  }
  return runs;
}

namespace {
// Copies the marked run [x0, x1) of row y (within the copy's width) from the
// source to the target, as CopyDamage does, asking for the rows kAhead below.
// The runs of a row come one after another: what they share is worked out
// once for the row.
class RunCopier {
 public:
  RunCopier(Bitmap& dst, const Bitmap& src, int width, int height,
            const std::vector<PlainRun>* plain)
      : dst_(dst), src_(src), width_(width), height_(height), plain_(plain) {}

  void operator()(int y, int x0, int x1) {
    if (y >= height_ || x0 >= width_) return;
    if (y != y_) StartRow(y);
    x1 = std::min(x1, width_);
    if (later_ != nullptr) {
      __builtin_prefetch(later_ + x0, 1);
      __builtin_prefetch(later_ + x1 - 1, 1);
      if (x0 < then_.Ends) {
        __builtin_prefetch(then_.Pixels + x0);
        __builtin_prefetch(then_.Pixels + std::min(x1, then_.Ends) - 1);
      }
    }
    // Mostly the source's own pixels away from its plain stretch.
    if (x1 <= from_.Ends && (x1 <= plain0_ || x0 >= plain1_)) {
      CopyRun(to_ + x0, from_.Pixels + x0, x1 - x0);
      return;
    }
    // Past the end of the source's own pixels of the row (a backdrop's
    // picture) lies its fill.
    const int own = std::clamp(from_.Ends, x0, x1);
    if (own < x1) FillRun(to_ + own, from_.Fill, x1 - own);
    x1 = own;
    const auto copy = [this](int a, int b) {
      if (a < b) CopyRun(to_ + a, from_.Pixels + a, b - a);
    };
    const int f0 = std::max(x0, plain0_);
    const int f1 = std::min(x1, plain1_);
    if (f0 >= f1) {
      copy(x0, x1);
      return;
    }
    copy(x0, f0);
    FillRun(to_ + f0, colour_, f1 - f0);
    copy(f1, x1);
  }

 private:
  void StartRow(int y) {
    y_ = y;
    to_ = dst_.Pixels.data() + static_cast<std::size_t>(y) * dst_.Width;
    from_ = RowOf(src_, y);
    plain0_ = plain1_ = 0;
    if (plain_ != nullptr && static_cast<std::size_t>(y) < plain_->size()) {
      const PlainRun& run = (*plain_)[static_cast<std::size_t>(y)];
      plain0_ = run.From;
      plain1_ = run.To;
      colour_ = run.Colour;
    }
    later_ = nullptr;
    if (y + kAhead < height_) {
      later_ = to_ + static_cast<std::size_t>(kAhead) * dst_.Width;
      then_ = RowOf(src_, y + kAhead);
    }
  }

  // Rows lie far apart, each likely out of the cache, and the runs of a row
  // a few further down are mostly the same sprites': ask for those as this
  // one is copied, so they come while the copies go on.
  static constexpr int kAhead = 6;
  Bitmap& dst_;
  const Bitmap& src_;
  int width_, height_;
  const std::vector<PlainRun>* plain_;
  // The row in hand: the target's, the source's, the source's plain
  // stretch, and the two rows kAhead below (none past the foot).
  int y_ = -1;
  std::uint32_t* to_ = nullptr;
  RowSource from_;
  int plain0_ = 0, plain1_ = 0;
  std::uint32_t colour_ = 0;
  std::uint32_t* later_ = nullptr;
  RowSource then_;
};

// Rows of a band of ComposeFrame: enough that a sprite spans few, few
// enough that a band's rows stay at hand from the put-back to the last draw.
constexpr int kBand = 16;
}  // namespace

void CopyDamage(SurfaceTable& table, SurfaceHandle target, SurfaceHandle source, int width,
                int height, const DamageMap& damage, const std::vector<PlainRun>* plain) {
  if (damage.All()) {
    BitBlt(table, target, 0, 0, width, height, source, 0, 0, RasterOp::SrcCopy);
    return;
  }
  if (damage.Empty()) return;
  const Bitmap* src = table.Kept(source);
  if (src == nullptr || table.Kept(target) == nullptr || table.Kept(target) == src) return;
  Bitmap* dst = table.Target(target);
  width = std::min({width, dst->Width, src->Width});
  height = std::min({height, dst->Height, src->Height});
  RunCopier copier(*dst, *src, width, height, plain);
  damage.ForEachRun(copier);
}

void ComposeScratch::Reserve(int height, std::size_t draws, int drawHeight) {
  const std::size_t bands = static_cast<std::size_t>(std::max(height, 0) + kBand - 1) / kBand;
  BandStart.reserve(bands + 1);
  BandFill.reserve(bands + 1);
  Order.reserve(draws * static_cast<std::size_t>(std::max(drawHeight, 1) + 2 * kBand - 2) / kBand);
}

void ComposeFrame(SurfaceTable& table, SurfaceHandle target, SurfaceHandle source, int width,
                  int height, const DamageMap& restore, const std::vector<PlainRun>* plain,
                  const std::vector<MaskedDraw>& draws, const DamageMap* ahead,
                  ComposeScratch& scratch) {
  const Bitmap* src = table.Kept(source);
  const bool copies = !restore.Empty() && !restore.All() && src != nullptr &&
                      table.Kept(target) != nullptr && table.Kept(target) != src;
  if (!copies) CopyDamage(table, target, source, width, height, restore, plain);
  if (!copies && draws.empty()) return;
  Bitmap* dst = table.Target(target);
  if (dst == nullptr) return;
  const int bands = (dst->Height + kBand - 1) / kBand;
  // The draws of every band, in their order: counted, then placed.
  scratch.BandStart.assign(static_cast<std::size_t>(bands) + 1, 0);
  for (const MaskedDraw& d : draws) {
    for (int b = d.Y / kBand; b <= (d.Y + d.Height - 1) / kBand; ++b) ++scratch.BandStart[b + 1];
  }
  for (int b = 0; b < bands; ++b) scratch.BandStart[b + 1] += scratch.BandStart[b];
  scratch.BandFill.assign(scratch.BandStart.begin(), scratch.BandStart.end() - 1);
  scratch.Order.resize(static_cast<std::size_t>(scratch.BandStart[bands]));
  for (int i = 0; i < static_cast<int>(draws.size()); ++i) {
    const MaskedDraw& d = draws[static_cast<std::size_t>(i)];
    for (int b = d.Y / kBand; b <= (d.Y + d.Height - 1) / kBand; ++b) {
      scratch.Order[static_cast<std::size_t>(scratch.BandFill[b]++)] = i;
    }
  }
  RunCopier copier(*dst, src != nullptr ? *src : *dst,
                   std::min({width, dst->Width, src != nullptr ? src->Width : 0}),
                   std::min({height, dst->Height, src != nullptr ? src->Height : 0}), plain);
  for (int b = 0; b < bands; ++b) {
    const int y0 = b * kBand;
    const int y1 = std::min(y0 + kBand, dst->Height);
    if (copies) restore.ForEachRunInRows(y0, y1, copier);
    // The next band's draws meet rows that the put-back need not fetch:
    // ask for both ends of each of their runs now, so they come while this
    // band is made.
    if (ahead != nullptr && !ahead->All()) {
      ahead->ForEachRunInRows(y1, std::min(y1 + kBand, dst->Height), [dst](int y, int x0, int x1) {
        const std::uint32_t* row = dst->Pixels.data() + static_cast<std::size_t>(y) * dst->Width;
        __builtin_prefetch(row + x0, 1);
        __builtin_prefetch(row + x1 - 1, 1);
      });
    }
    for (int k = scratch.BandStart[b]; k < scratch.BandStart[b + 1]; ++k) {
      const std::size_t i = static_cast<std::size_t>(scratch.Order[static_cast<std::size_t>(k)]);
      DrawMaskedRows(*dst, draws[i], y0, y1);
    }
  }
}

}  // namespace vantlume
