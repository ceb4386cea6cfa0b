#pragma once

// The headless compositor the Wayland tests run in (started by
// with-sway.sh): its outputs, pictures of them, and a pointer to move.

#include <QImage>
#include <QProcess>
#include <QRect>
#include <QString>
#include <QStringList>
#include <vector>

#include "saver_harness.h"

namespace e2e {

struct Output {
  QString name;
  QRect rect;  // in the output layout
};

// The compositor's active outputs, from left to right as it lays them out.
std::vector<Output> outputs();

// Runs swaymsg with the arguments; true when it succeeded.
bool swaymsg(const QStringList& args);

// A picture of one output, or a null image when it could not be taken.
QImage outputShot(const QString& output);

// Polls pictures of the output until the clean background covers at least
// three quarters of it; true when it did within `within`.
bool waitForScene(const QString& output, Ms within, QImage* last = nullptr);

// A pointer device of our own on the compositor's seat.
class Pointer {
 public:
  Pointer();
  ~Pointer();
  Pointer(const Pointer&) = delete;
  Pointer& operator=(const Pointer&) = delete;

  // True when the compositor made the pointer.
  bool ready() const { return ready_; }
  QString failure() const { return failure_; }
  // Moves it to (x, y) of the output layout and waits until the compositor
  // has handled the move.
  bool moveTo(int x, int y);

 private:
  QProcess process_;
  bool ready_ = false;
  QString failure_;
};

}  // namespace e2e
