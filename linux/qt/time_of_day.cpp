#include "base/services.h"

#include <ctime>

namespace vantlume {

// Every frame reads the time of day twice. The C library reads the zone once,
// at the first local time asked for; the toolkit's clock asks it to read the
// zone again at every reading, which stats the zone file twice a frame and
// cost as much as a tenth of a frame without the kaleidoscope. A zone changed
// under a running saver would only disturb the one frame that spans it.
float LocalTimeOfDay::TimeOfDay() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  std::tm local{};
  if (localtime_r(&now.tv_sec, &local) == nullptr) return 0.0f;
  const long ms = ((local.tm_hour * 60L + local.tm_min) * 60L + local.tm_sec) * 1000L +
                  now.tv_nsec / 1'000'000;
  return static_cast<float>(ms) / 1000.0f;
}

}  // namespace vantlume
