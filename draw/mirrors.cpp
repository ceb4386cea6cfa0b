#include "draw/mirrors.h"

namespace vantlume {

void DrawMirrors(SceneState& /*s*/) {}

}  // namespace vantlume
