#include "presets/follow_leader.h"

namespace vantlume {

void StepFollowLeader(SceneState& /*s*/) {}

}  // namespace vantlume
