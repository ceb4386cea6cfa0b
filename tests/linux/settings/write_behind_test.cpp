// The saver's writes go to the disk on a thread of their own: a slow
// disk never holds up the thread that draws the frames, and every way a run
// ends still puts the newest text on the disk. The disk is made slow by
// slow_disk.cpp, linked into this program: each sync waits at a gate the
// test opens.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "qt/settings_store.h"

namespace vantlume {
namespace {

using namespace std::chrono_literals;

std::string Read(const QString& path) {
  QFile file(path);
  return file.open(QIODevice::ReadOnly) ? file.readAll().toStdString() : "(none)";
}

// Runs the application's events until `done` holds; false when it has not
// after `within` (a fault, not a slow machine: far longer than it takes).
bool RunEventsUntil(const std::function<bool()>& done, std::chrono::seconds within) {
  const auto end = std::chrono::steady_clock::now() + within;
  while (!done()) {
    if (std::chrono::steady_clock::now() > end) return false;
    QCoreApplication::processEvents();
    std::this_thread::sleep_for(5ms);
  }
  return true;
}

// Lets the syncs that wait at `gate` go on.
void OpenGate(const QString& gate) {
  QFile file(gate);
  if (!file.open(QIODevice::WriteOnly)) ADD_FAILURE() << "cannot make " << gate.toStdString();
}

// Every Qt message on stderr as Qt writes it, but its locale note.
void WithoutLocaleNote(QtMsgType, const QMessageLogContext&, const QString& message) {
  if (message.startsWith(QLatin1StringView("Detected locale \""))) return;
  std::fprintf(stderr, "%s\n", qPrintable(message));
}

// A settings folder of its own whose disk holds each sync at a gate, with
// what is said on stderr captured, as each case here starts.
struct SlowDiskHome {
  QTemporaryDir home;
  QString folder = home.path() + "/config/Vantlume";
  QString path = folder + "/Vantlume.ini";
  QString gate = home.path() + "/gate";
  // Qt's note that no UTF-8 locale is set (cron, a fresh system) is Qt's,
  // not the store's: only the store's own lines are compared.
  QtMessageHandler before = qInstallMessageHandler(WithoutLocaleNote);
  bool capturing = true;
  // The saver's command line, for the application each case makes.
  int argc = 1;
  char name[6] = "saver";
  char* argv[2] = {name, nullptr};

