// The kaleidoscope on the real screen: one element that does not move is
// seen four times, mirrored about the screen's centre lines.

#include <QImage>
#include <QPoint>
#include <QRect>

#include <utility>
#include <vector>

#include "saver_fixture.h"

namespace e2e {
namespace {

using KaleidoscopeScreen = Screen;

constexpr int kCell = 32;

// Where one image of the sheet is drawn: back-buffer corners in drawing order.
struct Placement {
  int cell = 0;
  std::vector<QPoint> corners;
};

// The part of a sheet cell that shows: its pixels that are not black.
QRect opaqueBox(const QImage& sheet, int cell) {
  QRect box;
  for (int y = 0; y < kCell; ++y)
    for (int x = 0; x < kCell; ++x)
      if ((sheet.pixel(cell * kCell + x, y) & 0xFFFFFF) != 0) box |= QRect(x, y, 1, 1);
  return box;
}

class Expected {
 public:
  Expected(const QImage& background, const QImage& sheet) : background_(background), sheet_(sheet) {}

  // What screen pixel (x, y) shows: the background, with the copies drawn
  // over it in order, transparent where the sheet is black.
  QRgb at(const Placement& p, int x, int y) const {
    const int bx = x + kPictureOffsetX, by = y + kPictureOffsetY;
    QRgb colour = background_.rect().contains(bx, by) ? background_.pixel(bx, by) & 0xFFFFFF : 0;
    for (const QPoint& c : p.corners) {
      if (bx < c.x() || by < c.y() || bx >= c.x() + kCell || by >= c.y() + kCell) continue;
      const QRgb s = sheet_.pixel(p.cell * kCell + bx - c.x(), by - c.y()) & 0xFFFFFF;
      if (s != 0) colour = s;
    }
    return colour;
  }

  // Pixels of the shot that differ from the placement's picture, up to
  // `enough`; the copies' own squares are looked at first, so a wrong guess
  // fails fast.
  int mismatches(const QImage& shot, const Placement& p, int enough) const {
    int n = 0;
    const auto check = [&](int x, int y) {
      if (shot.rect().contains(x, y) && (shot.pixel(x, y) & 0xFFFFFF) != at(p, x, y)) ++n;
      return n < enough;
    };
    for (const QPoint& c : p.corners)
      for (int y = 0; y < kCell; ++y)
        for (int x = 0; x < kCell; ++x)
          if (!check(c.x() + x - kPictureOffsetX, c.y() + y - kPictureOffsetY)) return n;
    n = 0;
    for (int y = 0; y < shot.height(); ++y)
      for (int x = 0; x < shot.width(); ++x)
        if (!check(x, y)) return n;
    return n;
  }

 private:
  const QImage& background_;
  const QImage& sheet_;
};

TEST_F(KaleidoscopeScreen, OneStillElementIsSeenFourTimesMirroredAboutTheCentreLines) {
  // Weightless with a speed limit of 0: the element starts, and stays, at rest.
  saver.writeSettings(
      "elements=1\nadaptive=0\ngravity=zero\nedge=none\nkaleido=1\npreset=0\nspeed=0");
  ASSERT_NO_FATAL_FAILURE(startAndSettle());
  const QImage shot = screenshot();
  ASSERT_FALSE(shot.isNull());
  ASSERT_EQ(shot.size(), QSize(1024, 768));
  const int w = shot.width(), h = shot.height();
  const QImage background = backgroundPicture().convertToFormat(QImage::Format_RGB32);
  const QImage sheet =
      QImage(QStringLiteral(VANTLUME_SOURCE_DIR "/assets/sprites.png")).convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(sheet.size(), QSize(3 * kCell, kCell));
  const Expected expected(background, sheet);

  // Where the screen is not the bare background.
  const Placement none{0, {}};
  QRect changed;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      if ((shot.pixel(x, y) & 0xFFFFFF) != expected.at(none, x, y)) changed |= QRect(x, y, 1, 1);
  ASSERT_FALSE(changed.isEmpty()) << "nothing drawn over the background; kept at "
                                  << keep(shot, "kaleidoscope");

  // The copies lie at x and W - x, y and H - y of the back buffer: find the
  // image and the corner that explain every pixel of the screen. An edge
  // pixel of the sprite that happens to match the background may shrink the
  // changed box a little, hence the few neighbours tried.
  for (int cell = 0; cell < 3; ++cell) {
    const QRect box = opaqueBox(sheet, cell);
    const int left0 = changed.left() + kPictureOffsetX - box.left();
    const int top0 = changed.top() + kPictureOffsetY - box.top();
    for (int left = left0 - 3; left <= left0 + 3; ++left) {
      for (int top = top0 - 3; top <= top0 + 3; ++top) {
        // The element may be any of the four; its copies follow it in the
        // order through the centre, in the vertical line, in the horizontal.
        for (const auto& [x, y] : {std::pair{left, top}, {w - left, top}, {left, h - top},
                                   {w - left, h - top}}) {
          const Placement p{cell, {QPoint(x, y), QPoint(w - x, h - y), QPoint(w - x, y),
                                   QPoint(x, h - y)}};
          if (expected.mismatches(shot, p, 1) == 0) {
            SUCCEED() << "image " << cell << " at " << x << "," << y;
            return;
          }
        }
      }
    }
  }
  ADD_FAILURE() << "no single image at (x, y), (W - x, H - y), (W - x, y), (x, H - y) explains "
                   "the screen; changed area " << changed.x() << "," << changed.y() << " "
                << changed.width() << "x" << changed.height() << "; kept at "
                << keep(shot, "kaleidoscope");
}

}  // namespace
}  // namespace e2e
