#include "base/rounding.h"

#include <cmath>

namespace vantlume {

double RoundHalfEven(double value) {
  const double down = std::floor(value);
  const double diff = value - down;
  if (diff < 0.5) return down;
  if (diff > 0.5) return down + 1.0;
  return std::fmod(down, 2.0) == 0.0 ? down : down + 1.0;
}

bool ToDrawPos(double value, std::int16_t& out) {
  if (!std::isfinite(value)) return false;
  const double r = RoundHalfEven(value);
  if (r < -32768.0 || r > 32767.0) return false;
  out = static_cast<std::int16_t>(r);
  return true;
}

std::int32_t ToWholeInRange(double value, std::int32_t least, std::int32_t greatest) {
  if (!(value >= least)) return least;
  if (value > greatest) return greatest;
  return static_cast<std::int32_t>(value);
}

}  // namespace vantlume
