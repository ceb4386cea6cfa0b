#pragma once
// A small built-in font for figures the saver writes on its own frames (the
// frame-rate display): the digits, a point, a colon and the few letters it
// needs, 5 x 7 pixels each, drawn at a whole-number scale. Anything else
// draws as a blank.

#include <cstdint>
#include <string_view>

#include "draw/surface.h"

namespace vantlume {

inline constexpr int kGlyphWidth = 5;
inline constexpr int kGlyphHeight = 7;
inline constexpr int kGlyphAdvance = 6;  // a glyph and one blank column

// The width the text takes at that scale.
int TextWidth(std::string_view text, int scale);

// Draws the text with its top-left corner at (x, y), clipped to the bitmap.
void DrawText(Bitmap& target, int x, int y, std::string_view text, int scale, std::uint32_t colour);

}  // namespace vantlume
