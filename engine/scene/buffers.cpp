#include "scene/buffers.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "base/rounding.h"
#include "scene/sprite.h"

namespace vantlume {

namespace {
// The window repaints rectangles: bands of 8 rows, runs up to 8 pixels
// apart joined, a rectangle lengthened downward when that adds at most 384
// pixels (a 16 x 24 patch). Two hundred elements and their kaleidoscope
// copies on a 1920 x 1080 screen give a few hundred, at most some 700.
constexpr DamageMap::AreaShape kAreaShape{8, 8, 384};
// Draws a frame queues before they are made: a frame of 200 elements and
// their kaleidoscope copies makes 800; one that makes more composes as it goes.
constexpr std::size_t kQueuedDraws = 2048;

using FrameTarget = SceneState::FrameTarget;

std::int16_t ScreenExtent(double value) {
  std::int16_t out = 0;
  if (!ToDrawPos(value, out) || out < 0) throw std::range_error("screen size out of range");
  return out;
}

// Whether a copy of the map's extent from one surface to the other reaches
// every pixel of the map.
bool Covers(const Bitmap* to, const Bitmap* from, const Rect16& rect, const DamageMap& map) {
  return to != nullptr && from != nullptr && rect.Width >= map.Width() &&
         rect.Height >= map.Height() && to->Width >= map.Width() && to->Height >= map.Height() &&
         from->Width >= map.Width() && from->Height >= map.Height();
}

// Whether drawing straight onto the presentation surface shows exactly what
// drawing into the back buffer and copying it would: the three surfaces are
// there and apart, the back buffer and the clean background are W x H and
// the presentation surface at least that, the sprite's sources are none of
// them, and the back buffer is known to be the clean background.
bool ScreenDrawIsExact(const SceneState& s) {
  if (s.ReferenceComposition || !s.Drawn.Empty()) return false;
  const Bitmap* shown = s.Surfaces.Kept(s.PicbackDC);
  const Bitmap* back = s.Surfaces.Kept(s.BackDC);
  const Bitmap* bg = s.Surfaces.Kept(s.BgDC);
  if (shown == nullptr || back == nullptr || bg == nullptr || shown == back || shown == bg ||
      back == bg) {
    return false;
  }
  for (SurfaceHandle source : {s.SpriteRec.SheetDC, s.SpriteRec.MaskDC}) {
    const Bitmap* b = s.Surfaces.Kept(source);
    if (b == shown || b == back || b == bg) return false;
  }
  const int w = s.BackRect.Width;
  const int h = s.BackRect.Height;
  const auto sized = [&](const DamageMap& m) { return m.Width() == w && m.Height() == h; };
  return back->Width == w && back->Height == h && bg->Width == w && bg->Height == h &&
         s.BgRect.Width == w && s.BgRect.Height == h && shown->Width >= w && shown->Height >= h &&
         sized(s.Drawn) && sized(s.Unshown) && sized(s.Repaint) && sized(s.PutBack);
}

// Turns a frame open on the presentation surface into one open on the back
// buffer, exactly: the back buffer takes the frame's sprites from the screen.
void MoveFrameToBackBuffer(SceneState& s) {
  if (s.Drawing != FrameTarget::Screen) return;
  ComposeQueued(s);
  CopyDamage(s.Surfaces, s.BackDC, s.PicbackDC, s.BackRect.Width, s.BackRect.Height, s.Unshown);
  s.Drawn.Add(s.Unshown);
  s.Repaint.Add(s.Unshown);
  s.Unshown.Clear();
  s.Drawing = FrameTarget::BackBuffer;
}

void Presented(SceneState& s) {
  if (s.Drawing != FrameTarget::Screen) ++s.BackWrites;
  s.Repaint.CollectAreas(kAreaShape, s.PresentedAreas);
  s.Repaint.Clear();
  ++s.Presented;
  s.Drawing = FrameTarget::Closed;
}
}  // namespace

void BuildBuffers(SceneState& s) {
  const std::int16_t w = ScreenExtent(s.ViewWidth);
  const std::int16_t h = ScreenExtent(s.ViewHeight);
  s.BgRect = Rect16{0, 0, w, h};
  s.BgDC = CreateMemDC(s.Surfaces, s.Mem, s.PicbackDC, w, h);
  // The presentation surface shows the background picture over black and
  // nothing else yet, so this is the clean background cut to the screen:
  // kept as that picture over black, not as a full-screen copy.
  CopyAsBackdrop(s.Surfaces, s.BgDC, s.PicbackDC, w, h);
  s.BgPlainOf = s.Surfaces.Kept(s.BgDC);
  s.BgPlain = s.BgPlainOf != nullptr ? PlainRunsOf(*s.BgPlainOf) : std::vector<PlainRun>{};
  s.BackRect = Rect16{0, 0, w, h};
  s.BackDC = CreateMemDC(s.Surfaces, s.Mem, s.PicbackDC, w, h);
  // All start with everything marked, so the first restore and presentation
  // copy whole surfaces. Frames allocate nothing after this.
  s.Drawn.Resize(w, h);
  s.Unshown.Resize(w, h);
  s.Repaint.Resize(w, h);
  s.PutBack.Resize(w, h);
  s.PutBack.Clear();
  s.Queued.clear();
  s.Queued.reserve(kQueuedDraws);
  s.Compose.Reserve(h, kQueuedDraws, kCellSize);
  s.Drawing = FrameTarget::Closed;
  s.PresentedAreas.clear();
  s.PresentedAreas.reserve(static_cast<std::size_t>(s.Repaint.MaxAreas(kAreaShape.band)));
}

void OpenFrame(SceneState& s) {
  if (s.Drawing != FrameTarget::Closed) return;
  if (!ScreenDrawIsExact(s)) {
    s.Drawing = FrameTarget::BackBuffer;
    return;
  }
  // The back buffer is the clean background, so where the screen may differ
  // from it is where the last frame's sprites are: it is put back there as
  // the frame is composed. PutBack is clear between frames.
  std::swap(s.PutBack, s.Unshown);
  s.Queued.clear();
  s.Drawing = FrameTarget::Screen;
  s.ScreenComposed = false;
}

void QueueDraw(SceneState& s, int x, int y, int width, int height, SurfaceHandle mask,
               SurfaceHandle sheet, int sx, int sy) {
  if (s.Drawing != FrameTarget::Screen) {
    MaskedBlt(s.Surfaces, s.BackDC, x, y, width, height, mask, sheet, sx, sy);
    return;
  }
  MaskedDraw draw;
  switch (PrepareMaskedDraw(s.Surfaces, s.PicbackDC, x, y, width, height, mask, sheet, sx, sy,
                            draw)) {
    case MaskedDraw::Kind::Nothing:
      return;
    case MaskedDraw::Kind::Other:
      ComposeQueued(s);
      MaskedBlt(s.Surfaces, s.PicbackDC, x, y, width, height, mask, sheet, sx, sy);
      return;
    case MaskedDraw::Kind::Ready:
      if (s.Queued.size() == s.Queued.capacity()) ComposeQueued(s);
      s.Queued.push_back(draw);
      return;
  }
}

void ComposeQueued(SceneState& s) {
  if (s.Drawing != FrameTarget::Screen) return;
  // Its one-colour stretches are filled rather than read.
  const bool plain = s.BgPlainOf == s.Surfaces.Kept(s.BgDC);
  // The background goes back only where the screen may differ from it: over
  // the last frame's places, not over this frame's own, where the screen
  // shows the background still. The sweep asks for those rows ahead of the
  // draws instead.
  const bool first = !s.ScreenComposed;
  s.ScreenComposed = true;
  ComposeFrame(s.Surfaces, s.PicbackDC, s.BackDC, s.BackRect.Width, s.BackRect.Height, s.PutBack,
               plain ? &s.BgPlain : nullptr, s.Queued, &s.Unshown, s.Compose);
  // The frame's own places change on the screen too, though the screen
  // showed the background there until now; the repaint takes them with the
  // last frame's.
  if (first) s.PutBack.Add(s.Unshown);
  // The last presentation took the repaint's marks, so they are mostly none
  // here: the put-back's then become them as they are, rather than being
  // added and cleared row by row over the screen's height.
  if (s.Repaint.Empty() && s.Repaint.Width() == s.PutBack.Width() &&
      s.Repaint.Height() == s.PutBack.Height()) {
    std::swap(s.Repaint, s.PutBack);
  } else {
    s.Repaint.Add(s.PutBack);
  }
  s.PutBack.Clear();
  s.Queued.clear();
}

void MoveFrameMemory(SceneState& s, std::uint32_t* memory, const DamageMap& lacks) {
  const Bitmap* kept = s.Surfaces.Kept(s.PicbackDC);
  if (s.Drawing != FrameTarget::Closed || memory == nullptr || kept == nullptr ||
      kept->KeptAs != nullptr) {
    return;
  }
  Bitmap& shown = *s.Surfaces.Target(s.PicbackDC);
  if (shown.Pixels.data() == memory) return;
  const std::size_t count = static_cast<std::size_t>(shown.Width) * shown.Height;
  auto block = std::find_if(s.FrameBlocks.begin(), s.FrameBlocks.end(), [&](const auto& b) {
    return b.Pixels.data() == memory && b.Pixels.size() == count;
  });
  if (block == s.FrameBlocks.end()) {
    // Taken on once, as it is: the elements are made without being written.
    SceneState::FrameBlock taken{PixelVector(PixelAllocator(memory, count)), {}, 0};
    taken.Pixels.reserve(count);
    taken.Pixels.resize(count);
    block = s.FrameBlocks.insert(s.FrameBlocks.end(), std::move(taken));
  }
  if (block->Unshown.Width() != s.Unshown.Width() || block->Unshown.Height() != s.Unshown.Height()) {
    block->Unshown.Resize(s.Unshown.Width(), s.Unshown.Height());
  }
  const bool known = block->BackWrites == s.BackWrites && !block->Unshown.All();
  shown.Pixels.swap(block->Pixels);
  std::swap(s.Unshown, block->Unshown);
  block->BackWrites = s.BackWrites;
  // What the screen shows changes where the last frame's memory differed
  // from the back buffer too, though the block need not be put back there.
  s.Repaint.Add(block->Unshown);
  if (known) return;
  // The back buffer may have changed since the block was left, or the block
  // is new: where it lacks the last frame, the screen may differ from the
  // back buffer, and where the last frame's memory did. The next frame puts
  // all of it back.
  s.Unshown.Add(block->Unshown);
  s.Unshown.Add(lacks);
}

void NoteDrawn(SceneState& s, int x, int y, int width, int height) {
  const Bitmap* back = s.Surfaces.Kept(s.BackDC);
  if (back == nullptr) return;
  // A back buffer the maps were not made for: copy everything rather than guess.
  if (back->Width != s.Drawn.Width() || back->Height != s.Drawn.Height()) {
    s.Drawn.MarkAll();
    s.Unshown.MarkAll();
    return;
  }
  s.Drawn.Mark(x, y, width, height);
  s.Unshown.Mark(x, y, width, height);
}

void RestoreBackground(SceneState& s) {
  MoveFrameToBackBuffer(s);
  ++s.BackWrites;
  CopyDamage(s.Surfaces, s.BackDC, s.BgDC, s.BgRect.Width, s.BgRect.Height, s.Drawn);
  // The restored parts are where the screen may now differ from the back
  // buffer. Without a whole clean background the back buffer may still
  // differ from it where it was drawn on.
  s.Unshown.Add(s.Drawn);
  const Bitmap* back = s.Surfaces.Kept(s.BackDC);
  const Bitmap* bg = s.Surfaces.Kept(s.BgDC);
  if (back != bg && Covers(back, bg, s.BgRect, s.Drawn)) s.Drawn.Clear();
}

void PresentFrame(SceneState& s) {
  MoveFrameToBackBuffer(s);
  if (s.ReferenceComposition) s.Unshown.MarkAll();
  CopyDamage(s.Surfaces, s.PicbackDC, s.BackDC, s.BackRect.Width, s.BackRect.Height, s.Unshown);
  s.Repaint.Add(s.Unshown);
  const Bitmap* shown = s.Surfaces.Kept(s.PicbackDC);
  const Bitmap* back = s.Surfaces.Kept(s.BackDC);
  if (shown == back || Covers(shown, back, s.BackRect, s.Unshown)) {
    s.Unshown.Clear();
  } else {
    s.Unshown.MarkAll();
  }
  Presented(s);
}

void PresentAndRestore(SceneState& s) {
  // A frame that drew nothing still takes the last one's sprites away.
  OpenFrame(s);
  if (s.Drawing == FrameTarget::Screen) {
    // A frame's first composition hands its own sprites' places to the
    // repaint with the last frame's; only marks made after an earlier
    // composition are yet to be added.
    const bool first = !s.ScreenComposed;
    ComposeQueued(s);
    if (!first) s.Repaint.Add(s.Unshown);
    Presented(s);
    // The screen has the frame once the display has it: that wait belongs
    // to the frame's time, which the frame routine reads next.
    if (s.Display != nullptr) s.Display->TakeFrame();
    return;
  }
  // The plain composition: the whole back buffer onto the screen, then the
  // whole clean background onto the back buffer.
  const int w = s.BackRect.Width;
  const int h = s.BackRect.Height;
  BitBlt(s.Surfaces, s.PicbackDC, 0, 0, w, h, s.BackDC, 0, 0, RasterOp::SrcCopy);
  const Bitmap* shown = s.Surfaces.Kept(s.PicbackDC);
  const Bitmap* back = s.Surfaces.Kept(s.BackDC);
  const Bitmap* bg = s.Surfaces.Kept(s.BgDC);
  if (shown == back || Covers(shown, back, s.BackRect, s.Unshown)) {
    s.Unshown.Clear();
  } else {
    s.Unshown.MarkAll();
  }
  BitBlt(s.Surfaces, s.BackDC, 0, 0, s.BgRect.Width, s.BgRect.Height, s.BgDC, 0, 0,
         RasterOp::SrcCopy);
  // The screen now differs from the back buffer only where the restore
  // changed it, within what was drawn.
  s.Unshown.Add(s.Drawn);
  if (back != bg && Covers(back, bg, s.BgRect, s.Drawn)) s.Drawn.Clear();
  s.Repaint.MarkAll();
  Presented(s);
  if (s.Display != nullptr) s.Display->TakeFrame();
}

}  // namespace vantlume
