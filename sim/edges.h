#pragma once
#include "sim/scene_state.h"

namespace vantlume {

// Keeps the live velocities within SpeedLimit, where the modes ask for it.
void LimitSpeed(SceneState& s);

// Applies EdgeMode to element i right after it moved.
void ApplyEdge(SceneState& s, int i);

}  // namespace vantlume
