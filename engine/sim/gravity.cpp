#include "sim/gravity.h"

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstdint>
#include <cstring>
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

// The pull on an element from another whose place differs by (dx, dy),
// after any replacement: sign(dx) sin(arctan|dx/dy|) / d is dx / d², and the
// cosine part dy / d², summed and scaled by Pull once per element. Nothing
// from beyond the reach, or from a distance that is no number: 0.0, which
// leaves a sum that starts at +0 as it is.
[[gnu::always_inline]] inline void PullOf(double dx, double dy, double reach2, double& onX,
                                          double& onY) {
  const double d2 = dx * dx + dy * dy;
  const bool acts = d2 <= reach2;
  const double x = dx / d2;
  const double y = dy / d2;
  onX = acts ? x : 0.0;
  onY = acts ? y : 0.0;
}

// Whether the differences between i and j are replaced: less than half a
// pixel on either axis. The test is the same both ways round.
bool Close(const SceneState& s, int i, int j) {
  return std::fabs(s.PosX[j] - s.PosX[i]) < 0.5 || std::fabs(s.PosY[j] - s.PosY[i]) < 0.5;
}

// The pull on i from j, a close pair: a small x difference doubled and
// redrawn while 0, a small y difference redrawn, x before y. False when the
// draws never give a usable value.
bool ReplacedPull(SceneState& s, int i, int j, double reach2, double& onX, double& onY) {
  double dx = s.PosX[j] - s.PosX[i];
  if (std::fabs(dx) < 0.5) {
    dx = 2 * dx;
    if (!Redraw(s, dx, [](double v) { return v == 0; })) return false;
  }
  double dy = s.PosY[j] - s.PosY[i];
  if (!Redraw(s, dy, [](double v) { return std::fabs(v) < 0.5; })) return false;
  PullOf(dx, dy, reach2, onX, onY);
  return true;
}

// Adds Pull times its sums to element i's velocity, each component cut to
// the limit on its own; false when the velocity is no number.
bool AddPull(SceneState& s, int i) {
  const double limit = s.SpeedLimit;
  double& vx = s.VelX[i];
  double& vy = s.VelY[i];
  vx += s.Pull * s.Attraction.SumX[i];
  vy += s.Pull * s.Attraction.SumY[i];
  if (vx > limit || vx < -limit) vx = Sign(vx) * limit;
  if (vy > limit || vy < -limit) vy = Sign(vy) * limit;
  return std::isfinite(vx) && std::isfinite(vy);
}

// The rule as it reads: element after element, its pairs in the order of j
// with their replacements, then its velocity, so a failure stops before the
// next element's draws. For what side by side cannot take.
void AttractPairByPair(SceneState& s, double reach2) {
  const int n = s.ElementCount;
  AttractionScratch& a = s.Attraction;
  for (int i = 1; i <= n; ++i) {
    double sumX = 0;
    double sumY = 0;
    for (int j = 1; j <= n; ++j) {
      if (j == i) continue;
      double onX = 0, onY = 0;
      if (!Close(s, i, j)) {
        PullOf(s.PosX[j] - s.PosX[i], s.PosY[j] - s.PosY[i], reach2, onX, onY);
      } else if (!ReplacedPull(s, i, j, reach2, onX, onY)) {
        return void(s.RestartRequested = true);
      }
      sumX += onX;
      sumY += onY;
    }
    a.SumX[i] = sumX;
    a.SumY[i] = sumY;
    if (!AddPull(s, i)) return void(s.RestartRequested = true);
  }
}

// The pulls of the pairs (i, t - i), i in [from, to), none of them close,
// added to the sums of both: the pull on t - i from i is the one on i from
// t - i with its sign turned (both differences turn, the distance stays), so
// one division serves both. Each element takes at most one, so they go side
// by side, a lane each. Element t - i is read, and summed, at N - t + i in
// the reversed arrays, so every lane moves forward in memory.
[[gnu::always_inline]] inline void PullsAlong(SceneState& s, int t, int from, int to,
                                              double reach2) {
  constexpr int N = kMaxElements + 1;
  AttractionScratch& a = s.Attraction;
  const int mirror = N - t;
  for (int i = from; i < to; ++i) {
    double onX, onY;
    PullOf(a.ReversedX[mirror + i] - s.PosX[i], a.ReversedY[mirror + i] - s.PosY[i], reach2,
           onX, onY);
    a.SumX[i] += onX;
    a.SumY[i] += onY;
    a.ReversedSumX[mirror + i] -= onX;
    a.ReversedSumY[mirror + i] -= onY;
  }
}

// Where the processor has them, the steps below use wider vectors, chosen
// as the program loads; they compute the same, lane for lane.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__) && defined(__ELF__)
#define VANTLUME_WIDER_LANES __attribute__((target_clones("avx2", "default")))
#else
#define VANTLUME_WIDER_LANES
#endif

