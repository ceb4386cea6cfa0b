#include "idle/idle_watch.h"

namespace vantlume {

void IdleWatch::SessionIdle() {
  // A few pointer moves leave the saver running but count as input; the next
  // idle stretch then comes while it still runs.
  if (saverRunning_) return;
  if (launcher_.OtherSaverRunning()) return;
  saverRunning_ = launcher_.StartSaver();
}

void IdleWatch::SaverEnded() { saverRunning_ = false; }

}  // namespace vantlume
