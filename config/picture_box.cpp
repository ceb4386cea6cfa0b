#include "config/picture_box.h"

#include <QKeyEvent>
#include <QPainter>
#include <QStyleOptionFocusRect>

namespace vantlume {

PictureBox::PictureBox(const QString& picturePath, double scale, QWidget* parent)
    : QAbstractButton(parent), picture_(picturePath), scale_(scale) {
  setAttribute(Qt::WA_OpaquePaintEvent);
  setCursor(Qt::PointingHandCursor);
  setFocusPolicy(Qt::StrongFocus);
  connect(this, &QAbstractButton::clicked, this, &PictureBox::Clicked);
}

void PictureBox::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.fillRect(rect(), Qt::black);
  if (!picture_.isNull()) {
    painter.setRenderHint(QPainter::SmoothPixmapTransform, scale_ != 1.0);
    const QSizeF size = QSizeF(picture_.size()) * scale_;
    painter.drawImage(QRectF(QPointF(0, 0), size), picture_);
  }
  // Where the keyboard is: the style's focus frame round what is in view.
  if (hasFocus()) {
    QStyleOptionFocusRect focus;
    focus.initFrom(this);
    focus.rect = visibleRegion().boundingRect().adjusted(1, 1, -1, -1);
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &focus, &painter, this);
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
