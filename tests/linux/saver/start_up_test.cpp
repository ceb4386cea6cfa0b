// Start-up of the real saver window on the offscreen platform, with its
// pictures taken from a folder the test fills: a picture that cannot be
// loaded fails every attempt, and what the attempts made is given back.

#include <gtest/gtest.h>

#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <QTime>
#include <ctime>
#include <string>

#include "saver/sprites_window.h"
#include "base/services.h"
#include "qt/settings_store.h"

namespace vantlume {
namespace {

struct Pictures {
  const char* name;
  bool background;
  bool sheet;
};

void PrintTo(const Pictures& p, std::ostream* os) { *os << p.name; }

class StartUp : public ::testing::TestWithParam<Pictures> {};

// Runs start-up with the pictures of the folder; `err` gets what it printed.
bool StartWithPicturesFrom(const QTemporaryDir& folder, Sprites& window, std::string& err) {
  qputenv("VANTLUME_PICTURES", folder.path().toUtf8());
  ::testing::internal::CaptureStderr();
  const bool started = window.StartUp();
  err = ::testing::internal::GetCapturedStderr();
  qunsetenv("VANTLUME_PICTURES");
  return started;
}

TEST_P(StartUp, FailsThreeTimesThenSaysSoOnceAndKeepsNoSurface) {
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  if (GetParam().background) {
    ASSERT_TRUE(QFile::copy(":/background.png", folder.filePath("background.png")));
  }
  if (GetParam().sheet) {
    ASSERT_TRUE(QFile::copy(":/sprites.png", folder.filePath("sprites.png")));
  }

  SettingsStore store;
  Sprites window(store, "");
  std::string err;
  const bool started = StartWithPicturesFrom(folder, window, err);

  EXPECT_FALSE(started);
  const std::string missing = folder.filePath(GetParam().background ? "sprites.png" : "background.png").toStdString();
  EXPECT_EQ(err, "vantlume: cannot start the saver after 3 attempts: cannot load the picture " +
                     missing + "\n");
  EXPECT_EQ(window.Scene().Surfaces.LiveContexts(), 0);
  EXPECT_EQ(window.Scene().Surfaces.LiveBitmaps(), 0);
}

// Without the sheet the screen surface is already made when the attempt fails.
INSTANTIATE_TEST_SUITE_P(Missing, StartUp,
                         ::testing::Values(Pictures{"background", false, true},
                                           Pictures{"sheet", true, false},
                                           Pictures{"both", false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(StartUpWithPictures, FromTheFolderStartsAndMakesItsSurfaces) {
  QTemporaryDir folder;
  ASSERT_TRUE(QFile::copy(":/background.png", folder.filePath("background.png")));
  ASSERT_TRUE(QFile::copy(":/sprites.png", folder.filePath("sprites.png")));
  SettingsStore store;
  Sprites window(store, "");
  std::string err;
  const bool started = StartWithPicturesFrom(folder, window, err);
  EXPECT_TRUE(started) << err;
  EXPECT_EQ(err, "");
  EXPECT_GT(window.Scene().Surfaces.LiveContexts(), 0);
}

TEST(LocalTimeOfDay, ReadsAsTheToolkitsClock) {
  // Seconds since local midnight, as the toolkit reads the same moment, in a
  // zone half an hour off any whole-hour one (a POSIX rule, no zone files
  // needed); a reading either side of midnight is a day apart.
  const QByteArray zone = qgetenv("TZ");
  qputenv("TZ", "VLM-05:30");
  tzset();
  LocalTimeOfDay clock;
  for (int n = 0; n < 3; ++n) {
    const double before = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
    const double ours = clock.TimeOfDay();
    const double after = QTime::currentTime().msecsSinceStartOfDay() / 1000.0;
    if (after < before) continue;
    EXPECT_GE(ours, before - 0.01);
    EXPECT_LE(ours, after + 0.01);
  }
  if (zone.isNull()) {
    qunsetenv("TZ");
  } else {
    qputenv("TZ", zone);
  }
  tzset();
}

}  // namespace
}  // namespace vantlume
