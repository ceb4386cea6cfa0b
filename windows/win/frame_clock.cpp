#include "win/frame_clock.h"

#include <windows.h>

#include <cmath>

#include "base/tick_rate.h"

namespace vantlume {

void FrameClock::Start(double refreshHz) {
  // Every n-th refresh: the motion is paced for about 60 ticks a second.
  const double tickHz = TickRate(refreshHz);
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  frequency_ = frequency.QuadPart;
  period_ = std::llround(static_cast<double>(frequency_) / tickHz);
  if (period_ < 1) period_ = 1;
  nextDue_ = Now() + period_;
  running_ = true;
}

bool FrameClock::Due() const { return running_ && Now() >= nextDue_; }

void FrameClock::Ticked() {
  // Keep to the refresh grid; ticks missed while the frame ran are dropped.
  const std::int64_t now = Now();
  nextDue_ += period_;
  if (nextDue_ <= now) nextDue_ = now + period_ - (now - nextDue_) % period_;
}

std::uint32_t FrameClock::MillisToNext() const {
  const std::int64_t wait = nextDue_ - Now();
  if (wait <= 0) return 0;
  return static_cast<std::uint32_t>((wait * 1000 + frequency_ - 1) / frequency_);
}

std::int64_t FrameClock::Now() const {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  return now.QuadPart;
}

}  // namespace vantlume
