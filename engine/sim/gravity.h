#pragma once
#include "scene/scene_state.h"

namespace vantlume {

// Changes the live velocities by the force of GravityMode, once per frame.
void ApplyGravity(SceneState& s);

// "norm": every live element falls by Pull, set by ApplyGravity.
void ApplyNormalGravity(SceneState& s);

// "blackhole": a pull of GravStrength / 10 toward the window's centre.
void ApplyBlackHole(SceneState& s);

// "flock": a pull of SpeedLimit / 100 toward the centre of the live elements;
// while that centre hugs a side, one random element is thrown across the axis.
void ApplyFlock(SceneState& s);

// "strange": each pair within W / 4 attracts by Pull / distance; each velocity
// component is then cut to SpeedLimit. A failure inside sets RestartRequested
// and abandons the rest of the step.
void ApplyStrangeAttraction(SceneState& s);

}  // namespace vantlume
