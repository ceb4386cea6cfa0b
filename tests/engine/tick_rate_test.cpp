/*
 * Checks that TickRate expects the display's refresh divided by the whole number that brings it
 * nearest sixty, and exactly sixty for unknown or out-of-range rates.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "base/tick_rate.h"

namespace vantlume {
namespace {

TEST(TickRate, EveryNthRefreshNearestToSixty) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // For example, 1000 Hz divides by 17 to about 58.82, nearer sixty than 1000 / 16 = 62.5.
  const struct { double refresh, tick; } cases[] = {
      {60, 60},         {59.94, 59.94},   {50, 50},       {30, 30},     {75, 75},
      {144, 72},        {143.98, 71.99},  {144.01, 72.005}, {120, 60},  {240, 60},
      {165, 55},        {100, 50},        {90, 45},       {85, 42.5},   {360, 60},
      {1000, 1000.0 / 17},
      // Unknown or out of reason: the pace the motion was made for.
      {0, 60},          {-144, 60},       {0.5, 60},      {1001, 60},   {nan, 60},
      {std::numeric_limits<double>::infinity(), 60}};
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(TickRate(c.refresh), c.tick) << c.refresh << " Hz";
}

}  // namespace
}  // namespace vantlume
