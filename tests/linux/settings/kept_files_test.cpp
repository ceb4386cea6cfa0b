// Nothing of the user's is lost to the store: the files beside the settings
// file, its comments and other lines, the copies kept of unreadable ones, a
// link to it; and a write never waits for another process's lock, nor makes
// a file the store would refuse to read.

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLockFile>
#include <QTemporaryDir>
#include <chrono>
#include <csignal>
#include <functional>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <string>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "files/lock_file.h"
#include "qt/settings_store.h"
#include "settings/readers.h"

namespace vantlume {
namespace {

class UsersFiles : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    home_ = std::make_unique<QTemporaryDir>();
    qputenv("XDG_CONFIG_HOME", (home_->path() + "/config").toUtf8());
  }
  void SetUp() override {
    for (const QString& dir : {Folder(), Dotfiles()}) {
      QDir(dir).removeRecursively();
      QDir().mkpath(dir);
    }
  }

  static QString Folder() { return home_->path() + "/config/Vantlume"; }
  static QString Path() { return Folder() + "/Vantlume.ini"; }
  // A folder of the user's own elsewhere, where a link may lead.
  static QString Dotfiles() { return home_->path() + "/dotfiles"; }

  static inline std::unique_ptr<QTemporaryDir> home_;
};

void Write(const QString& path, const std::string& bytes) {
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
  file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

std::string Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "(none)";
}

// What a folder holds, each entry as a person would check it: a file's
// bytes, mode and owner, a link's target, a folder's own listing.
std::map<std::string, std::string> Listing(const QString& folder) {
  std::map<std::string, std::string> listing;
  for (const QFileInfo& entry :
       QDir(folder).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot)) {
    struct stat info {};
    ::lstat(QFile::encodeName(entry.absoluteFilePath()).constData(), &info);
    char mode[16];
    std::snprintf(mode, sizeof mode, "%04o", static_cast<unsigned>(info.st_mode & 07777));
    std::string what = "mode " + std::string(mode) + ", owner " + std::to_string(info.st_uid);
    if (entry.isSymLink()) {
      what = "link to " + entry.symLinkTarget().toStdString();
    } else if (entry.isDir()) {
      for (const auto& [name, inner] : Listing(entry.absoluteFilePath())) what += "; " + name + ": " + inner;
    } else {
      what += ": " + Read(entry.absoluteFilePath());
    }
    listing[entry.fileName().toStdString()] = what;
  }
  return listing;
}

// The first line where two texts differ, as "line N: got / expected"; empty
// when they are the same.
std::string FirstDifference(const std::string& got, const std::string& expected) {
  size_t start = 0;
  for (int line = 1;; ++line) {
    const size_t gotEnd = got.find('\n', start);
    const size_t expectedEnd = expected.find('\n', start);
    const auto lineOf = [start](const std::string& text, size_t end) {
      return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
    };
    const std::string a = lineOf(got, gotEnd);
    const std::string b = lineOf(expected, expectedEnd);
    if (a != b || gotEnd != expectedEnd) return "line " + std::to_string(line) + ": [" + a + "] / [" + b + "]";
    if (gotEnd == std::string::npos) return {};
    start = gotEnd + 1;
  }
}

// A process id that no process has now.
pid_t EndedProcess() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return child;
}

const std::string kUnreadable = "[Settings]\nelements=150\n[broken\n";

