#pragma once
// The frame clock: due on every display refresh, or on every n-th one
// (base/tick_rate.h), on a fixed grid. A tick that falls due while a frame
// is still running merges with the next one, so a slow frame is never
// followed by a burst of catch-up frames. The message loop asks it how long
// it may sleep.

#include <cstdint>

namespace vantlume {

class FrameClock {
 public:
  void Start(double refreshHz);
  void Stop() { running_ = false; }
  bool Running() const { return running_; }
  // True when a tick is due now.
  bool Due() const;
  // After a tick: the next point of the grid that lies ahead.
  void Ticked();
  // Whole milliseconds until the next tick, rounded up; 0 when due.
  std::uint32_t MillisToNext() const;

 private:
  std::int64_t Now() const;

  std::int64_t frequency_ = 1;  // counts a second
  std::int64_t period_ = 0;     // counts a tick
  std::int64_t nextDue_ = 0;
  bool running_ = false;
};

}  // namespace vantlume
