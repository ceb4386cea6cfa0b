#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "sim/rounding.h"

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

}  // namespace
}  // namespace vantlume
