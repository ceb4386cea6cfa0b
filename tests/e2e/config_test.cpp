// The configuration dialog of the real program: "/c" shows it, Save writes
// the settings and the saver follows, every other way out ends the program
// with the file as it was, and its links reach the desktop's xdg-open.

#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <map>
#include <memory>

#include "saver_harness.h"

namespace e2e {
namespace {

// The dialog at 96 DPI: 15 twips a pixel, 4935 x 5355 twips.
constexpr int kDialogWidth = 329;
constexpr int kDialogHeight = 357;

// The middle of a control, from its place in twips within the dialog.
struct Spot {
  int x, y;
};
constexpr Spot Middle(int left, int top, int width, int height) {
  return {(left + width / 2) / 15, (top + height / 2) / 15};
}
constexpr Spot kSave = Middle(2520 + 120, 2280 + 960, 855, 375);
constexpr Spot kCancel = Middle(2520 + 120, 2280 + 1440, 855, 375);
constexpr Spot kBanner = Middle(120, 4320, 4695, 495);
constexpr Spot kSupport = Middle(120, 4920, 4695, 255);

class ConfigDialog : public ::testing::Test {
 protected:
  void SetUp() override { saver = std::make_unique<Saver>(); }

  // Polls for the visible window titled "Configuration" of this saver.
  std::optional<WindowGeometry> waitForDialog(Ms within) {
    QElapsedTimer clock;
    clock.start();
    do {
      ToolResult r = runTool("xdotool", {"search", "--onlyvisible", "--pid",
                                         QString::number(saver->pid()), "--name", "^Configuration$"});
      for (const QByteArray& raw : r.out.split('\n')) {
        const QString id = QString::fromUtf8(raw.trimmed());
        if (id.isEmpty()) continue;
        auto g = windowGeometry(id);
        if (g && g->viewable) return g;
      }
      if (!saver->isRunning()) return std::nullopt;
      sleepFor(50ms);
    } while (clock.elapsed() < within.count());
    return std::nullopt;
  }

  void openDialog(const QStringList& args) {
    saver->start(args);
    dialog = waitForDialog(3s);
    ASSERT_TRUE(dialog.has_value()) << "no window titled Configuration within 3 s; "
                                    << saver->exitDescription().toStdString() << "; stderr: "
                                    << saver->stderrText().toStdString();
  }

  void click(Spot at) {
    // A move waited for (--sync) must move: one to where the pointer
    // already is would wait out the tool's time.
    runTool("xdotool", {"mousemove", "0", "0"});
    runTool("xdotool", {"mousemove", "--sync", QString::number(dialog->x + at.x),
                        QString::number(dialog->y + at.y), "click", "1"});
  }

  QByteArray iniBytes() const {
    QFile f(saver->iniPath());
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no file)");
  }

