#pragma once
#include "sim/scene_state.h"

namespace vantlume {

// Builds the clean background BgDC and the back buffer BackDC, both the size
// of the screen, from what the presentation surface shows. Throws when the
// screen size does not fit a drawing rectangle.
void BuildBuffers(SceneState& s);

// Notes a rectangle of the back buffer about to be drawn on.
void NoteDrawn(SceneState& s, int x, int y, int width, int height);

// Copies the clean background over the back buffer: over what was drawn
// since the last restore, which is all that differs from it.
void RestoreBackground(SceneState& s);

// Copies the back buffer onto the presentation surface: the screen changes
// here. Only what changed since the last presentation is copied, and noted
// in PresentedAreas.
void PresentFrame(SceneState& s);

// PresentFrame, then RestoreBackground, with the same result, in one pass
// over the changed rows: each row of the back buffer is restored while it is
// still in the cache from its presentation.
void PresentAndRestore(SceneState& s);

}  // namespace vantlume
