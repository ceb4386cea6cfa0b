#include "sim/edges.h"

namespace vantlume {

void LimitSpeed(SceneState& /*s*/) {}

void ApplyEdge(SceneState& /*s*/, int /*i*/) {}

}  // namespace vantlume
