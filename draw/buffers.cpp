#include "draw/buffers.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

#include "sim/rounding.h"

namespace vantlume {

namespace {
// The window repaints rectangles of rows in bands of 16, with runs closer
// than 32 pixels joined: a few hundred at most, each worth its own copy.
constexpr int kAreaBand = 16;
constexpr int kAreaGap = 32;
// Runs of a row closer than this are copied as one: a little more to copy,
// but in fewer and longer pieces, which is faster.
constexpr int kRowJoin = 64;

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
  // Both start with everything marked, so the first restore and presentation
  // copy whole surfaces. Frames allocate nothing after this.
  s.Drawn.Resize(w, h);
  s.Unshown.Resize(w, h);
  s.PresentedAreas.clear();
  s.PresentedAreas.reserve(static_cast<std::size_t>(s.Unshown.MaxAreas(kAreaBand)));
}

void NoteDrawn(SceneState& s, int x, int y, int width, int height) {
  const Bitmap* back = s.Surfaces.Target(s.BackDC);
  if (back == nullptr) return;
  // A back buffer the map was not made for: copy everything rather than guess.
  if (back->Width != s.Drawn.Width() || back->Height != s.Drawn.Height()) {
    s.Drawn.MarkAll();
    return;
  }
  s.Drawn.Mark(x, y, width, height);
}

void RestoreBackground(SceneState& s) {
  CopyDamage(s.Surfaces, s.BackDC, s.BgDC, s.BgRect.Width, s.BgRect.Height, s.Drawn);
  // The restored parts change what the next presentation must copy.
  s.Unshown.Add(s.Drawn);
  s.Drawn.Clear();
}

void PresentFrame(SceneState& s) {
  s.Unshown.Add(s.Drawn);
  CopyDamage(s.Surfaces, s.PicbackDC, s.BackDC, s.BackRect.Width, s.BackRect.Height, s.Unshown);
  s.Unshown.CollectAreas(kAreaBand, kAreaGap, s.PresentedAreas);
  s.Unshown.Clear();
  ++s.Presented;
}

void PresentAndRestore(SceneState& s) {
  Bitmap* shown = s.Surfaces.Target(s.PicbackDC);
  Bitmap* back = s.Surfaces.Target(s.BackDC);
  const Bitmap* bg = s.Surfaces.Target(s.BgDC);
  s.Unshown.Add(s.Drawn);
  if (s.Unshown.All() || shown == nullptr || back == nullptr || bg == nullptr || shown == back ||
      back == bg || shown == bg) {
    PresentFrame(s);
    RestoreBackground(s);
    return;
  }
  // The rectangles of the two copies, clipped as BitBlt clips them.
  const int presentW = std::min({static_cast<int>(s.BackRect.Width), shown->Width, back->Width});
  const int presentH = std::min({static_cast<int>(s.BackRect.Height), shown->Height, back->Height});
  const int restoreW = std::min({static_cast<int>(s.BgRect.Width), back->Width, bg->Width});
  const int restoreH = std::min({static_cast<int>(s.BgRect.Height), back->Height, bg->Height});
  const auto copyRow = [](Bitmap& to, const Bitmap& from, int y, int x0, int x1, int w) {
    if (x0 >= w) return;
    x1 = std::min(x1, w);
    std::memcpy(to.Pixels.data() + static_cast<std::size_t>(y) * to.Width + x0,
                from.Pixels.data() + static_cast<std::size_t>(y) * from.Width + x0,
                static_cast<std::size_t>(x1 - x0) * sizeof(std::uint32_t));
  };
  // The drawn rows lie within the unshown ones.
  for (int y = s.Unshown.Top(); y < s.Unshown.Bottom(); ++y) {
    if (y < presentH) {
      s.Unshown.ForEachRunOfRow(
          y, [&](int x0, int x1) { copyRow(*shown, *back, y, x0, x1, presentW); }, kRowJoin);
    }
    if (y < restoreH) {
      s.Drawn.ForEachRunOfRow(
          y, [&](int x0, int x1) { copyRow(*back, *bg, y, x0, x1, restoreW); }, kRowJoin);
    }
  }
  s.Unshown.CollectAreas(kAreaBand, kAreaGap, s.PresentedAreas);
  ++s.Presented;
  // What the restore changed is what the next presentation must copy.
  s.Unshown.Clear();
  s.Unshown.Add(s.Drawn);
  s.Drawn.Clear();
}

}  // namespace vantlume
