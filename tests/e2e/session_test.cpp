// How a running saver ends, and what it leaves in its settings file.

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QPoint>

#include <csignal>

#include <optional>
#include <string>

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

}  // namespace
}  // namespace e2e
