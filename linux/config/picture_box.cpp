#include "config/picture_box.h"

#include <QKeyEvent>
#include <QPainter>

namespace vantlume {

PictureBox::PictureBox(const QString& picturePath, double scale, QWidget* parent)
    : QAbstractButton(parent), picture_(picturePath), scale_(scale) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (!picture_.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale_ != 1.0);
    const QSizeF size = QSizeF(picture_.size()) * scale_;
    painter.drawImage(QRectF(QPointF(0, 0), size), picture_);
  }
  // Where the keyboard is: a frame in the highlight colour round what is in
  // view, plain enough to show on the dark pictures whatever the style.
  if (hasFocus()) {
    painter.setPen(QPen(palette().color(QPalette::Highlight), 2));
    painter.setBrush(Qt::NoBrush);
    painter.drawRect(QRectF(visibleRegion().boundingRect()).adjusted(1, 1, -1, -1));
  }
}

// Space clicks, as on any button; Enter too, as for a link, rather than
// passing to the dialog's default button.
void PictureBox::keyPressEvent(QKeyEvent* event) {
  if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
    event->accept();
    click();
    return;
  }
  QAbstractButton::keyPressEvent(event);
}

}  // namespace vantlume