TEST_F(UsersFiles, LookAlikesBesideTheFileSurviveEveryKindOfRun) {
  // Names a person, a backup tool or an editor chooses, and names close to
  // the store's own temporaries that it did not make, or whose maker runs.
  const QString lookAlikes[] = {"Vantlume.ini.backup",
                                "Vantlume.ini.before",
                                "Vantlume.ini.2024Q1",
                                "Vantlume.ini.old001",
                                "Vantlume.ini.aB3xY9",
                                "Vantlume.ini.bad",
                                "Vantlume.ini~",
                                "Vantlume.ini.lock.mine",
                                ".Vantlume.ini.swp",
                                ".Vantlume.ini.vantlume-write-",
                                ".Vantlume.ini.vantlume-write-12a-0",
                                ".Vantlume.ini.vantlume-write-1-0",
                                ".Vantlume.ini.vantlume-write-1-0.mine"};
  const struct {
    const char* run;
    std::string file;
    void (*use)(SettingsStore& store);
    bool writes;
    const char* made;  // what the run adds beside the file
  } runs[] = {
      {"reading only, as -root -stored-settings does", "[Settings]\nelements=50\n",
       [](SettingsStore& store) {
         SceneState s;
         s.Settings = &store;
         LoadSettings(s);
         ReadElementCount(store, 125, StoreView::Current);
       },
       false, nullptr},
      {"the saver's count", "[Settings]\nelements=50\n",
       [](SettingsStore& store) {
         for (const char* count : {"5", "6", "7"}) {
           store.WriteSetting("elements", count);
           EXPECT_TRUE(store.Flush());
         }
       },
       true, nullptr},
      {"the dialog's Save over a file it cannot read", kUnreadable,
       [](SettingsStore& store) {
         store.ServeTheDialog(true);
         store.WriteSetting("elements", "9");
         EXPECT_TRUE(store.Flush());
       },
       true, "Vantlume.ini.bad2"},
  };
  for (const auto& r : runs) {
    SCOPED_TRACE(r.run);
    SetUp();
    for (const QString& name : lookAlikes) Write(Folder() + "/" + name, name.toStdString());
    // What a write killed before its rename left.
    const QString leftOver = Folder() + "/.Vantlume.ini.vantlume-write-" + QString::number(EndedProcess()) + "-0";
    Write(leftOver, "[Settings]\nelements=5\n");
    Write(Path(), r.file);
    auto before = Listing(Folder());
    {
      SettingsStore store;
      r.use(store);
    }
    auto after = Listing(Folder());
    if (r.writes) before.erase(QFileInfo(leftOver).fileName().toStdString());
    before.erase("Vantlume.ini");
    after.erase("Vantlume.ini");
    if (r.made) {
      EXPECT_EQ(after[r.made].substr(after[r.made].find(": ") + 2), kUnreadable);
      after.erase(r.made);
    }
    EXPECT_EQ(after, before);
    if (!r.writes) {
      EXPECT_EQ(Read(Path()), r.file);
    }
  }
}

TEST_F(UsersFiles, CommentsBlankLinesAndOtherKeysSurviveEveryWrite) {
  // 1,212 comment lines around the settings, and keys and groups of the
  // user's own.
  const auto notes = [](int first, int count) {
    std::string lines;
    for (int n = first; n < first + count; ++n) lines += "; note " + std::to_string(n) + ", mine\n";
    return lines;
  };
  const auto file = [&](const std::string& count, const std::string& added) {
    return notes(1, 1000) + "\n[Settings]\n" + notes(1001, 100) + "  elements = " + count + "   ; the count\n" +
           "mine = \"kept, as it is\"\n" + added + "\n[Mine]\n" + notes(1101, 112) + "x=1\n\n";
  };
  Write(Path(), file("5", ""));
  {
    SettingsStore store;
    // The adaptive count, written after every frame that grew it.
    for (int count = 5; count <= 200; ++count) {
      store.WriteSetting("elements", std::to_string(count));
      ASSERT_TRUE(store.Flush());
    }
    // Then the dialog's Save of the nine keys.
    for (const auto& [key, text] : {std::pair{"gravity", "flock"}, {"edge", "warp"}, {"bounce", "100"},
                                   {"gravstrngth", "50"}, {"elements", "125"}, {"adaptive", "0"},
                                   {"kaleido", "1"}, {"speed", "20"}, {"preset", "0"}}) {
      store.WriteSetting(key, text);
    }
    ASSERT_TRUE(store.Flush());
  }
  // Without an event loop each key is written as it comes, in Save's order.
  EXPECT_EQ(FirstDifference(Read(Path()), file("125", "gravity=flock\nedge=warp\nbounce=100\ngravstrngth=50\n"
                                                      "adaptive=0\nkaleido=1\nspeed=20\npreset=0\n")),
            "");
}