  std::unique_ptr<Saver> saver;
  std::optional<WindowGeometry> dialog;
};

struct Switch {
  const char* name;
  QStringList args;
};

void PrintTo(const Switch& s, std::ostream* os) { *os << s.name; }

class ConfigSwitch : public ConfigDialog, public ::testing::WithParamInterface<Switch> {};

TEST_P(ConfigSwitch, ShowsTheDialogCentredAndNoSaverYet) {
  ASSERT_NO_FATAL_FAILURE(openDialog(GetParam().args));
  const QSize screen = screenSize();
  EXPECT_EQ(QSize(dialog->width, dialog->height), QSize(kDialogWidth, kDialogHeight));
  EXPECT_EQ(dialog->x, (screen.width() - kDialogWidth) / 2);
  EXPECT_EQ(dialog->y, (screen.height() - kDialogHeight) / 2);
  EXPECT_TRUE(saver->waitForWindow(300ms).isEmpty()) << "the saver runs behind the dialog";
}

INSTANTIATE_TEST_SUITE_P(CommandLines, ConfigSwitch,
                         ::testing::Values(Switch{"lower_c", {"/c"}}, Switch{"upper_c", {"/C"}},
                                           Switch{"colon_number", {"/c:123"}},
                                           Switch{"number_as_second_arg", {"/c", "123"}}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ConfigDialog, SaveWritesTheNineKeysAndTheSaverFollows) {
  ASSERT_NO_FATAL_FAILURE(openDialog({"/c"}));
  click(kSave);
  EXPECT_FALSE(saver->waitForWindow(3s).isEmpty())
      << "no full-screen saver after Save; seen: " << saver->windowSeen();
  const std::pair<const char*, const char*> written[] = {
      {"gravity", "strange"}, {"edge", "warp"},   {"bounce", "100"},
      {"gravstrngth", "50"},  {"elements", "125"}, {"adaptive", "0"},
      {"kaleido", "1"},       {"speed", "20"},     {"preset", "0"}};
  for (const auto& [key, text] : written) {
    EXPECT_EQ(saver->storedValue(key).value_or("(none)").toStdString(), text) << key;
  }
}

// Save writes what the dialog shows, all nine keys, whatever another
// program did to the file while it was open (a saver ending, a hand edit,
// another dialog); the saver then runs with those.
TEST_F(ConfigDialog, SaveWritesWhatItShowsOverChangesMadeBehindIt) {
  const QString shown =
      "gravity=zero\nedge=bounce\nbounce=60\ngravstrngth=30\nelements=50\nadaptive=0\n"
      "kaleido=0\nspeed=20.5\npreset=1";
  const std::pair<const char*, const char*> expected[] = {
      {"gravity", "zero"},    {"edge", "bounce"},  {"bounce", "60"},
      {"gravstrngth", "30"},  {"elements", "50"},  {"adaptive", "0"},
      {"kaleido", "0"},       {"speed", "20.5"},   {"preset", "1"}};
  const struct {
    const char* name;
    QString behind;  // what the file holds at Save; null: no file
  } cases[] = {
      {"one key changed", shown + "\nelements=150"},
      {"every key changed",
       "gravity=flock\nedge=warp\nbounce=5\ngravstrngth=99\nelements=150\nadaptive=1\n"
       "kaleido=1\nspeed=7\npreset=3"},
      {"file deleted", QString()},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    saver = std::make_unique<Saver>();
    saver->writeSettings(shown);
    ASSERT_NO_FATAL_FAILURE(openDialog({"/c"}));
    if (c.behind.isNull()) {
      ASSERT_TRUE(QFile::remove(saver->iniPath()));
    } else {
      saver->writeSettings(c.behind);
    }
    click(kSave);
    EXPECT_FALSE(saver->waitForWindow(3s).isEmpty()) << saver->windowSeen();
    for (const auto& [key, text] : expected) {
      EXPECT_EQ(saver->storedValue(key).value_or("(none)").toStdString(), text) << key;
    }
    saver->sendTerminate();
    ASSERT_TRUE(saver->waitForExit(3s));
    EXPECT_EQ(saver->storedValue("elements").value_or("(none)").toStdString(), "50")
        << "the saver ran with another count";
  }
}

// A file the store cannot understand is never written over; Save keeps it
// whole beside the new one and says where.
TEST_F(ConfigDialog, SaveKeepsAnUnreadableFileAsBad) {
  saver->writeSettings("elements=150\n[broken\npreset=2");
  const QByteArray before = iniBytes();
  ASSERT_NO_FATAL_FAILURE(openDialog({"/c"}));
  click(kSave);
  EXPECT_FALSE(saver->waitForWindow(3s).isEmpty()) << saver->windowSeen();
  QFile kept(saver->iniPath() + ".bad");
  ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
  EXPECT_EQ(kept.readAll(), before);
  // What the file gave before its bad line, the defaults after it.
  EXPECT_EQ(saver->storedValue("elements").value_or("(none)").toStdString(), "150");
  EXPECT_EQ(saver->storedValue("preset").value_or("(none)").toStdString(), "0");
  EXPECT_FALSE(iniBytes().contains("broken")) << iniBytes().toStdString();
  saver->sendTerminate();
  ASSERT_TRUE(saver->waitForExit(3s));
  const std::string err = saver->stderrText().toStdString();
  EXPECT_NE(err.find("line 3 of the settings file"), std::string::npos) << err;
  EXPECT_NE(err.find("kept as " + saver->iniPath().toStdString() + ".bad"), std::string::npos) << err;
}

// The dialog shows and saves the stored settings, whatever options follow
// the switch, and says nothing about them.
TEST_F(ConfigDialog, OptionsPlayNoPartInTheDialog) {
  saver->writeSettings("elements=150\npreset=2");
  ASSERT_NO_FATAL_FAILURE(
      openDialog({"/c", "-count", "7", "-preset", "fireworks", "-gravity", "sideways"}));
  click(kSave);
  EXPECT_FALSE(saver->waitForWindow(3s).isEmpty()) << saver->windowSeen();
  EXPECT_EQ(saver->storedValue("elements").value_or("(none)").toStdString(), "150");
  EXPECT_EQ(saver->storedValue("preset").value_or("(none)").toStdString(), "2");
  saver->sendTerminate();
  ASSERT_TRUE(saver->waitForExit(3s));
  EXPECT_EQ(saver->stderrText().toStdString(), "");
}

// Files of the user's beside the settings file, with names near the
// store's own: no kind of run touches them; one that writes nothing leaves
// the folder exactly as it was.
TEST_F(ConfigDialog, FilesBesideTheSettingsSurviveEveryKindOfRun) {
  const QString lookAlikes[] = {"Vantlume.ini.backup", "Vantlume.ini.before", "Vantlume.ini.2024Q1",
                                "Vantlume.ini.old001", "Vantlume.ini.aB3xY9", "Vantlume.ini.bad",
                                "Vantlume.ini~",       ".Vantlume.ini.vantlume-write-1-0"};
  const auto saverRuns = [this](const QStringList& args) {
    saver->start(args);
    sleepFor(2s);  // long enough for a count to be written, were it to be
    saver->sendTerminate();
    ASSERT_TRUE(saver->waitForExit(3s));
  };
  const struct {
    const char* run;
    std::function<void()> use;
    bool writes;
  } runs[] = {
      {"the saver full screen, storing its count", [&] { saverRuns({}); }, true},
      {"-root -stored-settings, as MATE's and Xfce's previews run it",
       [&] { saverRuns({"-root", "-stored-settings"}); }, false},
      {"/c, then Cancel",
       [this] {
         ASSERT_NO_FATAL_FAILURE(openDialog({"/c"}));
         click(kCancel);
         ASSERT_TRUE(saver->waitForExit(3s));
       },
       false},
      {"/c, then Save and the saver",
       [this] {
         ASSERT_NO_FATAL_FAILURE(openDialog({"/c"}));
         click(kSave);
         EXPECT_FALSE(saver->waitForWindow(3s).isEmpty()) << saver->windowSeen();
         saver->sendTerminate();
         ASSERT_TRUE(saver->waitForExit(3s));
       },
       true},
  };
  const auto listing = [this] {
    std::map<QString, QByteArray> files;
    const QDir folder = QFileInfo(saver->iniPath()).dir();
    for (const QString& name : folder.entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)) {
      QFile f(folder.filePath(name));
      files[name] = f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(not a file)");
    }
    return files;
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.run);
    saver = std::make_unique<Saver>();
    saver->writeSettings("; mine\nadaptive=1\nelements=50");
    for (const QString& name : lookAlikes) {
      QFile f(QFileInfo(saver->iniPath()).dir().filePath(name));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(name.toUtf8());
    }
    auto before = listing();
    ASSERT_NO_FATAL_FAILURE(r.use());
    auto after = listing();
    if (r.writes) {
      EXPECT_NE(after["Vantlume.ini"], before["Vantlume.ini"]);
      EXPECT_TRUE(after["Vantlume.ini"].startsWith("[Settings]\n; mine\n")) << after["Vantlume.ini"].toStdString();
      before.erase("Vantlume.ini");
      after.erase("Vantlume.ini");
    }
    EXPECT_EQ(after, before);
  }
}

