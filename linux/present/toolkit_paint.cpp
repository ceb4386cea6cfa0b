#include "present/toolkit_paint.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QWidget>
#include <cmath>

namespace vantlume {

ToolkitPaint::ToolkitPaint(QWidget& window)
    : window_(window), pixelRatio_(window.devicePixelRatioF()) {
  window_.installEventFilter(this);
}

ToolkitPaint::~ToolkitPaint() { window_.removeEventFilter(this); }

void ToolkitPaint::Show(const Bitmap& frame, QPoint shift, const std::vector<QRect>& areas) {
  const auto* pixels = reinterpret_cast<const uchar*>(frame.Pixels.data());
  if (shown_.constBits() != pixels || shown_.width() != frame.Width ||
      shown_.height() != frame.Height) {
    shown_ = QImage(pixels, frame.Width, frame.Height, QImage::Format_RGB32);
    shown_.setDevicePixelRatio(pixelRatio_);
  }
  shift_ = shift;
  QRegion region;
  for (const QRect& r : areas) {
    // Device pixels to the window's units, rounded outward.
    region += QRectF(QPointF(r.topLeft()) / pixelRatio_, QSizeF(r.size()) / pixelRatio_)
                  .toAlignedRect();
  }
  window_.update(region);
  waiting_ += region;
}

void ToolkitPaint::FinishShow() {
  if (waiting_.isEmpty()) return;
  const QRegion region = waiting_;
  waiting_ = QRegion();
  window_.repaint(region);
}

void ToolkitPaint::Forget() { shown_ = QImage(); }

QSize ToolkitPaint::Size() const {
  return QSize(static_cast<int>(std::round(window_.width() * pixelRatio_)),
               static_cast<int>(std::round(window_.height() * pixelRatio_)));
}

void ToolkitPaint::Resize(QSize) {
  pixelRatio_ = window_.devicePixelRatioF();
  shown_.setDevicePixelRatio(pixelRatio_);
}

bool ToolkitPaint::eventFilter(QObject* watched, QEvent* event) {
  if (watched != &window_ || event->type() != QEvent::Paint || shown_.isNull()) return false;
  QPainter painter(&window_);
  for (const QRect& area : static_cast<QPaintEvent*>(event)->region()) {
    const QRectF source(area.x() * pixelRatio_ + shift_.x(), area.y() * pixelRatio_ + shift_.y(),
                        area.width() * pixelRatio_, area.height() * pixelRatio_);
    painter.drawImage(QRectF(area), shown_, source);
  }
  return true;
}

}  // namespace vantlume
