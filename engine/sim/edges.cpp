#include "sim/edges.h"

#include <cmath>

namespace vantlume {

namespace {

// Scales (a, b) so that |a| becomes the bound. The clamped component is set
// to the bound itself rather than multiplied by bound / |a|: the same value
// up to rounding, and an infinite component is stopped at the bound instead
// of turning into a NaN.
void ScaleTo(double& a, double& b, double bound) {
  const double r = bound / std::fabs(a);
  b *= r;
  a = std::copysign(bound, a);
}

}  // namespace

void ClampProportional(SceneState& s, int i, double bound) {
  double& vx = s.VelX[i];
  double& vy = s.VelY[i];
  if (std::fabs(vx) > bound) ScaleTo(vx, vy, bound);
  // With the values the first step left.
  if (std::fabs(vy) > bound) ScaleTo(vy, vx, bound);
}

void LimitSpeed(SceneState& s) {
  const std::string& gravity = s.GravityMode;
  // Weightless and flocking elements, and falling ones that bounce, are free.
  if (gravity == "zero" || gravity == "flock" || (gravity == "norm" && s.EdgeMode == "bounce")) {
    return;
  }
  for (int i = 1; i <= s.ElementCount; ++i) ClampProportional(s, i, s.SpeedLimit);
}

void ApplyEdge(SceneState& s, int i) {
  const std::string& mode = s.EdgeMode;
  const double w = s.ViewWidth;
  const double h = s.ViewHeight;
  double& x = s.PosX[i];
  double& y = s.PosY[i];
  double& vx = s.VelX[i];
  double& vy = s.VelY[i];
  if (mode == "warp") {
    if (x >= w - 32 || x <= 0) vx = 0;
    if (y >= h - 32 || y <= 0) vy = 0;
  } else if (mode == "curve") {
    // The second test of each axis sees what the first left; an element put
    // at -32 is not caught again, as only a position below -32 wraps.
    if (x > w) x = -32;
    if (x < -32) x = w;
    if (y > h) y = -32;
    if (y < -32) y = h;
  } else if (mode == "bounce") {
    if (x >= w - 32 || x <= 0) {
      vx = -vx * s.Bounciness;
      x += vx;
    }
    if (y >= h - 32 || y <= 0) {
      vy = -vy * s.Bounciness;
      y += vy;
    }
  }
}

}  // namespace vantlume