TEST_F(ConfigDialog, CancelEndsTheProgramWithTheFileUnchanged) {
  saver->writeSettings("gravity=zero\nedge=sideways\nspeed=20.5");
  const QByteArray before = iniBytes();
  ASSERT_NO_FATAL_FAILURE(openDialog({"/C"}));
  click(kCancel);
  ASSERT_TRUE(saver->waitForExit(3s)) << "still running 3 s after Cancel";
  EXPECT_TRUE(saver->exitedCleanly()) << saver->exitDescription().toStdString();
  EXPECT_EQ(iniBytes(), before);
}

TEST_F(ConfigDialog, SignalWhileOpenEndsTheProgramWithNothingWritten) {
  ASSERT_NO_FATAL_FAILURE(openDialog({"/c"}));
  saver->sendTerminate();
  ASSERT_TRUE(saver->waitForExit(3s)) << "still running 3 s after SIGTERM";
  EXPECT_TRUE(saver->exitedCleanly()) << saver->exitDescription().toStdString();
  EXPECT_FALSE(QFile::exists(saver->iniPath()));
}

// A recording xdg-open first on PATH stands in for the desktop.
class Links : public ConfigDialog {
 protected:
  void SetUp() override {
    ASSERT_TRUE(bin.isValid());
    QFile script(bin.filePath("xdg-open"));
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\nprintf '%s\\n' \"$*\" >> '" + log().toUtf8() + "'\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The saver takes its environment when it is made.
    const QByteArray path = qgetenv("PATH");
    qputenv("PATH", bin.path().toUtf8() + ":" + path);
    ConfigDialog::SetUp();
    qputenv("PATH", path);
  }

  QString log() const { return bin.filePath("opened.log"); }

  // The targets handed over so far, once `count` have come or after 3 s.
  QStringList waitForOpened(int count) {
    QElapsedTimer clock;
    clock.start();
    QStringList lines;
    do {
      QFile f(log());
      lines = f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).split('\n', Qt::SkipEmptyParts)
                                          : QStringList();
      if (lines.size() >= count) break;
      sleepFor(50ms);
    } while (clock.elapsed() < 3000);
    return lines;
  }

  QTemporaryDir bin;
};

TEST_F(Links, BannerAndSupportButtonHandTheirTargetsToTheDesktop) {
  ASSERT_NO_FATAL_FAILURE(openDialog({"/c"}));
  click(kBanner);
  ASSERT_EQ(waitForOpened(1), QStringList{VANTLUME_WEB_ADDRESS});
  click(kSupport);
  EXPECT_EQ(waitForOpened(2),
            (QStringList{VANTLUME_WEB_ADDRESS,
                         QStringLiteral("mailto:" VANTLUME_SUPPORT_MAILBOX "?subject=Screensaver")}));
  // The dialog stays open and unchanged, and nothing is written.
  EXPECT_TRUE(waitForDialog(0ms).has_value());
  EXPECT_FALSE(QFile::exists(saver->iniPath()));
}

}  // namespace
}  // namespace e2e
