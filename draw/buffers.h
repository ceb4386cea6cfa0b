#pragma once
#include "sim/scene_state.h"

namespace vantlume {

// Builds the clean background BgDC and the back buffer BackDC, both the size
// of the screen, from what the presentation surface shows. Throws when the
// screen size does not fit a drawing rectangle.
void BuildBuffers(SceneState& s);

// Copies the clean background over the back buffer.
void RestoreBackground(SceneState& s);

// Copies the back buffer onto the presentation surface: the screen changes here.
void PresentFrame(SceneState& s);

}  // namespace vantlume
