// The saver on the desktops most people use, each headless in a session of
// its own: KWin (with-kwin.sh; pictures through its screenshot interface)
// and Mutter (with-mutter.sh; pictures through its screen-cast interface).
// What one compositor shows wrongly the others may show rightly, so each
// gets the same pictures checked: the clean background exactly, and the
// scene with its sprites and nothing else changed.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "saver_harness.h"

namespace e2e {
namespace {

const QString kTools = QStringLiteral(VANTLUME_SOURCE_DIR "/tests/e2e/desktops/");

// A picture of the compositor's screen (KWin: its only output; Mutter: the
// named monitor), or a null image when none could be taken.
using Camera = std::function<QImage()>;

QImage Take(const QString& tool, const QStringList& args) {
  QTemporaryDir dir;
  const QString file = dir.filePath(tool.endsWith("kwin-shot.py") ? "shot.ppm" : "shot.png");
  const ToolResult r = runTool(tool, QStringList{file} + args, 40s);
  if (!r.finished || r.exitCode != 0) {
    std::fprintf(stderr, "%s: %s\n", qPrintable(tool), r.err.constData());
    return {};
  }
  const QImage shot(file);
  return shot.isNull() ? shot : shot.convertToFormat(QImage::Format_RGB32);
}

Camera KWinScreen() {
  // Where KWin composites without OpenGL its screenshot interface has no
  // picture: with-kwin.sh runs it in a headless sway then, and the picture
  // is of the sway output that shows KWin's whole screen.
  const QString nestedIn = qEnvironmentVariable("VANTLUME_KWIN_NESTED_IN");
  if (!nestedIn.isEmpty()) return [nestedIn] { return Take(kTools + "nested-shot.sh", {nestedIn}); };
  return [] { return Take(kTools + "kwin-shot.py", {}); };
}
Camera MutterMonitor(const QString& connector) {
  return [connector] { return Take(kTools + "mutter-shot.py", {connector}); };
}

std::string Keep(const QImage& shot, const std::string& name) {
  const QString path = QDir::current().absoluteFilePath(QString("desktop-%1.png").arg(name.c_str()));
  shot.save(path);
  return path.toStdString();
}

// Takes pictures until `done` says the last one is what was awaited, or
// `within` has passed; gives the last picture.
QImage Await(const Camera& camera, const std::function<bool(const QImage&)>& done, Ms within) {
  QElapsedTimer clock;
  clock.start();
  QImage shot;
  do {
    shot = camera();
    if (!shot.isNull() && done(shot)) break;
    sleepFor(200ms);
  } while (clock.elapsed() < within.count());
  return shot;
}

// With no sprites the screen is the background picture from (7, 5) on,
// black beyond it, pixel for pixel: a buffer misread (rows slanted by a
// stride taken wrongly, a shift) shows as stripes or a displaced picture.
// Another monitor, when given, shows the same at its own corner, or stays
// black when the scene is kept to the primary.
void ExpectCleanBackground(const Camera& camera, const std::string& name,
                           const Camera& other = nullptr, bool primaryOnly = false) {
  Saver saver;
  QStringList args = {"-count", "0", "-no-kaleidoscope", "-no-adaptive"};
  if (primaryOnly) args << "-screens" << "primary";
  saver.start(args);
  QString samples;
  const QImage shot = Await(
      camera, [&](const QImage& s) { return BackgroundMismatches(s, samples = {}) == 0; }, 15s);
  ASSERT_FALSE(shot.isNull()) << "no picture of the screen";
  EXPECT_EQ(BackgroundMismatches(shot, samples), 0)
      << "samples:" << samples.toStdString() << "; picture kept at " << Keep(shot, name)
      << "; saver: " << saver.exitDescription().toStdString() << ", "
      << saver.stderrText().toStdString();
  if (other && primaryOnly) {
    const QImage black = other();
    ASSERT_FALSE(black.isNull()) << "no picture of the other monitor";
    EXPECT_EQ(litPixels(black), 0) << "picture kept at " << Keep(black, name + "-other");
  } else if (other) {
    const QImage second = Await(
        other, [&](const QImage& s) { return BackgroundMismatches(s, samples = {}) == 0; }, 15s);
    ASSERT_FALSE(second.isNull()) << "no picture of the other monitor";
    EXPECT_EQ(BackgroundMismatches(second, samples), 0)
        << "the other monitor, samples:" << samples.toStdString() << "; picture kept at "
        << Keep(second, name + "-other");
  }
  EXPECT_TRUE(saver.isRunning()) << saver.exitDescription().toStdString();
  EXPECT_EQ(saver.stderrText().toStdString(), "");
}

// With sprites and no mirrors the picture differs from the clean background
// only where the sprites are: some, and no more than a 32 x 32 cell each.
void ExpectScene(const Camera& camera, const std::string& name) {
  constexpr int kSprites = 20;
  Saver saver;
  saver.start({"-count", QString::number(kSprites), "-no-kaleidoscope", "-no-adaptive", "-gravity",
               "zero", "-edge", "bounce"});
  QString samples;
  const auto differing = [&](const QImage& s) { return BackgroundMismatches(s, samples = {}); };
  const QImage shot = Await(
      camera,
      [&](const QImage& s) {
        const long n = differing(s);
        return n > 0 && n <= kSprites * 32 * 32;
      },
      15s);
  ASSERT_FALSE(shot.isNull()) << "no picture of the screen";
  const long n = differing(shot);
  EXPECT_GT(n, 0) << "no sprite to be seen; picture kept at " << Keep(shot, name);
  EXPECT_LE(n, kSprites * 32 * 32) << n << " pixels differ from the clean background, samples:"
                                   << samples.toStdString() << "; picture kept at "
                                   << Keep(shot, name);
  EXPECT_TRUE(saver.isRunning()) << saver.exitDescription().toStdString();
}

// One sprite at rest (weightless, a speed limit of 0.5, which the saver
// takes as a whole 0): the picture is the clean background but for one
// 32 x 32 cell of the sprite sheet drawn over it where the cell is not black.
void ExpectRestingSprite(const Camera& camera, const std::string& name) {
  const QImage sheet =
      QImage(QStringLiteral(VANTLUME_SOURCE_DIR "/assets/sprites.png")).convertToFormat(QImage::Format_RGB32);
  const QImage picture = backgroundPicture().convertToFormat(QImage::Format_RGB32);
  ASSERT_EQ(sheet.size(), QSize(96, 32));
  const auto background = [&](int x, int y) -> QRgb {
    const int px = x + kPictureOffsetX, py = y + kPictureOffsetY;
    return px < picture.width() && py < picture.height() ? picture.pixel(px, py) & 0xFFFFFF : 0;
  };
  // Where the picture differs from the clean background; empty when nowhere.
  const auto differing = [&](const QImage& shot) {
    QRect box;
    for (int y = 0; y < shot.height(); ++y) {
      for (int x = 0; x < shot.width(); ++x) {
        if ((shot.pixel(x, y) & 0xFFFFFF) != background(x, y)) box |= QRect(x, y, 1, 1);
      }
    }
    return box;
  };
  // True when a cell of the sheet at some place covering `box` makes the
  // picture there.
  const auto drawnExactly = [&](const QImage& shot, const QRect& box) {
    for (int cell = 0; cell < 3; ++cell) {
      for (int top = box.bottom() - 31; top <= box.top(); ++top) {
        for (int left = box.right() - 31; left <= box.left(); ++left) {
          bool same = true;
          for (int y = std::max(top, 0); same && y < std::min(top + 32, shot.height()); ++y) {
            for (int x = std::max(left, 0); same && x < std::min(left + 32, shot.width()); ++x) {
              const QRgb sprite = sheet.pixel(cell * 32 + x - left, y - top) & 0xFFFFFF;
              same = (shot.pixel(x, y) & 0xFFFFFF) == (sprite != 0 ? sprite : background(x, y));
            }
          }
          if (same) return true;
        }
      }
    }
    return false;
  };
  Saver saver;
  saver.start({"-count", "1", "-no-kaleidoscope", "-no-adaptive", "-gravity", "zero", "-edge",
               "none", "-speed", "0.5"});
  const auto fits = [&](const QImage& shot) {
    const QRect box = differing(shot);
    return !box.isEmpty() && box.width() <= 32 && box.height() <= 32;
  };
  const QImage shot = Await(camera, fits, 15s);
  ASSERT_FALSE(shot.isNull()) << "no picture of the screen";
  const QRect box = differing(shot);
  ASSERT_TRUE(fits(shot)) << "the picture differs from the clean background in (" << box.x() << ", "
                          << box.y() << ") " << box.width() << " x " << box.height()
                          << "; picture kept at " << Keep(shot, name);
  EXPECT_TRUE(drawnExactly(shot, box))
      << "no cell of the sprite sheet makes the picture at (" << box.x() << ", " << box.y()
      << "); picture kept at " << Keep(shot, name);
  EXPECT_TRUE(saver.isRunning()) << saver.exitDescription().toStdString();
}

// Frames a second the saver handed its compositor over the last `span` of
// a run: the commits of its busiest surface, as libwayland's debug log
// (WAYLAND_DEBUG) stamps them in milliseconds. Up to libwayland 1.22 a line
// reads "[ 1234.567]  -> wl_surface@26.commit()"; since 1.23 it names the
// event queue and the object with "#": "[ 1234.567] {Default Queue}  ->
// wl_surface#26.commit()".
double CommitsPerSecond(const QString& log, double span) {
  QFile file(log);
  if (!file.open(QIODevice::ReadOnly)) return -1;
  static const QRegularExpression commit(R"(^\[\s*([0-9.]+)\]\s+(?:\{[^}]*\}\s+)?->\s+wl_surface[@#](\d+)\.commit\(\))");
  std::map<QString, std::vector<double>> stamps;
  while (!file.atEnd()) {
    const QRegularExpressionMatch m = commit.match(QString::fromUtf8(file.readLine()));
    if (m.hasMatch()) stamps[m.captured(2)].push_back(m.captured(1).toDouble());
  }
  const std::vector<double>* busiest = nullptr;
  for (const auto& [surface, times] : stamps) {
    if (busiest == nullptr || times.size() > busiest->size()) busiest = &times;
  }
  if (busiest == nullptr || busiest->size() < 2) return 0;
  const double end = busiest->back();
  int frames = 0;
  for (double t : *busiest) frames += t > end - span * 1000;
  return frames / span;
}

// Runs the saver for a few seconds with the debug log on and gives its
// frames a second after the start.
double RunningFrameRate() {
  QTemporaryDir dir;
  const QString log = dir.filePath("wayland.log");
  Saver saver;
  saver.setEnvironment("WAYLAND_DEBUG", "client");
  saver.setStderrFile(log);
  saver.start({"-count", "10", "-no-kaleidoscope", "-no-adaptive"});
  sleepFor(6s);
  EXPECT_TRUE(saver.isRunning()) << saver.exitDescription().toStdString();
  saver.sendTerminate();
  EXPECT_TRUE(saver.waitForExit(5s));
  const double rate = CommitsPerSecond(log, 3);
  std::printf("frames a second: %.1f\n", rate);
  return rate;
}

TEST(KWin, CleanBackgroundExactly) { ExpectCleanBackground(KWinScreen(), "kwin-clean"); }

// KWin's own pointer, moved through its fake-input protocol over the saver
// that covers the screen: five moves leave it running, a sixth ends it.
TEST(KWin, PointerMovesEndIt) {
  QProcess pointer;
  pointer.start(QStringLiteral(VANTLUME_TEST_CLIENTS "/fake_pointer"), QStringList{});
  ASSERT_TRUE(pointer.waitForReadyRead(10000)) << "the pointer client did not start";
  ASSERT_EQ(pointer.readLine().trimmed().toStdString(), "ready");
  const auto move = [&pointer](int dx, int dy) {
    pointer.write(QString("%1 %2\n").arg(dx).arg(dy).toUtf8());
    return pointer.waitForReadyRead(5000) && pointer.readLine().trimmed() == "moved";
  };
  Saver saver;
  saver.start({"-count", "0", "-no-kaleidoscope", "-no-adaptive"});
  QString samples;
  const QImage shot = Await(
      KWinScreen(), [&](const QImage& s) { return BackgroundMismatches(s, samples = {}) == 0; }, 15s);
  ASSERT_EQ(BackgroundMismatches(shot, samples), 0)
      << "the saver does not cover the screen; picture kept at " << Keep(shot, "kwin-pointer");
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(move(9, 7));
  EXPECT_FALSE(saver.waitForExit(300ms)) << "ended after five pointer moves";
  for (int i = 0; i < 5 && saver.isRunning(); ++i) {
    ASSERT_TRUE(move(-9, 7));
    saver.waitForExit(300ms);
  }
  ASSERT_TRUE(saver.waitForExit(3s)) << "still running after ten pointer moves";
  EXPECT_TRUE(saver.exitedCleanly()) << saver.exitDescription().toStdString();
  EXPECT_EQ(saver.stderrText().toStdString(), "");
  pointer.closeWriteChannel();
  pointer.waitForFinished(3000);
}

TEST(KWin, SceneWithItsSprites) { ExpectScene(KWinScreen(), "kwin-scene"); }

TEST(KWin, ARestingSpriteExactly) { ExpectRestingSprite(KWinScreen(), "kwin-sprite"); }

// Two monitors, the first refreshed 144 times a second, the second smaller
// at the usual rate: a scene of its own on each, or with screens=primary
// the scene on the first and the second black.
TEST(Mutter, CleanBackgroundOnEveryMonitor) {
  ExpectCleanBackground(MutterMonitor("Meta-0"), "mutter-clean", MutterMonitor("Meta-1"));
}

TEST(Mutter, ScreensPrimaryLeavesTheOtherMonitorBlack) {
  ExpectCleanBackground(MutterMonitor("Meta-0"), "mutter-primary", MutterMonitor("Meta-1"), true);
}

// GNOME's primary monitor, which Mutter tells only on the session bus, gets
// the scene, whichever monitor the compositor announced first.
TEST(Mutter, ScreensPrimaryFollowsGnomesPrimaryMonitor) {
  const auto makePrimary = [](const char* connector) {
    const ToolResult r = runTool(kTools + "mutter-primary.py", {connector}, 20s);
    return r.finished && r.exitCode == 0 ? std::string() : r.err.toStdString();
  };
  ASSERT_EQ(makePrimary("Meta-1"), "");
  ExpectCleanBackground(MutterMonitor("Meta-1"), "mutter-gnome-primary", MutterMonitor("Meta-0"), true);
  EXPECT_EQ(makePrimary("Meta-0"), "");
}

TEST(Mutter, SceneWithItsSprites) { ExpectScene(MutterMonitor("Meta-0"), "mutter-scene"); }

TEST(Mutter, SceneWithItsSpritesOnTheOtherMonitor) {
  ExpectScene(MutterMonitor("Meta-1"), "mutter-scene-other");
}

TEST(Mutter, ARestingSpriteExactly) { ExpectRestingSprite(MutterMonitor("Meta-0"), "mutter-sprite"); }

// Velocities are pixels a frame: at 144 Hz the saver draws on every second
// refresh, 72 frames a second at most, as fast as the compositor lets it.
TEST(Mutter, NoMoreThanSeventyTwoFramesASecondAt144Hz) {
  const double rate = RunningFrameRate();
  EXPECT_GT(rate, 0) << "no frames";
  EXPECT_LE(rate, 72 * 1.06);
}

// On a small monitor Mutter shows frames faster than 72 a second (some 110
// when the saver ticked on every refresh), so there the saver's own pace
// shows: no more than 72. How many fewer depends on the machine's load.
TEST(MutterSmallMonitor, SeventyTwoFramesASecondAt144Hz) {
  const double rate = RunningFrameRate();
  EXPECT_GE(rate, 30) << "the saver fell far behind 72 frames a second";
  EXPECT_LE(rate, 72 * 1.06);
}

}  // namespace
}  // namespace e2e