// A file at the size the store reads at most: a write that would grow it
// past that is refused, said once, and kept while running; one that keeps
// it within is made, and the next start reads it.
TEST_F(UsersFiles, AWriteNeverMakesAFileTooLargeToRead) {
  const struct {
    long long size;
    const char* count;
    bool written;
  } cases[] = {{65536, "10", false}, {65536, "8", true}, {65535, "10", true}, {65535, "100", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.size) + " bytes, elements=" + c.count);
    const std::string start = "[Settings]\nelements=9\n; ";
    const std::string file = start + std::string(static_cast<size_t>(c.size) - start.size() - 1, 'x') + "\n";
    Write(Path(), file);
    ::testing::internal::CaptureStderr();
    {
      SettingsStore store;
      store.WriteSetting("elements", c.count);
      EXPECT_EQ(store.Flush(), c.written);
      EXPECT_EQ(store.Flush(), c.written);
      EXPECT_EQ(store.ReadSetting("elements", "none"), c.count);
      if (!c.written) {
        EXPECT_NE(store.Problem().indexOf("64 KB"), -1) << store.Problem().toStdString();
      }
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    if (c.written) {
      EXPECT_EQ(err, "");
      EXPECT_LE(QFileInfo(Path()).size(), 65536);
      ::testing::internal::CaptureStderr();
      SettingsStore next;
      EXPECT_EQ(next.ReadSetting("elements", "none"), c.count);
      EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << "the next start";
    } else {
      EXPECT_EQ(Read(Path()), file);
      EXPECT_EQ(err, "vantlume: the settings file " + Path().toStdString() +
                         " would grow over 64 KB with this change, more than a settings file may hold; leaving it "
                         "as it is, and changes are kept only while running\n");
    }
  }
}

TEST_F(UsersFiles, EveryEarlierKeptCopyStays) {
  const struct {
    const char* beside;
    void (*make)(const QString& folder);
    const char* kept;
  } cases[] = {
      {"nothing", [](const QString&) {}, "Vantlume.ini.bad"},
      {"a copy kept before", [](const QString& f) { Write(f + "/Vantlume.ini.bad", "first"); }, "Vantlume.ini.bad2"},
      {"a read-only copy of another user's",
       [](const QString& f) {
         Write(f + "/Vantlume.ini.bad", "first");
         const QByteArray name = QFile::encodeName(f + "/Vantlume.ini.bad");
         ASSERT_EQ(::chmod(name.constData(), 0444), 0);
         if (::geteuid() == 0) {
           ASSERT_EQ(::chown(name.constData(), 65534, 65534), 0);
         }
       },
       "Vantlume.ini.bad2"},
      {"a folder in the way",
       [](const QString& f) {
         QDir().mkpath(f + "/Vantlume.ini.bad");
         Write(f + "/Vantlume.ini.bad/inside", "mine");
       },
       "Vantlume.ini.bad2"},
      {"a link in the way", [](const QString& f) { QFile::link(f + "/elsewhere", f + "/Vantlume.ini.bad"); },
       "Vantlume.ini.bad2"},
      {"two copies kept before",
       [](const QString& f) {
         Write(f + "/Vantlume.ini.bad", "first");
         Write(f + "/Vantlume.ini.bad2", "second");
       },
       "Vantlume.ini.bad3"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.beside);
    SetUp();
    c.make(Folder());
    Write(Path(), kUnreadable);
    auto before = Listing(Folder());
    ::testing::internal::CaptureStderr();
    {
      SettingsStore store;
      store.ServeTheDialog(true);
      store.WriteSetting("elements", "9");
      EXPECT_TRUE(store.Flush());
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("it is kept as " + (Folder() + "/" + c.kept).toStdString() + ", and a new one is written"),
              std::string::npos)
        << err;
    EXPECT_EQ(Read(Folder() + "/" + c.kept), kUnreadable);
    EXPECT_EQ(Read(Path()), "[Settings]\nelements=9\n");
    auto after = Listing(Folder());
    for (auto* listing : {&before, &after}) listing->erase("Vantlume.ini");
    after.erase(c.kept);
    EXPECT_EQ(after, before) << "the earlier copies";
  }
}

