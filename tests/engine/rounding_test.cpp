#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/rounding.h"

namespace vantlume {
namespace {

TEST(Rounding, HalfGoesToTheEvenNeighbour) {
  const struct { double in, out; } cases[] = {
      {0.5, 0}, {1.5, 2}, {2.5, 2}, {-0.5, 0}, {-1.5, -2}, {-2.5, -2},
      {20.5, 20}, {21.5, 22}, {2.4999, 2}, {2.5001, 3}, {-7.2, -7}, {123.0, 123}};
  for (const auto& c : cases) EXPECT_EQ(RoundHalfEven(c.in), c.out) << c.in;
}

TEST(Rounding, DrawPositionMustFitSixteenBits) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct { double in; bool fits; int out; } cases[] = {
      {32767.0, true, 32767},   {32767.5, false, 0},     {32768.0, false, 0},
      {-32768.0, true, -32768}, {-32768.5, true, -32768}, {-32769.0, false, 0},
      {100.5, true, 100},       {-10.5, true, -10},      {inf, false, 0},
      {-inf, false, 0},         {std::nan(""), false, 0}, {1e300, false, 0}};
  for (const auto& c : cases) {
    std::int16_t out = 7;
    EXPECT_EQ(ToDrawPos(c.in, out), c.fits) << c.in;
    if (c.fits) {
      EXPECT_EQ(out, c.out) << c.in;
    }
  }
}

TEST(Rounding, WholeNumbersAreHeldToTheirRange) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::int32_t big = std::numeric_limits<std::int32_t>::max();
  const std::int32_t small = std::numeric_limits<std::int32_t>::min();
  const struct { double in; std::int32_t least, greatest, out; } cases[] = {
      {2, 0, 2, 2},          {3, 0, 2, 2},           {-1, 0, 2, 0},
      {1.9, 0, 2, 1},        {std::nan(""), 4, 9, 4}, {inf, 0, 200, 200},
      {-inf, 0, 200, 0},     {1e300, 0, big, big},   {-1e300, small, big, small},
      {2147483647.0, 0, big, big}, {2147483648.0, 0, big, big},
      {-2147483648.0, small, 0, small}, {-2147483649.0, small, 0, small}};
  for (const auto& c : cases) {
    EXPECT_EQ(ToWholeInRange(c.in, c.least, c.greatest), c.out)
        << c.in << " in [" << c.least << ", " << c.greatest << "]";
  }
}

}  // namespace
}  // namespace vantlume
