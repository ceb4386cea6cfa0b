#pragma once
// The clock that scrolls the credits strip on Qt.

#include "qt/frame_clock.h"
#include "rules/frm_config.h"

namespace vantlume {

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
