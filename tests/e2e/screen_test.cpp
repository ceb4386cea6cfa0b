// What the saver puts on the screen.

#include "saver_fixture.h"

namespace e2e {
namespace {

// Pixels of the shot that differ from the clean background, with a few
// samples for the message.
long BackgroundMismatches(const QImage& shot, QString& samples) {
  const QImage picture = backgroundPicture().convertToFormat(QImage::Format_RGB32);
  if (picture.size() != QSize(777, 1024)) {
    samples = "assets/background.png missing or of another size";
    return -1;
  }
  long mismatches = 0;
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
  return mismatches;
}

// With preset 5 stored no frame is computed: only the background is drawn,
// unscaled in device pixels, also when the desktop scales everything by 2.
class CleanBackground : public Screen, public ::testing::WithParamInterface<const char*> {};

TEST_P(CleanBackground, CoversTheScreenInDevicePixels) {
  saver.setEnvironment("QT_SCALE_FACTOR", GetParam());
  saver.writeSettings("preset=5");
  ASSERT_NO_FATAL_FAILURE(startAndSettle());
  const QImage shot = screenshot();
  ASSERT_FALSE(shot.isNull());
  ASSERT_EQ(shot.size(), QSize(1024, 768));
  QString samples;
  EXPECT_EQ(BackgroundMismatches(shot, samples), 0)
      << "samples:" << samples.toStdString() << " screenshot kept at "
      << keep(shot, (std::string("background-scale-") + GetParam()).c_str());
}

INSTANTIATE_TEST_SUITE_P(ScaleFactors, CleanBackground, ::testing::Values("1", "2"),
                         [](const auto& info) { return std::string("scale_") + info.param; });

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
