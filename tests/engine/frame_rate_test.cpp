// The frame-rate display: its figures, and that writing it over a frame
// changes only its box, is handed on, and is gone again once the next frame
// comes without it.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "draw/small_font.h"
#include "scene/frame_rate.h"
#include "scene_fixture.h"

namespace vantlume {
namespace {

using test::SceneFixture;

TEST(FrameRate, FiguresCoverTheLastSecondOrSo) {
  const struct {
    const char* name;
    int frames;
    double every;  // seconds between frames
    double work;   // seconds of work in each
    const char* rate;
    const char* time;
  } cases[] = {
      {"sixty a second", 62, 1.0 / 60, 0.002, "FPS: 60.0", "Frame: 2.0 ms"},
      {"not yet a second", 30, 1.0 / 60, 0.002, "FPS:", "Frame:"},
      {"slow frames", 3, 0.5, 0.25, "FPS: 2.0", "Frame: 250.0 ms"},
      {"one long frame", 2, 3.0, 0.001, "FPS: 0.3", "Frame: 1.0 ms"},
  };
  for (const auto& c : cases) {
    FrameRate rate;
    for (int n = 0; n < c.frames; ++n) rate.Count(100 + n * c.every, c.work);
    EXPECT_EQ(rate.Rate(), c.rate) << c.name;
    EXPECT_EQ(rate.Time(), c.time) << c.name;
  }
}

TEST(SmallFont, GlyphsAtScaleAndClipped) {
  Bitmap b;
  b.Width = 14;
  b.Height = 16;
  b.Pixels.assign(14 * 16, 0);
  // "1" at twice the size, hanging over the right edge: its top row is
  // the glyph's middle column, two pixels wide, two high.
  DrawText(b, 6, 1, "1.", 2, 9);
  const auto at = [&](int x, int y) { return b.Pixels[static_cast<std::size_t>(y) * 14 + x]; };
  EXPECT_EQ(at(10, 1), 9u);
  EXPECT_EQ(at(11, 2), 9u);
  EXPECT_EQ(at(9, 1), 0u);
  EXPECT_EQ(at(12, 1), 0u);
  EXPECT_EQ(at(8, 13), 9u);   // the foot of the "1", from its second column
  EXPECT_EQ(at(7, 13), 0u);
  EXPECT_EQ(at(8, 15), 0u);   // below the glyph
  EXPECT_EQ(TextWidth("1.", 2), 22);
  EXPECT_EQ(TextWidth("", 2), 0);
}

// Sprites that cross the bottom-left corner, a pixel further each frame.
void StepThroughTheCorner(SceneState& s) {
  const int h = static_cast<int>(s.ViewHeight);
  const int p = static_cast<int>(s.Presented % 40);
  DrawAt(s, p - 10, h - 30);
  DrawAt(s, 20, h - 40 + p);
  PresentAndRestore(s);
}

// Where the two pictures differ, as the smallest rectangle; empty when not.
Rect16 Difference(const Bitmap& a, const Bitmap& b) {
  int left = a.Width, top = a.Height, right = -1, bottom = -1;
  for (int y = 0; y < a.Height; ++y) {
    for (int x = 0; x < a.Width; ++x) {
      const std::size_t i = static_cast<std::size_t>(y) * a.Width + x;
      if (a.Pixels[i] == b.Pixels[i]) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (right < 0) return {};
  return Rect16{static_cast<std::int16_t>(left), static_cast<std::int16_t>(top),
                static_cast<std::int16_t>(right - left + 1),
                static_cast<std::int16_t>(bottom - top + 1)};
}

bool Inside(const Rect16& inner, const Rect16& outer) {
  return inner.Left >= outer.Left && inner.Top >= outer.Top &&
         inner.Left + inner.Width <= outer.Left + outer.Width &&
         inner.Top + inner.Height <= outer.Top + outer.Height;
}

TEST(FrameRateDisplay, ChangesItsBoxOnlyAndTheNextFrameTakesItAway) {
  const struct {
    const char* name;
    int w, h;
    bool plain;  // frames drawn in the back buffer and copied whole
  } cases[] = {
      {"small window", 320, 240, false},
      {"plain composition", 320, 240, true},
      {"large screen", 1200, 1100, false},
  };
  for (const auto& c : cases) {
    SceneFixture with(c.w, c.h), without(c.w, c.h);
    with.s.ReferenceComposition = without.s.ReferenceComposition = c.plain;
    FrameRate rate;
    for (int n = 0; n < 90; ++n) rate.Count(n / 60.0, 0.0015);
    for (int frame = 0; frame < 50; ++frame) {
      const std::string what = std::string(c.name) + ", frame " + std::to_string(frame);
      StepThroughTheCorner(with.s);
      StepThroughTheCorner(without.s);
      // Shown over some frames only: the frames after those must show
      // exactly what they would have without it.
      const Bitmap& before = *without.s.Surfaces.Target(without.s.PicbackDC);
      const Bitmap& after = *with.s.Surfaces.Target(with.s.PicbackDC);
      if (frame % 10 >= 7) {
        ASSERT_EQ(Difference(before, after).Width, 0) << what << ": the display stayed";
        continue;
      }
      const Rect16 box = DrawFrameRate(with.s, rate, 7, 5);
      ASSERT_GT(box.Width, 0) << what;
      const Rect16 changed = Difference(before, after);
      EXPECT_GT(changed.Width, 0) << what << ": nothing shown";
      EXPECT_TRUE(Inside(changed, box)) << what;
      // In the bottom-left corner of what the window shows, and where
      // frames draw, so their copies reach it.
      EXPECT_LT(box.Left, 7 + 20) << what;
      EXPECT_GT(box.Top + box.Height, c.h - 20) << what;
      EXPECT_LE(box.Top + box.Height, c.h) << what;
      // The next frame hands the box on again, as it puts the frame back there.
      StepThroughTheCorner(with.s);
      StepThroughTheCorner(without.s);
      bool handedOn = true;
      for (int y = box.Top; y < box.Top + box.Height; ++y) {
        for (int x = box.Left; x < box.Left + box.Width; ++x) {
          bool in = false;
          for (const Rect16& r : with.s.PresentedAreas) {
            in |= x >= r.Left && x < r.Left + r.Width && y >= r.Top && y < r.Top + r.Height;
          }
          handedOn = handedOn && in;
        }
      }
      EXPECT_TRUE(handedOn) << what << ": the box was not handed on";
      ASSERT_EQ(Difference(*without.s.Surfaces.Target(without.s.PicbackDC),
                           *with.s.Surfaces.Target(with.s.PicbackDC))
                    .Width,
                0)
          << what << ": the next frame left some of the display";
    }
  }
}

}  // namespace
}  // namespace vantlume
