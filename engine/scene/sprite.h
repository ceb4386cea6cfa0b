#pragma once
#include <cstdint>

#include "scene/scene_state.h"

namespace vantlume {

inline constexpr int kCellSize = 32;

// Fills SpriteRec from the sheet and mask surfaces; once per start-up.
void InitSprite(SceneState& s);

// Mask from sheet, pixel by pixel: white where the sheet is exactly black
// (transparent), black where it is opaque.
void MakeMask(SurfaceTable& table, SurfaceHandle target, SurfaceHandle source);

// Draws the record's cell at (x, y) with a transparent surround, where the
// open frame draws (opening one if needed): the presentation surface or the
// back buffer, cut to [0, W) x [0, H) either way.
void DrawSprite(SceneState& s, std::int16_t x, std::int16_t y, SpriteRecord& record);

// Draws element image ImageIndex with its top-left corner at the real point
// (x, y); a point whose drawing position does not fit 16 bits is not drawn.
void DrawAt(SceneState& s, double x, double y);

}  // namespace vantlume
