#pragma once
// X11: the server's own screen saver, through the MIT-SCREEN-SAVER
// extension. The watcher sets the server's screen-saver time to its own
// while it runs (and puts the old one back at its end) and stands in for the
// server's blanking, so the server tells it when that time has passed
// without input. A player that suspends the screen saver (XScreenSaverSuspend,
// as video players do) stops the server's count, and so the saver.

#include <QSocketNotifier>
#include <cstdint>
#include <memory>

#include "idle/idle_source.h"

struct xcb_connection_t;

namespace vantlume {

class X11Idle final : public IdleSource {
 public:
  // Null, with the reason in `why`, when no X display answers or it lacks
  // the extension.
  static std::unique_ptr<X11Idle> Open(std::chrono::seconds time, IdleEvents events, std::string& why);
  ~X11Idle() override;
  std::string Interface() const override { return "MIT-SCREEN-SAVER"; }

 private:
  explicit X11Idle(IdleEvents events) : events_(std::move(events)) {}
  void Read();

  IdleEvents events_;
  xcb_connection_t* connection_ = nullptr;
  uint8_t firstEvent_ = 0;
  // The server's screen-saver settings as the watcher found them.
  uint16_t timeout_ = 0, interval_ = 0;
  uint8_t preferBlanking_ = 0, allowExposures_ = 0;
  bool changed_ = false;
  std::unique_ptr<QSocketNotifier> readable_;
};

}  // namespace vantlume
