#include "base/tick_rate.h"

namespace vantlume {

double TickRate(double refreshHz) {
  constexpr double kPace = 60;
  if (!(refreshHz >= 1 && refreshHz <= 1000)) return kPace;
  // As a ratio, so the choice does not flip at 144 Hz, where 72 and 48 are
  // the same 12 ticks away from 60.
  const auto off = [](double rate) { return rate > kPace ? rate / kPace : kPace / rate; };
  double best = refreshHz;
  // Once a divisor brings the rate to 60 or below, larger ones only go further.
  for (int every = 2; refreshHz / (every - 1) > kPace; ++every) {
    if (off(refreshHz / every) < off(best)) best = refreshHz / every;
  }
  return best;
}

}  // namespace vantlume
