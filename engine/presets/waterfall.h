#pragma once
#include "scene/scene_state.h"

namespace vantlume {

// One frame of Waterfall: drops that splash off a floor and are recycled.
void StepWaterfall(SceneState& s);

}  // namespace vantlume
