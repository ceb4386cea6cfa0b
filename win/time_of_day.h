#pragma once
#include "base/services.h"

namespace vantlume {

// Seconds since local midnight from the system clock.
class LocalTimeOfDay final : public TimeSource {
 public:
  float TimeOfDay() override;
};

}  // namespace vantlume
