#pragma once

// A test that starts the saver and looks at the screen it shows.

#include <gtest/gtest.h>

#include <QDir>
#include <QString>

#include "saver_harness.h"

namespace e2e {

class Screen : public ::testing::Test {
 protected:
  // Starts the saver and waits until its window has been up long enough to
  // have painted.
  void startAndSettle() {
    saver.start();
    ASSERT_FALSE(saver.waitForWindow(2s).isEmpty())
        << "no full-screen window within 2 s; seen: " << saver.windowSeen();
    sleepFor(500ms);
  }

  // Keeps a failing screenshot next to the test run for a person to look at.
  std::string keep(const QImage& shot, const char* name) {
    const QString path = QDir::current().absoluteFilePath(QString("e2e-%1.png").arg(name));
    shot.save(path);
    return path.toStdString();
  }

  Saver saver;
};

}  // namespace e2e
