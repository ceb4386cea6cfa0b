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
#include <random>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "settings/readers.h"
#include "qt/settings_file.h"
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

// Only "primary" keeps the scene to the primary screen: any other text,
// none included, is the default, a scene on every screen.
TEST_F(SettingsFile, ScreensIsPrimaryOnlyWhenItSaysSo) {
  const std::pair<const char*, bool> cases[] = {
      {"primary", false}, {"all", true}, {"Primary", true}, {"", true}, {"primary2", true}, {"2", true}};
  for (const auto& [text, every] : cases) {
    WriteFile(QByteArray("[Settings]\nscreens=") + text + "\n");
    EXPECT_EQ(Loaded().SceneOnEveryScreen, every) << "screens=\"" << text << "\"";
  }
  WriteFile("[Settings]\n");
  EXPECT_TRUE(Loaded().SceneOnEveryScreen);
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

// The text the store read when it opened is no reason to skip a write: the
// file may hold another by now.
TEST_F(SettingsFile, AWriteReachesTheFileWhateverItTookMeanwhile) {
  WriteFile("[Settings]\nelements=50\ngravity=zero\n");
  SettingsStore store;
  ASSERT_EQ(ReadElementCount(store, 125), 50);
  WriteFile("[Settings]\nelements=150\ngravity=zero\n");
  store.WriteSetting("elements", "50");
  ASSERT_TRUE(store.Flush());
  EXPECT_TRUE(ReadFile().contains("elements=50")) << ReadFile().toStdString();
  QFile::remove(Path());
  store.WriteSetting("gravity", "zero");
  ASSERT_TRUE(store.Flush());
  EXPECT_TRUE(ReadFile().contains("gravity=zero")) << ReadFile().toStdString();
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
  // The lock a killed writer held does not keep the next one out: taken
  // over at once when it names its maker, a second after it was made when
  // the writer died before it could (dated back here rather than waited
  // for). What the killed writers left is gone after the next write.
  const QByteArray lock = QFile::encodeName(Path() + ".lock");
  const timespec minuteAgo[2] = {{time(nullptr) - 60, 0}, {time(nullptr) - 60, 0}};
  utimensat(AT_FDCWD, lock.constData(), minuteAgo, AT_SYMLINK_NOFOLLOW);
  SettingsStore store;
  store.WriteSetting("elements", "77");
  ::testing::internal::CaptureStderr();
  store.Flush();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(ReadFile().contains("elements=77"));
  EXPECT_EQ(QDir(home_->path() + "/Vantlume").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList{"Vantlume.ini"});
}

// Where the store's file should be, something that cannot hold it.
struct Unusable {
  const char* name;
  const char* says;
  void (*make)(const QString& folder);
};

const Unusable kUnusable[] = {
    {"a file where the folder goes", "cannot open",
     [](const QString& folder) {
       QFile file(folder);
       ASSERT_TRUE(file.open(QIODevice::WriteOnly));
     }},
    {"a folder where the file goes", "cannot open",
     [](const QString& folder) { ASSERT_TRUE(QDir().mkpath(folder + "/Vantlume.ini")); }},
};

void Remove(const QString& path) {
  const QFileInfo info(path);
  if (info.isDir() && !info.isSymLink()) {
    ASSERT_TRUE(QDir(path).removeRecursively()) << path.toStdString();
  } else if (info.exists() || info.isSymLink()) {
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

// What QSettings makes of a text: whether it read every line.
bool IniReaderTakesEveryLine(const QTemporaryDir& dir, int n, const QByteArray& text) {
  // A file of its own each time: the reader keeps what it parsed by name.
  const QString path = dir.filePath(QStringLiteral("case%1.ini").arg(n));
  QFile file(path);
  if (!file.open(QIODevice::WriteOnly)) return false;
  file.write(text);
  file.close();
  QSettings raw(path, QSettings::IniFormat);
  raw.allKeys();
  return raw.status() == QSettings::NoError;
}

// The line found is the one QSettings refuses, but for a "#" comment, which
// QSettings refuses and the store takes as people write them.
TEST(SettingsLines, TheLineFoundIsTheOneQSettingsRefuses) {
  const struct {
    const char* text;
    int line;
  } cases[] = {
      {"[Settings]\nelements=5\n", 0},
      {"\xEF\xBB\xBF[Settings]\nelements=5\n", 0},
      {"\xEF\xBB\xBF\xEF\xBB\xBF[Settings]\nelements=5\n", 1},
      {"[Settings]\r\nelements=5\r\n[broken\r\nx=1\r\n", 3},
      {"[Settings]\n; a note\n\n  elements = 5 ; why\n", 0},
      {"[Settings]\n#a note\n", 0},
      {"  # mine\n[Settings]\n\t# \"a quote\nelements=5\nx\n", 5},
      {"[Settings]\nx # no comment\n", 2},
      {"[Settings]\nspeed=\"a\nb\"\nx\n", 4},
      {"[Settings]\nspeed=a\\\nb\nx\n", 4},
      {"[Settings]\rstray\r", 2},
      {"", 0},
  };
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  int n = 0;
  for (const auto& c : cases) {
    const std::string_view text(c.text);
    EXPECT_EQ(FirstUnreadableLine(text), c.line) << c.text;
    if (text.substr(0, 3) != "\xEF\xBB\xBF" && text.find('#') == std::string_view::npos) {
      EXPECT_EQ(IniReaderTakesEveryLine(dir, n++, c.text), c.line == 0) << c.text;
    }
  }
  // Texts made of what matters to QSettings, drawn from a fixed seed: both
  // must agree on every one.
  std::mt19937 draw(36);
  const std::string_view alphabet = "[]=;\"\\\n\r\t\v\f a";
  for (int round = 0; round < 3000; ++round) {
    std::string text(draw() % 24, ' ');
    for (char& c : text) c = alphabet[draw() % alphabet.size()];
    if (text.rfind("\xEF\xBB\xBF", 0) == 0) continue;
    EXPECT_EQ(IniReaderTakesEveryLine(dir, n++, QByteArray::fromStdString(text)), FirstUnreadableLine(text) == 0)
        << "\"" << text << "\"";
  }
}

TEST_F(SettingsFile, AByteOrderMarkIsNoFault) {
  WriteFile("\xEF\xBB\xBF[Settings]\nelements=50\n");
  ::testing::internal::CaptureStderr();
  {
    SettingsStore store;
    EXPECT_EQ(ReadElementCount(store, 125), 50);
    store.WriteSetting("preset", "2");
    EXPECT_TRUE(store.Flush());
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_TRUE(ReadFile().contains("elements=50")) << ReadFile().toStdString();
  EXPECT_TRUE(ReadFile().contains("preset=2")) << ReadFile().toStdString();
}

// A file a person wrote with "#" comments is read, and the dialog's Save
// changes only its own line in it: nothing is set aside as unreadable.
TEST_F(SettingsFile, HashCommentsAreReadPastAndKeptByTheDialogsSave) {
  const QByteArray text = "# my saver\n[Settings]\n# fewer: an old machine\nelements=50\n  # speed=9\n";
  WriteFile(text);
  ::testing::internal::CaptureStderr();
  {
    SettingsStore store;
    store.ServeTheDialog(true);
    EXPECT_EQ(ReadElementCount(store, 125), 50);
    store.WriteSetting("preset", "2");
    EXPECT_TRUE(store.Flush());
  }
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(ReadFile(), "# my saver\n[Settings]\n# fewer: an old machine\nelements=50\npreset=2\n  # speed=9\n");
  EXPECT_FALSE(QFileInfo::exists(Path() + ".bad"));
}

// What stands at the file's place that the store must leave exactly as it
// is: it runs with what it could read and keeps its changes in memory.
struct Untouchable {
  const char* name;
  const char* says;
  int elements;  // the count the store reads
  void (*make)(const QString& path);
};

void WriteBytes(const QString& path, const QByteArray& bytes) {
  QDir().mkpath(QFileInfo(path).path());
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
  file.write(bytes);
}

QByteArray RandomBytes(int size) {
  std::mt19937 draw(7);
  QByteArray bytes(size, '\0');
  for (char& c : bytes) c = static_cast<char>(draw());
  return bytes;
}

const Untouchable kUntouchable[] = {
    {"a line it cannot understand", "line 3 of the settings file", 50,
     [](const QString& path) { WriteBytes(path, "[Settings]\nelements=50\n[broken\npreset=2\n"); }},
    {"a file too large", "is over 64 KB", 80,
     [](const QString& path) {
       WriteBytes(path, "[Settings]\nelements=50\n" + QByteArray(70 * 1024, ';') + "\n");
     }},
    {"random bytes", "is over 64 KB", 80, [](const QString& path) { WriteBytes(path, RandomBytes(1 << 20)); }},
    {"random bytes, small", "of the settings file", 80,
     [](const QString& path) { WriteBytes(path, RandomBytes(4000)); }},
    {"a link to itself", "a symbolic link that leads back to itself", 80,
     [](const QString& path) { ASSERT_TRUE(QFile::link(path, path)); }},
    {"a pipe", "(not a regular file)", 80,
     [](const QString& path) { ASSERT_EQ(mkfifo(QFile::encodeName(path).constData(), 0600), 0); }},
};

// The file as it stands: its bytes, or what a link or pipe is.
QByteArray Standing(const QString& path) {
  const QFileInfo info(path);
  if (info.isSymLink()) return "link to " + info.symLinkTarget().toUtf8();
  if (!info.isFile()) return "not a file";
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("(unreadable)");
}

TEST_F(SettingsFile, AFileItCannotUseIsLeftAsItIsAndSaidOnce) {
  for (const Untouchable& c : kUntouchable) {
    SCOPED_TRACE(c.name);
    Remove(Path());
    QDir().mkpath(QFileInfo(Path()).path());
    c.make(Path());
    const QByteArray before = Standing(Path());
    ::testing::internal::CaptureStderr();
    {
      SettingsStore store;
      SceneState s;
      s.Settings = &store;
      LoadSettings(s);
      EXPECT_EQ(s.ElementCount, c.elements);
      EXPECT_EQ(s.Preset, 0);
      for (const char* count : {"51", "52", "53"}) {
        store.WriteSetting("elements", count);
        EXPECT_FALSE(store.Flush());
      }
      EXPECT_EQ(ReadElementCount(store, 125, StoreView::Current), 53) << "kept while running";
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err.rfind("vantlume: ", 0), 0u) << err;
    EXPECT_NE(err.find(c.says), std::string::npos) << err;
    EXPECT_NE(err.find("leaving it as it is"), std::string::npos) << err;
    EXPECT_EQ(err.find('\n'), err.size() - 1) << "one line: " << err;
    EXPECT_EQ(Standing(Path()), before);
  }
  Remove(Path());
}

// The dialog's Save puts a file it could not understand aside, whole, and
// writes a clean one; a loop or a pipe it still leaves alone.
TEST_F(SettingsFile, TheDialogsSaveKeepsWhatItCannotUseAsBad) {
  const QString kept = Path() + ".bad";
  for (const Untouchable& c : kUntouchable) {
    SCOPED_TRACE(c.name);
    Remove(Path());
    Remove(kept);
    QDir().mkpath(QFileInfo(Path()).path());
    c.make(Path());
    const QByteArray before = Standing(Path());
    const bool replaced = QFileInfo(Path()).isFile();
    ::testing::internal::CaptureStderr();
    {
      SettingsStore store;
      store.ServeTheDialog(true);
      store.WriteSetting("elements", "9");
      EXPECT_EQ(store.Flush(), replaced);
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (replaced) {
      EXPECT_EQ(Standing(kept), before);
      EXPECT_EQ(ReadFile(), "[Settings]\nelements=9\n");
      EXPECT_NE(err.find("kept as " + kept.toStdString() + ", and a new one is written"), std::string::npos)
          << err;
    } else {
      EXPECT_EQ(Standing(Path()), before);
      EXPECT_FALSE(QFileInfo::exists(kept));
    }
  }
  Remove(Path());
  Remove(kept);
}

}  // namespace
}  // namespace vantlume
