#pragma once
// The clock that scrolls the credits strip. The dialog only starts, stops
// and asks it; tests put a hand-driven one in its place.

#include <functional>

#include "qt/frame_clock.h"

namespace vantlume {

class CreditsClock {
 public:
  virtual ~CreditsClock() = default;
  virtual void Start() = 0;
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

// Ticks once per display refresh of the primary screen, like the saver's
// frame clock: a 1 ms timer could never tick faster than the screen shows.
class RefreshCreditsClock final : public CreditsClock {
 public:
  RefreshCreditsClock();
  void Start() override;
  void Stop() override { clock_.Stop(); }
  bool IsRunning() const override { return clock_.IsRunning(); }

 private:
  FrameClock clock_;
};

}  // namespace vantlume
