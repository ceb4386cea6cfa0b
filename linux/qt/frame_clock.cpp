#include "qt/frame_clock.h"

#include <algorithm>
#include <cmath>

#include "base/tick_rate.h"

namespace vantlume {

FrameClock::FrameClock(QObject* parent) : QObject(parent) {
  timer_.setSingleShot(true);
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, &FrameClock::OnTimeout);
}

void FrameClock::Start(double refreshHz) {
  // Every n-th refresh: the motion is paced for about 60 ticks a second.
  const double tickHz = TickRate(refreshHz);
  periodNs_ = static_cast<qint64>(std::llround(1e9 / tickHz));
  elapsed_.start();
  nextDueNs_ = periodNs_;
  running_ = true;
  ScheduleNext();
}

void FrameClock::Stop() {
  running_ = false;
  timer_.stop();
}

void FrameClock::OnTimeout() {
  if (!running_) return;
  emit Tick();
  if (!running_) return;
  // Keep to the refresh grid; ticks missed while the frame ran are dropped.
  const qint64 now = elapsed_.nsecsElapsed();
  nextDueNs_ += periodNs_;
  if (nextDueNs_ <= now) nextDueNs_ = now + periodNs_ - (now - nextDueNs_) % periodNs_;
  ScheduleNext();
}

void FrameClock::ScheduleNext() {
  const qint64 waitNs = nextDueNs_ - elapsed_.nsecsElapsed();
  timer_.start(static_cast<int>(std::max<qint64>(0, (waitNs + 500'000) / 1'000'000)));
}

}  // namespace vantlume
