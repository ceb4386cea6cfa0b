#include "saver/black_screen.h"

#include <QMouseEvent>
#include <QPainter>
#include <QScreen>

namespace vantlume {

BlackScreen::BlackScreen(QScreen* screen, const QCursor& pointer,
                         std::function<void(QPointF, bool)> onPointer,
                         std::function<void()> onClose)
    : QWidget(nullptr, Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint |
                           Qt::X11BypassWindowManagerHint | Qt::Tool),
      onPointer_(std::move(onPointer)),
      onClose_(std::move(onClose)),
      covers_(screen) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setMouseTracking(true);
  setCursor(pointer);
  setScreen(screen);
  // As for the saver's own window: without a window manager the full-screen
  // state alone may not cover the screen.
  setGeometry(screen->geometry());
  showFullScreen();
}

void BlackScreen::paintEvent(QPaintEvent* event) {
  QPainter(this).fillRect(event->rect(), Qt::black);
}

void BlackScreen::mouseMoveEvent(QMouseEvent* event) { onPointer_(event->globalPosition(), false); }

void BlackScreen::enterEvent(QEnterEvent* event) { onPointer_(event->globalPosition(), true); }

void BlackScreen::closeEvent(QCloseEvent* event) {
  event->ignore();  // the saver hides its windows as it ends
  onClose_();
}

}  // namespace vantlume
