#include "presets/waterfall.h"

namespace vantlume {

void StepWaterfall(SceneState& /*s*/) {}

}  // namespace vantlume
