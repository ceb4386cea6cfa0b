#pragma once
#include "scene/scene_state.h"

namespace vantlume {

// Scales both components of element i's velocity together until neither
// exceeds the bound in size, keeping the direction of motion.
void ClampProportional(SceneState& s, int i, double bound);

// Keeps the live velocities within SpeedLimit, where the modes ask for it.
void LimitSpeed(SceneState& s);

// Applies EdgeMode to element i right after it moved.
void ApplyEdge(SceneState& s, int i);

}  // namespace vantlume
