#include "sim/gravity.h"

namespace vantlume {

void ApplyGravity(SceneState& /*s*/) {}

}  // namespace vantlume
