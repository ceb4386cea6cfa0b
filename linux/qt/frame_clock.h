#pragma once
#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace vantlume {

// Ticks on every display refresh, or on every n-th one (base/tick_rate.h).
// A tick that falls due while a frame is still running merges with the next
// one, so a slow frame is never followed by a burst of catch-up frames, and
// the clock sleeps between ticks.
class FrameClock final : public QObject {
  Q_OBJECT

 public:
  explicit FrameClock(QObject* parent = nullptr);
  void Start(double refreshHz);
  void Stop();
  bool IsRunning() const { return running_; }

 signals:
  void Tick();

 private:
  void OnTimeout();
  void ScheduleNext();

  QTimer timer_;
  QElapsedTimer elapsed_;
  qint64 periodNs_ = 16'666'667;
  qint64 nextDueNs_ = 0;
  bool running_ = false;
};

}  // namespace vantlume
