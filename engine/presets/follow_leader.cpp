#include "presets/follow_leader.h"

#include <algorithm>
#include <cmath>

#include "scene/sprite.h"
#include "sim/edges.h"
#include "base/rounding.h"
#include "sim/standard_frame.h"

namespace vantlume {

namespace {
// The decimals as written, not pi and 2 pi.
constexpr double kHalfTurn = 3.14159;
constexpr double kFullTurn = 6.28318;

double Sgn(double v) { return v > 0 ? 1.0 : (v < 0 ? -1.0 : 0.0); }

// Adds a pull of size k on element i toward (px, py). The signs come from the
// raw differences, so an element lying exactly on the point gets nothing; the
// 0.01 only keeps the ratio defined.
void PullToward(SceneState& s, int i, double px, double py, double k) {
  double dx = s.PosX[i] - px;
  double dy = s.PosY[i] - py;
  if (dx == 0) dx = 0.01;
  if (dy == 0) dy = 0.01;
  const double a = std::atan(std::fabs(dx / dy));
  s.VelX[i] += k * Sgn(px - s.PosX[i]) * std::sin(a);
  s.VelY[i] += k * Sgn(py - s.PosY[i]) * std::cos(a);
}
}  // namespace

void SteerLeader(SceneState& s) {
  s.TurnStep = 0.01;
  int direction = 0;  // none unless this frame draws a new course
  // One frame in a hundred: a new course, three more draws in this order.
  if (Rnd(s) * 1000 < 10) {
    s.TurnStep = 2 * Rnd(s);
    s.Heading = 2 * Rnd(s) * kHalfTurn;
    direction = ToWholeInRange(std::floor(2 * Rnd(s)), 0, 1) + 1;
  }
  s.GravityMode = "none";
  s.EdgeMode = "none";
  if (direction == 1) {
    s.Heading += s.TurnStep;
    if (s.Heading > kFullTurn) s.Heading -= kFullTurn;
  } else {
    s.Heading -= s.TurnStep;
    if (s.Heading < 0) s.Heading += kFullTurn;
  }
  const double w = s.ViewWidth;
  const double h = s.ViewHeight;
  const double tx = w * std::sin(s.Heading) / 2 + w / 2;
  const double ty = h * std::cos(s.Heading) / 2 + h / 2;
  PullToward(s, 1, tx, ty, s.GravStrength / 5);
}

void FollowChain(SceneState& s) {
  const double k = s.GravStrength / 5;
  for (int i = s.ElementCount; i >= 2; --i) PullToward(s, i, s.PosX[i - 1], s.PosY[i - 1], k);
}

void StepFollowLeader(SceneState& s) {
  StartFrameClock(s);
  if (s.SceneReady == 0) {
    s.SceneReady = 1;
    s.AnchorX = Rnd(s) * s.ViewWidth;
    s.AnchorY = Rnd(s) * s.ViewHeight;
    for (int i = 1; i <= kMaxElements; ++i) {
      s.PosX[i] = s.AnchorX;
      s.PosY[i] = s.AnchorY;
      s.VelX[i] = 0;
      s.VelY[i] = 0;
    }
  }
  SteerLeader(s);
  // A negative limit would make the clamp divide by the speed of a resting element.
  const double bound = std::max(0.0, s.SpeedLimit / 10.0);
  for (int i = 1; i <= s.ElementCount; ++i) ClampProportional(s, i, bound);
  // After the clamp: a follower may exceed the bound for this one frame.
  FollowChain(s);
  // Downward, so the leader is drawn last, over its followers.
  for (int i = s.ElementCount; i >= 1; --i) {
    s.PosX[i] += s.VelX[i];
    s.PosY[i] += s.VelY[i];
    ApplyEdge(s, i);
    DrawAt(s, s.PosX[i], s.PosY[i]);
  }
  EndFrame(s);
}

}  // namespace vantlume
