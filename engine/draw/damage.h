#pragma once
// Which parts of a surface a frame changed: one bit per 4-pixel column of
// every row. Marking a sprite costs a few word operations per row, and the
// copies then go over whole runs of marked columns, so sprites that overlap
// are copied once.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "draw/surface.h"

namespace vantlume {

class DamageMap {
 public:
  static constexpr int kColumnWidth = 4;

  // Sizes the map for a width x height surface, with everything marked.
  // The only call that allocates.
  void Resize(int width, int height);
  int Width() const { return width_; }
  int Height() const { return height_; }

  // Everything counts as changed: the next copies take the whole surface.
  void MarkAll();
  bool All() const { return all_; }
  bool Empty() const { return !all_ && top_ >= bottom_; }
  void Clear();
  // Marks the rectangle, clipped to the map.
  void Mark(int x, int y, int width, int height);
  // Adds the other map's marks; a map of another size counts as everything.
  void Add(const DamageMap& other);

  // Rows outside [Top(), Bottom()) hold no marks.
  int Top() const { return top_; }
  int Bottom() const { return bottom_; }
  // Calls f(x0, x1) for every run of marked pixels [x0, x1) of row y, left
  // to right, runs less than `join` pixels apart given as one; f(y, x0, x1)
  // for the runs of every row, top to bottom. Not for a map that has
  // everything marked.
  template <typename F>
  void ForEachRunOfRow(int y, F&& f, int join = 0) const {
    int from = -1, to = -1;
    RunsOf(Row(y), [&](int x0, int x1) {
      if (from >= 0 && x0 - to < join) { to = x1; return; }
      if (from >= 0) f(from, to);
      from = x0; to = x1;
    });
    if (from >= 0) f(from, to);
  }
  template <typename F>
  void ForEachRun(F&& f) const;
  // The same for rows [y0, y1) only.
  template <typename F>
  void ForEachRunInRows(int y0, int y1, F&& f) const;

  // How CollectAreas trades pixels for fewer rectangles: rows go in bands
  // of `band`; runs of a band at most `gap` pixels apart are one; a run
  // lengthens the rectangle above it, both widened to the wider span, when
  // that adds at most `waste` pixels.
  struct AreaShape {
    int band, gap, waste;
  };
  // Rectangles, apart or overlapping, that cover the marks and little else,
  // left to right in bands from the top. Everything marked gives the whole
  // map. `out` is cleared first; it allocates nothing once `out` holds
  // MaxAreas(band).
  void CollectAreas(const AreaShape& shape, std::vector<Rect16>& out) const;
  // The most rectangles CollectAreas can give for this size and band.
  int MaxAreas(int band) const;

 private:
  const std::uint64_t* Row(int y) const { return bits_.data() + static_cast<std::size_t>(y) * words_; }
  std::uint64_t* Row(int y) { return bits_.data() + static_cast<std::size_t>(y) * words_; }
  template <typename F>
  void RunsOf(const std::uint64_t* row, F&& f) const;

  int width_ = 0, height_ = 0;
  int words_ = 0;  // per row
  bool all_ = true;
  // Rows outside [top_, bottom_) hold no marks.
  int top_ = 0, bottom_ = 0;
  std::vector<std::uint64_t> bits_;
  // Scratch of CollectAreas: the marks of a band, and the runs of the band
  // above and of this one, each with the rectangle that took it.
  struct Placed {
    int x0, x1, area;
  };
  mutable std::vector<std::uint64_t> band_;
  mutable std::vector<Placed> above_, below_;
};

// The longest stretch [From, To) of one colour in a row of a surface, within
// its own pixels or its backdrop's picture; empty when the row has none
// worth noting.
struct PlainRun {
  int From = 0, To = 0;
  std::uint32_t Colour = 0;
};
// One for every row of the surface.
std::vector<PlainRun> PlainRunsOf(const Bitmap& surface);

// Copies the marked runs of `damage` from the source to the same place of
// the target, within (0, 0, width, height) and both surfaces. With
// everything marked it copies that whole rectangle, as BitBlt with SrcCopy.
// A source kept as a backdrop is read from its picture, its fill filled;
// with the source's plain runs given, their parts are filled with their
// colour rather than read too: a full-screen source is mostly out of the
// cache. Nothing marked leaves a kept target kept.
void CopyDamage(SurfaceTable& table, SurfaceHandle target, SurfaceHandle source, int width,
                int height, const DamageMap& damage, const std::vector<PlainRun>* plain = nullptr);

// What ComposeFrame keeps between frames, so that once it has grown it
// allocates nothing.
struct ComposeScratch {
  // Room for `draws` draws of up to `drawHeight` rows on a target of
  // `height` rows.
  void Reserve(int height, std::size_t draws, int drawHeight);
  std::vector<int> BandStart;
  std::vector<int> BandFill;
  std::vector<int> Order;
};

// CopyDamage(table, target, source, width, height, restore, plain), then the
// draws in their order, each as DrawMaskedRows over its rows: the same pixels, made
// in one sweep down the target, a band of rows at a time. A frame's put-back
// and its sprites mostly fall on the same rows of a large target, rows that
// lie far apart in memory; a band's are fetched once and drawn on while they
// are at hand, rather than again for each sprite after the whole put-back.
// The draws must be Ready ones for this target. `ahead` (or null) marks where
// the draws are, for their rows to be asked for a band before they are drawn.
void ComposeFrame(SurfaceTable& table, SurfaceHandle target, SurfaceHandle source, int width,
                  int height, const DamageMap& restore, const std::vector<PlainRun>* plain,
                  const std::vector<MaskedDraw>& draws, const DamageMap* ahead,
                  ComposeScratch& scratch);

template <typename F>
void DamageMap::RunsOf(const std::uint64_t* row, F&& f) const {
  bool open = false;
  int start = 0;
  for (int w = 0; w < words_; ++w) {
    const std::uint64_t b = row[w];
    if (!open && b == 0) continue;
    int pos = 0;
    while (pos < 64) {
      // Looking for the end of a run (a clear bit) or the start of one.
      const std::uint64_t rest = (open ? ~b : b) >> pos;
      if (rest == 0) break;
      pos += __builtin_ctzll(rest);
      if (open) {
        f(start * kColumnWidth, std::min((w * 64 + pos) * kColumnWidth, width_));
      } else {
        start = w * 64 + pos;
      }
      open = !open;
    }
  }
  if (open) f(start * kColumnWidth, width_);
}

template <typename F>
void DamageMap::ForEachRun(F&& f) const {
  ForEachRunInRows(top_, bottom_, f);
}

template <typename F>
void DamageMap::ForEachRunInRows(int y0, int y1, F&& f) const {
  for (int y = std::max(y0, top_); y < std::min(y1, bottom_); ++y) {
    RunsOf(Row(y), [&](int x0, int x1) { f(y, x0, x1); });
  }
}

}  // namespace vantlume
