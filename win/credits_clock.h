#pragma once
// The clock that scrolls the credits strip. The dialog only starts, stops
// and asks it; tests put a hand-driven one in its place.

#include <windows.h>

#include <functional>

#include "win/frame_clock.h"

namespace vantlume {

class CreditsClock {
 public:
  virtual ~CreditsClock() = default;
  // `window` is the dialog, whose message loop carries the ticks.
  virtual void Start(HWND window) = 0;
  virtual void Stop() = 0;
  virtual bool IsRunning() const = 0;
  void OnTick(std::function<void()> handler) { handler_ = std::move(handler); }

 protected:
  void Tick() {
    if (handler_) handler_();
  }

 private:
  std::function<void()> handler_;
};

// Ticks once per refresh of the monitor the window is on (60 Hz when the
// monitor does not say), on the saver's frame grid: a tick that falls due
// while the dialog is busy merges with the next one. While it runs it asks
// Windows for 1 ms timer resolution, without which a timer message comes
// only every 15.6 ms.
class RefreshCreditsClock final : public CreditsClock {
 public:
  ~RefreshCreditsClock() override { Stop(); }
  void Start(HWND window) override;
  void Stop() override;
  bool IsRunning() const override { return window_ != nullptr; }

 private:
  static void CALLBACK OnTimer(HWND window, UINT message, UINT_PTR id, DWORD time);
  void ScheduleNext();

  FrameClock grid_;
  HWND window_ = nullptr;
};

// The refresh rate of the monitor a window is on, or 0 when it does not say.
double RefreshRateOf(HWND window);

}  // namespace vantlume
