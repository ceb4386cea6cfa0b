#pragma once
#include "sim/scene_state.h"

namespace vantlume {

// One frame of Follow the leader: a chain trailing a leader round an oval.
void StepFollowLeader(SceneState& s);

}  // namespace vantlume
