#pragma once
#include "scene/scene_state.h"

namespace vantlume {

// One frame of Fireworks: bursts of elements from random points.
void StepFireworks(SceneState& s);

}  // namespace vantlume
