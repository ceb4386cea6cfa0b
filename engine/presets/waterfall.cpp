#include "presets/waterfall.h"

#include "scene/sprite.h"
#include "sim/gravity.h"
#include "sim/standard_frame.h"

namespace vantlume {

namespace {
// Puts element i in the band above the top edge, over the middle of the
// width, at rest vertically. Draws in this order: x, y, sideways speed.
void Drop(SceneState& s, int i) {
  const double w = s.ViewWidth;
  s.PosX[i] = Rnd(s) * (w / 4) + w / 3;
  s.PosY[i] = Rnd(s) * -64;
  s.VelX[i] = Rnd(s) - 0.5;
  s.VelY[i] = 0;
}
}  // namespace

void StepWaterfall(SceneState& s) {
  StartFrameClock(s);
  if (s.SceneReady == 0) {
    // Forced for this run only; the stored settings keep the user's choice.
    s.GravityMode = "norm";
    s.KaleidoOn = 0;
    s.SceneReady = 1;
    s.Random->Seed(-s.Clock->TimeOfDay());
    for (int i = 1; i <= kMaxElements; ++i) Drop(s, i);
  }
  ApplyGravity(s);
  const double w = s.ViewWidth;
  const double floor = s.ViewHeight - kCellSize;
  const int count = s.ElementCount;
  for (int i = 1; i <= count; ++i) {
    const double before = s.PosX[i];
    s.PosX[i] += s.VelX[i];
    // The walls are the window's edges themselves: a sprite turns at the
    // right only once it has wholly left. Turning takes it back to where it
    // stood, set exactly rather than moved back: an element that keeps
    // splashing on the floor gains half its sideways speed each time, and
    // moving back by a huge (or infinite) speed would lose its place.
    if (s.PosX[i] > w || s.PosX[i] < 0) {
      s.VelX[i] = -s.VelX[i];
      s.PosX[i] = before;
    }
    // Still under the floor from its last splash. With a pull below 5 per
    // frame such an element is always slower than 5 and put back; with a
    // stronger pull it would splash again each frame and sink a little
    // further every time, out of the window for good. Put it back too.
    const bool underFloor = s.PosY[i] > floor;
    s.PosY[i] += s.VelY[i];
    if (s.PosY[i] > floor) {
      if (s.VelY[i] < 5 || underFloor) Drop(s, i);
      // A recycled element goes through the splash too: it stays where the
      // drop put it, but its sideways speed grows.
      s.VelY[i] = s.VelY[i] * Rnd(s) * -0.65;
      s.PosY[i] += s.VelY[i];
      s.VelX[i] *= 1.5;
    }
    DrawAt(s, s.PosX[i], s.PosY[i]);
  }
  EndFrame(s);
}

}  // namespace vantlume
