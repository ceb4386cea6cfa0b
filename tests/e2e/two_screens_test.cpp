// On a display of two screens the saver draws on the first and blacks out
// the second, and pointer moves over either count toward the same rule.

#include <gtest/gtest.h>

#include "saver_harness.h"

namespace e2e {
namespace {

void MoveOn(int screen, int x, int y) {
  runTool("xdotool", {"mousemove", "--screen", QString::number(screen), QString::number(x),
                      QString::number(y)});
  sleepFor(150ms);
}

TEST(TwoScreens, SecondScreenIsBlackAndItsMovesCount) {
  Saver saver;
  saver.start();
  ASSERT_FALSE(saver.waitForWindow(2s).isEmpty()) << saver.windowSeen();
  sleepFor(700ms);

  // import takes the root window of the screen DISPLAY names.
  const QByteArray display = qgetenv("DISPLAY");
  qputenv("DISPLAY", display + ".1");
  ToolResult shot = runTool("import", {"-silent", "-window", "root", "png:-"}, 10s);
  qputenv("DISPLAY", display);
  ASSERT_TRUE(shot.finished && shot.exitCode == 0) << shot.err.toStdString();
  const QImage black = QImage::fromData(shot.out, "PNG").convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(black.size(), QSize(800, 600));
  long lit = 0;
  for (int y = 0; y < black.height(); ++y)
    for (int x = 0; x < black.width(); ++x) lit += (black.pixel(x, y) & 0xFFFFFF) != 0;
  EXPECT_EQ(lit, 0) << "pixels of the second screen that are not black";

  const QImage first = screenshot();
  ASSERT_EQ(first.size(), QSize(1024, 768));
  EXPECT_NE(first.pixel(100, 100) & 0xFFFFFF, 0u) << "the first screen shows no picture";

  // Five moves over the second screen, then one over the first: the sixth ends it.
  for (int i = 0; i < 5; ++i) MoveOn(1, 100 + 40 * i, 100 + 30 * i);
  EXPECT_TRUE(saver.isRunning()) << "five moves ended the saver";
  MoveOn(0, 300, 300);
  ASSERT_TRUE(saver.waitForExit(2s)) << "the sixth move did not end the saver";
  EXPECT_TRUE(saver.exitedCleanly()) << saver.exitDescription().toStdString();
}

}  // namespace
}  // namespace e2e
