#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <map>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

#include "settings/readers.h"
#include "qt/settings_store.h"

namespace vantlume {
namespace {

// Every test gets the real INI file under a temporary XDG_CONFIG_HOME. The
// store's location is fixed when the first store is made, so the folder is
// set once for the whole program and each test starts from no file.
class SettingsFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", home_->path().toUtf8());
  }
  void SetUp() override { QFile::remove(Path()); }

  static QString Path() { return home_->path() + "/Vantlume/Vantlume.ini"; }

  static void WriteFile(const QByteArray& text) {
    QDir().mkpath(home_->path() + "/Vantlume");
    QFile file(Path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(text);
    file.flush();
    // The store notices a changed file by its time and size; give every
    // version its own time so texts of equal length are read anew.
    file.setFileTime(QDateTime::currentDateTime().addSecs(++version_),
                     QFileDevice::FileModificationTime);
  }

  static QByteArray ReadFile() {
    QFile file(Path());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  static SceneState Loaded() {
    SettingsStore store;
    SceneState s;
    s.Settings = &store;
    LoadSettings(s);
    s.Settings = nullptr;
    return s;
  }

  static inline std::unique_ptr<QTemporaryDir> home_;
  static inline int version_ = 0;
};

TEST_F(SettingsFile, EmptyStoreGivesTheSaversDefaults) {
  const SceneState s = Loaded();
  EXPECT_EQ(s.GravityMode, "strange");
  EXPECT_EQ(s.EdgeMode, "curve");
  EXPECT_EQ(s.GravStrength, 50);
  EXPECT_EQ(s.Bounciness, 1);
  EXPECT_EQ(s.ElementCount, 80);
  EXPECT_EQ(s.KaleidoOn, 1);
  EXPECT_EQ(s.SpeedLimit, 50);
  EXPECT_EQ(s.AdaptiveOn, 1);
  EXPECT_EQ(s.Preset, 0);
  SettingsStore store;
  EXPECT_EQ(ReadElementCount(store, 125), 125);  // the Fireworks reader's own default
  EXPECT_FALSE(QFile::exists(Path())) << "reading must not create the store";
}

TEST_F(SettingsFile, WrittenTextsComeBackFromTheFile) {
  {
    SettingsStore store;
    const std::pair<const char*, const char*> texts[] = {
        {"gravity", "blackhole"}, {"edge", "bounce"}, {"bounce", "35"}, {"gravstrngth", "77"},
        {"elements", "150"},      {"adaptive", "0"},  {"kaleido", "0"}, {"speed", "20.5"},
        {"preset", "3"}};
    for (const auto& [key, text] : texts) store.WriteSetting(key, text);
  }  // the store writes out when it goes
  const QByteArray file = ReadFile();
  EXPECT_TRUE(file.contains("[Settings]")) << file.constData();
  EXPECT_TRUE(file.contains("speed=20.5")) << file.constData();
  const SceneState s = Loaded();
  EXPECT_EQ(s.GravityMode, "blackhole");
  EXPECT_EQ(s.EdgeMode, "bounce");
  EXPECT_DOUBLE_EQ(s.Bounciness, 0.35);
  EXPECT_EQ(s.GravStrength, 77);
  EXPECT_EQ(s.ElementCount, 150);
  EXPECT_EQ(s.AdaptiveOn, 0);
  EXPECT_EQ(s.KaleidoOn, 0);
  EXPECT_EQ(s.SpeedLimit, 20);
  EXPECT_EQ(s.Preset, 3);
}

TEST_F(SettingsFile, HandEditedTextsReadAsDefaultOrClamped) {
  // Per key: the value read from each bad text, in the order of `bad` below.
  const char* bad[] = {"abc", "", "1e999", "nan", "-5", "9999", " 12 ", "0x10", "+2.5e1", "inf"};
  const struct { const char* key; double values[10]; } cases[] = {
      {"gravstrngth", {50, 50, 50, 50, 1, 100, 12, 50, 25, 50}},
      {"bounce", {1, 1, 1, 1, 0.01, 1, 0.12, 1, 0.25, 1}},
      {"elements", {80, 80, 80, 80, 0, 200, 12, 80, 25, 80}},
      {"kaleido", {1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
      {"speed", {50, 50, 50, 50, 0, 50, 12, 50, 25, 50}},
      {"adaptive", {1, 1, 1, 1, 0, 1, 1, 1, 1, 1}},
      {"preset", {0, 0, 0, 0, -5, 9999, 12, 0, 25, 0}},
  };
  for (const auto& c : cases) {
    for (int i = 0; i < 10; ++i) {
      WriteFile(QByteArray("[Settings]\n") + c.key + "=" + bad[i] + "\nadaptive=0\n");
      if (std::string(c.key) == "adaptive")
        WriteFile(QByteArray("[Settings]\nadaptive=") + bad[i] + "\n");
      const SceneState s = Loaded();
      const double got = std::string(c.key) == "gravstrngth" ? s.GravStrength
                         : std::string(c.key) == "bounce"    ? s.Bounciness
                         : std::string(c.key) == "elements"  ? s.ElementCount
                         : std::string(c.key) == "kaleido"   ? s.KaleidoOn
                         : std::string(c.key) == "speed"     ? s.SpeedLimit
                         : std::string(c.key) == "adaptive"  ? s.AdaptiveOn
                                                             : s.Preset;
      EXPECT_DOUBLE_EQ(got, c.values[i]) << c.key << "=\"" << bad[i] << "\"";
    }
  }
}

TEST_F(SettingsFile, ModeTextsAreTakenAsTheyStand) {
  WriteFile("[Settings]\ngravity=Norm\nedge=\n");
  const SceneState s = Loaded();
  EXPECT_EQ(s.GravityMode, "Norm");
  EXPECT_EQ(s.EdgeMode, "");
}

TEST_F(SettingsFile, SpeedRoundsOnceHalfToEven) {
  // Straight to the whole limit: 20.6 by way of the half it is nearest to
  // (20.5) would read as 20.
  const struct { const char* text; int limit; } cases[] = {
      {"20.5", 20}, {"21.5", 22}, {"0.5", 0}, {"1.5", 2},  {"50", 50},
      {"20.6", 21}, {"20.4", 20}, {"21.3", 21}, {"0.7", 1}, {"0.2", 0}};
  for (const auto& c : cases) {
    WriteFile(QByteArray("[Settings]\nspeed=") + c.text + "\n");
    EXPECT_EQ(Loaded().SpeedLimit, c.limit) << c.text;
  }
}

TEST_F(SettingsFile, RewritingTheSameTextLeavesTheDiskAlone) {
  SettingsStore store;
  store.WriteSetting("elements", "7");
  store.Flush();
  ASSERT_TRUE(QFile::exists(Path()));
  QFile::remove(Path());
  store.WriteSetting("elements", "7");
  store.Flush();
  EXPECT_FALSE(QFile::exists(Path())) << "an unchanged text was written again";
  store.WriteSetting("elements", "8");
  store.Flush();
  EXPECT_TRUE(ReadFile().contains("elements=8"));
}

TEST_F(SettingsFile, ACurrentReadSeesWhatAnotherProcessStored) {
  WriteFile("[Settings]\nelements=10\n");
  SettingsStore mine;
  ASSERT_EQ(ReadElementCount(mine, 125), 10);
  // Another program's store on the same file saves a count, as the dialog
  // does while a burst runs; then one takes the key away again.
  const char* const saved[] = {"150", "7", nullptr};
  const int expected[] = {150, 7, 125};
  for (int round = 0; round < 3; ++round) {
    const pid_t other = fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
      SettingsStore theirs;
      if (saved[round] != nullptr) {
        theirs.WriteSetting("elements", saved[round]);
      } else {
        QSettings raw(Path(), QSettings::IniFormat);
        raw.remove("Settings/elements");
      }
      theirs.Flush();
      _exit(0);
    }
    int status = 0;
    waitpid(other, &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "round " << round;
    EXPECT_EQ(ReadElementCount(mine, 125, StoreView::Current), expected[round])
        << "round " << round;
  }
}

using Texts = std::map<std::string, std::string>;

// The nine keys as the store holds them now.
Texts StoredTexts() {
  SettingsStore store;
  Texts texts;
  for (const char* key : {"gravity", "edge", "gravstrngth", "bounce", "elements", "kaleido",
                          "speed", "adaptive", "preset"}) {
    texts[key] = store.ReadSetting(key, "(none)");
  }
  return texts;
}

TEST_F(SettingsFile, AWriterKilledAnywhereLeavesTheOldOrTheNewFileWhole) {
  // Two saves that differ in every key; the writer makes them in turn.
  const Texts saves[2] = {
      {{"gravity", "norm"}, {"edge", "warp"}, {"gravstrngth", "50"}, {"bounce", "100"},
       {"elements", "125"}, {"kaleido", "1"}, {"speed", "20"}, {"adaptive", "0"}, {"preset", "0"}},
      {{"gravity", "flock"}, {"edge", "curve"}, {"gravstrngth", "7"}, {"bounce", "35"},
       {"elements", "200"}, {"kaleido", "0"}, {"speed", "20.5"}, {"adaptive", "1"},
       {"preset", "4"}},
  };
  for (int round = 0; round < 40; ++round) {
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t writer = fork();
    ASSERT_GE(writer, 0);
    if (writer == 0) {
      // Saves for ever, each one written out at once, until it is killed.
      // With an application, as in the saver and the dialog, the store puts
      // all that changed into one write of the file.
      close(ready[0]);
      int argc = 1;
      char name[] = "writer";
      char* argv[] = {name, nullptr};
      QCoreApplication app(argc, argv);
      SettingsStore store;
      for (long n = 0;; ++n) {
        for (const auto& [key, text] : saves[n % 2]) store.WriteSetting(key, text);
        store.Flush();
        if (n == 0 && write(ready[1], "x", 1) != 1) _exit(1);
      }
    }
    close(ready[1]);
    char byte = 0;
    const bool saved = read(ready[0], &byte, 1) == 1;
    close(ready[0]);
    // Into a different part of the writing each round.
    usleep(static_cast<useconds_t>(round % 8) * 700);
    kill(writer, SIGKILL);
    int status = 0;
    waitpid(writer, &status, 0);
    ASSERT_TRUE(saved) << "round " << round << ": the writer never saved";
    ASSERT_TRUE(WIFSIGNALED(status)) << "round " << round;

    QSettings raw(Path(), QSettings::IniFormat);
    EXPECT_EQ(raw.status(), QSettings::NoError) << "round " << round;
    const Texts found = StoredTexts();
    std::string seen;
    for (const auto& [key, text] : found) seen += " " + key + "=" + text;
    EXPECT_TRUE(found == saves[0] || found == saves[1]) << "round " << round << ":" << seen;
  }
  // The lock the killed writers held does not keep the next one out. (One
  // killed between making the lock file and writing its name in it leaves
  // it empty; Qt then waits until it is 30 s old.)
  SettingsStore store;
  store.WriteSetting("elements", "77");
  ::testing::internal::CaptureStderr();
  store.Flush();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(ReadFile().contains("elements=77"));
}

// Where the store's file should be, something that cannot hold it.
struct Unusable {
  const char* name;
  const char* says;
  void (*make)(const QString& folder);
};

const Unusable kUnusable[] = {
    {"a file where the folder goes", "cannot write",
     [](const QString& folder) {
       QFile file(folder);
       ASSERT_TRUE(file.open(QIODevice::WriteOnly));
     }},
    {"a folder where the file goes", "cannot read",
     [](const QString& folder) { ASSERT_TRUE(QDir().mkpath(folder + "/Vantlume.ini")); }},
};

void Remove(const QString& path) {
  if (QFileInfo(path).isDir()) {
    ASSERT_TRUE(QDir(path).removeRecursively()) << path.toStdString();
  } else if (QFileInfo::exists(path)) {
    ASSERT_TRUE(QFile::remove(path)) << path.toStdString();
  }
}

TEST_F(SettingsFile, AnUnusableFolderGivesTheDefaultsAndOneLine) {
  const QString folder = home_->path() + "/Vantlume";
  for (const Unusable& c : kUnusable) {
    Remove(folder);
    c.make(folder);
    ::testing::internal::CaptureStderr();
    {
      SettingsStore store;
      SceneState s;
      s.Settings = &store;
      LoadSettings(s);
      EXPECT_EQ(s.GravityMode, "strange") << c.name;
      EXPECT_EQ(s.ElementCount, 80) << c.name;
      // The adaptive count keeps being written; each write fails.
      for (const char* count : {"5", "6", "7"}) {
        store.WriteSetting("elements", count);
        store.Flush();
      }
      EXPECT_EQ(store.ReadSetting("elements", "none"), "7") << c.name << ": kept while running";
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find("vantlume: " + std::string(c.says) + " the settings file"), 0u)
        << c.name << ": " << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << c.name << ": " << err;
  }
  Remove(folder);
  ASSERT_TRUE(QDir().mkpath(folder));
}

// Once the folder is put right, the next flush writes what the failed ones
// could not, and says it did (Save in the dialog relies on that).
TEST_F(SettingsFile, AFolderPutRightTakesWhatFailedBefore) {
  const QString folder = home_->path() + "/Vantlume";
  for (const Unusable& c : kUnusable) {
    SCOPED_TRACE(c.name);
    Remove(folder);
    ::testing::internal::CaptureStderr();
    {
      SettingsStore store;
      store.WriteSetting("gravity", "zero");
      ASSERT_TRUE(store.Flush());
      Remove(folder);
      c.make(folder);
      store.WriteSetting("elements", "9");
      EXPECT_FALSE(store.Flush());
      EXPECT_FALSE(store.Flush());
      Remove(folder);
      ASSERT_TRUE(QDir().mkpath(folder));
      EXPECT_TRUE(store.Flush());
      EXPECT_TRUE(ReadFile().contains("elements=9")) << ReadFile().toStdString();
      store.WriteSetting("elements", "10");
      EXPECT_TRUE(store.Flush());
      EXPECT_TRUE(ReadFile().contains("elements=10")) << ReadFile().toStdString();
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
  }
}

}  // namespace
}  // namespace vantlume
