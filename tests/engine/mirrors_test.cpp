#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "scene/mirrors.h"
#include "scene_fixture.h"

namespace vantlume {
namespace {

using test::SceneFixture;

// Image 0 of the test sheet: a 16 x 16 square at (8, 8) of the cell.
constexpr std::uint32_t kSquareColour = 0xFF2020;

// Ends the frame drawn so far: what the window shows.
Bitmap Present(SceneFixture& f) {
  PresentAndRestore(f.s);
  return f.Shown();
}

bool Coloured(const Bitmap& b, int x, int y) {
  if (x < 0 || y < 0 || x >= b.Width || y >= b.Height) return false;
  return (b.Pixels[static_cast<std::size_t>(y) * b.Width + x] & kColourBits) == kSquareColour;
}

int ColouredCount(const Bitmap& b) {
  int n = 0;
  for (int y = 0; y < b.Height; ++y)
    for (int x = 0; x < b.Width; ++x) n += Coloured(b, x, y);
  return n;
}

// The drawing positions of the whole squares in the picture.
std::set<std::pair<int, int>> Copies(const Bitmap& b) {
  std::set<std::pair<int, int>> found;
  for (int y = 0; y < b.Height; ++y)
    for (int x = 0; x < b.Width; ++x)
      if (Coloured(b, x, y) && !Coloured(b, x - 1, y) && !Coloured(b, x, y - 1))
        found.insert({x - 8, y - 8});
  return found;
}

// Coloured columns of one pixel row as runs "first-last".
std::string RowRuns(const Bitmap& b, int row) {
  std::string runs;
  for (int x = 0; x < b.Width; ++x) {
    if (!Coloured(b, x, row) || Coloured(b, x - 1, row)) continue;
    int last = x;
    while (Coloured(b, last + 1, row)) ++last;
    runs += std::to_string(x) + "-" + std::to_string(last) + " ";
  }
  return runs;
}

// What copies at these x on one row show there, clipped to the window.
std::string ExpectedRuns(int width, const std::vector<int>& xs, int* columns) {
  std::vector<bool> on(width, false);
  for (int x : xs)
    for (int c = x + 8; c < x + 24; ++c)
      if (c >= 0 && c < width) on[c] = true;
  std::string runs;
  *columns = 0;
  for (int x = 0; x < width; ++x) {
    *columns += on[x];
    if (!on[x] || (x > 0 && on[x - 1])) continue;
    int last = x;
    while (last + 1 < width && on[last + 1]) ++last;
    runs += std::to_string(x) + "-" + std::to_string(last) + " ";
  }
  return runs;
}

std::vector<int> Range(int from, int to) {
  std::vector<int> xs;
  for (int x = from; x <= to; ++x) xs.push_back(x);
  return xs;
}

TEST(Kaleidoscope, ThreeMirroredCopiesPerElement) {
  const struct {
    double kaleido, preset;
    std::vector<std::pair<double, double>> elements;
    std::set<std::pair<int, int>> copies;
  } cases[] = {
      {1, 0, {{100, 50}}, {{924, 718}, {924, 50}, {100, 718}}},
      {1, 0, {{100, 50}, {300, 200}},
       {{924, 718}, {924, 50}, {100, 718}, {724, 568}, {724, 200}, {300, 568}}},
      {2, 0, {{100, 50}}, {{924, 718}, {924, 50}, {100, 718}}},  // any value but 0 is on
      {1, 4, {{100, 50}}, {{924, 718}, {924, 50}, {100, 718}}},
      {0, 0, {{100, 50}}, {}},
      {1, 0, {{0, 0}}, {}},  // the corner's copies lie wholly outside: (1024, 768) ...
      {1, 0, {{100.5, 49.5}}, {{924, 718}, {924, 50}, {100, 718}}},  // halves to even
  };
  for (const auto& c : cases) {
    SceneFixture f(1024, 768);
    f.s.KaleidoOn = c.kaleido;
    f.s.Preset = c.preset;
    int n = 0;
    for (const auto& [x, y] : c.elements) {
      ++n;
      f.s.PosX[n] = x;
      f.s.PosY[n] = y;
    }
    f.s.ElementCount = n;
    DrawMirrors(f.s);
    const Bitmap shown = Present(f);
    EXPECT_EQ(Copies(shown), c.copies) << "kaleido " << c.kaleido << " first at " << c.elements[0].first;
    EXPECT_EQ(ColouredCount(shown), 256 * static_cast<int>(c.copies.size()));
  }
}

TEST(Kaleidoscope, PassesRunOneAfterTheOther) {
  // The last copy drawn is the last element's reflection in the horizontal line.
  SceneFixture f(1024, 768);
  f.s.KaleidoOn = 1;
  f.s.ElementCount = 2;
  f.s.PosX[1] = 100;
  f.s.PosY[1] = 50;
  f.s.PosX[2] = 300;
  f.s.PosY[2] = 200;
  DrawMirrors(f.s);
  EXPECT_EQ(f.s.SpriteRec.X, 300);
  EXPECT_EQ(f.s.SpriteRec.Y, 568);
}

TEST(ZoneOut, EachElementRepeatedAlongItsRow) {
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    const char* what;
    double twoInches;
    int element;
    double x;
    std::vector<int> copies;
  } cases[] = {
      {"element 1, spacing 191", 192, 1, 500, {309, 118, 500, 691, 882}},
      {"element 100, spacing 92", 192, 100, 500,
       {408, 316, 224, 132, 40, 500, 592, 684, 776, 868, 960}},
      {"spacing 0: no row", 192, 192, 500, {}},
      {"left of the window: rightward only", 192, 1, -50, {-50, 141, 332, 523, 714, 905}},
      {"right of the window: leftward only", 192, 1, 1100, {909, 718, 527, 336, 145}},
      {"far right, the row still crosses the window", 192, 1, 500 + 191 * 100000.0,
       {882, 691, 500, 309, 118}},
      {"far left, likewise", 192, 1, 500 - 191 * 100000.0, {118, 309, 500, 691, 882}},
      {"huge", 192, 1, 1e300, {}},
      {"huge negative", 192, 1, -1e300, {}},
      {"infinite", 192, 1, inf, {}},
      {"minus infinite", 192, 1, -inf, {}},
      {"no number", 192, 1, nan, {}},
      // Negative spacing (S below the element number): copies only at x <= d
      // counting up to 0, or at x >= W counting down to W.
      {"negative spacing inside", 150, 160, 500, {}},
      {"negative spacing left", 150, 160, -40, {-30, -20, -10, 0}},
      {"negative spacing right", 150, 160, 1050, {1050, 1040, 1030}},
      // Spacing below a pixel: every drawing position between 0 and W.
      {"spacing 0.5", 192.5, 192, 500, Range(0, 1024)},
      {"spacing 1e-9", 192 + 1e-9, 192, 500, Range(0, 1024)},
  };
  for (const auto& c : cases) {
    SceneFixture f(1024, 768);
    f.s.Preset = 3;
    f.s.KaleidoOn = 1;  // plays no part in Zone Out
    f.s.TwoInches = c.twoInches;
    f.s.ElementCount = c.element;
    // The others on a row far above the window: their copies show nowhere.
    for (int i = 1; i < c.element; ++i) {
      f.s.PosX[i] = 500;
      f.s.PosY[i] = -1000;
    }
    f.s.PosX[c.element] = c.x;
    f.s.PosY[c.element] = 300;
    DrawMirrors(f.s);
    const Bitmap shown = Present(f);
    int columns = 0;
    EXPECT_EQ(RowRuns(shown, 308), ExpectedRuns(1024, c.copies, &columns)) << c.what;
    EXPECT_EQ(ColouredCount(shown), 16 * columns) << c.what;
  }
}

TEST(ZoneOut, RowsFollowTheElementOrder) {
  // Element 2's row is drawn after element 1's: its last copy is drawn last.
  SceneFixture f(1024, 768);
  f.s.Preset = 3;
  f.s.TwoInches = 192;
  f.s.ElementCount = 2;
  f.s.PosX[1] = 500;
  f.s.PosY[1] = 100;
  f.s.PosX[2] = 500;
  f.s.PosY[2] = 200;
  DrawMirrors(f.s);
  EXPECT_EQ(f.s.SpriteRec.X, 500 + 2 * 190);
  EXPECT_EQ(f.s.SpriteRec.Y, 200);
}

}  // namespace
}  // namespace vantlume
