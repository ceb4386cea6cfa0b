#pragma once
// A credits clock that ticks only when the test says so.

#include "rules/frm_config.h"

namespace vantlume::test {

class ManualClock final : public CreditsClock {
 public:
  void Start() override {
    running_ = true;
    ++starts;
  }
  void Stop() override { running_ = false; }
  bool IsRunning() const override { return running_; }
  // One tick as the display would deliver it; false (and nothing) when stopped.
  bool Fire() {
    if (!running_) return false;
    Tick();
    return true;
  }
  int starts = 0;

 private:
  bool running_ = false;
};

}  // namespace vantlume::test
