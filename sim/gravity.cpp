#include "sim/gravity.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>

#include "base/rounding.h"

namespace vantlume {

namespace {

double Sign(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

// A sound generator ends a replacement within a few draws (three pairs in
// four fail the half-pixel test at worst); one that keeps giving equal draws
// would never end it, so this many is counted as a failure.
constexpr int kMaxRedraws = 1000;

// Adds an acceleration of fixed size toward (cx, cy) to element i. The angle
// comes from the differences with exact zeros replaced, so dx / dy is defined;
// the signs from the true differences, so a point on a centre line gets no
// push across it.
void PullToward(SceneState& s, int i, double cx, double cy, double size) {
  double dx = s.PosX[i] - cx;
  if (dx == 0) dx = 0.01;
  double dy = s.PosY[i] - cy;
  if (dy == 0) dy = 0.01;
  const double theta = std::atan(std::fabs(dx / dy));
  s.VelX[i] += size * std::sin(theta) * Sign(cx - s.PosX[i]);
  s.VelY[i] += size * std::cos(theta) * Sign(cy - s.PosY[i]);
}

// Draws r2 - r1 into v until keep(v) is false; false when the draws never
// give a usable value.
template <typename Keep>
bool Redraw(SceneState& s, double& v, Keep keep) {
  for (int tries = 0; keep(v); ++tries) {
    if (tries == kMaxRedraws) return false;
    const double r1 = Rnd(s);
    v = Rnd(s) - r1;
  }
  return true;
}

// The largest squared distance whose square root, rounded, is within the
// reach: comparing d² with it decides exactly as comparing d with the reach
// would, without a square root per pair.
double ReachSquared(double reach) {
  if (std::isnan(reach) || reach == std::numeric_limits<double>::infinity()) return reach;
  if (reach < 0) return -1;
  double t = reach * reach;
  while (std::sqrt(t) > reach) t = std::nextafter(t, 0.0);
  while (std::sqrt(std::nextafter(t, std::numeric_limits<double>::infinity())) <= reach) {
    t = std::nextafter(t, std::numeric_limits<double>::infinity());
  }
  return t;
}

}  // namespace

void ApplyGravity(SceneState& s) {
  const std::string& mode = s.GravityMode;
  if (mode == "blackhole") {
    ApplyBlackHole(s);
  } else if (mode == "flock") {
    ApplyFlock(s);
  } else if (mode == "strange") {
    ApplyStrangeAttraction(s);
  } else if (mode == "norm") {
    s.Pull = 0.0013 * s.GravStrength * s.GravStrength;
    ApplyNormalGravity(s);
  }
}

void ApplyNormalGravity(SceneState& s) {
  for (int i = 1; i <= s.ElementCount; ++i) s.VelY[i] += s.Pull;
}

void ApplyBlackHole(SceneState& s) {
  const double cx = s.ViewWidth / 2;
  const double cy = s.ViewHeight / 2;
  const double size = s.GravStrength / 10;
  for (int i = 1; i <= s.ElementCount; ++i) PullToward(s, i, cx, cy, size);
}

void ApplyFlock(SceneState& s) {
  const int n = s.ElementCount;
  // Without live elements there is no centre to pull toward.
  if (n <= 0) return;
  double sumX = 0;
  double sumY = 0;
  for (int i = 1; i <= n; ++i) {
    sumX += s.PosX[i];
    sumY += s.PosY[i];
  }
  const double cx = sumX / n;
  const double cy = sumY / n;
  const double w = s.ViewWidth;
  const double h = s.ViewHeight;
  // Draw order matters: the element first, then its new place.
  if (cx < 32 || cx > w - 32) {
    const int k = ToWholeInRange(std::floor(Rnd(s) * n), 0, n - 1) + 1;
    s.PosX[k] = Rnd(s) * w;
    s.VelX[k] = 0;
    s.VelY[k] = 0;
  }
  if (cy < 32 || cy > h - 32) {
    const int k = ToWholeInRange(std::floor(Rnd(s) * n), 0, n - 1) + 1;
    s.PosY[k] = Rnd(s) * h;
    s.VelX[k] = 0;
    s.VelY[k] = 0;
  }
  // Measured against the old centre, the re-placed element included.
  const double size = s.SpeedLimit / 100.0;
  for (int i = 1; i <= n; ++i) PullToward(s, i, cx, cy, size);
}

void ApplyStrangeAttraction(SceneState& s) {
  const auto fail = [&s] { s.RestartRequested = true; };
  s.Pull = s.GravStrength / 33.3333;  // the decimal as written, not 100/3
  const int n = s.ElementCount;
  if (n > kMaxElements || !std::isfinite(s.Pull)) return fail();
  const double reach2 = ReachSquared(s.ViewWidth / 4);
  const double limit = s.SpeedLimit;
  // Per element i, the differences and terms of all pairs (i, j) side by
  // side, so the compiler can work on several j at once; over all 200
  // elements, a fixed count it needs for that, the live ones used. The draws
  // and the sums still go pair by pair in the order of j.
  ElementArray dxs, dys, dist2, termX, termY;
  for (int i = 1; i <= n; ++i) {
    const double xi = s.PosX[i];
    const double yi = s.PosY[i];
    for (int j = 1; j <= kMaxElements; ++j) {
      dxs[j] = s.PosX[j] - xi;
      dys[j] = s.PosY[j] - yi;
    }
    // The small differences are replaced, x before y, pair after pair.
    for (int j = 1; j <= n; ++j) {
      if (j == i || !(std::fabs(dxs[j]) < 0.5 || std::fabs(dys[j]) < 0.5)) continue;
      double& dx = dxs[j];
      if (std::fabs(dx) < 0.5) {
        dx = 2 * dx;
        if (!Redraw(s, dx, [](double v) { return v == 0; })) return fail();
      }
      if (!Redraw(s, dys[j], [](double v) { return std::fabs(v) < 0.5; })) return fail();
    }
    // sign(dx) sin(arctan|dx/dy|) / d is dx / d², and the cosine part dy / d²:
    // sum those and scale by Pull once. The sums stay below 2 per pair (d is
    // at least 0.5), so any finite Pull gives a finite or infinite product,
    // never a NaN, and the cut below brings it back to the limit. A distance
    // that is no number (an element sent to infinity by some other rule)
    // keeps j from acting, as one beyond the reach does.
    for (int j = 1; j <= kMaxElements; ++j) {
      const double d2 = dxs[j] * dxs[j] + dys[j] * dys[j];
      dist2[j] = d2;
      termX[j] = dxs[j] / d2;
      termY[j] = dys[j] / d2;
    }
    dist2[i] = std::numeric_limits<double>::quiet_NaN();  // i does not act on itself
    double sumX = 0;
    double sumY = 0;
    for (int j = 1; j <= n; ++j) {
      // All bits of the terms where j acts, none (0.0) where it does not:
      // no branch to mispredict on pairs near and far in no fixed order.
      // Adding 0.0 leaves a sum as it is, which starts at +0 and is never -0.
      const std::uint64_t keep = -static_cast<std::uint64_t>(dist2[j] <= reach2);
      sumX += std::bit_cast<double>(std::bit_cast<std::uint64_t>(termX[j]) & keep);
      sumY += std::bit_cast<double>(std::bit_cast<std::uint64_t>(termY[j]) & keep);
    }
    double& vx = s.VelX[i];
    double& vy = s.VelY[i];
    vx += s.Pull * sumX;
    vy += s.Pull * sumY;
    if (vx > limit || vx < -limit) vx = Sign(vx) * limit;
    if (vy > limit || vy < -limit) vy = Sign(vy) * limit;
    if (!std::isfinite(vx) || !std::isfinite(vy)) return fail();
  }
}

}  // namespace vantlume
