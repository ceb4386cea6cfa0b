#pragma once
#include "scene/scene_state.h"

namespace vantlume {

// One frame of the free simulation (no preset, and Zone Out).
void StepNormal(SceneState& s);

// The common end of a frame once its elements are drawn: the copies, the
// presentation, the clean back buffer, the duration and the adaptive count.
void EndFrame(SceneState& s);

// Grows the element count by one after a fast frame and stores it.
void AdaptElementCount(SceneState& s);

// Puts element i at a random point inside the window with a small random velocity.
void PlaceElement(SceneState& s, int i);

// The time of day, the start of a frame, kept in FrameMillis.
void StartFrameClock(SceneState& s);
// FrameMillis := the whole milliseconds since StartFrameClock.
void StopFrameClock(SceneState& s);

}  // namespace vantlume
