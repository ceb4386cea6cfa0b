#include "presets/fireworks.h"

#include <cmath>

#include "scene/buffers.h"
#include "scene/sprite.h"
#include "settings/readers.h"
#include "base/rounding.h"
#include "sim/standard_frame.h"

namespace vantlume {

namespace {
// The default count of a burst when none is stored: more than the saver's
// start-up default, on purpose.
constexpr int kBurstElements = 125;
// The decimal as written, not 2 pi: the heading wraps at exactly this value.
constexpr double kFullTurn = 6.28318;

// A new burst at a random point. The order of the random draws is fixed:
// the image before the re-seeding, then drag, point, speed and the pairs.
void SetUpBurst(SceneState& s) {
  // From the store as it is now: the dialog may have saved a count while
  // this burst ran. Once a burst, so other frames never touch the store.
  s.ElementCount = s.Settings != nullptr
                       ? ReadElementCount(*s.Settings, kBurstElements, StoreView::Current)
                       : kBurstElements;
  s.ImageIndex = ToWholeInRange(std::floor(Rnd(s) * 3), 0, 2);
  s.GravityMode = "norm";
  s.KaleidoOn = 0;
  s.SceneReady = 1;
  s.Random->Seed(-s.Clock->TimeOfDay());
  s.Drag = Rnd(s) * 0.06 + 0.95;
  s.AnchorX = Rnd(s) * s.ViewWidth;
  s.AnchorY = Rnd(s) * s.ViewHeight;
  // Two draws: a triangular spread of speeds, not a uniform one.
  double speed = 8 * Rnd(s);
  speed += 8 * Rnd(s);
  s.Pull = 0.1;
  for (int i = 1; i < kMaxElements; i += 2) {
    s.Heading += 1;
    if (s.Heading > kFullTurn) s.Heading -= kFullTurn;
    s.PosX[i] = s.PosX[i + 1] = s.AnchorX;
    s.PosY[i] = s.PosY[i + 1] = s.AnchorY;
    s.VelX[i] = speed * std::sin(s.Heading);
    s.VelY[i] = speed * std::cos(s.Heading);
    // The second of the pair fills the ring: its own fraction of each component.
    s.VelX[i + 1] = speed * Rnd(s) * std::sin(s.Heading);
    s.VelY[i + 1] = speed * Rnd(s) * std::cos(s.Heading);
  }
  // Element 1 goes straight up; its fall past the bottom ends the burst.
  s.VelX[1] = 0;
  s.VelY[1] = -speed;
}
}  // namespace

void StepFireworks(SceneState& s) {
  StartFrameClock(s);
  if (s.SceneReady == 0) SetUpBurst(s);
  const int count = s.ElementCount;
  for (int i = 1; i <= count; ++i) s.VelY[i] += s.Pull;
  for (int i = 1; i <= count; ++i) {
    s.PosX[i] += s.VelX[i];
    s.PosY[i] += s.VelY[i];
    s.VelX[i] *= s.Drag;
    DrawAt(s, s.PosX[i], s.PosY[i]);
  }
  // The frame that sees element 1 pass the bottom is still shown in full.
  if (s.PosY[1] >= s.ViewHeight) s.SceneReady = 0;
  PresentAndRestore(s);
  StopFrameClock(s);
}

}  // namespace vantlume
