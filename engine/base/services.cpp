#include "base/services.h"

#include <bit>

namespace vantlume {

void TwisterRandom::Seed(float seed) { engine_.seed(std::bit_cast<std::uint32_t>(seed)); }

double TwisterRandom::Next() {
  // 53 random bits make a double in [0, 1) with every value equally likely.
  return static_cast<double>(engine_() >> 11) * 0x1.0p-53;
}

}  // namespace vantlume
