#include "base/services.h"

#include <windows.h>

namespace vantlume {

float LocalTimeOfDay::TimeOfDay() {
  SYSTEMTIME t;
  GetLocalTime(&t);
  const long ms = ((t.wHour * 60L + t.wMinute) * 60L + t.wSecond) * 1000L + t.wMilliseconds;
  return static_cast<float>(ms) / 1000.0f;
}

}  // namespace vantlume
