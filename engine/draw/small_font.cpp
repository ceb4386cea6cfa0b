/*
 * Draws text onto a bitmap's pixels from a fixed table of 5 x 7 glyphs, each row a bit pattern,
 * enlarged by a whole-number scale. DrawText finds each character in the table and writes only the
 * set bits, clipped to the bitmap. TextWidth uses the same per-character advance as DrawText, less
 * the final blank column.
 */
#include "draw/small_font.h"

#include <algorithm>
#include <array>

namespace vantlume {

namespace {

struct Glyph {
  char Code;
  std::array<std::uint8_t, kGlyphHeight> Rows;  // bit 4 is the leftmost column
};

// GlyphOf searches these entries in order, so a code listed twice would always draw as its first
// entry.
constexpr std::array<Glyph, 20> kGlyphs = {{
    {'0', {0b01110, 0b10001, 0b10011, 0b10101, 0b11001, 0b10001, 0b01110}},
    {'1', {0b00100, 0b01100, 0b00100, 0b00100, 0b00100, 0b00100, 0b01110}},
    {'2', {0b01110, 0b10001, 0b00001, 0b00010, 0b00100, 0b01000, 0b11111}},
    {'3', {0b11111, 0b00010, 0b00100, 0b00010, 0b00001, 0b10001, 0b01110}},
    {'4', {0b00010, 0b00110, 0b01010, 0b10010, 0b11111, 0b00010, 0b00010}},
    {'5', {0b11111, 0b10000, 0b11110, 0b00001, 0b00001, 0b10001, 0b01110}},
    {'6', {0b00110, 0b01000, 0b10000, 0b11110, 0b10001, 0b10001, 0b01110}},
    {'7', {0b11111, 0b00001, 0b00010, 0b00100, 0b01000, 0b01000, 0b01000}},
    {'8', {0b01110, 0b10001, 0b10001, 0b01110, 0b10001, 0b10001, 0b01110}},
    {'9', {0b01110, 0b10001, 0b10001, 0b01111, 0b00001, 0b00010, 0b01100}},
    {'.', {0b00000, 0b00000, 0b00000, 0b00000, 0b00000, 0b01100, 0b01100}},
    {':', {0b00000, 0b01100, 0b01100, 0b00000, 0b01100, 0b01100, 0b00000}},
    {'F', {0b11111, 0b10000, 0b10000, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'P', {0b11110, 0b10001, 0b10001, 0b11110, 0b10000, 0b10000, 0b10000}},
    {'S', {0b01111, 0b10000, 0b10000, 0b01110, 0b00001, 0b00001, 0b11110}},
    {'a', {0b00000, 0b00000, 0b01110, 0b00001, 0b01111, 0b10001, 0b01111}},
    {'e', {0b00000, 0b00000, 0b01110, 0b10001, 0b11111, 0b10000, 0b01110}},
    {'m', {0b00000, 0b00000, 0b11010, 0b10101, 0b10101, 0b10001, 0b10001}},
    {'r', {0b00000, 0b00000, 0b10110, 0b11001, 0b10000, 0b10000, 0b10000}},
    {'s', {0b00000, 0b00000, 0b01110, 0b10000, 0b01110, 0b00001, 0b11110}},
}};

// Null for a character not in the table; DrawText then draws nothing for it.
const Glyph* GlyphOf(char c) {
  const auto it = std::find_if(kGlyphs.begin(), kGlyphs.end(), [c](const Glyph& g) { return g.Code == c; });
  return it == kGlyphs.end() ? nullptr : &*it;
}

}  // namespace

int TextWidth(std::string_view text, int scale) {
  if (text.empty()) return 0;
  // For example, "12" at scale 2 gives (2 * 6 - 1) * 2 = 22 pixels, because the last glyph's blank
  // column is not counted.
  return (static_cast<int>(text.size()) * kGlyphAdvance - 1) * scale;
}

void DrawText(Bitmap& target, int x, int y, std::string_view text, int scale, std::uint32_t colour) {
  for (const char c : text) {
    if (const Glyph* glyph = GlyphOf(c)) {
      // Target row maps back to glyph row row / scale, so scale 3 repeats each glyph row three
      // times; rows off the bitmap are skipped, not ended on, since y may be negative.
      for (int row = 0; row < kGlyphHeight * scale; ++row) {
        const int ty = y + row;
        if (ty < 0 || ty >= target.Height) continue;
        const std::uint8_t bits = glyph->Rows[static_cast<std::size_t>(row / scale)];
        for (int col = 0; col < kGlyphWidth * scale; ++col) {
          const int tx = x + col;
          // col / scale picks the glyph column, tested from bit 4 down to bit 0; a clear bit
          // leaves the target pixel as it was, so the background shows through.
          if (tx < 0 || tx >= target.Width || (bits & (0x10 >> (col / scale))) == 0) continue;
          target.Pixels[static_cast<std::size_t>(ty) * target.Width + tx] = colour;
        }
      }
    }
    // Advances even when no glyph was found, leaving a blank gap for that character.
    x += kGlyphAdvance * scale;
  }
}

}  // namespace vantlume