// Strange attraction with the pairs side by side, to exactly the velocities
// and draws of AttractPairByPair, for live elements whose places and
// velocities are finite and a finite reach: no pull is then a NaN, no
// velocity fails, and the pull on j from i is the one on i from j turned.
// Each element's sum takes its pulls in the order of its partners: they go
// by t = i + j, at which element i meets partner t - i, so an element e
// meets the partners below it while t < 2e, as the later of the pair, and
// those above it after, as the earlier. The close pairs, whose replacements
// draw, are found and drawn for first, element after element in the order
// of their partners, as the rule draws. False, with nothing changed or
// drawn, when there are more close pairs than room.
VANTLUME_WIDER_LANES bool AttractSideBySide(SceneState& s, double reach2) {
  constexpr int N = kMaxElements + 1;
  const int n = s.ElementCount;
  AttractionScratch& a = s.Attraction;
  const double* x = s.PosX.data();
  const double* y = s.PosY.data();
  constexpr int kWords = AttractionScratch::kWords;
  const auto bits = [&a](int i) { return a.CloseTo.data() + static_cast<std::size_t>(i) * kWords; };
  const auto clear = [&] {
    for (const ClosePair& p : a.Close) {
      bits(p.First)[p.Second / 64] = 0;
      bits(p.Second)[p.First / 64] = 0;
    }
    a.Close.clear();
  };
  // The close pairs, First < Second, in the order of First, then Second:
  // each element's later partners tested side by side, a byte each, and the
  // rare close ones picked out eight bytes at a time.
  a.Close.clear();
  std::uint8_t* near = a.Near.data();
  for (int i = 1; i < n; ++i) {
    const double xi = x[i];
    const double yi = y[i];
    unsigned any = 0;
    for (int j = i + 1; j <= n; ++j) {
      const unsigned close = (std::fabs(x[j] - xi) < 0.5) | (std::fabs(y[j] - yi) < 0.5);
      near[j] = static_cast<std::uint8_t>(close);
      any |= close;
    }
    if (any == 0) continue;
    for (int j0 = i + 1; j0 <= n; j0 += 8) {
      std::uint64_t word = 0;
      std::memcpy(&word, near + j0, sizeof word);
      if (j0 + 8 > n + 1) word &= ~std::uint64_t{0} >> (8 * (j0 + 8 - (n + 1)));
      for (; word != 0; word &= word - 1) {
        const int j = j0 + __builtin_ctzll(word) / 8;
        if (a.Close.size() == a.Close.capacity()) {
          clear();
          return false;
        }
        a.Close.push_back(ClosePair{i, j});
        bits(i)[j / 64] |= std::uint64_t{1} << (j % 64);
        bits(j)[i / 64] |= std::uint64_t{1} << (i % 64);
      }
    }
  }
  // Their replacements, drawn pair after pair as the rule meets them: i in
  // order, and for each its close partners j in order. A failure leaves the
  // elements before i to take their velocities.
  int failed = 0;
  for (int i = 1; i <= n && failed == 0; ++i) {
    for (int w = 0; w < kWords && failed == 0; ++w) {
      for (std::uint64_t b = bits(i)[w]; b != 0 && failed == 0; b &= b - 1) {
        const int j = w * 64 + __builtin_ctzll(b);
        const ClosePair key{std::min(i, j), std::max(i, j)};
        ClosePair& p = *std::lower_bound(
            a.Close.begin(), a.Close.end(), key, [](const ClosePair& l, const ClosePair& r) {
              return l.First != r.First ? l.First < r.First : l.Second < r.Second;
            });
        const bool first = i == p.First;
        if (!ReplacedPull(s, i, j, reach2, first ? p.OnFirstX : p.OnSecondX,
                          first ? p.OnFirstY : p.OnSecondY)) {
          failed = i;
        }
      }
    }
  }
  std::sort(a.Close.begin(), a.Close.end(), [](const ClosePair& l, const ClosePair& r) {
    const int tl = l.First + l.Second;
    const int tr = r.First + r.Second;
    return tl != tr ? tl < tr : l.First < r.First;
  });
  for (int i = 1; i <= n; ++i) {
    a.ReversedX[N - i] = x[i];
    a.ReversedY[N - i] = y[i];
    a.ReversedSumX[N - i] = 0;
    a.ReversedSumY[N - i] = 0;
  }
  auto next = a.Close.cbegin();
  for (int t = 2; t < 2 * n; ++t) {
    // Element t / 2 has met the partners below it; it goes on in SumX.
    if (t % 2 == 0) {
      a.SumX[t / 2] = a.ReversedSumX[N - t / 2];
      a.SumY[t / 2] = a.ReversedSumY[N - t / 2];
    }
    // The pairs i < j with i + j = t, the close ones among them in turn.
    int from = std::max(1, t - n);
    const int to = (t - 1) / 2 + 1;
    for (; next != a.Close.cend() && next->First + next->Second == t; ++next) {
      PullsAlong(s, t, from, next->First, reach2);
      a.SumX[next->First] += next->OnFirstX;
      a.SumY[next->First] += next->OnFirstY;
      a.ReversedSumX[N - next->Second] += next->OnSecondX;
      a.ReversedSumY[N - next->Second] += next->OnSecondY;
      from = next->First + 1;
    }
    PullsAlong(s, t, from, to, reach2);
  }
  // The last element meets no partner above it.
  if (n >= 1) {
    a.SumX[n] = a.ReversedSumX[N - n];
    a.SumY[n] = a.ReversedSumY[N - n];
  }
  clear();
  const int last = failed != 0 ? failed - 1 : n;
  for (int i = 1; i <= last; ++i) {
    if (!AddPull(s, i)) {
      failed = i;
      break;
    }
  }
  if (failed != 0) s.RestartRequested = true;
  return true;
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
  s.Pull = s.GravStrength / 33.3333;  // the decimal as written, not 100/3
  const int n = s.ElementCount;
  if (n > kMaxElements || !std::isfinite(s.Pull)) return void(s.RestartRequested = true);
  const double reach2 = ReachSquared(s.ViewWidth / 4);
  // Side by side takes scenes where no pull can be a NaN and no velocity
  // fail; the others go pair by pair, to the same result.
  bool finite = std::isfinite(reach2);
  for (int i = 1; i <= n; ++i) {
    finite = finite && std::isfinite(s.PosX[i]) && std::isfinite(s.PosY[i]) &&
             std::isfinite(s.VelX[i]) && std::isfinite(s.VelY[i]);
  }
  if (!finite || !AttractSideBySide(s, reach2)) AttractPairByPair(s, reach2);
}

}  // namespace vantlume
