/*
 * Forwards each frame-clock tick to the credits strip's Tick, paced by the primary screen's
 * refresh rate.
 */
#include "config/credits_clock.h"

#include <QGuiApplication>
#include <QScreen>

namespace vantlume {

RefreshCreditsClock::RefreshCreditsClock() {
  QObject::connect(&clock_, &FrameClock::Tick, [this] { Tick(); });
}

void RefreshCreditsClock::Start() {
  const QScreen* screen = QGuiApplication::primaryScreen();
  // Without a primary screen, 60 Hz.
  clock_.Start(screen != nullptr ? screen->refreshRate() : 60.0);
}

}  // namespace vantlume
