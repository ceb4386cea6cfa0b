#include "scene/mirrors.h"

#include <algorithm>
#include <cmath>

#include "scene/sprite.h"
#include "base/rounding.h"

namespace vantlume {

namespace {

// Beyond this the whole-number counters of a run are no longer exact.
constexpr double kLargestIndex = 0x1p52;
// How far the arithmetic first and last index may be from the true ones.
constexpr int kIndexSlack = 8;

// The run start, start + step, start + 2 step, ... that goes on while the
// value is at most `end` (step > 0) or at least `end` (step < 0), a copy on
// row y for each. Only the copies between -32 and W, the ones that can touch
// the window, are drawn; their first and last index are computed, so a run
// that starts far away, or that its own end would never stop, still ends.
void DrawRun(SceneState& s, double start, double end, double step, double y) {
  if (step == 0 || !std::isfinite(start) || !std::isfinite(step)) return;
  const double low = step > 0 ? -32.0 : std::max(end, -32.0);
  const double high = step > 0 ? std::min(end, s.ViewWidth) : s.ViewWidth;
  const auto at = [&](double k) { return start + k * step; };
  const auto inside = [&](double k) { return at(k) >= low && at(k) <= high; };

  const double q1 = (low - start) / step;
  const double q2 = (high - start) / step;
  double first = std::max(0.0, std::ceil(std::min(q1, q2)) - 2);
  double last = std::floor(std::max(q1, q2)) + 2;
  if (!(first <= last && last < kLargestIndex)) return;
  for (int n = 0; n < kIndexSlack && first <= last && !inside(first); ++n) ++first;
  for (int n = 0; n < kIndexSlack && last >= first && !inside(last); ++n) --last;
  if (!(first <= last && inside(first) && inside(last))) return;

  if (std::fabs(step) >= 1) {
    for (double k = first; k <= last; ++k) DrawAt(s, at(k), y);
    return;
  }
  // Copies less than a pixel apart land on every drawing position from the
  // first to the last; a second draw at the same place changes nothing, so
  // each position is drawn once, in the run's direction.
  const double from = RoundHalfEven(at(first));
  const double to = RoundHalfEven(at(last));
  const double dir = step > 0 ? 1.0 : -1.0;
  for (double p = from; (to - p) * dir >= 0; p += dir) DrawAt(s, p, y);
}

}  // namespace

void DrawMirrors(SceneState& s) {
  if (s.Preset == 3) {
    DrawZoneOutRows(s);
    return;
  }
  if (s.KaleidoOn == 0) return;
  const int n = s.ElementCount;
  // The centre lines as single-precision reals, as the mirrored points are
  // computed around them.
  const double cx = static_cast<float>(s.ViewWidth / 2);
  const double cy = static_cast<float>(s.ViewHeight / 2);
  // Three passes, each over all elements: through the centre, in the
  // vertical centre line, in the horizontal one.
  for (int i = 1; i <= n; ++i) DrawAt(s, cx + (cx - s.PosX[i]), cy + (cy - s.PosY[i]));
  for (int i = 1; i <= n; ++i) DrawAt(s, cx + (cx - s.PosX[i]), cy - (cy - s.PosY[i]));
  for (int i = 1; i <= n; ++i) DrawAt(s, cx - (cx - s.PosX[i]), cy + (cy - s.PosY[i]));
}

void DrawZoneOutRows(SceneState& s) {
  for (int i = 1; i <= s.ElementCount; ++i) {
    const double w = s.ViewWidth;
    const double x = s.PosX[i];
    const double y = s.PosY[i];
    const double d = s.TwoInches - i;
    // A spacing of 0 would repeat the element on the spot for ever: no row.
    if (d == 0) continue;
    DrawRun(s, x - d, 0, -d, y);  // leftward
    DrawRun(s, x, w, d, y);       // rightward, starting on the element itself
  }
}

}  // namespace vantlume
