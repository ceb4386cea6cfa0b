#pragma once
#include "scene/scene_state.h"

namespace vantlume {

// One frame of Follow the leader: a chain trailing a leader round an oval.
void StepFollowLeader(SceneState& s);

// Pulls element 1 toward a target running round an oval that touches the
// four edges; now and then the target jumps to another point of it.
void SteerLeader(SceneState& s);

// Pulls every live element from 2 up toward the element numbered one below it.
void FollowChain(SceneState& s);

}  // namespace vantlume
