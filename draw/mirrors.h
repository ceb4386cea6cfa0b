#pragma once
#include "sim/scene_state.h"

namespace vantlume {

// Adds the kaleidoscope copies, or the Zone Out rows, to the back buffer.
void DrawMirrors(SceneState& s);

}  // namespace vantlume
