#include "win/credits_clock.h"

#include <mmsystem.h>

#include <algorithm>

namespace vantlume {

double RefreshRateOf(HWND window) {
  MONITORINFOEXW monitor{};
  monitor.cbSize = sizeof(monitor);
  if (!GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), &monitor)) return 0;
  DEVMODEW mode{};
  mode.dmSize = sizeof(mode);
  if (!EnumDisplaySettingsW(monitor.szDevice, ENUM_CURRENT_SETTINGS, &mode)) return 0;
  // 0 and 1 stand for "the hardware's default".
  return mode.dmDisplayFrequency > 1 ? mode.dmDisplayFrequency : 0;
}

RefreshCreditsClock::RefreshCreditsClock()
    : window_(CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, GetModuleHandleW(nullptr),
                              nullptr)) {}

RefreshCreditsClock::~RefreshCreditsClock() {
  Stop();
  if (window_ != nullptr) DestroyWindow(window_);
}

void RefreshCreditsClock::Start() {
  if (running_ || window_ == nullptr) return;
  running_ = true;
  grid_.Start(RefreshRateOf(GetActiveWindow()));
  timeBeginPeriod(1);
  ScheduleNext();
}

void RefreshCreditsClock::Stop() {
  if (!running_) return;
  KillTimer(window_, reinterpret_cast<UINT_PTR>(this));
  timeEndPeriod(1);
  grid_.Stop();
  running_ = false;
}

void RefreshCreditsClock::ScheduleNext() {
  // The timer's id is this clock, so the callback finds it without a global.
  SetTimer(window_, reinterpret_cast<UINT_PTR>(this),
           std::max<UINT>(USER_TIMER_MINIMUM, grid_.MillisToNext()), &RefreshCreditsClock::OnTimer);
}

void CALLBACK RefreshCreditsClock::OnTimer(HWND, UINT, UINT_PTR id, DWORD) {
  auto* clock = reinterpret_cast<RefreshCreditsClock*>(id);
  // A timer message can come before the grid's point: it only reschedules.
  if (clock->grid_.Due()) {
    clock->Tick();
    if (!clock->IsRunning()) return;
    clock->grid_.Ticked();
  }
  clock->ScheduleNext();
}

}  // namespace vantlume
