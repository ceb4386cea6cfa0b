#pragma once
// The clock that scrolls the credits strip on Windows.

#include <windows.h>

#include "rules/frm_config.h"
#include "win/frame_clock.h"

namespace vantlume {

// Ticks once per refresh of the monitor of the active window (the dialog
// clicked; 60 Hz when the monitor does not say), on the saver's frame grid:
// a tick that falls due while the dialog is busy merges with the next one.
// The ticks come through this thread's message loop, to a message-only
// window of the clock's own. While it runs it asks Windows for 1 ms timer
// resolution, without which a timer message comes only every 15.6 ms.
class RefreshCreditsClock final : public CreditsClock {
 public:
  RefreshCreditsClock();
  ~RefreshCreditsClock() override;
  RefreshCreditsClock(const RefreshCreditsClock&) = delete;
  RefreshCreditsClock& operator=(const RefreshCreditsClock&) = delete;

  void Start() override;
  void Stop() override;
  bool IsRunning() const override { return running_; }

 private:
  static void CALLBACK OnTimer(HWND window, UINT message, UINT_PTR id, DWORD time);
  void ScheduleNext();

  FrameClock grid_;
  HWND window_ = nullptr;
  bool running_ = false;
};

// The refresh rate of the monitor a window is on, or 0 when it does not say.
double RefreshRateOf(HWND window);

}  // namespace vantlume
