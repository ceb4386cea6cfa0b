// How a running saver ends, and what it leaves in its settings file.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QPoint>
#include <QProcess>
#include <QTemporaryDir>

#include <csignal>

#include <optional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "saver_harness.h"

namespace e2e {
namespace {

class Session : public ::testing::Test {
 protected:
  void startAndWaitForWindow() {
    saver.start();
    ASSERT_FALSE(saver.waitForWindow(2s).isEmpty())
        << "no full-screen window within 2 s; seen: " << saver.windowSeen();
  }

  Saver saver;
};

TEST_F(Session, SixthPointerMoveEndsIt) {
  ASSERT_NO_FATAL_FAILURE(startAndWaitForWindow());
  // Xvfb starts the pointer in the middle of the screen; every spot differs
  // from it and from the one before.
  const QPoint spots[] = {{100, 100}, {200, 150}, {300, 200}, {400, 250}, {500, 300}};
  for (const QPoint& p : spots) {
    movePointer(p.x(), p.y());
    sleepFor(150ms);
  }
  ASSERT_FALSE(saver.waitForExit(300ms))
      << "ended after five pointer moves: " << saver.exitDescription().toStdString();

  movePointer(600, 350);
  ASSERT_TRUE(saver.waitForExit(2s)) << "still running 2 s after the sixth pointer move";
  EXPECT_TRUE(saver.exitedCleanly()) << saver.exitDescription().toStdString();
}

std::optional<int> storedElements(const Saver& saver) {
  auto text = saver.storedValue("elements");
  bool ok = false;
  const int n = text ? text->toInt(&ok) : 0;
  return ok ? std::optional<int>(n) : std::nullopt;
}

TEST(SessionEnd, AdaptiveCountGrowsAndIsStoredThroughEachEndingSignal) {
  for (const int signal : {SIGTERM, SIGINT, SIGHUP}) {
    Saver saver;
    // No settings file: adaptive is on by default and starts from a low count.
    saver.start();
    ASSERT_FALSE(saver.waitForWindow(2s).isEmpty())
        << "no full-screen window within 2 s; seen: " << saver.windowSeen();
    QElapsedTimer clock;
    clock.start();
    std::optional<int> seen;
    while (clock.elapsed() < 4000 && !(seen && *seen > 4)) {
      sleepFor(100ms);
      seen = storedElements(saver);
    }
    EXPECT_TRUE(seen && *seen > 4) << "elements stored while running: "
                                   << (seen ? std::to_string(*seen) : "none");

    ::kill(static_cast<pid_t>(saver.pid()), signal);
    ASSERT_TRUE(saver.waitForExit(2s)) << "still running 2 s after signal " << signal;
    EXPECT_TRUE(saver.exitedCleanly()) << saver.exitDescription().toStdString();
    const auto atExit = storedElements(saver);
    EXPECT_TRUE(atExit && *atExit >= *seen)
        << "signal " << signal << ": elements stored at exit: "
        << (atExit ? std::to_string(*atExit) : "none") << ", while running " << *seen;
  }
}

// Has `holder` take the lock `path` with flock(1), as a backup tool or a
// stuck writer might, and hold it until it is killed: one process, the lock
// on a descriptor of its own.
void HoldLock(QProcess& holder, const QString& path) {
  holder.start("sh", {"-c", "exec 9>>\"$0\" && flock 9 && exec sleep 600", path});
  ASSERT_TRUE(waitUntil([&] { return runTool("flock", {"-n", path, "true"}).exitCode == 1; }, 5s))
      << "flock(1) did not take the lock";
}

// The ways a person or a host ends a running saver.
struct Ending {
  const char* name;
  void (*end)(Saver& saver);
};
const Ending kEndings[] = {
    {"the sixth pointer move",
     [](Saver&) {
       for (const QPoint& p : {QPoint(100, 100), QPoint(200, 150), QPoint(300, 200), QPoint(400, 250),
                               QPoint(500, 300), QPoint(600, 350)}) {
         movePointer(p.x(), p.y());
         sleepFor(150ms);
       }
     }},
    {"SIGTERM", [](Saver& saver) { saver.sendTerminate(); }},
};

// What may stand at the settings file's lock: another process's lock
// (flock(1) on it, as a backup tool or a stuck writer might), or something
// that is no lock file at all, which is never opened, waited on or removed.
struct AtTheLock {
  const char* what;
  void (*make)(QProcess& holder, const QString& path);
  const char* said;  // after the file's name
};
const AtTheLock kAtTheLock[] = {
    {"another process's lock", [](QProcess& holder, const QString& path) { HoldLock(holder, path); },
     " (INI.lock); changes are kept only while running, and written once it lets go\n"},
    {"a pipe",
     [](QProcess&, const QString& path) { ASSERT_EQ(::mkfifo(QFile::encodeName(path).constData(), 0600), 0); },
     ": INI.lock: not a regular file; changes are kept only while running, and written once a lock can be taken\n"},
    {"a link to /dev/zero",
     [](QProcess&, const QString& path) { ASSERT_EQ(::symlink("/dev/zero", QFile::encodeName(path).constData()), 0); },
     ": INI.lock: not a regular file; changes are kept only while running, and written once a lock can be taken\n"},
};

// Whatever stands at the lock all along, the saver draws on, and the sixth
// pointer move or a signal ends it as at any time. It says once that its
// count waits, and leaves the file, and what stands at the lock, as they were.
TEST(SessionEnd, WhatStandsAtTheLockHoldsNothingUp) {
  for (const AtTheLock& at : kAtTheLock) {
    for (const Ending& e : kEndings) {
      SCOPED_TRACE(std::string(at.what) + ", " + e.name);
      Saver saver;
      const QTemporaryDir logs;
      const QString errors = logs.filePath("stderr");
      saver.setStderrFile(errors);
      saver.writeSettings("; mine\nelements=50");
      const QByteArray file = [&] {
        QFile f(saver.iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
      }();
      QProcess holder;
      const QString lock = saver.iniPath() + ".lock";
      ASSERT_NO_FATAL_FAILURE(at.make(holder, lock));
      struct stat before {};
      ASSERT_EQ(::lstat(QFile::encodeName(lock).constData(), &before), 0);
      // Adaptive, the default: the count grows and is written within a second.
      saver.start();
      ASSERT_FALSE(saver.waitForWindow(2s).isEmpty()) << "seen: " << saver.windowSeen();
      const auto said = [&] {
        QFile f(errors);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
      };
      const QByteArray ini = saver.iniPath().toUtf8();
      const QByteArray line =
          (at.said[1] == '(' ? "vantlume: another process holds the lock of the settings file "
                             : "vantlume: cannot take the lock of the settings file ") +
          ini + QByteArray(at.said).replace("INI", ini);
      EXPECT_TRUE(waitUntil([&] { return said().contains(line); }, 10s)) << said().toStdString();
      EXPECT_GT(WakeupsOver(saver.pid(), 1s), 20) << "no frames";
      e.end(saver);
      EXPECT_TRUE(saver.waitForExit(2s)) << "still running 2 s after " << e.name;
      EXPECT_TRUE(saver.exitedCleanly()) << saver.exitDescription().toStdString();
      EXPECT_EQ(said(), line) << "said once";
      QFile f(saver.iniPath());
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      EXPECT_EQ(f.readAll(), file);
      struct stat after {};
      EXPECT_EQ(::lstat(QFile::encodeName(lock).constData(), &after), 0);
      EXPECT_EQ(after.st_ino, before.st_ino) << "what stood at the lock";
      holder.kill();
      holder.waitForFinished();
    }
  }
}

// Let go, the lock lets the count through at the next try: it was kept
// meanwhile, and the file's own lines stay.
TEST(SessionEnd, TheCountWaitingForALockIsWrittenOnceItIsLetGo) {
  Saver saver;
  saver.writeSettings("; mine\nelements=50");
  QProcess holder;
  ASSERT_NO_FATAL_FAILURE(HoldLock(holder, saver.iniPath() + ".lock"));
  saver.start();
  ASSERT_FALSE(saver.waitForWindow(2s).isEmpty()) << "seen: " << saver.windowSeen();
  sleepFor(2s);
  EXPECT_EQ(storedElements(saver), 50) << "written while the lock was held";
  holder.kill();
  holder.waitForFinished();
  EXPECT_TRUE(waitUntil([&] { return storedElements(saver) != 50; }, 5s)) << "the count never came";
  saver.sendTerminate();
  ASSERT_TRUE(saver.waitForExit(2s));
  QFile f(saver.iniPath());
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_TRUE(f.readAll().startsWith("[Settings]\n; mine\nelements="));
}

// A slow disk (slow_disk.so preloaded, each sync held until the test lets
// it go) and the count being written when the saver is told to end: frames
// go on while the write waits, the saver waits for it before it ends, and
// the file then holds a count the run reached, and its own lines.
TEST(SessionEnd, ACountBeingWrittenWhenTheSaverEndsLands) {
  for (const Ending& e : kEndings) {
    SCOPED_TRACE(e.name);
    Saver saver;
    const QTemporaryDir disk;
    const QString gate = disk.filePath("gate");
    saver.setEnvironment("LD_PRELOAD", SLOW_DISK_LIBRARY);
    saver.setEnvironment("VANTLUME_SYNC_GATE", gate);
    saver.setStderrFile(disk.filePath("stderr"));
    saver.writeSettings("; mine\nelements=10");
    saver.start();
    ASSERT_FALSE(saver.waitForWindow(2s).isEmpty()) << "seen: " << saver.windowSeen();
    ASSERT_TRUE(waitUntil([&] { return QFile::exists(gate + ".waiting"); }, 10s)) << "no write reached the disk";
    EXPECT_GT(WakeupsOver(saver.pid(), 1s), 20) << "no frames while the write waits for the disk";
    e.end(saver);
    EXPECT_FALSE(saver.waitForExit(500ms)) << "ended before its count was on the disk";
    QFile opened(gate);
    ASSERT_TRUE(opened.open(QIODevice::WriteOnly));
    ASSERT_TRUE(saver.waitForExit(5s)) << "still running 5 s after the disk let go";
    EXPECT_TRUE(saver.exitedCleanly()) << saver.exitDescription().toStdString();
    const auto stored = storedElements(saver);
    EXPECT_TRUE(stored && *stored > 10) << "elements stored: " << (stored ? std::to_string(*stored) : "none");
    QFile f(saver.iniPath());
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.readAll().startsWith("[Settings]\n; mine\nelements="));
    QFile said(disk.filePath("stderr"));
    ASSERT_TRUE(said.open(QIODevice::ReadOnly));
    EXPECT_EQ(said.readAll().toStdString(), "");
  }
}

}  // namespace
}  // namespace e2e
