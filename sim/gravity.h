#pragma once
#include "sim/scene_state.h"

namespace vantlume {

// Changes the live velocities by the force of GravityMode, once per frame.
void ApplyGravity(SceneState& s);

}  // namespace vantlume
