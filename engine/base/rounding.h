#pragma once
#include <cstdint>

namespace vantlume {

// Nearest whole number, a half to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);

// The drawing position of a real coordinate: rounded half to even into a
// signed 16-bit number. False when it does not fit or is not finite; such a
// point lies far off the screen and is not drawn.
bool ToDrawPos(double value, std::int16_t& out);

// A real the caller has made whole (by floor or RoundHalfEven) as a 32-bit
// number held to [least, greatest]; no number gives least. Casting a real
// beyond the range of the integer is undefined, so every other conversion of
// a real to a whole number goes through here.
std::int32_t ToWholeInRange(double value, std::int32_t least, std::int32_t greatest);

}  // namespace vantlume
