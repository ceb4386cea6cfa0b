#include "config/picture_box.h"

#include <QMouseEvent>
#include <QPainter>

namespace vantlume {

PictureBox::PictureBox(const QString& picturePath, double scale, QWidget* parent)
    : QWidget(parent), picture_(picturePath), scale_(scale) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::PointingHandCursor);
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (picture_.isNull()) return;
  painter.setRenderHint(QPainter::SmoothPixmapTransform, scale_ != 1.0);
  const QSizeF size = QSizeF(picture_.size()) * scale_;
  painter.drawImage(QRectF(QPointF(0, 0), size), picture_);
}

void PictureBox::mousePressEvent(QMouseEvent* event) {
  pressed_ = event->button() == Qt::LeftButton;
  event->accept();
}

// A click is a press and a release of the left button over the box.
void PictureBox::mouseReleaseEvent(QMouseEvent* event) {
  const bool click = pressed_ && event->button() == Qt::LeftButton &&
                     rect().contains(event->position().toPoint());
  pressed_ = false;
  event->accept();
  if (click) emit Clicked();
}

}  // namespace vantlume