// A settings file that is a link (into a folder of dotfiles) stays one: the
// store writes to where it leads, in that folder, and keeps a copy there.
TEST_F(UsersFiles, ALinkStaysALink) {
  const QString target = Dotfiles() + "/vantlume.ini";
  const struct {
    const char* name;
    std::string file;     // at the link's end; none: not there
    bool dialog;
    const char* link;     // what the settings file links to
    std::string written;  // at the link's end afterwards
  } cases[] = {
      {"a file it reads", "; mine\n[Settings]\nelements=50\n", false, "../../dotfiles/vantlume.ini",
       "; mine\n[Settings]\nelements=9\n"},
      {"a link to a link", "[Settings]\nelements=50\n", false, "../../dotfiles/second-link",
       "[Settings]\nelements=9\n"},
      {"nothing there yet", "", false, "../../dotfiles/vantlume.ini", "[Settings]\nelements=9\n"},
      {"a file it cannot read, and the dialog's Save", kUnreadable, true, "../../dotfiles/vantlume.ini",
       "[Settings]\nelements=9\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    if (!c.file.empty()) {
      Write(target, c.file);
      ASSERT_EQ(::chmod(QFile::encodeName(target).constData(), 0640), 0);
    }
    QFile::link("vantlume.ini", Dotfiles() + "/second-link");
    ASSERT_EQ(::symlink(c.link, QFile::encodeName(Path()).constData()), 0);
    {
      SettingsStore store;
      store.ServeTheDialog(c.dialog);
      store.WriteSetting("elements", "9");
      EXPECT_TRUE(store.Flush());
    }
    EXPECT_EQ(Listing(Folder()), (std::map<std::string, std::string>{{"Vantlume.ini", std::string("link to ") +
        QFileInfo(Folder() + "/" + c.link).absoluteFilePath().toStdString()}}));
    EXPECT_EQ(Read(target), c.written);
    auto beside = Listing(Dotfiles());
    if (!c.file.empty()) {
      EXPECT_EQ(beside["vantlume.ini"].substr(0, 9), "mode 0640") << "its permissions kept";
    }
    EXPECT_EQ(beside["second-link"], "link to " + target.toStdString());
    beside.erase("vantlume.ini");
    beside.erase("second-link");
    if (c.dialog) {
      EXPECT_EQ(Read(target + ".bad"), c.file);
      beside.erase("vantlume.ini.bad");
    }
    EXPECT_EQ(beside, (std::map<std::string, std::string>{})) << "what the write left in the folder of dotfiles";
  }
}

