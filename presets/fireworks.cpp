#include "presets/fireworks.h"

namespace vantlume {

void StepFireworks(SceneState& /*s*/) {}

}  // namespace vantlume
