#pragma once
#include "scene/scene_state.h"

namespace vantlume {

// Adds the kaleidoscope copies, or the Zone Out rows, to the back buffer.
void DrawMirrors(SceneState& s);

// Zone Out: repeats every live element along its own row, element i every
// TwoInches - i pixels.
void DrawZoneOutRows(SceneState& s);

}  // namespace vantlume