  SlowDiskHome() {
    qputenv("XDG_CONFIG_HOME", (home.path() + "/config").toUtf8());
    qputenv("VANTLUME_SYNC_GATE", gate.toUtf8());
    QDir().mkpath(folder);
    ::testing::internal::CaptureStderr();
  }
  ~SlowDiskHome() {
    Said();
    qunsetenv("VANTLUME_SYNC_GATE");
  }
  // What was said on stderr since the start; once.
  std::string Said() {
    if (!capturing) return {};
    capturing = false;
    qInstallMessageHandler(before);
    return ::testing::internal::GetCapturedStderr();
  }
  // Whether a write reached its sync and waits at the gate, the
  // application's events run meanwhile as the saver runs them.
  bool SyncWaits() const {
    return RunEventsUntil([&] { return QFile::exists(gate + ".waiting"); }, std::chrono::seconds(10));
  }
  QStringList Beside() const {
    return QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
  }
};

// How a run ends while the store's thread writes: what it does to the store.
struct Ending {
  const char* name;
  void (*end)(std::unique_ptr<SettingsStore>& store);
};

const Ending kEndings[] = {
    // The saver's own end: its last flush, then the program returns.
    {"the run's end", [](std::unique_ptr<SettingsStore>& store) { store->Flush(); }},
    // SIGTERM ends the event loop; the store goes as the program returns.
    {"SIGTERM", [](std::unique_ptr<SettingsStore>& store) { store.reset(); }},
    // Qt's warning that the display went away, and then an exit
    // that runs nothing more of the program's.
    {"the display going away", [](std::unique_ptr<SettingsStore>&) { FlushEveryStore(); }},
};

TEST(WriteBehind, ASlowDiskHoldsNoFrameUpAndTheNewestTextLandsHoweverTheRunEnds) {
  for (const Ending& e : kEndings) {
    SCOPED_TRACE(e.name);
    SlowDiskHome home;
    {
      QFile file(home.path);
      ASSERT_TRUE(file.open(QIODevice::WriteOnly));
      file.write("[Settings]\n; mine\nelements=50\n");
    }
    {
      const QCoreApplication app(home.argc, home.argv);
      auto store = std::make_unique<SettingsStore>();
      // The adaptive count, as after a fast frame: on the disk within a
      // second, while this thread runs its events as the saver does.
      store->WriteSetting("elements", "51");
      ASSERT_TRUE(home.SyncWaits())
          << "the delayed write never reached its sync";
      // Here this thread runs on while the write waits for the disk (the
      // new file's sync).
      EXPECT_EQ(Read(home.path), "[Settings]\n; mine\nelements=50\n") << "written before the disk let it";
      for (const char* count : {"52", "53"}) store->WriteSetting("elements", count);
      EXPECT_EQ(store->ReadSetting("elements", "none"), "53");
      // The disk lets go a moment after the end has begun, which waits for it.
      std::thread disk([&] {
        std::this_thread::sleep_for(300ms);
        OpenGate(home.gate);
      });
      e.end(store);
      disk.join();
      EXPECT_EQ(Read(home.path), "[Settings]\n; mine\nelements=53\n");
      store.reset();
    }
    EXPECT_EQ(home.Said(), "");
    EXPECT_EQ(home.Beside(), QStringList{"Vantlume.ini"});
  }
}

// Without an end, what changed while a write waited for the disk follows it
// a second later, in a write of its own.
TEST(WriteBehind, WhatChangesDuringAWriteFollowsIt) {
  SlowDiskHome home;
  {
    const QCoreApplication app(home.argc, home.argv);
    SettingsStore store;
    store.WriteSetting("elements", "51");
    ASSERT_TRUE(home.SyncWaits());
    store.WriteSetting("elements", "52");
    OpenGate(home.gate);
    EXPECT_TRUE(RunEventsUntil([&] { return Read(home.path) == "[Settings]\nelements=52\n"; }, 10s))
        << Read(home.path);
  }
}

// A disk that does not let a write finish holds the run's end up for a
// moment only: the end goes with the old file whole and a line that says
// so, and the write, let go, lands once the disk lets it.
TEST(WriteBehind, TheEndWaitsAMomentAtMostForADiskThatHangs) {
  SlowDiskHome home;
  {
    const QCoreApplication app(home.argc, home.argv);
    auto store = std::make_unique<SettingsStore>();
    store->WriteSetting("elements", "51");
    ASSERT_TRUE(home.SyncWaits());
    // The gate stays shut until after the end: an end that waited on the
    // disk would never come, and ctest's time-out would say so.
    const auto start = std::chrono::steady_clock::now();
    store.reset();
    EXPECT_GE(std::chrono::steady_clock::now() - start, 1900ms) << "the end did not wait its moment";
    EXPECT_EQ(Read(home.path), "(none)");
  }
  EXPECT_EQ(home.Said(),
            "vantlume: the disk has not finished writing the settings file " + home.path.toStdString() +
                " within 2 s; the write goes on without waiting, and what changed since is kept only while running\n");
  OpenGate(home.gate);
  const auto landed = [&] { return Read(home.path) == "[Settings]\nelements=51\n"; };
  for (int n = 0; n < 200 && !landed(); ++n) std::this_thread::sleep_for(50ms);
  EXPECT_TRUE(landed()) << Read(home.path);
  EXPECT_EQ(home.Beside(), QStringList{"Vantlume.ini"});
}

}  // namespace
}  // namespace vantlume
