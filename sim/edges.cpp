#include "sim/edges.h"

namespace vantlume {

void ClampProportional(SceneState& /*s*/, int /*i*/, double /*bound*/) {}

void LimitSpeed(SceneState& /*s*/) {}

void ApplyEdge(SceneState& /*s*/, int /*i*/) {}

}  // namespace vantlume
