// What the saver puts on the screen.

#include "saver_fixture.h"

namespace e2e {
namespace {

TEST_F(Screen, PresetFiveShowsOnlyTheCleanBackground) {
  // With preset 5 stored no frame is computed: only the background is drawn.
  saver.writeSettings("preset=5");
  ASSERT_NO_FATAL_FAILURE(startAndSettle());
  const QImage shot = screenshot();
  ASSERT_FALSE(shot.isNull());
  ASSERT_EQ(shot.size(), QSize(1024, 768));
  const QImage picture = backgroundPicture().convertToFormat(QImage::Format_RGB32);
  ASSERT_FALSE(picture.isNull()) << "assets/background.png missing";
  ASSERT_EQ(picture.size(), QSize(777, 1024));

  long mismatches = 0;
  QString samples;
  for (int y = 0; y < shot.height(); ++y) {
    for (int x = 0; x < shot.width(); ++x) {
      const int px = x + kPictureOffsetX, py = y + kPictureOffsetY;
      const QRgb want = (px < picture.width() && py < picture.height())
                            ? picture.pixel(px, py) & 0xFFFFFF
                            : 0;
      const QRgb got = shot.pixel(x, y) & 0xFFFFFF;
      if (got != want && ++mismatches <= 8)
        samples += QString(" (%1,%2) got %3 want %4;").arg(x).arg(y).arg(hex(got), hex(want));
    }
  }
  EXPECT_EQ(mismatches, 0) << "samples:" << samples.toStdString()
                           << " screenshot kept at " << keep(shot, "background");
}

TEST_F(Screen, ChangesWhileSpritesMove) {
  ASSERT_NO_FATAL_FAILURE(startAndSettle());
  const QImage first = screenshot();
  sleepFor(500ms);
  const QImage second = screenshot();
  ASSERT_FALSE(first.isNull());
  ASSERT_FALSE(second.isNull());
  EXPECT_NE(first, second) << "the screen did not change in 500 ms; kept at " << keep(first, "still");
}

}  // namespace
}  // namespace e2e
