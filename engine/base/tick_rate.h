#pragma once
// How often the frame clock ticks. Velocities are pixels a frame and the
// credits move a pixel a tick, a pace set for about 60 ticks a second: on a
// faster display the clock ticks on every second, third, ... refresh, so
// the scene moves as fast on any monitor.

namespace vantlume {

// The refresh rate divided by the whole number that brings it nearest to
// 60, nearness taken as a ratio: 144 Hz gives 72 (1.2 times 60, where 48 is
// 60 / 1.25), 120 and 240 give 60, 75 gives 75. A rate that is unknown (0)
// or out of reason (below 1, above 1000, not a number) counts as 60 Hz.
double TickRate(double refreshHz);

}  // namespace vantlume
