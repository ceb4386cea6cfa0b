/*
 * Seconds since local midnight, in millisecond steps, from the toolkit's clock.
 */
#include "base/services.h"

#include <QTime>

namespace vantlume {

float LocalTimeOfDay::TimeOfDay() {
  return static_cast<float>(QTime::currentTime().msecsSinceStartOfDay()) / 1000.0f;
}

}  // namespace vantlume
