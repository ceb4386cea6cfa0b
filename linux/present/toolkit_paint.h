#pragma once
// Frames painted through the toolkit: the window repaints the changed areas
// from the frame, the way any platform the toolkit runs on can show them.

#include <QImage>
#include <QObject>
#include <QRegion>

#include "present/presenter.h"

namespace vantlume {

class ToolkitPaint final : public QObject, public Presenter {
 public:
  explicit ToolkitPaint(QWidget& window);
  ~ToolkitPaint() override;

  void Show(const Bitmap& frame, QPoint shift, const std::vector<QRect>& areas) override;
  // Paints what Show asked for now, rather than at the event loop's next
  // pass, and hands it to the window system.
  void FinishShow() override;
  void Forget() override;
  QSize Size() const override;
  void Resize(QSize deviceSize) override;

 protected:
  // Paints the window's paint events from the frame while it has one.
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
  double pixelRatio_;  // device pixels per window unit
  QImage shown_;       // a view of the frame's pixels
  QPoint shift_;
  QRegion waiting_;  // asked for by Show, not painted yet
};

}  // namespace vantlume