// Where no copy can be made, nothing is written, and what is said names why.
TEST_F(UsersFiles, WhenNoCopyCanBeMadeTheMessageSaysSo) {
  const QString target = Dotfiles() + "/vantlume.ini";
  Write(target, kUnreadable);
  ASSERT_EQ(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(Path()).constData()), 0);
  // An unchangeable folder of dotfiles: no new name can be made in it.
  if (std::system(("chattr +i '" + Dotfiles().toStdString() + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "chattr +i is not allowed here";
  }
  ::testing::internal::CaptureStderr();
  QString problem;
  {
    SettingsStore store;
    store.ServeTheDialog(true);
    store.WriteSetting("elements", "9");
    EXPECT_FALSE(store.Flush());
    problem = store.Problem();
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(std::system(("chattr -i '" + Dotfiles().toStdString() + "'").c_str()), 0);
  const std::string why = "cannot be kept as " + target.toStdString() + ".bad (Operation not permitted)";
  EXPECT_NE(err.find(why + "; nothing was saved\n"), std::string::npos) << err;
  EXPECT_NE(problem.toStdString().find(why), std::string::npos) << problem.toStdString();
  EXPECT_EQ(Read(target), kUnreadable);
}

// Another process holding the lock, as QSettings' writer (QLockFile) holds
// it and as flock(1) does on an empty file; it says so on `ready`.
struct Holder {
  const char* name;
  void (*hold)(const QString& lockPath, int ready);
};

const Holder kHolders[] = {
    {"a writer's lock file",
     [](const QString& lockPath, int ready) {
       QLockFile lock(lockPath);
       if (!lock.lock() || write(ready, "x", 1) != 1) _exit(1);
       pause();
     }},
    {"flock(1)",
     [](const QString& lockPath, int ready) {
       const int fd = ::open(QFile::encodeName(lockPath).constData(), O_RDONLY | O_CREAT, 0644);
       if (fd < 0 || ::flock(fd, LOCK_EX) != 0 || write(ready, "x", 1) != 1) _exit(1);
       pause();
     }},
};

TEST_F(UsersFiles, AnotherProcesssLockNeverHoldsAWriteUp) {
  for (const Holder& h : kHolders) {
    SCOPED_TRACE(h.name);
    SetUp();
    Write(Path(), "[Settings]\nelements=50\n");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t holder = fork();
    if (holder == 0) h.hold(Path() + ".lock", ready[1]);
    close(ready[1]);
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    close(ready[0]);
    ::testing::internal::CaptureStderr();
    {
      SettingsStore store;
      // Without an event loop every write is tried at once: each finds the
      // lock held, returns, and keeps the count.
      for (const char* count : {"51", "52", "53", "54"}) store.WriteSetting("elements", count);
      EXPECT_FALSE(store.Flush());
      EXPECT_EQ(store.ReadSetting("elements", "none"), "54");
      EXPECT_EQ(Read(Path()), "[Settings]\nelements=50\n");
      // The dialog's Save waits a moment, then says why it could not.
      store.ServeTheDialog(true);
      EXPECT_FALSE(store.Flush());
      EXPECT_NE(store.Problem().indexOf("holds its lock"), -1) << store.Problem().toStdString();
    }
    const std::string err = ::testing::internal::GetCapturedStderr();
    EXPECT_EQ(err, "vantlume: another process holds the lock of the settings file " + Path().toStdString() + " (" +
                       Path().toStdString() + ".lock); changes are kept only while running, and written once it "
                                              "lets go\n");
    ::kill(holder, SIGKILL);
    waitpid(holder, nullptr, 0);
  }
}


// Whatever stands at the lock's place that is no regular file (a pipe, a
// link to /dev/zero, a folder) is never opened, waited on or removed: the
// changes are kept, said once, shown in the dialog, and written once it has
// gone.
TEST_F(UsersFiles, NoFileAtTheLocksPlaceHoldsAWriteUp) {
  const struct {
    const char* what;
    std::function<int(const std::string&)> make;
  } places[] = {
      {"a pipe", [](const std::string& p) { return ::mkfifo(p.c_str(), 0600); }},
      {"a link to /dev/zero", [](const std::string& p) { return ::symlink("/dev/zero", p.c_str()); }},
      {"a link to a file of the user's",
       [](const std::string& p) {
         Write(Dotfiles() + "/mine", "mine");
         return ::symlink((Dotfiles() + "/mine").toUtf8().constData(), p.c_str());
       }},
      {"a folder", [](const std::string& p) { return ::mkdir(p.c_str(), 0700); }},
  };
  for (const auto& place : places) {
    SCOPED_TRACE(place.what);
    SetUp();
    Write(Path(), "[Settings]\nelements=50\n");
    const std::string lock = (Path() + ".lock").toStdString();
    ASSERT_EQ(place.make(lock), 0);
    struct stat before {};
    ASSERT_EQ(::lstat(lock.c_str(), &before), 0);
    ::testing::internal::CaptureStderr();
    {
      SettingsStore store;
      const auto start = std::chrono::steady_clock::now();
      store.WriteSetting("elements", "51");
      EXPECT_FALSE(store.Flush());
      store.ServeTheDialog(true);
      EXPECT_FALSE(store.Flush());
      EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1)) << "waited on it";
      EXPECT_EQ(store.Problem().toStdString(),
                "Its lock, " + lock + ", cannot be taken (not a regular file): move what stands there out of the way.");
      EXPECT_EQ(Read(Path()), "[Settings]\nelements=50\n");
      struct stat after {};
      ASSERT_EQ(::lstat(lock.c_str(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      // Moved away, the next try writes what was kept.
      ASSERT_EQ(std::system(("rm -r '" + lock + "'").c_str()), 0);
      EXPECT_TRUE(store.Flush());
      EXPECT_EQ(Read(Path()), "[Settings]\nelements=51\n");
    }
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "vantlume: cannot take the lock of the settings file " + Path().toStdString() + ": " + lock +
                  ": not a regular file; changes are kept only while running, and written once a lock can be taken\n");
  }
}

// The lock as Qt's QLockFile reads and writes it: one a process left that
// has ended (or an old empty one) is taken over, one a live process holds
// is not, and one this process holds keeps another process's QLockFile out.
TEST_F(UsersFiles, TheLockIsOneQLockFileKnows) {
  const std::string lock = (Path() + ".lock").toStdString();
  const pid_t ended = EndedProcess();
  char host[256] = {};
  ::gethostname(host, sizeof host - 1);
  const struct {
    const char* what;
    std::string text;
    int ageSeconds;
    bool taken;
  } cases[] = {
      {"its maker ended", std::to_string(ended) + "\nvantlume\n" + host + "\n", 0, true},
      {"its maker ended, the lines of a newer QLockFile",
       std::to_string(ended) + "\nvantlume\n" + host + "\nmachine\nboot\n", 0, true},
      {"empty and old", "", 5, true},
      {"empty and new: its maker may be writing its lines", "", 0, false},
      {"a process of another host", std::to_string(ended) + "\nvantlume\nelsewhere.example\n", 0, false},
      {"its maker runs", std::to_string(::getppid()) + "\n\n" + host + "\n", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    SetUp();
    Write(QString::fromStdString(lock), c.text);
    if (c.ageSeconds > 0) {
      const timespec old[2] = {{::time(nullptr) - c.ageSeconds, 0}, {::time(nullptr) - c.ageSeconds, 0}};
      ASSERT_EQ(::utimensat(AT_FDCWD, lock.c_str(), old, 0), 0);
    }
    const LockFile taken(lock, std::chrono::milliseconds(0));
    EXPECT_EQ(taken.Held(), c.taken);
    if (c.taken) {
      // Held: its lines name this process, and QLockFile elsewhere is kept out.
      const std::string lines = Read(QString::fromStdString(lock));
      EXPECT_EQ(lines.substr(0, lines.find('\n')), std::to_string(::getpid()));
      const pid_t other = fork();
      if (other == 0) {
        QLockFile theirs(QString::fromStdString(lock));
        theirs.setStaleLockTime(1);
        _exit(theirs.tryLock(200) ? 1 : 0);
      }
      int status = 0;
      waitpid(other, &status, 0);
      EXPECT_EQ(status, 0) << "QLockFile took it too";
    } else {
      EXPECT_EQ(Read(QString::fromStdString(lock)), c.text);
    }
  }
  // Let go, it is gone, and QLockFile takes it.
  SetUp();
  { const LockFile taken(lock, std::chrono::milliseconds(0)); }
  EXPECT_FALSE(QFile::exists(QString::fromStdString(lock)));
  QLockFile theirs(QString::fromStdString(lock));
  EXPECT_TRUE(theirs.tryLock(0));
}

// A lock file that cannot be made is said with the system's reason.
TEST_F(UsersFiles, ALockFileThatCannotBeMadeNamesWhy) {
  Write(Path(), "[Settings]\nelements=50\n");
  // A full disk: a file system of one block in a folder of the user's.
  if (std::system(("mount -t tmpfs -o size=4k,nr_inodes=3 none '" + Folder().toStdString() + "' 2>/dev/null").c_str()) != 0) {
    GTEST_SKIP() << "mounting a tmpfs is not allowed here";
  }
  Write(Path(), "[Settings]\nelements=50\n" + std::string(4000, ';') + "\n");
  Write(Folder() + "/filler", "x");
  ::testing::internal::CaptureStderr();
  QString problem;
  {
    SettingsStore store;
    store.WriteSetting("elements", "51");
    EXPECT_FALSE(store.Flush());
    problem = store.Problem();
  }
  const std::string err = ::testing::internal::GetCapturedStderr();
  ASSERT_EQ(std::system(("umount '" + Folder().toStdString() + "'").c_str()), 0);
  const std::string lock = Path().toStdString() + ".lock";
  EXPECT_NE(err.find("cannot make its lock file " + lock + " (No space left on device)"), std::string::npos) << err;
  EXPECT_NE(problem.indexOf("(No space left on device)"), -1) << problem.toStdString();
}

// Links are followed as the system follows them, so the file read is the
// file written: with the settings folder a link to "../dots/vantlume" and
// the file in it a link to "../shared/Vantlume.ini", that is the one in
// dots/shared, and the config folder's own "shared" is left alone.
TEST_F(UsersFiles, ALinksDotDotLeadsWhereTheSystemGoes) {
  const QString config = home_->path() + "/config";
  QDir(home_->path() + "/dots").removeRecursively();
  QDir(config + "/shared").removeRecursively();
  for (const QString& dir : {home_->path() + "/dots/vantlume", home_->path() + "/dots/shared", config + "/shared"}) {
    QDir().mkpath(dir);
  }
  QDir(Folder()).removeRecursively();
  ASSERT_EQ(::symlink("../dots/vantlume", QFile::encodeName(Folder()).constData()), 0);
  ASSERT_EQ(::symlink("../shared/Vantlume.ini", QFile::encodeName(Path()).constData()), 0);
  const QString read = home_->path() + "/dots/shared/Vantlume.ini";
  const QString other = config + "/shared/Vantlume.ini";
  Write(read, "; the one read\n[Settings]\nelements=50\n");
  Write(other, "; another file of the user's\n[Settings]\nelements=7\n");
  for (const bool dialog : {false, true}) {
    SCOPED_TRACE(dialog ? "the dialog's Save" : "the saver's count");
    {
      SettingsStore store;
      EXPECT_EQ(store.ReadSetting("elements", "none"), dialog ? "60" : "50");
      store.ServeTheDialog(dialog);
      store.WriteSetting("elements", dialog ? "61" : "60");
      EXPECT_TRUE(store.Flush());
    }
    EXPECT_EQ(Read(read), std::string("; the one read\n[Settings]\nelements=") + (dialog ? "61" : "60") + "\n");
    EXPECT_EQ(Read(other), "; another file of the user's\n[Settings]\nelements=7\n");
    EXPECT_EQ(Listing(config + "/shared").size(), 1u);
    EXPECT_EQ(Listing(home_->path() + "/dots/shared").size(), 1u);
  }
  QDir().remove(Folder());
  QDir(home_->path() + "/dots").removeRecursively();
  QDir(config + "/shared").removeRecursively();
}

// As an ordinary user, a file its owner made read-only, or another user's,
// is written neither by the saver nor by the dialog's Save: said once, shown
// in the dialog, the file kept byte for byte.
TEST_F(UsersFiles, AFileItsOwnerProtectedIsNotWritten) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
  constexpr uid_t kNobody = 65534;
  const std::string file = "; mine\n[Settings]\nelements=50\n";
  const struct {
    const char* what;
    uid_t owner;
    mode_t mode;
    std::string text;
  } cases[] = {
      {"read-only, the user's own", kNobody, 0444, file},
      {"root's, in the user's folder", 0, 0644, file},
      {"read-only and unreadable as settings", kNobody, 0444, kUnreadable},
  };
  for (const auto& c : cases) {
    for (const bool dialog : {false, true}) {
      SCOPED_TRACE(std::string(c.what) + (dialog ? ", the dialog's Save" : ", the saver's count"));
      SetUp();
      ASSERT_EQ(::chmod(QFile::encodeName(home_->path()).constData(), 0755), 0);
      for (const QString& dir : {home_->path() + "/config", Folder()}) {
        ASSERT_EQ(::chown(QFile::encodeName(dir).constData(), kNobody, kNobody), 0);
      }
      Write(Path(), c.text);
      const QByteArray name = QFile::encodeName(Path());
      ASSERT_EQ(::chown(name.constData(), c.owner, c.owner), 0);
      ASSERT_EQ(::chmod(name.constData(), c.mode), 0);
      struct stat before {};
      ASSERT_EQ(::stat(name.constData(), &before), 0);
      int out[2];
      ASSERT_EQ(pipe(out), 0);
      const pid_t child = fork();
      if (child == 0) {
        if (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0) _exit(2);
        int err[2];
        if (pipe(err) != 0) _exit(2);
        ::dup2(err[1], 2);
        std::string said;
        {
          SettingsStore store;
          store.ServeTheDialog(dialog);
          for (const char* count : {"51", "52"}) {
            store.WriteSetting("elements", count);
            said += store.Flush() ? "written|" : "refused|";
          }
          said += store.Problem().toStdString() + "|";
        }
        std::fflush(stderr);
        ::close(err[1]);
        ::close(2);
        char buffer[4096];
        const ssize_t n = ::read(err[0], buffer, sizeof buffer);
        if (n > 0) said.append(buffer, static_cast<size_t>(n));
        [[maybe_unused]] const ssize_t w = ::write(out[1], said.data(), said.size());
        _exit(0);
      }
      ::close(out[1]);
      std::string said;
      char buffer[4096];
      for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) > 0;) said.append(buffer, static_cast<size_t>(n));
      ::close(out[0]);
      waitpid(child, nullptr, 0);
      const std::string path = Path().toStdString();
      std::string expected = "refused|refused|Make sure you may write to that file and its folder (Permission denied).|";
      if (c.text == kUnreadable && !dialog) {
        expected = "refused|refused|Line 3 of the settings file " + path +
                   " cannot be understood. Move it out of the way, or mend it.|vantlume: line 3 of the settings file " +
                   path + " cannot be understood; using the defaults for what it does not give, and leaving it as it is\n";
      } else {
        expected += (c.text == kUnreadable ? "vantlume: line 3 of the settings file " + path +
                                                 " cannot be understood; using the defaults for what it does not give, "
                                                 "and leaving it as it is\n"
                                           : "") +
                    "vantlume: cannot write the settings file " + path +
                    " (Permission denied); changes are kept only while running\n";
      }
      EXPECT_EQ(said, expected);
      EXPECT_EQ(Read(Path()), c.text);
      struct stat after {};
      ASSERT_EQ(::stat(name.constData(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino);
      EXPECT_EQ(Listing(Folder()).size(), 1u) << "beside it";
    }
  }
}

}  // namespace
}  // namespace vantlume
